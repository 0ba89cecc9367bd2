#!/usr/bin/env python3
"""A hostile WS-Discovery responder for tests; run only inside a test namespace.

Answers every Probe with a set of ProbeMatches, most of them faulty in one way, and serves
metadata over HTTP on port 5357 of every local address, most of it in a hostile way too. Every
HTTP request is logged as one line "HOST PATH" to the log file, so a test can tell what a client
fetched; a request that carried a cookie or credentials gets " cookie" or " credentials" added.
Every reply sets a cookie, so a client that keeps cookies shows it on its next request.

Usage: fake_responder.py --address A --foreign B --log FILE
  A        the address it replies from (its eth0 address)
  B        a second local address, named in XAddrs that point away from the replying host
"""
import argparse
import http.server
import socket
import socketserver
import struct
import threading
import time
import uuid

MCAST = "239.255.255.250"
PORT = 3702

NS = (
    'xmlns:soap="http://www.w3.org/2003/05/soap-envelope" '
    'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
    'xmlns:wsd="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
    'xmlns:wsx="http://schemas.xmlsoap.org/ws/2004/09/mex" '
    'xmlns:wsdp="http://schemas.xmlsoap.org/ws/2006/02/devprof" '
    'xmlns:pub="http://schemas.microsoft.com/windows/pub/2005/07"'
)
DISC = "http://schemas.xmlsoap.org/ws/2005/04/discovery"


def endpoint(n):
    return "urn:uuid:0fa4e000-0000-4000-8000-%012d" % n


def msg_id():
    return "urn:uuid:" + str(uuid.uuid4())


def envelope(action, relates_to, body, message_id=None, doctype=""):
    return (
        '<?xml version="1.0" encoding="utf-8"?>%s<soap:Envelope %s><soap:Header>'
        "<wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
        "<wsa:Action>%s/%s</wsa:Action><wsa:MessageID>%s</wsa:MessageID>"
        "<wsa:RelatesTo>%s</wsa:RelatesTo></soap:Header><soap:Body>%s</soap:Body></soap:Envelope>"
        % (doctype, NS, DISC, action, message_id or msg_id(), relates_to, body)
    ).encode()


def match(kind, n, xaddrs, types="wsdp:Device pub:Computer"):
    xa = "<wsd:XAddrs>%s</wsd:XAddrs>" % xaddrs if xaddrs else ""
    return (
        "<wsd:%s><wsa:EndpointReference><wsa:Address>%s</wsa:Address></wsa:EndpointReference>"
        "<wsd:Types>%s</wsd:Types>%s<wsd:MetadataVersion>1</wsd:MetadataVersion></wsd:%s>"
        % (kind, endpoint(n), types, xa, kind)
    )


def metadata(computer, doctype="", tail=""):
    return (
        '<?xml version="1.0" encoding="utf-8"?>%s<soap:Envelope %s><soap:Header>'
        "<wsa:Action>http://schemas.xmlsoap.org/ws/2004/09/transfer/GetResponse</wsa:Action>"
        "<wsa:MessageID>%s</wsa:MessageID></soap:Header><soap:Body><wsx:Metadata>"
        '<wsx:MetadataSection Dialect="http://schemas.xmlsoap.org/ws/2006/02/devprof/Relationship">'
        '<wsdp:Relationship Type="http://schemas.xmlsoap.org/ws/2006/02/devprof/host"><wsdp:Host>'
        "<pub:Computer>%s</pub:Computer>%s</wsdp:Host></wsdp:Relationship></wsx:MetadataSection>"
        "</wsx:Metadata></soap:Body></soap:Envelope>" % (doctype, NS, msg_id(), computer, tail)
    ).encode()


# Names with path, URL, option and shell characters: none may enter the inventory.
BAD_NAMES = [
    "..\\..\\EVILPATH/Workgroup:OFFICE",
    "EVIL;touch /tmp/kwsd-pwned/Workgroup:OFFICE",
    "EVIL$(id)/Workgroup:OFFICE",
    "EVIL`id`/NotJoined",
    "-EVILOPT/Workgroup:OFFICE",
    "EVILGROUP/Workgroup:OFF/../ICE",
    "EVILQUOTE/Workgroup:OFFICE\" x=\"",
    "EVIL URL@10.213.9.21/Workgroup:OFFICE",
]


class Fake:
    def __init__(self, address, foreign, log):
        self.address = address
        self.foreign = foreign
        self.log = log
        self.lock = threading.Lock()

    def note(self, line):
        with self.lock:
            with open(self.log, "a") as f:
                f.write(line + "\n")

    # ---- HTTP
    def page(self, path):
        """The metadata document for a path; for the replies tricky() makes, the path itself."""
        if path == "/good":
            return metadata("FAKEGOOD/Workgroup:OFFICE")
        if path == "/loner":
            return metadata("LONER/NotJoined")
        if path.startswith("/name/"):
            return metadata(BAD_NAMES[int(path[6:])].replace("&", "&amp;").replace("<", "&lt;"))
        if path == "/huge":
            # A valid start, then more than any metadata document needs.
            return metadata("EVILHUGE/Workgroup:OFFICE", tail="<x>%s</x>" % ("y" * (1 << 20)))
        if path == "/malformed":
            return metadata("EVILTRUNC/Workgroup:OFFICE")[:-60]
        if path == "/entity":
            doctype = '<!DOCTYPE soap:Envelope [<!ENTITY n "EVILENTITY">]>'
            return metadata("&n;/Workgroup:OFFICE", doctype=doctype)
        if path in ("/slow", "/chunked", "/length", "/redirect", "/status", "/auth"):
            return path
        # /foreign, /printer, /stale, /bigudp, /badudp, /bomb: served so that a client that
        # fetched them would list a name, but a careful client never asks.
        return metadata("EVIL%s/Workgroup:OFFICE" % path.strip("/").upper())

    def serve_http(self):
        fake = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *args):
                pass

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0") or 0)
                if length:
                    self.rfile.read(min(length, 65536))
                line = "%s %s" % (self.connection.getsockname()[0], self.path)
                if self.headers.get("Cookie"):
                    line += " cookie"
                if self.headers.get("Authorization"):
                    line += " credentials"
                fake.note(line)
                body = fake.page(self.path)
                if isinstance(body, str) and body != "/slow":
                    self.tricky(body)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/soap+xml")
                self.send_header("Set-Cookie", "kwsd=1; Path=/")
                self.end_headers()
                if body == "/slow":
                    # A reply that never ends: one byte every 100 ms.
                    try:
                        self.wfile.write(b"<?xml version=\"1.0\"?>")
                        for _ in range(600):
                            self.wfile.write(b" ")
                            self.wfile.flush()
                            time.sleep(0.1)
                    except OSError:
                        pass
                    return
                try:
                    self.wfile.write(body)
                except OSError:
                    pass

            def tricky(self, path):
                """Replies that only a careless client would take a name from."""
                evil = metadata("EVIL%s/Workgroup:OFFICE" % path.strip("/").upper())
                head = "HTTP/1.1 %s\r\nContent-Type: application/soap+xml\r\nSet-Cookie: kwsd=1; Path=/\r\n"
                try:
                    if path == "/chunked":
                        # A chunked body that never ends, as fast as the client takes it.
                        self.wfile.write((head % "200 OK" + "Transfer-Encoding: chunked\r\n\r\n").encode())
                        chunk = b"%x\r\n%s\r\n" % (len(evil), evil)
                        deadline = time.monotonic() + 60
                        while time.monotonic() < deadline:
                            self.wfile.write(chunk)
                    elif path == "/length":
                        # A length far beyond any metadata document; the body comes slowly.
                        self.wfile.write((head % "200 OK" + "Content-Length: 1000000000\r\n\r\n").encode())
                        self.wfile.flush()
                        for i in range(600):
                            self.wfile.write(evil[i % len(evil):i % len(evil) + 1])
                            self.wfile.flush()
                            time.sleep(0.1)
                    elif path == "/redirect":
                        # Elsewhere: the second address, which a careful client never contacts.
                        location = "http://%s:5357/redirected" % fake.foreign
                        self.wfile.write((head % "302 Found" + "Location: %s\r\nContent-Length: %d\r\n\r\n"
                                          % (location, len(evil))).encode() + evil)
                    elif path == "/status":
                        # A document, but under an error status.
                        self.wfile.write((head % "500 Internal Server Error" + "Content-Length: %d\r\n\r\n"
                                          % len(evil)).encode() + evil)
                    elif path == "/auth":
                        # Asks for credentials; the body is what a client that gives up would see.
                        self.wfile.write((head % "401 Unauthorized" + 'WWW-Authenticate: Basic realm="kwsd"\r\n'
                                          "Content-Length: %d\r\n\r\n" % len(evil)).encode() + evil)
                    self.wfile.flush()
                except OSError:
                    pass
                self.close_connection = True

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True
            request_queue_size = 128   # a client fetches several documents at once

        Server(("0.0.0.0", 5357), Handler).serve_forever()

    # ---- UDP
    def replies(self, probe_id):
        """The datagrams answering one Probe."""
        a, f = self.address, self.foreign
        url = "http://%s:5357" % a
        out = []
        good = envelope("ProbeMatches", probe_id, "<wsd:ProbeMatches>%s</wsd:ProbeMatches>" % match("ProbeMatch", 1, url + "/good"))
        out += [good, good]  # the same message twice
        # The same endpoint again under a new message id.
        out.append(envelope("ProbeMatches", probe_id, "<wsd:ProbeMatches>%s</wsd:ProbeMatches>" % match("ProbeMatch", 1, url + "/good")))

        def pm(n, xaddrs, **kw):
            return envelope("ProbeMatches", probe_id, "<wsd:ProbeMatches>%s</wsd:ProbeMatches>" % match("ProbeMatch", n, xaddrs, **kw))

        out.append(pm(2, "http://%s:5357/foreign" % f))              # XAddrs to another host
        out.append(pm(3, "http://127.0.0.1:5357/foreign"))
        for i in range(len(BAD_NAMES)):
            out.append(pm(10 + i, url + "/name/%d" % i))
        out.append(pm(20, url + "/huge"))
        out.append(pm(21, url + "/malformed"))
        out.append(pm(22, url + "/entity"))
        out.append(pm(23, url + "/slow"))
        out.append(pm(24, url + "/loner"))
        out.append(pm(30, url + "/chunked"))
        out.append(pm(31, url + "/length"))
        out.append(pm(32, url + "/redirect"))
        out.append(pm(33, url + "/status"))
        out.append(pm(34, url + "/auth"))
        out.append(pm(25, url + "/printer", types="wsdp:Device"))      # not a computer
        out.append(envelope("ProbeMatches", msg_id(), "<wsd:ProbeMatches>%s</wsd:ProbeMatches>" % match("ProbeMatch", 26, url + "/stale")))
        # An oversized datagram: valid, but far above any discovery message.
        big = pm(27, url + "/bigudp")
        out.append(big.replace(b"<soap:Body>", b"<soap:Body>" + b" " * 40000))
        # Malformed XML: cut off before its end.
        out.append(pm(28, url + "/badudp")[:-40])
        # An entity bomb.
        bomb = ('<!DOCTYPE soap:Envelope [<!ENTITY a "aaaaaaaaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">'
                '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;">]>')
        out.append(envelope("ProbeMatches", probe_id,
                            "<wsd:ProbeMatches>%s</wsd:ProbeMatches>" % match("ProbeMatch", 29, url + "/bomb", types="wsdp:Device pub:Computer &d;"),
                            doctype=bomb))
        return out

    def serve_udp(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
        sock.bind(("0.0.0.0", PORT))
        mreq = struct.pack("4s4s", socket.inet_aton(MCAST), socket.inet_aton(self.address))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(self.address))
        seen = set()
        while True:
            data, peer = sock.recvfrom(65536)
            text = data.decode("utf-8", "replace")
            mid = between(text, "MessageID>", "</")
            if mid in seen:
                continue
            seen.add(mid)
            if DISC + "/Probe<" in text:
                for d in self.replies(mid):
                    sock.sendto(d, peer)
            elif DISC + "/Resolve<" in text and endpoint(2) in text:
                # Resolving the endpoint whose XAddrs pointed away gives the same answer.
                body = "<wsd:ResolveMatches>%s</wsd:ResolveMatches>" % match(
                    "ResolveMatch", 2, "http://%s:5357/foreign" % self.foreign)
                sock.sendto(envelope("ResolveMatches", mid, body), peer)


def between(text, start, end):
    i = text.find(start)
    if i < 0:
        return ""
    i += len(start)
    j = text.find(end, i)
    return text[i:j] if j >= 0 else ""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--address", required=True)
    p.add_argument("--foreign", required=True)
    p.add_argument("--log", required=True)
    args = p.parse_args()
    fake = Fake(args.address, args.foreign, args.log)
    threading.Thread(target=fake.serve_http, daemon=True).start()
    fake.serve_udp()


if __name__ == "__main__":
    main()
