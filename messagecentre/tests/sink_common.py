"""What both SMTP sinks of the tests share: their common arguments, the server's TLS context and
a listening socket on a free loopback port, announced through the port file once it answers."""

import argparse
import os
import socket
import ssl


def arguments(*names):
    """Parses --cert, --key, --port-file and the given further options, all required."""
    parser = argparse.ArgumentParser()
    for name in ("--cert", "--key", "--port-file") + names:
        parser.add_argument(name, required=True)
    return parser.parse_args()


def write_atomically(path, text):
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.rename(path + ".tmp", path)


def tls_context(args):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    return context


def listen():
    # Named TCP, so asyncio turns Nagle off on each connection: a reply written line by line
    # otherwise waits for the client's delayed acknowledgement after its first line.
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM, socket.IPPROTO_TCP)
    listener.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    return listener


def announce(listener, args):
    """Called once the port answers."""
    write_atomically(args.port_file, str(listener.getsockname()[1]))
