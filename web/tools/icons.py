#!/usr/bin/env python3
"""Draws the game's icon at the sizes phones and browsers ask for, as PNG files in OUT_DIR.

    icons.py OUT_DIR

A cup on the game's background colour with a ball dropping into it, drawn from shapes (nothing
is read from anywhere): icon-192.png, icon-512.png, icon-maskable-512.png (the art inside the
centre 80 %, for launchers that cut the icon to their own shape), apple-touch-icon.png (180)
and favicon.ico (32, a PNG inside).
"""
import math
import os
import struct
import sys
import zlib

BACKGROUND = (0x20, 0x26, 0x3a)
CUP = (0xf2, 0xf4, 0xf8)
FILL = (0x5e, 0xc8, 0xf2)
BALL = (0xf2, 0xb3, 0x3d)


def inside_rounded(x, y, half, radius):
    dx, dy = max(abs(x) - (half - radius), 0.0), max(abs(y) - (half - radius), 0.0)
    return dx * dx + dy * dy <= radius * radius


def colour_at(x, y, full_bleed, art_scale):
    """The colour at (x, y) in -1..1 (y down), or None outside the icon."""
    if not full_bleed and not inside_rounded(x, y, 1.0, 0.36):
        return None
    x, y = x / art_scale, y / art_scale
    # The cup: a trapezoid wall of even thickness, open at the top, with a fill inside.
    top, bottom, half_top, half_bottom, wall = -0.22, 0.62, 0.56, 0.40, 0.09
    if top <= y <= bottom:
        t = (y - top) / (bottom - top)
        half = half_top + (half_bottom - half_top) * t
        if abs(x) <= half:
            if abs(x) >= half - wall or y >= bottom - wall:
                return CUP
            if y >= 0.22:
                return FILL
    # The ball above it.
    if math.hypot(x - 0.08, y + 0.52) <= 0.2:
        return BALL
    return BACKGROUND


def render(size, full_bleed=False, art_scale=1.0, samples=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = ((px + (sx + 0.5) / samples) / size) * 2 - 1
                    y = ((py + (sy + 0.5) / samples) / size) * 2 - 1
                    c = colour_at(x, y, full_bleed, art_scale)
                    if c is not None:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            n = samples * samples
            a = acc[3] / n
            if a > 0:
                row += bytes((round(acc[0] * 255 / acc[3]), round(acc[1] * 255 / acc[3]), round(acc[2] * 255 / acc[3]), round(a)))
            else:
                row += b'\0\0\0\0'
        rows.append(bytes(row))
    return png(size, size, rows)


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\0' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def ico(png_bytes, size):
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(png_bytes), 22) + png_bytes


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        'icon-192.png': render(192, samples=3),
        'icon-512.png': render(512, samples=2),
        'icon-maskable-512.png': render(512, full_bleed=True, art_scale=0.8, samples=2),
        'apple-touch-icon.png': render(180, full_bleed=True, art_scale=0.9, samples=3),
    }
    files['favicon.ico'] = ico(render(32, samples=4), 32)
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
