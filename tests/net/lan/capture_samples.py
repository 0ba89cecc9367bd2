#!/usr/bin/env python3
"""Captures the replies of the test network's real peers, as the samples for the codec's
tests and the fuzzer's seed corpus. Run inside the client namespace of lan-testnet.sh:
    tests/net/lan/lan-testnet.sh exec python3 tests/net/lan/capture_samples.py OUTDIR
Each query carries the id 0x4b31; each reply is written to OUTDIR/NAME.bin. Multicast questions
that several hosts answer keep the answer of the host named in the table.

The service discovery conversations with avahost and studio (the enumeration of service types,
then each type's instances) also go, in the order asked, into OUTDIR/mdns-dnssd-HOST.seq: "SEQ1"
and then each answer as a 2-byte big-endian length and the answer (the fuzzer's form).
"""
import os
import socket
import struct
import sys

ID = 0x4B31


def name(labels):
    return b"".join(bytes((len(l),)) + l for l in labels) + b"\0"


def nb(text, suffix):
    raw = text.encode()[:15].ljust(15, b" ") + bytes((suffix,))
    return b"".join(bytes((0x41 + (b >> 4), 0x41 + (b & 15))) for b in raw)


def query(flags, labels, qtype):
    return struct.pack("!HHHHHH", ID, flags, 1, 0, 0, 0) + name(labels) + struct.pack("!HH", qtype, 1)


def ask(packet, to, broadcast=False, ttl=None, source=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    if broadcast:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    if ttl is not None:
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, ttl)
    s.settimeout(1.0)
    s.sendto(packet, to)
    while True:
        data, src = s.recvfrom(9000)
        if source is None or src[0] == source:
            break
    s.close()
    return data


MDNS = ("224.0.0.251", 5353)
DNSSD_HOSTS = {
    "avahost": ("10.213.11.31", [b"_smb", b"_workstation", b"_device-info"]),
    "studio": ("10.213.11.32", [b"_workstation", b"_sftp-ssh", b"_smb", b"_ipp"]),
}


def dnssd(out):
    for host, (address, types) in DNSSD_HOSTS.items():
        answers = [ask(query(0, [b"_services", b"_dns-sd", b"_udp", b"local"], 12), MDNS, ttl=255, source=address)]
        for kind in types:
            answers.append(ask(query(0, [kind, b"_tcp", b"local"], 12), MDNS, ttl=255, source=address))
        key = "mdns-dnssd-" + host
        with open(os.path.join(out, key + ".seq"), "wb") as f:
            f.write(b"SEQ1" + b"".join(struct.pack("!H", len(a)) + a for a in answers))
        print(key)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    samples = {
        "nbt-name-query-NBONE-00": (query(0x0110, [nb("NBONE", 0)], 0x20), ("10.213.11.255", 137), True, None),
        "nbt-node-status-NBTWO": (query(0x0000, [b"CK" + b"A" * 30], 0x21),
                                  ("10.213.11.12", 137), False, None),
        "llmnr-a-llhost": (query(0, [b"llhost"], 1), ("224.0.0.252", 5355), False, 1),
        "mdns-a-avahost": (query(0, [b"avahost", b"local"], 1), ("224.0.0.251", 5353), False, 255),
        "mdns-ptr-reverse-avahost": (query(0, [b"31", b"11", b"213", b"10", b"in-addr", b"arpa"], 12),
                                     ("224.0.0.251", 5353), False, 255),
        "mdns-ptr-smb-services": (query(0, [b"_smb", b"_tcp", b"local"], 12), ("224.0.0.251", 5353), False, 255,
                                  "10.213.11.31"),
        "mdns-ptr-dnssd-services-avahost": (query(0, [b"_services", b"_dns-sd", b"_udp", b"local"], 12), MDNS,
                                            False, 255, "10.213.11.31"),
        "mdns-ptr-device-info-avahost": (query(0, [b"_device-info", b"_tcp", b"local"], 12), MDNS, False, 255,
                                         "10.213.11.31"),
        "mdns-ptr-ipp-studio": (query(0, [b"_ipp", b"_tcp", b"local"], 12), MDNS, False, 255, "10.213.11.32"),
        "nbt-node-status-NBTHREE": (query(0x0000, [b"CK" + b"A" * 30], 0x21), ("10.213.11.13", 137), False, None),
    }
    for key, (packet, to, broadcast, ttl, *source) in samples.items():
        with open(os.path.join(out, key + ".bin"), "wb") as f:
            f.write(ask(packet, to, broadcast, ttl, source[0] if source else None))
        print(key)
    dnssd(out)


if __name__ == "__main__":
    main()
