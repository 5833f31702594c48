#!/usr/bin/env python3
"""Puts the page together around the linked game (pipkings.js, .wasm, .data in PAGE_DIR).

Copies the HTML and the manifest, draws the icons from the game's SVG and writes the service
worker with the list of every file and a version named after their contents. Usage:

    make_page.py PAGE_DIR --source platform/web --icon pipkings.svg --rsvg-convert PATH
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=pathlib.Path)
    parser.add_argument("--source", type=pathlib.Path, required=True)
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

    files = ["index.html", "manifest.webmanifest", *icons, *GAME_FILES]
    missing = [f for f in files if not (page / f).is_file()]
    if missing:
        print(f"make_page: missing in {page}: {', '.join(missing)}", file=sys.stderr)
        return 1
    version = hashlib.sha256()
    for name in files:
        version.update(name.encode() + b"\0" + (page / name).read_bytes())
    worker = (args.source / "sw.js").read_text(encoding="utf-8")
    worker = worker.replace("@VERSION@", version.hexdigest()[:16])
    worker = worker.replace("@FILES@", json.dumps(["./", *files]))
    (page / "sw.js").write_text(worker, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
