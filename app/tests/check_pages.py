#!/usr/bin/env python3
"""Checks the game's own pages (support, privacy) as they travel with it: opened from a file on
the desktop or served under pipkings-server's content-security policy. Usage:

    check_pages.py PAGES_DIR

Every .html file must be well-formed (XML syntax, so that a missing end tag is a fault), say
its language, carry a charset and a phone's viewport and a title, and hold nothing the
server's policy or a file: address would block or leak: no scripts, frames, forms, inline
style attributes or event handlers, nothing from another origin. Every link must lead to a
file and an anchor that exist. The privacy pages of both languages must have the same sections
and link to each other. Prints each fault and exits 1 when there is one.
"""

import pathlib
import re
import sys
import urllib.parse
import xml.etree.ElementTree as ET

FORBIDDEN_TAGS = {"script", "iframe", "frame", "object", "embed", "form", "base", "applet"}
PRIVACY = re.compile(r"_(en|ja)\.html$")


def parse(page):
    text = page.read_text(encoding="utf-8")
    if not text.startswith("<!DOCTYPE html>\n"):
        raise ValueError("does not start with <!DOCTYPE html>")
    return ET.fromstring(text.encode("utf-8"))


def ids_of(root):
    return [e.get("id") for e in root.iter() if e.get("id")]


def link_faults(root, page, folder, anchors):
    """Faults of the page's href and src attributes: each must name a file of the folder (a
    folder's address its index.html) and, with a fragment, an anchor of that file."""
    faults = []
    for element in root.iter():
        for attribute in ("href", "src"):
            value = element.get(attribute)
            if value is None:
                continue
            parts = urllib.parse.urlsplit(value)
            if parts.scheme == "mailto" and element.tag == "a":
                continue
            if parts.scheme or parts.netloc or value.startswith("/"):
                faults.append(f"{attribute}={value!r} leaves the pages' folder (a file: address "
                              "or another origin)")
                continue
            target = page if not parts.path else (page.parent / urllib.parse.unquote(parts.path))
            if parts.path.endswith("/"):
                target = target / "index.html"
            target = target.resolve()
            if folder not in target.parents or not target.is_file():
                faults.append(f"{attribute}={value!r}: no such file in the pages' folder")
            elif parts.fragment and parts.fragment not in anchors.get(target, set()):
                faults.append(f"{attribute}={value!r}: no id {parts.fragment!r} there")
    return faults


def page_faults(root, page):
    faults = []
    lang = root.get("lang")
    if root.tag != "html" or not lang:
        faults.append("the root is not <html lang=...>")
    match = PRIVACY.search(page.name)
    if match and lang != match.group(1):
        faults.append(f"lang={lang!r} in a page named for {match.group(1)!r}")
    head = root.find("head")
    if head is None or root.find("body") is None:
        return faults + ["no <head> and <body>"]
    if not any(m.get("charset", "").lower() == "utf-8" for m in head.iter("meta")):
        faults.append("no <meta charset=\"utf-8\">")
    viewports = [m.get("content", "") for m in head.iter("meta") if m.get("name") == "viewport"]
    if not any("width=device-width" in v for v in viewports):
        faults.append("no viewport with width=device-width (a phone would show it shrunk)")
    title = head.find("title")
    if title is None or not (title.text or "").strip():
        faults.append("no title")
    seen = set()
    for element in root.iter():
        if element.tag in FORBIDDEN_TAGS:
            faults.append(f"<{element.tag}>: the pages run no code and submit nothing")
        for name in element.keys():
            if name == "style" or name.startswith("on"):
                faults.append(f"<{element.tag} {name}=...>: the server's policy blocks it")
        if element.tag == "link" and element.get("rel") not in ("stylesheet", "icon"):
            faults.append(f"<link rel={element.get('rel')!r}>: only the pages' stylesheet and icon")
        if (identifier := element.get("id")) is not None:
            if identifier in seen:
                faults.append(f"id {identifier!r} twice")
            seen.add(identifier)
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = pathlib.Path(sys.argv[1]).resolve()
    pages = sorted(folder.rglob("*.html"))
    faults, roots = [], {}
    for page in pages:
        try:
            roots[page] = parse(page)
        except (ValueError, ET.ParseError) as e:
            faults.append(f"{page.relative_to(folder)}: not well-formed: {e}")
    if not pages:
        faults.append(f"no pages in {folder}")
    anchors = {page: set(ids_of(root)) for page, root in roots.items()}
    for page, root in roots.items():
        name = page.relative_to(folder)
        faults += [f"{name}: {f}" for f in page_faults(root, page) + link_faults(root, page, folder, anchors)]

    # Both languages' privacy pages say the same things: the same sections, in the same order.
    privacy = {PRIVACY.search(p.name).group(1): p for p in roots if PRIVACY.search(p.name)}
    if set(privacy) != {"en", "ja"}:
        faults.append(f"privacy pages for {sorted(privacy)}, not for en and ja")
    else:
        en, ja = privacy["en"], privacy["ja"]
        if ids_of(roots[en]) != ids_of(roots[ja]):
            faults.append(f"the privacy pages' sections differ: {ids_of(roots[en])} and {ids_of(roots[ja])}")
        for one, other in ((en, ja), (ja, en)):
            if not any(a.get("href") == other.name for a in roots[one].iter("a")):
                faults.append(f"{one.name} does not link to {other.name}")

    for fault in faults:
        print(fault)
    print(f"{len(pages)} pages, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
