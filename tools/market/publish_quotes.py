#!/usr/bin/env python3
"""Publishes the sample market's ticks to an MQTT broker as the quote server does: one topic per
contract code, one tick per message as 21 "|"-separated fields, at QoS 0. Every contract whose
trading session holds the local clock ticks twice a second, priced by the seeded model, so the
prices run on from the history bars.

    publish_quotes.py --contracts quotes.json --port N [--host 127.0.0.1] [--interval 0.5]
                      [--exit-with-parent] [--offset-file FILE] [--exchange-port N] [--www DIR]
                      [--kept FILE]

Runs until SIGTERM or SIGINT; reconnects when the broker goes away. The market's clock runs that
many seconds ahead of the local clock as FILE says (a number, read at every pass), so a test
can move the market to its next minute instead of waiting for it. With an exchange port, the
simulated exchange on that port gets every published last price, so that its orders fill at the
market's prices. With the stand-in's folder (DIR), the data server's history, latest-tick and
today's-ticks replies there are kept up to the published ticks, and with the stand-in's kept
uploads (--kept) the account reply there holds the fees of the simulated fills uploaded.
"""

import argparse
import json
import os
import signal
import socket
import struct
import sys
import time

import market_replies
import sample_market as sm


def remaining_length(n):
    out = bytearray()
    while True:
        byte, n = n % 128, n // 128
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def text(value):
    data = value.encode("utf-8") if isinstance(value, str) else value
    return struct.pack("!H", len(data)) + data


def packet(kind, body):
    return bytes([kind]) + remaining_length(len(body)) + body


class Publisher:
    """An MQTT 3.1.1 client that only publishes at QoS 0."""

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=5)
        body = text("MQTT") + bytes([4, 0x02]) + struct.pack("!H", 60) + text("sample-quotes-%d" % os.getpid())
        self.sock.sendall(packet(0x10, body))
        ack = self.sock.recv(4)
        if len(ack) != 4 or ack[0] != 0x20 or ack[3] != 0:
            raise ConnectionError("broker refused the connection: %r" % ack)
        self.sock.setblocking(False)
        self.pinged = time.monotonic()

    def publish(self, topic, payload):
        self.sock.setblocking(True)
        self.sock.sendall(packet(0x30, text(topic) + payload))
        self.sock.setblocking(False)

    def keep_alive(self):
        # Answers (ping responses) are read and dropped; an empty read is a closed connection.
        try:
            if not self.sock.recv(4096):
                raise ConnectionError("broker closed the connection")
        except BlockingIOError:
            pass
        if time.monotonic() - self.pinged > 30:
            self.sock.setblocking(True)
            self.sock.sendall(bytes([0xC0, 0]))
            self.sock.setblocking(False)
            self.pinged = time.monotonic()

    def close(self):
        try:
            self.sock.setblocking(True)
            self.sock.sendall(bytes([0xE0, 0]))
        except OSError:
            pass
        self.sock.close()


class ExchangeFeed:
    """The simulated exchange's price control: a SetPrice request frame per price (the exchange's
    wire format: a 4-byte little-endian length, 'Q' and the request's fields)."""

    SET_PRICE = 25  # the operation's number in the exchange's list

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=5)
        self.sock.setblocking(False)

    @staticmethod
    def frame(code, price):
        def text(value):
            data = value.encode("gbk")
            return struct.pack("<I", len(data)) + data
        integer = struct.Struct("<q").pack
        # The request: operation, request id, seven texts (the code last), amount, volume, reason.
        body = b"Q" + integer(ExchangeFeed.SET_PRICE) + integer(0) + text("") * 6 + text(code)
        body += struct.pack("<d", price) + integer(0) + integer(0)
        # Its order record, empty: order id, number, broker, user, front, session, reference, code,
        # exchange, direction, offset, price, three volumes, two states, message, date, time,
        # timestamp, decimals, options, the sender's text.
        body += text("") + integer(0) + text("") * 2 + integer(0) * 2 + text("") * 3 + b"00"
        body += struct.pack("<d", 0) + integer(0) * 3 + b"00" + text("") * 3 + integer(0) * 3 + text("")
        return struct.pack("<I", len(body)) + body

    def send(self, prices):
        self.sock.setblocking(True)
        self.sock.sendall(b"".join(self.frame(code, price) for code, price in prices))
        self.sock.setblocking(False)
        try:  # the exchange sends nothing on this connection but its close
            if not self.sock.recv(4096):
                raise ConnectionError("the exchange closed the connection")
        except BlockingIOError:
            pass


def load(path):
    """The quote sources of the list, and its rows."""
    with open(path, encoding="utf-8") as source:
        listing = json.load(source)
    by_code = {p.code: p for p in sm.products()}
    rows = listing["contracts"]
    return [sm.QuoteSource(listing["seed"], by_code[row["product"]], row["code"]) for row in rows], rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--contracts", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--interval", type=float, default=0.5)
    parser.add_argument("--exit-with-parent", action="store_true")
    parser.add_argument("--offset-file")
    parser.add_argument("--exchange-port", type=int)
    parser.add_argument("--www")
    parser.add_argument("--kept", help="the stand-in's kept uploads, whose simulated fills give the account reply "
                                       "below --www its fees")
    args = parser.parse_args()
    contracts, rows = load(args.contracts)
    replies = market_replies.DataReplies(args.www, rows) if args.www else None
    account = market_replies.AccountReply(args.www, args.kept) if args.www and args.kept else None
    stored = None
    parent = os.getppid()
    running = [True]

    def stop(*_):
        running[0] = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    publisher = feed = None
    while running[0]:
        if args.exit_with_parent and os.getppid() != parent:
            break
        try:
            if publisher is None:
                publisher = Publisher(args.host, args.port)
            if feed is None and args.exchange_port:
                feed = ExchangeFeed(args.host, args.exchange_port)
            now = sm.market_now(args.offset_file)
            prices = []
            for contract in contracts:
                if sm.in_session(contract.product, now):
                    text = replies.publish(now, contract) if replies else contract.text(now)
                    publisher.publish(contract.code, text.encode("gbk"))
                    prices.append((contract.code, contract.model.price(now)))
            if replies and int(now) != stored:
                replies.store([code for code, _ in prices])
                if account:
                    account.refresh()
                stored = int(now)
            publisher.keep_alive()
            if feed is not None:
                feed.send(prices)
        except OSError as error:
            print("publish_quotes: %s; connecting again" % error, file=sys.stderr)
            for link in (publisher, feed):
                if link is not None:
                    link.sock.close()
            publisher = feed = None
        time.sleep(args.interval)
    if publisher is not None:
        publisher.close()
    if feed is not None:
        feed.sock.close()


if __name__ == "__main__":
    main()
