#!/usr/bin/env python3
"""Serves the page on 127.0.0.1 only, as a web server would: the right types for the game's
files, and text, script and WebAssembly gzip-compressed when the browser takes it. Usage:

    serve.py PAGE_DIR [PORT]
"""

import functools
import email.utils
import gzip
import http.server
import io
import os
import pathlib
import sys
import threading

TYPES = {
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".data": "application/octet-stream",
    ".js": "text/javascript",
}
COMPRESSED = {".html", ".css", ".js", ".wasm", ".data", ".webmanifest"}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    _gzipped = {}  # path -> (mtime, bytes)
    _lock = threading.Lock()
    sent = 0  # bytes of bodies sent since the start

    def end_headers(self):
        # The service worker keeps the page offline; the browser asks again every time.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = pathlib.Path(self.translate_path(self.path))
        if path.is_dir() and self.path.split("?")[0].endswith("/"):
            path = path / "index.html"
        if ("gzip" not in self.headers.get("Accept-Encoding", "") or path.suffix not in COMPRESSED
                or not path.is_file()):
            return super().send_head()
        modified = int(path.stat().st_mtime)
        since = self.headers.get("If-Modified-Since")
        try:
            unchanged = since is not None and email.utils.parsedate_to_datetime(since).timestamp() >= modified
        except (TypeError, ValueError):
            unchanged = False
        if unchanged:
            self.send_response(304)
            self.end_headers()
            return None
        body = self._compressed(path)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(str(path)))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(modified))
        self.end_headers()
        return io.BytesIO(body)

    def copyfile(self, source, outputfile):
        # Counts what goes out, the way the browser test tells the size of the whole download.
        counted = _Counted(outputfile)
        super().copyfile(source, counted)
        with self._lock:
            type(self).sent += counted.bytes

    def _compressed(self, path):
        mtime = path.stat().st_mtime_ns
        with self._lock:
            hit = self._gzipped.get(path)
            if not hit or hit[0] != mtime:
                hit = (mtime, gzip.compress(path.read_bytes(), compresslevel=9))
                self._gzipped[path] = hit
            return hit[1]

    def log_message(self, format, *args):  # quiet: the game's console is what matters
        pass


class _Counted:
    def __init__(self, out):
        self.out, self.bytes = out, 0

    def write(self, data):
        self.bytes += len(data)
        return self.out.write(data)


class PageServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):  # a page left mid-download
            super().handle_error(request, client_address)


def make_server(page_dir, port=0):
    """A server for `page_dir` on 127.0.0.1 (port 0: any free one); call serve_forever()."""
    handler = functools.partial(PageHandler, directory=os.fspath(page_dir))
    return PageServer(("127.0.0.1", port), handler)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8080)
    print(f"Pipkings on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
