# Streams a W x H 8-bit RGB PNG (red and green ramps, blue bands 500 rows
# high) to PATH without holding it:  make_ramp_png.py W H PATH
import struct, sys, zlib
w, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def chunk(f, kind, data):
    f.write(struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    chunk(f, b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    z = zlib.compressobj(1)
    xs = bytes(x * 255 // (w - 1) for x in range(w))
    out = bytearray()
    for y in range(h):
        g = y * 255 // (h - 1)
        row = bytearray(3 * w)
        row[0::3] = xs
        row[1::3] = bytes([g]) * w
        row[2::3] = bytes([0 if (y // 500) % 2 else 255]) * w
        out += z.compress(b"\x00" + bytes(row))
        if len(out) > (1 << 20):
            chunk(f, b"IDAT", bytes(out)); out = bytearray()
    out += z.flush()
    chunk(f, b"IDAT", bytes(out))
    chunk(f, b"IEND", b"")
