#!/usr/bin/env python3
"""Converts a binary PPM (P6, 8 bits) to a PNG with the standard library alone.
Usage: ppm2png.py INPUT.ppm OUTPUT.png"""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, 'rb').read()
    fields = data.split(maxsplit=4)
    if fields[0] != b'P6' or fields[3] != b'255':
        sys.exit(f'{source}: not an 8-bit binary PPM')
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    row = width * 3
    # Filter type 0 (none) before every row.
    raw = b''.join(b'\0' + pixels[y * row:(y + 1) * row] for y in range(height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + \
            struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    with open(target, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
