#!/usr/bin/env python3
"""Sends valid multicast announcements, each from a new device identity, at a steady rate.

  announce_flood.py --rate 100 --seconds 60 [--group 224.0.0.167] [--port 53317]
                    [--alias-size N] [--all-ips ADDRESS --ip-repeats N] [--count N]

Prints "SENT <n> in <ms> ms" at the end. Runs only inside lan-sandbox hosts.
"""
import argparse
import json
import socket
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
    args = parser.parse_args()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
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
            sock.sendto(datagram, (args.group, args.port))
            sent += 1
    print("SENT %d in %d ms" % (sent, (time.monotonic() - start) * 1000), flush=True)


if __name__ == "__main__":
    main()
