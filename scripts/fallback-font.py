#!/usr/bin/python3
"""Makes the Chinese font that wine draws the programs' dialogs with lack U+2103.

WenQuanYi Micro Hei, the only Chinese font on these machines, maps U+2103 (the degree
Celsius sign) to an empty glyph, so "35℃" shows as "35" and wine never looks for the sign
in another font. This writes a copy of the font's first face with that one mapping taken
out and under a family name of its own ("Velmo Hei"); wine-env.sh installs the copy in the
wine prefix and links it to DejaVu Sans, which wine then draws the sign from. Every other
glyph, metric and table stays as it is.

Usage: fallback-font.py OUTPUT.ttf
"""
import os
import sys

from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
FAMILY = "Velmo Hei"
# Family, unique name, full name, PostScript name, compatible full name.
RENAMED = {1: FAMILY, 3: FAMILY, 4: FAMILY, 6: FAMILY.replace(" ", ""), 18: FAMILY}


def main(output):
    font = TTFont(SOURCE, fontNumber=0, lazy=True)
    for table in font["cmap"].tables:
        table.cmap.pop(0x2103, None)
    names = font["name"]
    # The localized family names would let wine find the copy under the original's name.
    names.names = [n for n in names.names if n.nameID not in RENAMED or n.langID in (0, 0x409)]
    for n in names.names:
        if n.nameID in RENAMED:
            n.string = RENAMED[n.nameID]
    temporary = output + ".tmp%d" % os.getpid()
    font.save(temporary)
    os.replace(temporary, output)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
