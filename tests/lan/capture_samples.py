#!/usr/bin/env python3
"""Captures the replies of the test network's real peers, as the samples for the codec's
tests and the fuzzer's seed corpus. Run inside the client namespace of lan-testnet.sh:
    tests/lan/lan-testnet.sh exec python3 tests/lan/capture_samples.py OUTDIR
Each query carries the id 0x4b31; each reply is written to OUTDIR/NAME.bin.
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


def ask(packet, to, broadcast=False, ttl=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    if broadcast:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    if ttl is not None:
        s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, ttl)
    s.settimeout(1.0)
    s.sendto(packet, to)
    data, src = s.recvfrom(9000)
    s.close()
    return data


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
        "mdns-ptr-smb-services": (query(0, [b"_smb", b"_tcp", b"local"], 12), ("224.0.0.251", 5353), False, 255),
    }
    for key, (packet, to, broadcast, ttl) in samples.items():
        with open(os.path.join(out, key + ".bin"), "wb") as f:
            f.write(ask(packet, to, broadcast, ttl))
        print(key)


if __name__ == "__main__":
    main()
