#!/usr/bin/env python3
"""Draws the encyclopaedia's bundled pictures as PNG files, with no library
beyond Python's own: each shape is filled on a grid three times finer than
the picture and averaged down, so that edges come out smooth.

    python3 tools/draw-entry-pictures.py   # from frontend/

Writes src/content/pictures/balanca.png: a balance in equilibrium holding
x + 3 = 7 (a box and three weights on the left pan, seven weights on the
right), on a paper ground so that it reads the same on a light or dark page.
"""
import math
import struct
import zlib
from pathlib import Path

W, H, S = 320, 200, 3  # picture size and supersampling factor
PAPER = (247, 243, 234)
INK = (38, 44, 52)
GREEN = (46, 125, 90)
BOX = (214, 160, 72)


def draw():
    w, h = W * S, H * S
    grid = [[PAPER] * w for _ in range(h)]

    def fill(inside, colour):
        for y in range(h):
            row = grid[y]
            fy = (y + 0.5) / S
            for x in range(w):
                if inside((x + 0.5) / S, fy):
                    row[x] = colour

    def segment(x0, y0, x1, y1, width):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            px, py = x0 + t * dx - x, y0 + t * dy - y
            return px * px + py * py <= (width / 2) ** 2

        return inside

    def disc(cx, cy, r):
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def rect(x0, y0, x1, y1):
        return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1

    def pan(cx, top):
        # A shallow bowl: the lower half of a flattened ring.
        def inside(x, y):
            u, v = (x - cx) / 52, (y - top) / 14
            r = math.hypot(u, v)
            return y >= top and 0.86 <= r <= 1.0

        return inside

    # The stand: a foot, a post and the pointer at the top.
    fill(rect(120, 178, 200, 186), INK)
    fill(segment(160, 178, 160, 52, 6), INK)
    fill(lambda x, y: 52 <= y <= 64 and abs(x - 160) <= (64 - y) * 0.6, GREEN)
    # The beam, level, and the strings of the two pans.
    fill(segment(64, 66, 256, 66, 6), INK)
    fill(disc(160, 66, 6), INK)
    for cx in (76, 244):
        fill(segment(cx - 4, 66, cx - 44, 126, 2), INK)
        fill(segment(cx + 4, 66, cx + 44, 126, 2), INK)
        fill(pan(cx, 126), INK)
    # Left pan: the box x and three weights; right pan: seven weights.
    fill(rect(44, 100, 72, 125), BOX)
    fill(lambda x, y: (rect(44, 100, 72, 125)(x, y) and not rect(47, 103, 69, 122)(x, y)), INK)
    for k in range(3):
        fill(disc(84 + 11 * k, 120, 5), GREEN)
    for k in range(4):
        fill(disc(222 + 11 * k, 120, 5), GREEN)
    for k in range(3):
        fill(disc(227 + 11 * k, 111, 5), GREEN)

    rows = []
    for y in range(H):
        row = bytearray([0])
        for x in range(W):
            total = [0, 0, 0]
            for sy in range(S):
                for sx in range(S):
                    pixel = grid[y * S + sy][x * S + sx]
                    for c in range(3):
                        total[c] += pixel[c]
            row.extend(round(t / (S * S)) for t in total)
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = Path(__file__).resolve().parent.parent / "src" / "content" / "pictures" / "balanca.png"
    out.write_bytes(png(draw()))
    print(out, out.stat().st_size, "bytes")
