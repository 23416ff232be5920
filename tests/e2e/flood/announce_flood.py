#!/usr/bin/env python3
"""Sends valid multicast announcements, each from a new device identity, at a steady rate.

  announce_flood.py --rate 100 --seconds 60 [--group 224.0.0.167] [--port 53317]
                    [--alias-size N] [--all-ips ADDRESS --ip-repeats N] [--count N]
                    [--spoof-sources 10.77.0.0/24]

With --spoof-sources each datagram leaves from the next made-up address of that network (raw
socket, needs root), as a host that forges its source addresses would send them.

Prints "SENT <n> in <ms> ms" at the end. Runs only inside lan-sandbox hosts.
"""
import argparse
import ipaddress
import json
import socket
import struct
import time
import uuid


def announcement(index, args):
    fingerprint = uuid.uuid4().hex + uuid.uuid4().hex
    alias = "flood-%d" % index
    if args.alias_size:
        alias += "A" * args.alias_size
    return json.dumps({
        "did": "sp_" + uuid.uuid4().hex,
        "alias": alias,
        "version": "2.0",
        "deviceModel": "Linux",
        "deviceType": "desktop",
        "fingerprint": fingerprint,
        "port": args.answer_port,
        "protocol": "http",
        "download": False,
        "announcement": True,
        "announce": True,
        "allIps": [args.all_ips] * args.ip_repeats if args.all_ips else None,
    }).encode()


def spoofed_sender(network, group, port):
    """A function that sends a datagram from the next address of `network` to the group."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_HDRINCL, 1)
    sources = [str(host) for host in ipaddress.ip_network(network).hosts()]
    state = {"next": 0}

    def send(payload):
        source = sources[state["next"] % len(sources)]
        state["next"] += 1
        udp = struct.pack("!HHHH", 40000 + state["next"] % 20000, port, 8 + len(payload), 0)  # no UDP checksum
        # Version 4, header of 5 words, TTL 1, UDP; the kernel fills in the length, id and checksum.
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 0, 0, 0x4000, 1, socket.IPPROTO_UDP, 0,
                         socket.inet_aton(source), socket.inet_aton(group))
        sock.sendto(ip + udp + payload, (group, 0))

    return send


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=float, default=100)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--count", type=int, default=0, help="stop after this many (0: rate x seconds)")
    parser.add_argument("--group", default="224.0.0.167")
    parser.add_argument("--port", type=int, default=53317)
    parser.add_argument("--answer-port", type=int, default=53317)
    parser.add_argument("--alias-size", type=int, default=0)
    parser.add_argument("--all-ips", default="")
    parser.add_argument("--ip-repeats", type=int, default=1)
    parser.add_argument("--repeat-each", type=int, default=1, help="send each datagram this many times")
    parser.add_argument("--spoof-sources", default="", help="send each datagram from the next address of this network")
    args = parser.parse_args()

    if args.spoof_sources:
        send = spoofed_sender(args.spoof_sources, args.group, args.port)
    else:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)

        def send(payload):
            sock.sendto(payload, (args.group, args.port))
    total = args.count or int(args.rate * args.seconds)
    start = time.monotonic()
    sent = 0
    for index in range(total):
        due = start + index / args.rate
        delay = due - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        datagram = announcement(index, args)
        for _ in range(args.repeat_each):
            send(datagram)
            sent += 1
    print("SENT %d in %d ms" % (sent, (time.monotonic() - start) * 1000), flush=True)


if __name__ == "__main__":
    main()
