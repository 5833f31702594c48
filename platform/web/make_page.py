#!/usr/bin/env python3
"""Puts the page together around the linked game (pipkings.js, .wasm, .data in PAGE_DIR).

Copies the HTML and the manifest, and the game's own pages (support, privacy: the .html, .css
and .svg files of PAGES, in their folders), draws the icons from the game's SVG and writes the
service worker with the list of every file and a version named after their contents. Usage:

    make_page.py PAGE_DIR --source platform/web --pages app/pages --icon pipkings.svg --rsvg-convert PATH
"""

import argparse
import hashlib
import json
import pathlib
import shutil
import subprocess
import sys

GAME_FILES = ["pipkings.js", "pipkings.wasm", "pipkings.data"]
ICON_SIZES = [180, 192, 512]
PAGE_TYPES = (".html", ".css", ".svg")  # what the game's own pages are made of


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=pathlib.Path)
    parser.add_argument("--source", type=pathlib.Path, required=True)
    parser.add_argument("--pages", type=pathlib.Path, required=True)
    parser.add_argument("--icon", type=pathlib.Path, required=True)
    parser.add_argument("--rsvg-convert", default="rsvg-convert")
    args = parser.parse_args()

    page = args.page
    for name in ["index.html", "manifest.webmanifest"]:
        shutil.copyfile(args.source / name, page / name)
    icons = []
    for size in ICON_SIZES:
        icon = f"icon-{size}.png"
        subprocess.run([args.rsvg_convert, "-w", str(size), "-h", str(size), str(args.icon),
                        "-o", str(page / icon)], check=True)
        icons.append(icon)

    pages = []
    for source in sorted(args.pages.rglob("*")):
        if source.suffix not in PAGE_TYPES:
            continue
        name = source.relative_to(args.pages).as_posix()
        (page / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, page / name)
        pages.append(name)

    files = ["index.html", "manifest.webmanifest", *icons, *GAME_FILES, *pages]
    missing = [f for f in files if not (page / f).is_file()]
    if missing:
        print(f"make_page: missing in {page}: {', '.join(missing)}", file=sys.stderr)
        return 1
    version = hashlib.sha256()
    for name in files:
        version.update(name.encode() + b"\0" + (page / name).read_bytes())
    worker = (args.source / "sw.js").read_text(encoding="utf-8")
    worker = worker.replace("@VERSION@", version.hexdigest()[:16])
    # A folder's page is asked for by the folder's address, as its links name it.
    addresses = [f.removesuffix("index.html") if f.endswith("/index.html") else f for f in files]
    worker = worker.replace("@FILES@", json.dumps(["./", *addresses]))
    (page / "sw.js").write_text(worker, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
