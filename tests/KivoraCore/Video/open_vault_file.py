#!/usr/bin/env python3
"""Opens a vault file with nothing but python3-cryptography, as a check that the program's
vault format is what it claims to be: chunks of 262144 plaintext bytes, each sealed as
nonce(12) | ciphertext | tag(16) under AES-256-GCM, bound to the media id and chunk index.

usage: open_vault_file.py VAULT_FILE MEDIA_ID KEY_HEX PLAINTEXT_SIZE OUTPUT_FILE
Exits 0 after writing the plaintext; 1 with a line on stderr when any chunk fails."""
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

CHUNK = 262144
PURPOSE = "kivora.vault.chunk.v1:"


def main():
    vault, media_id, key_hex, size, output = sys.argv[1:6]
    size = int(size)
    cipher = AESGCM(bytes.fromhex(key_hex))
    plain = bytearray()
    with open(vault, "rb") as f:
        index = 0
        while len(plain) < size:
            n = min(size - len(plain), CHUNK)
            box = f.read(n + 28)
            if len(box) != n + 28:
                print("short chunk %d" % index, file=sys.stderr)
                return 1
            context = ("%s%s#%d" % (PURPOSE, media_id.upper(), index)).encode()
            try:
                plain += cipher.decrypt(box[:12], box[12:], context)
            except InvalidTag:
                print("chunk %d fails authentication" % index, file=sys.stderr)
                return 1
            index += 1
        if f.read(1):
            print("bytes after the last chunk", file=sys.stderr)
            return 1
    with open(output, "wb") as out:
        out.write(plain)
    return 0


if __name__ == "__main__":
    sys.exit(main())
