#!/usr/bin/env python3
"""The page's fonts: each reduced to the characters the game's texts use.

The characters come from the string literals of the game's sources (its texts live there, in
both languages), together with printable ASCII for the texts the game puts together at run time
(numbers, levels, turn counters). Usage:

    font_subset.py OUT_DIR --font NAME=PATH... --sources FILE...
"""

import argparse
import pathlib
import sys

from fontTools import subset

PRINTABLE_ASCII = "".join(chr(c) for c in range(0x20, 0x7F))


def string_literals(text):
    """Yields the contents of the C++ string literals in `text`, comments skipped."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":  # a character literal (or a digit separator): skip to its end
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == 'R' and text.startswith('R"', i):
            open_end = text.find("(", i + 2)
            delim = text[i + 2:open_end]
            close = text.find(")" + delim + '"', open_end)
            yield text[open_end + 1:close]
            i = close + len(delim) + 2
        elif c == '"':
            j, out = i + 1, []
            while j < n and text[j] != '"':
                if text[j] == "\\":
                    j += 1
                out.append(text[j])
                j += 1
            yield "".join(out)
            i = j + 1
        else:
            i += 1


def characters(sources):
    chars = set(PRINTABLE_ASCII)
    for path in sources:
        for literal in string_literals(pathlib.Path(path).read_text(encoding="utf-8")):
            chars.update(ch for ch in literal if ch.isprintable())
    return "".join(sorted(chars))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir", type=pathlib.Path)
    parser.add_argument("--font", action="append", required=True, metavar="NAME=PATH")
    parser.add_argument("--sources", nargs="+", required=True)
    args = parser.parse_args()

    text = characters(args.sources)
    args.out_dir.mkdir(parents=True, exist_ok=True)
    (args.out_dir / "characters.txt").write_text(text + "\n", encoding="utf-8")
    options = subset.Options()
    options.notdef_outline = True
    for font_arg in args.font:
        name, _, path = font_arg.partition("=")
        font = subset.load_font(path, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        subset.save_font(font, str(args.out_dir / name), options)
        font.close()
    print(f"fonts: {len(text)} characters into {', '.join(s.partition('=')[0] for s in args.font)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
