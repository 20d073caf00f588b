#!/usr/bin/python3
"""fontstrip SOURCE.ttf OUT.ttf: the font the title ships, made from a free
TrueType font.

The title renders its glyphs with the font's own hinting, and the glyph
programs of a fully hinted font cost more to run than the rest of a glyph's
rendering; the title's texts are Latin. The copy keeps the glyphs of Latin-1
and the common punctuation, and none of the hinting programs (glyph
instructions, font and control-value programs, the device tables made from
them). A TrueType font with no program at all is hinted by FreeType's
automatic hinter, which analyses the face and each glyph and costs more still:
the copy's pre-program is one instruction that changes nothing a glyph uses,
so the font's own (now empty) hinting is what runs.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import ttProgram

# Latin-1, general punctuation (dashes, quotes, ellipsis), the euro sign and
# the replacement character.
UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + list(range(0x2010, 0x2028)) +
            list(range(0x2030, 0x203B)) + [0x20AC, 0xFFFD])


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: fontstrip SOURCE.ttf OUT.ttf\n")
        return 2
    font = TTFont(argv[1])
    options = subset.Options()
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.layout_features = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    if "glyf" not in font:
        sys.stderr.write("fontstrip: %s is not a TrueType outline font\n" % argv[1])
        return 1
    prep = newTable("prep")
    prep.program = ttProgram.Program()
    prep.program.fromAssembly(["SVTCA[0]"])  # project on the y axis: the default already
    font["prep"] = prep
    font.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
