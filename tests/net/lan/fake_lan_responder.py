#!/usr/bin/env python3
"""A hostile NetBIOS, LLMNR and multicast DNS responder for tests; run only inside a test
namespace.

Answers name queries (NetBIOS, LLMNR A, multicast DNS A for NAME.local) by the name asked:
  fakegood   a correct answer (its own address): shows the responder is alive
  redirect   a correct answer naming --redirect (an address of ours that must never be asked)
  badid      the transaction id changed
  offnet     sent from --offnet, an address on no subnet of the client
  loop       the answer's name is a compression pointer to itself
  trunc      the answer cut short
  tcbit      a correct answer with the truncation flag set
  wrongq     the answer (and question) for another name
  huge       a correct answer padded past any sane size
  refuse     "no such name": NXDOMAIN (LLMNR, multicast DNS), a negative name query response (NetBIOS)
and node status requests and multicast DNS PTR queries by the address asked about (the last
octet of --address plus):
  +0 a correct listing: FAKEGOOD <00>, <20>, FAKEGRP <00> group, unit ID 00:1b:21:3a:4b:5c; no
     PTR answer
  +1 names with control characters   +2 wrong transaction id   +3 compression loop
  +4 cut short   +5 path characters, a '.' inside a label   +6 sent from --offnet
  node status only: +7 padded past any sane size   +8 no group entry (FAKELONER), and a group
  (multicast) address as its unit ID
  +9 a good computer name with a group name holding a control character
and multicast DNS service discovery: the enumeration of service types lists the types below
(and two malformed ones); each type's PTR question gets instances with SRV and TXT records:
  _fakegood._tcp  "Fake Printer" on fakehost.local, correct
  _badid._tcp     wrong transaction id          _offnet._tcp  sent from --offnet
  _loop._tcp      compression loop              _huge._tcp    padded past any sane size
  _trunc._tcp     cut short                     _bidi._tcp    instance name with U+202E
  _ctrl._tcp      instance name with a control character; a host name with one
  _path._tcp      host names with '\\' and '/'  _dot._tcp     a '.' inside the host label
Every packet received is logged as "DEST SRC PORT" (DEST: the address it was sent to).

Usage: fake_lan_responder.py --address A --offnet B --redirect C --log FILE
"""
import argparse
import select
import socket
import struct

IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)


def encode_nb(name16):
    out = bytearray()
    for b in name16:
        out += bytes((0x41 + (b >> 4), 0x41 + (b & 0x0F)))
    return bytes(out)


def nb_name(text, suffix):
    raw = text.encode("latin-1")[:15].ljust(15, b" ") + bytes((suffix,))
    return encode_nb(raw)


def label_name(labels):
    out = bytearray()
    for label in labels:
        out += bytes((len(label),)) + label
    return bytes(out) + b"\0"


def read_name(data, pos):
    labels = []
    while pos < len(data):
        n = data[pos]
        if n == 0:
            return labels, pos + 1
        if n & 0xC0:
            return None, pos
        labels.append(data[pos + 1:pos + 1 + n])
        pos += 1 + n
    return None, pos


def parse_query(data):
    if len(data) < 12:
        return None
    tid, flags, qd = struct.unpack("!HHH", data[:6])
    if flags & 0x8000 or qd != 1:
        return None
    labels, pos = read_name(data, 12)
    if labels is None or pos + 4 > len(data):
        return None
    qtype, qclass = struct.unpack("!HH", data[pos:pos + 4])
    return tid, labels, qtype, qclass, data[12:pos + 4]


def decode_nb(label):
    if len(label) != 32:
        return None
    raw = bytes(((label[i] - 0x41) << 4) | (label[i + 1] - 0x41) for i in range(0, 32, 2))
    return raw[:15].rstrip(b" ").decode("latin-1", "replace"), raw[15]


def ip_bytes(a):
    return socket.inet_aton(a)


class Fake:
    def __init__(self, args):
        self.address = args.address
        self.offnet = args.offnet
        self.redirect = args.redirect
        self.log = open(args.log, "a", buffering=1)
        self.base = int(args.address.split(".")[3])
        self.socks = {}
        for port in (137, 5355, 5353):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
            s.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
            s.bind(("", port))
            if port != 137:
                group = "224.0.0.252" if port == 5355 else "224.0.0.251"
                mreq = struct.pack("4s4s", socket.inet_aton(group), socket.inet_aton(self.address))
                s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
            self.socks[port] = s
        self.off = {}
        for port in (137, 5355, 5353):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((self.offnet, port))
            self.off[port] = s

    def run(self):
        while True:
            ready, _, _ = select.select(list(self.socks.values()), [], [])
            for s in ready:
                data, anc, _, src = s.recvmsg(9000, socket.CMSG_SPACE(12))
                dest = "?"
                for level, kind, value in anc:
                    if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(value) >= 12:
                        dest = socket.inet_ntoa(value[8:12])
                port = s.getsockname()[1]
                self.log.write("%s %s %d\n" % (dest, src[0], port))
                try:
                    self.handle(port, data, src, dest)
                except Exception as e:  # a test responder: keep going
                    self.log.write("error %r\n" % e)

    def send(self, port, reply, src, mode, source=None):
        """Sends from --offnet (mode "offnet"), from `source` (one of our addresses), or from
        whatever address the system picks (the primary one)."""
        if mode == "offnet":
            self.off[port].sendto(reply, src)
        elif source is not None:
            info = struct.pack("=I4s4s", 0, socket.inet_aton(source), b"\0" * 4)
            self.socks[port].sendmsg([reply], [(socket.IPPROTO_IP, IP_PKTINFO, info)], 0, src)
        else:
            self.socks[port].sendto(reply, src)

    def handle(self, port, data, src, dest):
        q = parse_query(data)
        if q is None:
            return
        tid, labels, qtype, qclass, question = q
        if port == 137:
            if qtype == 0x20 and labels:
                decoded = decode_nb(labels[0])
                if decoded:
                    self.nb_query(tid, decoded[0].lower(), decoded[1], labels[0], src)
            elif qtype == 0x21 and dest != "?":
                self.node_status(tid, labels[0], src, dest)
            return
        names = [l.decode("latin-1").lower() for l in labels]
        if qtype == 12 and port == 5353 and names == ["_services", "_dns-sd", "_udp", "local"]:
            self.dnssd_types(tid, question, src)
            return
        if qtype == 12 and port == 5353 and len(names) == 3 and names[1] in ("_tcp", "_udp") and names[2] == "local":
            self.dnssd_instances(tid, names[0], labels, question, src)
            return
        if qtype == 1 and names:
            if port == 5353 and (len(names) != 2 or names[1] != "local"):
                return
            self.a_query(port, tid, names[0], labels, question, src)
        elif qtype == 12 and port == 5353 and len(names) == 6 and names[4:] == ["in-addr", "arpa"]:
            self.ptr_query(tid, names, labels, question, src)

    # ---- forward
    def a_query(self, port, tid, mode, labels, question, src):
        if mode == "refuse":
            # No such name: the question back, no answer.
            flags = (0x8400 if port == 5353 else 0x8000) | 0x0003
            self.send(port, struct.pack("!HHHHHH", tid, flags, 1, 0, 0, 0) + question, src, mode)
            return
        if mode not in ("fakegood", "redirect", "badid", "offnet", "loop", "trunc", "tcbit", "wrongq", "huge"):
            return
        addr = self.redirect if mode == "redirect" else self.address
        qname = label_name(labels)
        if mode == "wrongq":
            qname = label_name([b"other"] + labels[1:])
            question = qname + question[len(label_name(labels)):]
        flags = 0x8400 if port == 5353 else 0x8000
        if mode == "tcbit":
            flags |= 0x0200
        head = struct.pack("!HHHHHH", tid ^ (0x5555 if mode == "badid" else 0), flags, 1, 1, 0, 0)
        body = head + question
        if mode == "loop":
            here = len(body)
            name = struct.pack("!H", 0xC000 | here)
        else:
            name = qname
        body += name + struct.pack("!HHIH", 1, 1, 10, 4) + ip_bytes(addr)
        if mode == "huge":
            body = body[:6] + struct.pack("!H", 0) + struct.pack("!H", 1) + body[10:]
            body += label_name([b"pad"]) + struct.pack("!HHIH", 16, 1, 10, 6000) + b"x" * 6000
        if mode == "trunc":
            body = body[:-3]
        self.send(port, body, src, mode)

    def nb_query(self, tid, mode, suffix, label, src):
        if mode == "refuse":
            # A negative name query response: rcode 3 (no such name), the name with no address.
            head = struct.pack("!HHHHHH", tid, 0x8503, 0, 1, 0, 0)
            self.send(137, head + label_name([label]) + struct.pack("!HHIH", 0x20, 1, 0, 0), src, mode)
            return
        if mode not in ("fakegood", "redirect", "badid", "offnet", "loop", "trunc", "wrongq", "huge"):
            return
        if suffix != 0x00:
            return
        addr = self.redirect if mode == "redirect" else self.address
        name = label_name([label])
        if mode == "wrongq":
            name = label_name([nb_name("OTHER", 0)])
        if mode == "loop":
            name = struct.pack("!H", 0xC000 | 12)
        head = struct.pack("!HHHHHH", tid ^ (0x5555 if mode == "badid" else 0), 0x8500, 0, 1, 0, 0)
        body = head + name + struct.pack("!HHIH", 0x20, 1, 300000, 6) + struct.pack("!H", 0) + ip_bytes(addr)
        if mode == "huge":
            body = body[:10] + struct.pack("!H", 1) + body[12:]
            body += label_name([b"pad"]) + struct.pack("!HHIH", 0x0A, 1, 0, 6000) + b"x" * 6000
        if mode == "trunc":
            body = body[:-3]
        self.send(137, body, src, mode)

    # ---- reverse
    def case_of(self, dest):
        return int(dest.split(".")[3]) - self.base

    def node_status(self, tid, label, src, dest):
        case = self.case_of(dest)
        if case < 0 or case > 9:
            return
        entries = {
            0: [("FAKEGOOD", 0x00, 0x0400), ("FAKEGOOD", 0x20, 0x0400), ("FAKEGRP", 0x00, 0x8400)],
            1: [("EVIL\x01NAME", 0x00, 0x0400), ("EVIL\x1bX", 0x20, 0x0400), ("GRP\x07", 0x00, 0x8400)],
            5: [("..\\EVIL", 0x00, 0x0400), ("EVIL/X", 0x20, 0x0400), ("EVIL:1", 0x00, 0x0400)],
            7: [("FAKEHUGE", 0x00, 0x0400), ("FAKEGRP", 0x00, 0x8400)],
            8: [("FAKELONER", 0x00, 0x0400), ("FAKELONER", 0x20, 0x0400)],
            9: [("FAKEBADGRP", 0x00, 0x0400), ("BAD\x07GRP", 0x00, 0x8400)],
        }.get(case, [("FAKEBAD", 0x00, 0x0400), ("FAKEGRP", 0x00, 0x8400)])
        rdata = bytes((len(entries),))
        for text, suffix, flags in entries:
            rdata += text.encode("latin-1")[:15].ljust(15, b" ") + bytes((suffix,)) + struct.pack("!H", flags)
        # The statistics: the unit ID (the sender's hardware address), then zeros.
        unit_id = {0: bytes.fromhex("001b213a4b5c"), 8: bytes.fromhex("01005e0000fb")}.get(case, b"\0" * 6)
        rdata += unit_id + b"\0" * 40
        if case == 7:
            rdata += b"\0" * 5000
        name = label_name([label])
        if case == 3:
            name = struct.pack("!H", 0xC000 | 12)
        head = struct.pack("!HHHHHH", tid ^ (0x5555 if case == 2 else 0), 0x8400, 0, 1, 0, 0)
        body = head + name + struct.pack("!HHIH", 0x21, 1, 0, len(rdata)) + rdata
        if case == 4:
            body = body[:-50]
        # From the address asked (as a real host answers), so that only the content is wrong.
        self.send(137, body, src, "offnet" if case == 6 else "", dest)

    def ptr_query(self, tid, names, labels, question, src):
        try:
            octets = [int(x) for x in names[:4]]
        except ValueError:
            return
        dest = "%d.%d.%d.%d" % tuple(reversed(octets))
        case = self.case_of(dest)
        if case < 1 or case > 6:
            return
        target = {1: [b"evil\x01", b"local"], 5: [b"evil.name", b"local"]}.get(case, [b"fakebad", b"local"])
        head = struct.pack("!HHHHHH", tid ^ (0x5555 if case == 2 else 0), 0x8400, 1, 1, 0, 0)
        body = head + question
        here = len(body)
        name = struct.pack("!H", 0xC000 | 12)
        rdata = label_name(target)
        if case == 3:
            rdata = struct.pack("!H", 0xC000 | (here + 10 + len(name)))
        body += name + struct.pack("!HHIH", 12, 1, 10, len(rdata)) + rdata
        if case == 4:
            body = body[:-4]
        self.send(5353, body, src, "offnet" if case == 6 else "")


    # ---- service discovery
    TYPES = [b"_fakegood", b"_badid", b"_offnet", b"_loop", b"_huge", b"_trunc", b"_bidi", b"_ctrl", b"_path",
             b"_dot"]

    def dnssd_types(self, tid, question, src):
        qname = question[:-4]
        answers = [label_name([t, b"_tcp", b"local"]) for t in self.TYPES]
        answers += [label_name([b"_bad type", b"_tcp", b"local"]), label_name([b"_evil\x01", b"_tcp", b"local"])]
        body = struct.pack("!HHHHHH", tid, 0x8400, 1, len(answers), 0, 0) + question
        for rdata in answers:
            body += qname + struct.pack("!HHIH", 12, 1, 10, len(rdata)) + rdata
        self.send(5353, body, src, "")

    def dnssd_instances(self, tid, kind, labels, question, src):
        kind = kind.encode("latin-1")
        if kind not in self.TYPES:
            return
        qname = question[:-4]
        services = {
            b"_fakegood": [(b"Fake Printer", [b"fakehost", b"local"])],
            b"_badid": [(b"BadId", [b"badidhost", b"local"])],
            b"_offnet": [(b"Offnet", [b"offnethost", b"local"])],
            b"_loop": [(b"Loop", [b"loophost", b"local"])],
            b"_huge": [(b"Huge", [b"hugehost", b"local"])],
            b"_trunc": [(b"Trunc", [b"trunchost", b"local"])],
            b"_bidi": [("Invoice\u202efdp.exe".encode(), [b"bidihost", b"local"])],
            b"_ctrl": [(b"Evil\x01Name", [b"ctrlhost", b"local"]), (b"Fine Name", [b"evil\x07host", b"local"])],
            b"_path": [(b"Path One", [b"..\\evil", b"local"]), (b"Path Two", [b"evil/x", b"local"])],
            b"_dot": [(b"Dot", [b"evil.name", b"local"])],
        }[kind]
        records = []
        for instance, target in services:
            iname = label_name([instance] + labels)
            records.append(qname + struct.pack("!HHIH", 12, 1, 10, len(iname)) + iname)
            srv = struct.pack("!HHH", 0, 0, 631) + label_name(target)
            records.append(iname + struct.pack("!HHIH", 33, 1, 10, len(srv)) + srv)
            txt = b"\x08model=X1"
            records.append(iname + struct.pack("!HHIH", 16, 1, 10, len(txt)) + txt)
        if kind == b"_huge":
            pad = b"".join(b"\xff" + b"x" * 255 for _ in range(20))
            records.append(label_name([b"pad", b"local"]) + struct.pack("!HHIH", 16, 1, 10, len(pad)) + pad)
        head = struct.pack("!HHHHHH", tid ^ (0x5555 if kind == b"_badid" else 0), 0x8400, 1, len(records), 0, 0)
        body = head + question
        if kind == b"_loop":
            # The PTR's data is a pointer to itself.
            here = len(body) + len(qname) + 10
            body += qname + struct.pack("!HHIH", 12, 1, 10, 2) + struct.pack("!H", 0xC000 | here)
            body = body[:6] + struct.pack("!H", 1) + body[8:]
        else:
            body += b"".join(records)
        if kind == b"_trunc":
            body = body[:-5]
        self.send(5353, body, src, "offnet" if kind == b"_offnet" else "")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--address", required=True)
    p.add_argument("--offnet", required=True)
    p.add_argument("--redirect", required=True)
    p.add_argument("--log", required=True)
    Fake(p.parse_args()).run()


if __name__ == "__main__":
    main()
