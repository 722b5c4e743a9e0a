#!/usr/bin/env python3
"""Writes the golden .dbd files of the engine tests, byte by byte.

Every file holds the same small database (see CONTENT below) in one file
version and one storage form. Packing is Python's bz2 (block size 9);
encryption is built here from its parts: the SHA-256 digest of the data in
a zero-filled 65-byte field, the int32 data length, then the data padded
with zeros to whole 32-byte blocks and encrypted with Rijndael of 32-byte
key and block in ECB mode, the oracle being Debian's libmcrypt
("rijndael-256"). The key is the password's first 31 bytes repeated to 32.

Usage: make_dbd_golden.py OUTPUT_FOLDER
Writes v1.dbd, v3.dbd, v4.dbd, v5.dbd, v6.dbd, v10.dbd, v13.dbd,
v14_plain.dbd, v14_packed.dbd, v14_encrypted.dbd, v14_both.dbd,
v10_packed.dbd and README.txt (what each file holds).
"""
import bz2
import ctypes
import ctypes.util
import hashlib
import os
import struct
import sys

PASSWORD = b"geheim123"
YMRA = 0x41524D59
RECORD_MARKER = 0x0427EEF3

lib = ctypes.CDLL(ctypes.util.find_library("mcrypt") or "libmcrypt.so.4")
lib.mcrypt_module_open.restype = ctypes.c_void_p
lib.mcrypt_module_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                   ctypes.c_char_p]
lib.mcrypt_generic_init.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                    ctypes.c_char_p]
lib.mcrypt_generic.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
lib.mcrypt_generic_deinit.argtypes = [ctypes.c_void_p]
lib.mcrypt_module_close.argtypes = [ctypes.c_void_p]


def rijndael256_ecb(key, data):
    td = lib.mcrypt_module_open(b"rijndael-256", None, b"ecb", None)
    if not td:
        sys.exit("libmcrypt cannot open rijndael-256 ecb")
    if lib.mcrypt_generic_init(td, key, len(key), ctypes.create_string_buffer(32)) < 0:
        sys.exit("libmcrypt refuses the key")
    buf = ctypes.create_string_buffer(data, len(data))
    if lib.mcrypt_generic(td, buf, len(data)) != 0:
        sys.exit("libmcrypt failed")
    lib.mcrypt_generic_deinit(td)
    lib.mcrypt_module_close(td)
    return buf.raw[:len(data)]


def encrypt(password, data):
    text = password[:31]
    key = (text * 32)[:32]
    field = hashlib.sha256(data).digest() + bytes(33)
    padded = data + bytes((-len(data)) % 32)
    return field + struct.pack("<i", len(data)) + rijndael256_ecb(key, padded)


def u8(v): return struct.pack("<B", v)
def i16(v): return struct.pack("<h", v)
def u16(v): return struct.pack("<H", v)
def i32(v): return struct.pack("<i", v)
def u32(v): return struct.pack("<I", v)
def s(text): return u32(len(text)) + text


def extended(value):
    """80-bit x87 extended real of a whole number."""
    if value == 0:
        return bytes(10)
    sign = 0x8000 if value < 0 else 0
    value = abs(value)
    exponent = value.bit_length() - 1
    mantissa = value << (63 - exponent)
    return struct.pack("<QH", mantissa, sign | (exponent + 16383))


def systemtime(y, mo, dow, d, h, mi, sec, ms):
    return struct.pack("<8H", y, mo, dow, d, h, mi, sec, ms)


def type_block(block_version, data_type, decimals, initial=b"", counter=False, counter_value=0):
    out = u32(block_version) + u32(0) + i16(data_type) + i16(0) + u32(0) + i32(-1)
    out += i16(decimals) + extended(0) + extended(0) + u8(0) + u8(0) + u8(1 if counter else 0)
    out += extended(0) + extended(counter_value) + u8(0) + u8(0) + u8(1) + u8(1) + u8(0)
    out += s(b"%d.%m.%Y") + s(initial) + s(b"") + s(b"") + s(b"") + s(b"")
    if block_version > 1:
        out += u8(0)
    if block_version > 2:
        out += u8(0)
    if block_version > 3:
        out += u8(0) + s(b"")
    return out


def field(field_id, name, position, block):
    return (u32(YMRA) + u32(field_id) + u32(0) + s(name) + i16(position) + u8(0) + u8(1) + block +
            s(b"Titel " + name))


def empty_stream():
    return u32(RECORD_MARKER) + i32(1) + s(b"") + i32(0)


def category(cid, parent, display, name, expanded=1):
    return u32(YMRA) + i32(cid) + i32(parent) + u32(0) + u8(expanded) + s(display) + s(name)


MODIFIED = systemtime(2006, 5, 2, 16, 10, 20, 30, 400)
CREATED = systemtime(2005, 1, 1, 3, 8, 0, 0, 0)


def record_current(rid, identifier, title, values):
    rest = (i32(rid) + u32(1) + MODIFIED + CREATED + u8(0) + s(identifier) + s(title) +
            u32(len(values)) + b"".join(s(v) for v in values))
    return u32(RECORD_MARKER) + u8(2) + u32(4 + len(rest)) + rest


def record_old(rid, title, values):
    return (u32(YMRA) + u32(0) + i32(rid) + u32(1) + MODIFIED + CREATED + u32(0) + u32(0) + u8(0) +
            s(title) + u32(len(values)) + b"".join(s(v) for v in values))


def entry(eid, cid, rid, is_category, position, user=(-1, -1, -1)):
    return (u32(YMRA) + i32(eid) + i32(cid) + i32(rid) + u8(is_category) + i32(position) + u16(3) +
            b"".join(i32(v) for v in user))


def filters():
    row = (u8(3) + i16(0) + i16(2) + u8(0) + u8(0) + u8(0) + u8(1) + u8(0) + s(b"(") + s(b")") +
           s(b"Name") + s(b"M\xfcller"))
    one = u8(1) + s(b"Kunden M") + u32(1) + row
    return u8(1) + s(b"Kunden M") + u32(1) + one


GUID_A = b"0A1B2C3D-0001-4abc-8899-AABBCCDDEEFF"
GUID_B = b"0A1B2C3D-0002-4abc-8899-AABBCCDDEEFF"
IDENTIFIER = b"11223344-5566-4788-99AA-BBCCDDEEFF00"


def body(version):
    out = b""
    if version > 1:
        out += i32(1) + i32(2) + i32(3)
    block_version = 4 if version >= 10 else 1
    out += u16(2)
    out += field(1, b"Name", 0, type_block(block_version, 0, 2, initial=b"neu"))
    out += field(2, b"Betrag", 1, type_block(block_version, 1, 2))
    # The list and sort definitions: the old form in version 1.
    out += (u32(YMRA) + i32(0)) if version == 1 else empty_stream()
    if version > 3:
        out += s(b"Standard")
    if version > 2:
        out += u32(0)
    if version > 4:
        out += filters()
    for minimum in (6, 7, 8, 9, 10, 14):
        if version >= minimum:
            out += empty_stream()
    out += u32(1) + category(0, -1, b"Kunden A", b"Kunden")
    if version <= 3:
        records = [record_old(0, b"M\xfcller", [b"M\xfcller", b"12.50"]),
                   record_old(1, b"Meier", [b"Meier"])]
    else:
        records = [record_current(0, GUID_A, b"M\xfcller", [b"M\xfcller", b"12.50"]),
                   record_current(1, GUID_B, b"Meier", [b"Meier", b"0.00"])]
    out += u32(len(records)) + b"".join(records)
    out += u32(3) + entry(0, 0, -1, 1, 0) + entry(1, 0, 0, 0, 0, (7, 8, 9)) + entry(2, 0, 1, 0, 1)
    out += u32(YMRA)
    return out


def container(version, packed=False, encrypted=False):
    plain = body(version)
    stored = plain
    if packed:
        stored = bz2.compress(stored, 9)
    if encrypted:
        stored = encrypt(PASSWORD, stored)
    out = u32(YMRA) + i16(version) + u32(0) + u8(1 if packed else 0) + u8(1 if encrypted else 0)
    out += u32(len(plain)) + u32(len(stored))
    if version > 10:
        out += s(IDENTIFIER)
    if version > 11:
        out += i32(1)
    if version > 12:
        out += u8(1)
    return out + stored


FILES = [
    ("v1.dbd", 1, False, False, "version 1: no counters, old list stream and record form"),
    ("v3.dbd", 3, False, False, "version 3: layout count, old record form"),
    ("v4.dbd", 4, False, False, "version 4: default layout name, current record form"),
    ("v5.dbd", 5, False, False, "version 5: named filters"),
    ("v6.dbd", 6, False, False, "version 6: clipboard set"),
    ("v10.dbd", 10, False, False, "version 10: five sets, type blocks of version 4"),
    ("v10_packed.dbd", 10, True, False, "version 10, bzip2-packed"),
    ("v13.dbd", 13, False, False, "version 13: identifier, cursor, expanded byte"),
    ("v14_plain.dbd", 14, False, False, "version 14, plain"),
    ("v14_packed.dbd", 14, True, False, "version 14, bzip2-packed"),
    ("v14_encrypted.dbd", 14, False, True, "version 14, encrypted"),
    ("v14_both.dbd", 14, True, True, "version 14, packed then encrypted"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    notes = ["Golden .dbd files written by tests/vorlan/engine/tools/make_dbd_golden.py.",
             "Each holds fields Name (text, initial \"neu\") and Betrag (number, 2 decimals),",
             "category 0 \"Kunden\" (display \"Kunden A\"), records 0 \"M\\xfcller\" and 1",
             "\"Meier\", entries 0 (category), 1 and 2 (records). Password of the encrypted",
             "ones: %s." % PASSWORD.decode(), ""]
    for name, version, packed, encrypted, what in FILES:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(container(version, packed, encrypted))
        notes.append("%-18s %s" % (name, what))
    with open(os.path.join(folder, "README.txt"), "w") as out:
        out.write("\n".join(notes) + "\n")


if __name__ == "__main__":
    main()
