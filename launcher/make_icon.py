#!/usr/bin/env python3
"""Draws DriverLaunch.ico: one 32 x 32 image in 32-bit colour (BGRA with alpha).

A printer with a sheet in its feed and a down arrow on the sheet: the launcher installs
the printer's driver. Run it from this folder when the picture changes; the .ico is
committed, so the build needs no Python.
"""
import struct

SIZE = 32
CLEAR = (0, 0, 0, 0)
OUTLINE = (40, 44, 52, 255)
BODY = (120, 128, 140, 255)
BODY_LIGHT = (170, 176, 186, 255)
SLOT = (30, 32, 36, 255)
PAPER = (250, 250, 250, 255)
ARROW = (30, 140, 60, 255)
LAMP = (60, 200, 90, 255)

pixels = [[CLEAR] * SIZE for _ in range(SIZE)]  # pixels[y][x], y = 0 at the top


def rect(x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


def frame(x0, y0, x1, y1, colour):
    for x in range(x0, x1 + 1):
        pixels[y0][x] = pixels[y1][x] = colour
    for y in range(y0, y1 + 1):
        pixels[y][x0] = pixels[y][x1] = colour


# The sheet standing in the feed.
rect(8, 1, 23, 14, PAPER)
frame(8, 1, 23, 14, OUTLINE)
# The down arrow on the sheet.
rect(14, 3, 17, 8, ARROW)
for i, y in enumerate(range(9, 13)):
    rect(11 + i, y, 20 - i, y, ARROW)
# The printer body, its top lighter, the output slot and a lamp.
rect(2, 13, 29, 27, BODY)
rect(3, 14, 28, 17, BODY_LIGHT)
frame(2, 13, 29, 27, OUTLINE)
rect(7, 21, 24, 23, SLOT)
rect(25, 15, 26, 16, LAMP)
# The feet.
rect(4, 28, 7, 29, OUTLINE)
rect(24, 28, 27, 29, OUTLINE)

# DIB: BITMAPINFOHEADER with the height doubled (colour rows, then the AND mask), rows bottom-up.
xor_rows = b"".join(
    bytes(b for (r, g, bl, a) in pixels[y] for b in (bl, g, r, a)) for y in reversed(range(SIZE))
)
mask_row_bytes = 4  # 32 bits, already a multiple of 4 bytes
and_rows = b""
for y in reversed(range(SIZE)):
    bits = 0
    for x in range(SIZE):
        if pixels[y][x][3] == 0:
            bits |= 1 << (SIZE - 1 - x)
    and_rows += bits.to_bytes(mask_row_bytes, "big")
header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor_rows) + len(and_rows), 0, 0, 0, 0)
image = header + xor_rows + and_rows

icon_dir = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
with open("DriverLaunch.ico", "wb") as f:
    f.write(icon_dir + entry + image)
