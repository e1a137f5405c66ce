#!/usr/bin/env python3
"""A second, independent speaker of the migration protocol for the tests: Python's plistlib
and the cryptography package, no code of the program. As a client it sends one request (or
a damaged frame) and prints what came back as one JSON line; as a server it listens on
127.0.0.1, prints its port, and answers requests the way a test asks it to."""

import argparse
import base64
import json
import os
import plistlib
import socket
import struct
import sys
import uuid

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

PREFIX = b"Kivora.migration.v1/"


def seal(plaintext, key, purpose):
    nonce = os.urandom(12)
    return nonce + AESGCM(key).encrypt(nonce, plaintext, PREFIX + purpose.encode())


def open_box(box, key, purpose):
    return AESGCM(key).decrypt(box[:12], box[12:], PREFIX + purpose.encode())


def frame(box):
    return struct.pack(">I", len(box)) + box


def receive_exactly(connection, count):
    data = b""
    while len(data) < count:
        piece = connection.recv(count - len(data))
        if not piece:
            return None
        data += piece
    return data


def receive_frame(connection):
    header = receive_exactly(connection, 4)
    if header is None:
        return None
    return receive_exactly(connection, struct.unpack(">I", header)[0])


def request_plist(args, sequence, nonce, padding=b""):
    request = {"action": args.action, "client": args.client.upper(), "index": args.index,
               "offset": args.offset, "nonce": str(nonce).upper(), "sequence": sequence}
    if args.snapshot:
        request["snapshot"] = args.snapshot.upper()
    if padding:
        request["padding"] = padding
    return plistlib.dumps(request, fmt=plistlib.FMT_BINARY)


def sealed_request(args, key, nonce):
    """The sealed request; with --box-size, padded by an unknown key to exactly that size."""
    if not args.box_size:
        return seal(request_plist(args, args.sequence, nonce), key, args.purpose)
    for length in range(args.box_size):
        sealed = seal(request_plist(args, args.sequence, nonce, b"p" * length), key, args.purpose)
        if len(sealed) == args.box_size:
            return sealed
    raise SystemExit("no padding gives a box of that size")


def answer(connection, key, nonce):
    """What came back on one connection, as a dictionary for the test to read."""
    box = receive_frame(connection)
    if box is None:
        return {"closed": True}
    reply = plistlib.loads(open_box(box, key, str(nonce).upper()))
    result = {"bytes": base64.b64encode(reply["bytes"]).decode()}
    if "error" in reply:
        result["error"] = reply["error"]
    return result


def send_and_answer(args, key, sealed, nonce):
    with socket.create_connection((args.host, args.port), timeout=30) as connection:
        connection.sendall(frame(sealed))
        return answer(connection, key, nonce)


def run_client(args):
    key = bytes.fromhex(args.key)
    sealing_key = bytes.fromhex(args.seal_key) if args.seal_key else key
    nonce = uuid.uuid4()
    sealed = sealed_request(args, sealing_key, nonce)
    results = []
    if args.damage == "none":
        results.append(send_and_answer(args, key, sealed, nonce))
        if args.replay:
            results.append(send_and_answer(args, key, sealed, nonce))
    else:
        with socket.create_connection((args.host, args.port), timeout=30) as connection:
            if args.damage == "truncated":
                connection.sendall(struct.pack(">I", len(sealed)) + sealed[: len(sealed) // 2])
                connection.shutdown(socket.SHUT_WR)
            elif args.damage == "oversized":
                connection.sendall(struct.pack(">I", 4097) + sealed)
            elif args.damage == "short":
                connection.sendall(struct.pack(">I", 27) + os.urandom(27))
            results.append(answer(connection, key, nonce))
    print(json.dumps(results), flush=True)


def serve_one(connection, key, args):
    box = receive_frame(connection)
    if box is None:
        return
    request = plistlib.loads(open_box(box, key, "request"))
    purpose = request["nonce"]
    if args.mode == "close":
        return
    if args.mode == "wrong-nonce":
        purpose = str(uuid.uuid4()).upper()
    if args.mode == "error":
        reply = {"bytes": b"ignored", "error": "此任务已绑定另一台电脑。"}
    elif args.mode == "size":
        reply = None
    else:
        echo = {key_: (value if not isinstance(value, bytes) else value.hex()) for key_, value in request.items()}
        reply = {"bytes": json.dumps(echo, sort_keys=True).encode()}
    if reply is None:
        # A box of exactly `args.box_size` bytes: plaintext = box - 28.
        plaintext = os.urandom(args.box_size - 28)
        connection.sendall(frame(seal(plaintext, key, purpose)))
        return
    connection.sendall(frame(seal(plistlib.dumps(reply, fmt=plistlib.FMT_BINARY), key, purpose)))


def run_server(args):
    key = bytes.fromhex(args.key)
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(5)
        print(listener.getsockname()[1], flush=True)
        while True:
            connection, _ = listener.accept()
            with connection:
                serve_one(connection, key, args)


def run_dump(args):
    """A property list file read by plistlib, as JSON (data as hexadecimal)."""
    def plain(value):
        if isinstance(value, bytes):
            return value.hex()
        if isinstance(value, dict):
            return {key_: plain(item) for key_, item in value.items()}
        if isinstance(value, list):
            return [plain(item) for item in value]
        return value
    with open(args.file, "rb") as source:
        data = source.read()
    print(json.dumps({"binary": data.startswith(b"bplist00"), "value": plain(plistlib.loads(data))}), flush=True)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="role", required=True)
    client = sub.add_parser("client")
    client.add_argument("--host", default="127.0.0.1")
    client.add_argument("--port", type=int, required=True)
    client.add_argument("--key", required=True)
    client.add_argument("--seal-key")
    client.add_argument("--purpose", default="request")
    client.add_argument("--action", default="inspect")
    client.add_argument("--client", required=True)
    client.add_argument("--snapshot")
    client.add_argument("--index", type=int, default=0)
    client.add_argument("--offset", type=int, default=0)
    client.add_argument("--sequence", type=int, default=1)
    client.add_argument("--replay", action="store_true")
    client.add_argument("--box-size", type=int, default=0)
    client.add_argument("--damage", choices=["none", "truncated", "oversized", "short"], default="none")
    server = sub.add_parser("server")
    server.add_argument("--key", required=True)
    server.add_argument("--mode", choices=["echo", "close", "wrong-nonce", "error", "size"], default="echo")
    server.add_argument("--box-size", type=int, default=28)
    dump = sub.add_parser("dump")
    dump.add_argument("file")
    args = parser.parse_args()
    {"client": run_client, "server": run_server, "dump": run_dump}[args.role](args)


if __name__ == "__main__":
    sys.exit(main())
