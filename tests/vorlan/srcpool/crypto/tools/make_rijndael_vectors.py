#!/usr/bin/env python3
"""Writes the Rijndael known-answer table for the crypto tests.

The oracle is Debian's libmcrypt (package libmcrypt-dev / libmcrypt4): its
"rijndael-128", "rijndael-192" and "rijndael-256" are Rijndael with 16-,
24- and 32-byte blocks. For every block size and key length (16, 24, 32
bytes) the table holds ECB vectors and three-block CBC and full-block CFB
("ncfb") vectors. The 16-byte-block ECB results are checked against the
FIPS-197 appendix C vectors before anything is written, which pins the
byte order of keys and blocks.

Usage: make_rijndael_vectors.py > tests/data/crypto/rijndael_vectors.txt
"""
import ctypes
import ctypes.util
import hashlib
import sys

lib = ctypes.CDLL(ctypes.util.find_library("mcrypt") or "libmcrypt.so.4")
lib.mcrypt_module_open.restype = ctypes.c_void_p
lib.mcrypt_module_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                   ctypes.c_char_p]
lib.mcrypt_generic_init.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                    ctypes.c_char_p]
lib.mcrypt_generic.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
lib.mdecrypt_generic.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
lib.mcrypt_generic_deinit.argtypes = [ctypes.c_void_p]
lib.mcrypt_module_close.argtypes = [ctypes.c_void_p]

MODES = {"ecb": b"ecb", "cbc": b"cbc", "cfb": b"ncfb"}


def crypt(block, mode, key, iv, data, decrypt=False):
    algorithm = ("rijndael-%d" % (block * 8)).encode()
    td = lib.mcrypt_module_open(algorithm, None, MODES[mode], None)
    if not td:
        sys.exit("libmcrypt cannot open %s %s" % (algorithm, mode))
    ivbuf = ctypes.create_string_buffer(iv if iv else bytes(block), block)
    if lib.mcrypt_generic_init(td, key, len(key), ivbuf) < 0:
        sys.exit("libmcrypt refuses a key of %d bytes" % len(key))
    buf = ctypes.create_string_buffer(data, len(data))
    fn = lib.mdecrypt_generic if decrypt else lib.mcrypt_generic
    if fn(td, buf, len(data)) != 0:
        sys.exit("libmcrypt failed")
    lib.mcrypt_generic_deinit(td)
    lib.mcrypt_module_close(td)
    return buf.raw[:len(data)]


def stream(label, n):
    """Deterministic pseudo-random bytes."""
    out = b""
    counter = 0
    while len(out) < n:
        out += hashlib.sha256(("%s/%d" % (label, counter)).encode()).digest()
        counter += 1
    return out[:n]


FIPS197 = {
    16: "69c4e0d86a7b0430d8cdb78070b4c55a",
    24: "dda97ca4864cdfe06eaf70a0ec0d7191",
    32: "8ea2b7ca516745bfeafc49904b496089",
}


def main():
    rows = []
    for block in (16, 24, 32):
        for keylen in (16, 24, 32):
            # The FIPS-197 pattern, extended to the block size.
            key = bytes(range(keylen))
            plain = bytes((0x11 * i) & 0xFF for i in range(block))
            cipher = crypt(block, "ecb", key, None, plain)
            if block == 16 and cipher.hex() != FIPS197[keylen]:
                sys.exit("oracle disagrees with FIPS-197 for key length %d" % keylen)
            rows.append(("ecb", block, key, bytes(block), plain, cipher))
            label = "%d/%d" % (block, keylen)
            for mode, blocks in (("ecb", 1), ("ecb", 2), ("cbc", 3), ("cfb", 3)):
                key = stream(label + "/key/" + mode + str(blocks), keylen)
                iv = bytes(block) if mode == "ecb" else stream(label + "/iv/" + mode, block)
                plain = stream(label + "/plain/" + mode + str(blocks), block * blocks)
                cipher = crypt(block, mode, key, iv, plain)
                if crypt(block, mode, key, iv, cipher, decrypt=True) != plain:
                    sys.exit("oracle does not invert itself")
                rows.append((mode, block, key, iv, plain, cipher))
    print("# Rijndael known answers from libmcrypt (rijndael-128/192/256).")
    print("# Written by tests/vorlan/srcpool/crypto/tools/make_rijndael_vectors.py.")
    print("# mode block-size key-hex iv-hex plaintext-hex ciphertext-hex")
    for mode, block, key, iv, plain, cipher in rows:
        print(mode, block, key.hex(), iv.hex(), plain.hex(), cipher.hex())


if __name__ == "__main__":
    main()
