#!/usr/bin/env python3
"""Rewrites an animation of this library's layout into the public FLC
layout (128-byte header with the frame offsets at 80 and 84, frame 1 at 128,
6-byte chunk headers) and has Pillow decode it frame by frame.

usage: flic_public_layout.py animation.flc frames.bin
frames.bin holds each expected frame as width x height palette indices,
top line first. Exit status 0 when every frame matches.
"""
import struct
import sys

from PIL import Image


def to_public(data):
    width, height = struct.unpack_from("<HH", data, 8)
    frames = struct.unpack_from("<H", data, 6)[0]
    at = struct.unpack_from("<i", data, 84)[0]
    out_frames = []
    # frames + the ring frame
    for _ in range(frames + 1):
        size, magic, chunks = struct.unpack_from("<iHH", data, at)
        assert magic == 0xF1FA, hex(magic)
        body = bytearray()
        c = at + 16
        for _ in range(chunks):
            csize, ctype = struct.unpack_from("<iH", data, c)
            body += struct.pack("<iH", csize - 2, ctype) + data[c + 8:c + csize]
            c += csize
        out_frames.append(struct.pack("<iHH", len(body) + 16, 0xF1FA, chunks) + bytes(8) + body)
        at += size
    header = bytearray(128)
    header[0:20] = data[0:20]
    struct.pack_into("<HH", header, 38, 1, 1)
    struct.pack_into("<ii", header, 80, 128, 128 + len(out_frames[0]))
    result = header + b"".join(out_frames)
    struct.pack_into("<i", result, 0, len(result))
    return bytes(result), width, height, frames


def main():
    data = open(sys.argv[1], "rb").read()
    expected = open(sys.argv[2], "rb").read()
    public, width, height, frames = to_public(data)
    path = sys.argv[1] + ".public.flc"
    with open(path, "wb") as f:
        f.write(public)
    image = Image.open(path)
    if image.size != (width, height) or image.n_frames != frames:
        print(f"size {image.size} frames {image.n_frames}, expected {width}x{height} {frames}")
        return 1
    n = width * height
    for i in range(frames):
        image.seek(i)
        got = image.tobytes()
        want = expected[i * n:(i + 1) * n]
        if got != want:
            bad = next(k for k in range(n) if got[k] != want[k])
            print(f"frame {i} differs at pixel {bad % width},{bad // width}: {got[bad]} != {want[bad]}")
            return 1
    print(f"{frames} frames of {width} x {height} decoded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
