#!/usr/bin/env python3
"""A parent's phone written apart from the program: it seals study files with the
cryptography package and sends them with curl to the computer's upload receiver, then checks
every answer byte for byte. Usage: upload_peer.py <port> <settings.json> <work folder>.
Prints one line per check; exits 1 at the first check that fails."""

import base64
import hashlib
import hmac
import json
import os
import subprocess
import sys
import time
import uuid

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

CHUNK = 1048576
PORT, SETTINGS, WORK = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with open(SETTINGS) as f:
    SET = json.load(f)
KEY = base64.b64decode(SET["secret"])


def fail(text):
    print("FAIL " + text)
    sys.exit(1)


def seal(data, context, key=KEY):
    nonce = os.urandom(12)
    return nonce + AESGCM(key).encrypt(nonce, data, context.encode())


def study_file(path):
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as f:
        while piece := f.read(CHUNK):
            digest.update(piece)
            size += len(piece)
    return {"id": str(uuid.uuid4()).upper(), "name": os.path.basename(path), "type": "public.data",
            "size": size, "digest": base64.b64encode(digest.digest()).decode(),
            "added": time.time() - 978307200.0, "tags": []}


def context(study, offset):
    return "/".join([SET["family"], SET["child"], SET["device"], str(SET["generation"]), study["id"],
                     study["digest"], str(study["size"]), str(offset)])


def body_file(path, study, offset, key=KEY):
    out = os.path.join(WORK, "body-" + study["id"])
    with open(path, "rb") as src, open(out, "wb") as dst:
        src.seek(offset)
        position = offset
        while position < study["size"]:
            piece = src.read(min(CHUNK, study["size"] - position))
            dst.write(seal(piece, context(study, position), key))
            position += len(piece)
    return out


def send(method, study, offset, body=None, key=KEY, extra=()):
    request = str(uuid.uuid4()).upper()
    parcel = json.dumps({"file": study, "offset": offset}).encode()
    sealed = base64.b64encode(seal(parcel, method + request, key)).decode()
    headers = os.path.join(WORK, "headers-" + request)
    command = ["curl", "-sS", "--max-time", "120", "-D", headers, "-o", os.devnull,
               "-H", "X-Request: " + request, "-H", "X-Parcel: " + sealed]
    for line in extra:
        command += ["-H", line]
    if method == "HEAD":
        command += ["-I"]
    else:
        command += ["-T", body, "-H", "Expect: 100-continue"]
    command.append("http://127.0.0.1:%d/%s" % (PORT, SET["child"]))
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    raw = open(headers, "rb").read() if os.path.exists(headers) else b""
    if os.path.exists(headers):
        os.remove(headers)
    return request, raw


def expect_receipt(raw, request, study, received, continued):
    interim = b"HTTP/1.1 100 Continue\r\n\r\n"
    if continued != raw.startswith(interim):
        fail("the interim answer was %s" % ("missing" if continued else "sent"))
    final = raw[len(interim):] if continued else raw
    proof = base64.b64encode(hmac.new(KEY, (request + context(study, received)).encode(),
                                      hashlib.sha256).digest()).decode()
    wanted = ("HTTP/1.1 200 OK\r\nX-Received: %d\r\nX-Proof: %s\r\nContent-Length: 0\r\n"
              "Connection: close\r\n\r\n" % (received, proof)).encode()
    if final != wanted:
        fail("receipt %r, expected %r" % (final, wanted))


def expect_status(raw, status):
    answer = raw.split(b"\r\n\r\n")[-2] + b"\r\n\r\n" if raw.count(b"\r\n\r\n") >= 1 else raw
    wanted = ("HTTP/1.1 %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" % status).encode()
    if answer != wanted:
        fail("answer %r, expected %r" % (raw, wanted))


good_path, flipped_path = SET["good"], SET["flipped"]
good = study_file(good_path)

request, raw = send("HEAD", good, 0)
expect_receipt(raw, request, good, 0, False)
print("HEAD receipt for 0 bytes")

body = body_file(good_path, good, 0)
request, raw = send("PUT", good, 0, body, key=os.urandom(32))
expect_status(raw, "403 Forbidden")
print("wrong key refused with 403")

request, raw = send("PUT", good, 0, body, extra=["Transfer-Encoding: chunked"])
expect_status(raw, "403 Forbidden")
print("transfer encoding refused with 403")

request, raw = send("PUT", good, 0, body)
expect_receipt(raw, request, good, good["size"], True)
os.remove(body)
print("PUT continued and proved %d bytes" % good["size"])

flipped = study_file(flipped_path)
body = body_file(flipped_path, flipped, 0)
with open(body, "r+b") as f:
    f.seek(CHUNK + 28 + 500)
    byte = f.read(1)
    f.seek(CHUNK + 28 + 500)
    f.write(bytes([byte[0] ^ 0x01]))
request, raw = send("PUT", flipped, 0, body)
expect_status(raw, "409 Conflict")
if not raw.startswith(b"HTTP/1.1 100 Continue\r\n\r\n"):
    fail("the flipped upload was not continued first")
os.remove(body)
print("flipped byte refused with 409")

request, raw = send("HEAD", flipped, 0)
expect_receipt(raw, request, flipped, CHUNK, False)
print("HEAD after the conflict proves the first chunk")

print(json.dumps({"good": good["id"], "flipped": flipped["id"]}))
