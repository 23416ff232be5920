#!/usr/bin/env python3
"""A host that claims to be another device: it announces that device's id, alias and fingerprint
from its own address and serves the port, plain or over TLS with its own certificate, counting
everything that reaches it.

  impostor.py --did D --alias A --fingerprint F --protocol http|https [--cert PEM --key PEM]
              [--seconds 8] [--every 1.0] [--group 224.0.0.167] [--port 53317]

Prints "CONNECTION <ip>" per accepted connection, "HANDSHAKE-FAILED <ip> <reason>" when a TLS
handshake ends without a session, "REQUEST <method> <path>" per request read (answered 404), and
"ANNOUNCED <n>" at the end. Runs only inside lan-sandbox hosts.
"""
import argparse
import http.server
import json
import socket
import ssl
import threading
import time


class Counted(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        print("REQUEST", self.command, self.path, flush=True)
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_PUT = do_DELETE = do_POST

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    tls = None

    def get_request(self):
        sock, address = self.socket.accept()
        print("CONNECTION", address[0], flush=True)
        if not self.tls:
            return sock, address
        try:
            return self.tls.wrap_socket(sock, server_side=True), address
        except (ssl.SSLError, OSError) as error:
            print("HANDSHAKE-FAILED", address[0], error, flush=True)
            sock.close()
            raise


def announcement(args):
    return json.dumps({
        "did": args.did,
        "alias": args.alias,
        "version": "2.0",
        "deviceModel": "Linux",
        "deviceType": "desktop",
        "fingerprint": args.fingerprint,
        "port": args.port,
        "protocol": args.protocol,
        "download": False,
        "announcement": True,
        "announce": True,
    }).encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--did", required=True)
    parser.add_argument("--alias", required=True)
    parser.add_argument("--fingerprint", required=True)
    parser.add_argument("--protocol", choices=["http", "https"], required=True)
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--every", type=float, default=1.0)
    parser.add_argument("--group", default="224.0.0.167")
    parser.add_argument("--port", type=int, default=53317)
    args = parser.parse_args()

    server = Server(("0.0.0.0", args.port), Counted)
    if args.protocol == "https":
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(args.cert, args.key)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
    datagram = announcement(args)
    sent = 0
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        sock.sendto(datagram, (args.group, args.port))
        sent += 1
        time.sleep(args.every)
    server.shutdown()
    print("ANNOUNCED", sent, flush=True)


if __name__ == "__main__":
    main()
