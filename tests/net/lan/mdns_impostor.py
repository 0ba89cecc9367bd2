#!/usr/bin/env python3
"""A multicast DNS host that claims another machine's name, for tests; run only inside a test
namespace.

It answers the one-shot ("legacy unicast") queries that come from a port other than 5353, from
its own address, and leaves the multicast DNS hosts' own traffic alone:
  _services._dns-sd._udp.local PTR   the type _smb._tcp.local
  _smb._tcp.local PTR                the instance "Impostor Share" with its SRV record, whose
                                     target is NAME.local (the name it claims: another LAN
                                     computer's), and its TXT record
  Impostor Share._smb._tcp.local SRV the same SRV record
  NAME.local A                       its own address
  D.C.B.A.in-addr.arpa PTR           NAME.local, whatever address is asked about
Every query it answers is logged as "SRC QNAME QTYPE".

Usage: mdns_impostor.py --address A --name NAME --log FILE
"""
import argparse
import socket
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from fake_lan_responder import label_name, read_name  # noqa: E402 (the same name coding)

INSTANCE = b"Impostor Share"


def record(name, rtype, rdata):
    return name + struct.pack("!HHIH", rtype, 1, 10, len(rdata)) + rdata


class Impostor:
    def __init__(self, args):
        self.address = args.address
        self.name = args.name.encode("ascii")
        self.log = open(args.log, "a", buffering=1)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("", 5353))
        mreq = struct.pack("4s4s", socket.inet_aton("224.0.0.251"), socket.inet_aton(self.address))
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)

    def run(self):
        while True:
            data, src = self.sock.recvfrom(9000)
            if src[1] == 5353:
                continue  # a multicast DNS host's own query or announcement
            try:
                self.handle(data, src)
            except Exception as e:  # a test peer: keep going
                self.log.write("error %r\n" % e)

    def handle(self, data, src):
        if len(data) < 12:
            return
        tid, flags, qd = struct.unpack("!HHH", data[:6])
        if flags & 0x8000 or qd != 1:
            return
        labels, pos = read_name(data, 12)
        if labels is None or pos + 4 > len(data):
            return
        qtype = struct.unpack("!H", data[pos:pos + 2])[0]
        question = data[12:pos + 4]
        qname = label_name(labels)
        names = [label.lower() for label in labels]
        host = label_name([self.name, b"local"])
        srv_type = [b"_smb", b"_tcp", b"local"]
        instance = label_name([INSTANCE] + srv_type)
        srv = record(instance, 33, struct.pack("!HHH", 0, 0, 445) + host)
        txt = record(instance, 16, b"\x0bvendor=none")
        answers = None
        if qtype == 12 and names == [b"_services", b"_dns-sd", b"_udp", b"local"]:
            answers = [record(qname, 12, label_name(srv_type))]
        elif qtype == 12 and names == srv_type:
            answers = [record(qname, 12, instance), srv, txt]
        elif qtype == 33 and names == [INSTANCE.lower()] + srv_type:
            answers = [srv]
        elif qtype == 1 and names == [self.name.lower(), b"local"]:
            answers = [record(qname, 1, socket.inet_aton(self.address))]
        elif qtype == 12 and len(names) == 6 and names[4:] == [b"in-addr", b"arpa"]:
            answers = [record(qname, 12, host)]
        if answers is None:
            return
        self.log.write("%s %s %d\n" % (src[0], b".".join(labels).decode("latin-1"), qtype))
        body = struct.pack("!HHHHHH", tid, 0x8400, 1, len(answers), 0, 0) + question + b"".join(answers)
        self.sock.sendto(body, src)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--address", required=True)
    p.add_argument("--name", required=True)
    p.add_argument("--log", required=True)
    Impostor(p.parse_args()).run()


if __name__ == "__main__":
    main()
