#!/usr/bin/env python3
"""Writes SHA digests of messages around the padding limits for the crypto
tests, computed with Python's hashlib. Message byte i is (7 * i + 3) mod 256.

Usage: make_sha_vectors.py > tests/data/crypto/sha_vectors.txt
"""
import hashlib

METHODS = [(0, "sha1"), (1, "sha256"), (2, "sha384"), (3, "sha512")]
LENGTHS = [1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000]

print("# method length digest-hex; message byte i is (7 * i + 3) mod 256")
print("# Written by tests/vorlan/srcpool/crypto/tools/make_sha_vectors.py.")
for number, name in METHODS:
    for length in LENGTHS:
        message = bytes((7 * i + 3) & 0xFF for i in range(length))
        print(number, length, hashlib.new(name, message).hexdigest())
