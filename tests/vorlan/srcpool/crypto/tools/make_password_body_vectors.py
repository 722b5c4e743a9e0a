#!/usr/bin/env python3
"""Writes known EncryptedBody blobs for the crypto tests.

Built independently of the project's code: the key is the password's first
31 bytes repeated to 32 bytes, the cipher is libmcrypt's "rijndael-256"
(Rijndael with 32-byte blocks) in ECB, the check field is hashlib's SHA-256
of the body followed by 33 zero bytes, then the body length as
little-endian int32 and the ciphertext of the body padded with zero bytes
to a multiple of 32.

Usage: make_password_body_vectors.py > tests/data/crypto/password_body.txt
"""
import hashlib
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_rijndael_vectors import crypt, stream  # noqa: E402


def blob(password, body):
    text = password[:31]
    key = bytes(text[j % len(text)] for j in range(32))
    padded = body + bytes(-len(body) % 32)
    field = hashlib.sha256(body).digest() + bytes(33)
    return field + struct.pack("<i", len(body)) + crypt(32, "ecb", key, None, padded)


CASES = [
    (b"geheim", b"A"),
    (b"abcde", stream("body/33", 33)),
    (b"Passwort mit \xe4 und \xdf", stream("body/64", 64)),
    (b"0123456789012345678901234567890123456789", stream("body/100", 100)),
]


def main():
    print("# EncryptedBody blobs: password-hex body-hex blob-hex")
    print("# Written by tests/vorlan/srcpool/crypto/tools/make_password_body_vectors.py.")
    for password, body in CASES:
        print(password.hex(), body.hex(), blob(password, body).hex())


if __name__ == "__main__":
    main()
