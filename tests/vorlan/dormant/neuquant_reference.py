#!/usr/bin/env python3
"""Reference colour quantiser for the NeuQuant tests, written on its own from
the published algorithm, with this library's choices: the network size is a
parameter, the learning sample runs over the pixels without row padding, the
sample position wraps modulo the picture length, delta is at least 1, and
unbiasing clamps to 0..255. Integer arithmetic with C semantics (division
truncating toward zero, arithmetic right shifts).

Writes tests/data/dormant/neuquant/golden.txt:
  case <name> <width> <height> <netsize> <samplefac> <seed> <key rrggbb>
  result <hex of the whole 8-bit packed DIB>
  mappedkey <rrggbb>
"""
import os
import struct
import sys


def cdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def picture(width, height, seed):
    """Stored rows (bottom first) of blue, green, red; rows padded to 4."""
    state = seed
    def rnd():
        nonlocal state
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        return state >> 16
    row = ((width * 24 + 31) // 32) * 4
    data = bytearray(row * height)
    for y in range(height):
        for x in range(width):
            o = y * row + 3 * x
            data[o] = (x * 8 + rnd() % 16) % 256
            data[o + 1] = (y * 8 + rnd() % 16) % 256
            data[o + 2] = ((x + y) * 4 + rnd() % 16) % 256
    return data


def quantize(pixels, width, height, netsize, samplefac, key):
    row = ((width * 24 + 31) // 32) * 4
    packed = bytearray()
    for y in range(height):
        packed += pixels[y * row:y * row + 3 * width]
    length = len(packed)
    # network: [b, g, r, index]
    net = [[(i << 12) // netsize] * 3 + [0] for i in range(netsize)]
    freq = [65536 // netsize] * netsize
    bias = [0] * netsize
    radpower = [0] * 32

    def setrad(alpha, rad):
        for k in range(rad):
            radpower[k] = alpha * cdiv((rad * rad - k * k) * 256, rad * rad)

    def contest(b, g, r):
        bestd = bestbiasd = 2**31 - 1
        bestpos = bestbiaspos = -1
        for i in range(netsize):
            n = net[i]
            dist = abs(n[0] - b) + abs(n[1] - g) + abs(n[2] - r)
            if dist < bestd:
                bestd, bestpos = dist, i
            biasdist = dist - (bias[i] >> 12)
            if biasdist < bestbiasd:
                bestbiasd, bestbiaspos = biasdist, i
            betafreq = freq[i] >> 10
            freq[i] -= betafreq
            bias[i] += betafreq << 10
        freq[bestpos] += 64
        bias[bestpos] -= 65536
        return bestbiaspos

    def move(n, a, target, divisor):
        for c in range(3):
            n[c] -= cdiv(a * (n[c] - target[c]), divisor)

    alphadec = 30 + (samplefac - 1) // 3
    samplepixels = length // (3 * samplefac)
    delta = max(samplepixels // 100, 1)
    alpha = 1024
    radius = (netsize >> 3) * 64
    rad = radius >> 6
    if rad <= 1:
        rad = 0
    setrad(alpha, rad)
    for prime in (499, 491, 487):
        if length % prime != 0:
            step = 3 * prime
            break
    else:
        step = 3 * 503
    pos = 0
    for n in range(1, samplepixels + 1):
        t = (packed[pos] << 4, packed[pos + 1] << 4, packed[pos + 2] << 4)
        j = contest(*t)
        move(net[j], alpha, t, 1024)
        if rad:
            lo = max(j - rad, -1)
            hi = min(j + rad, netsize)
            a, b, m = j + 1, j - 1, 1
            while a < hi or b > lo:
                p = radpower[m]
                m += 1
                if a < hi:
                    move(net[a], p, t, 262144)
                    a += 1
                if b > lo:
                    move(net[b], p, t, 262144)
                    b -= 1
        pos = (pos + step) % length
        if n % delta == 0:
            alpha -= cdiv(alpha, alphadec)
            radius -= cdiv(radius, 30)
            rad = radius >> 6
            if rad <= 1:
                rad = 0
            setrad(alpha, rad)
    for i, n in enumerate(net):
        for c in range(3):
            n[c] = min(max((n[c] + 8) >> 4, 0), 255)
        n[3] = i
    colours = [tuple(n[:3]) for n in net]  # b, g, r by palette index
    # Sort on green, with the search start per green value.
    order = sorted(range(netsize), key=lambda i: i)  # placeholder, sorted below
    nodes = [list(n) for n in net]
    netindex = [0] * 256
    previous, start = 0, 0
    for i in range(netsize):
        small = min(range(i, netsize), key=lambda j: (nodes[j][1], j))
        nodes[i], nodes[small] = nodes[small], nodes[i]
        value = nodes[i][1]
        if value != previous:
            netindex[previous] = (start + i) >> 1
            for c in range(previous + 1, value):
                netindex[c] = i
            previous, start = value, i
    netindex[previous] = (start + netsize - 1) >> 1
    for c in range(previous + 1, 256):
        netindex[c] = netsize - 1
    del order

    def search(b, g, r):
        bestd, best = 1000, -1
        i = netindex[g]
        j = i - 1
        while i < netsize or j >= 0:
            for side in (0, 1):
                if side == 0 and i < netsize:
                    p = nodes[i]
                    dist = p[1] - g
                    if dist >= bestd:
                        i = netsize
                        continue
                    i += 1
                elif side == 1 and j >= 0:
                    p = nodes[j]
                    dist = g - p[1]
                    if dist >= bestd:
                        j = -1
                        continue
                    j -= 1
                else:
                    continue
                dist = abs(dist) + abs(p[0] - b)
                if dist < bestd:
                    dist += abs(p[2] - r)
                    if dist < bestd:
                        bestd, best = dist, p[3]
        return best

    row8 = ((width * 8 + 31) // 32) * 4
    out = bytearray(40 + 1024 + row8 * height)
    struct.pack_into("<IiiHHIIiiII", out, 0, 40, width, height, 1, 8, 0, row8 * height,
                     2953, 2953, 256, 0)
    for i in range(netsize):
        b, g, r = colours[i]
        out[40 + 4 * i:44 + 4 * i] = bytes((b, g, r, 0))
    for y in range(height):
        for x in range(width):
            o = y * row + 3 * x
            out[1064 + y * row8 + x] = search(pixels[o], pixels[o + 1], pixels[o + 2])
    kr, kg, kb = key >> 16, (key >> 8) & 255, key & 255
    k = search(kb, kg, kr)
    b, g, r = colours[k]
    return bytes(out), (r << 16) | (g << 8) | b


CASES = [
    ("even", 40, 30, 256, 1, 7, 0x000000),
    ("odd_width_padded", 37, 23, 256, 10, 11, 0x80FF20),
    ("netsize16_small", 16, 16, 16, 1, 3, 0xFFFFFF),
    ("netsize64", 64, 48, 64, 3, 5, 0x102030),
    ("one_pixel", 1, 1, 256, 1, 9, 0x000000),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "..", "data", "dormant", "neuquant", "golden.txt")
    lines = []
    for name, w, h, netsize, samplefac, seed, key in CASES:
        result, mapped = quantize(picture(w, h, seed), w, h, netsize, samplefac, key)
        lines.append(f"case {name} {w} {h} {netsize} {samplefac} {seed} {key:06x}")
        lines.append("result " + result.hex())
        lines.append(f"mappedkey {mapped:06x}")
    with open(sys.argv[1] if len(sys.argv) > 1 else target, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
