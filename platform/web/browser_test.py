#!/usr/bin/env python3
"""The game in a real browser: Debian's Chromium, headless, driven over the DevTools protocol.

Serves the page on 127.0.0.1 and plays it the way a person would, at a phone's viewport
(390 x 844, device scale 3, touch) and at 1280 x 720:
  - the title appears (and how soon after the page opens);
  - touches play VS PLAYER, START, choose a die (its trace line in the console) and move it;
  - turned on its side, the phone's canvas follows and still plays;
  - a whole match against the computer by touch, upright and sideways (844 x 390, device scale
    3), through the tutorial the first start shows: every turn of ours holds a die up and rolls
    it by a touch on its picture, over the next tile where that tile lies behind it;
  - the match screen runs at the browser's frame rate;
  - a volume change made in the configuration panel survives a reload;
  - the texts and the privacy page follow the browser's language (Japanese too);
  - the page's safe-area insets (a notch) move the widgets the game fits into its safe area;
  - with the server gone, a reload still plays (the service worker's copy);
  - storage the browser refuses, or that is full, leaves the game playing and the console
    saying why;
  - two tabs in one browser share its storage, and neither tab's save undoes the other's;
  - the links open the game's support and privacy pages, served beside it (offline too), and
    with --server, pipkings-server serves them and the game under its content-security policy;
  - no page logs an error.
A picture of every step goes into --shots. Prints "N passed, N failed" and exits non-zero on a
failure. Usage:

    browser_test.py PAGE_DIR [--shots DIR] [--chromium PATH] [--server PIPKINGS_SERVER]
"""

import argparse
import base64
import io
import json
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request

import websocket
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import serve  # noqa: E402

PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
PHONE_SIDEWAYS = dict(PHONE, width=PHONE["height"], height=PHONE["width"],
                      screenOrientation={"type": "landscapePrimary", "angle": 90})
DESKTOP = {"width": 1280, "height": 720, "deviceScaleFactor": 1, "mobile": False}
STEP_WAIT = 20.0  # seconds a step may take on a software renderer
# The game's own pages, served beside it: address (from the game's folder) and title.
SUPPORT_TITLE = "Pipkings: support"
PRIVACY = {"en": ("Quorvel/quorvel_privacypolicy_en.html", "Pipkings: privacy policy"),
           "ja": ("Quorvel/quorvel_privacypolicy_ja.html", "Pipkings プライバシーポリシー")}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def stop(process):
    """Ends a program the test started: asked first, killed when it does not go in 10 s."""
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()


# --- Chromium and the DevTools protocol --------------------------------------------------

class Browser:
    """One headless Chromium with a fresh profile, and a DevTools session on its page."""

    def __init__(self, chromium, log_path, language="en-GB"):
        self.console_path = log_path.with_suffix(".console.txt")
        self.profile = tempfile.mkdtemp(prefix="pipkings-chromium-")
        args = [chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-default-apps",
                "--disable-extensions", "--autoplay-policy=document-user-activation-required",
                # Nothing but the page's own server: every other host name is unknown.
                "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                f"--lang={language}", f"--accept-lang={language}",
                "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium will not start as root otherwise
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT)
        port_file = pathlib.Path(self.profile) / "DevToolsActivePort"
        deadline = time.monotonic() + 30
        while not port_file.exists() or not port_file.read_text().strip():
            check(self.process.poll() is None, f"Chromium exited at start (see {log_path})")
            check(time.monotonic() < deadline, "Chromium gave no DevTools port")
            time.sleep(0.05)
        self.port = int(port_file.read_text().split()[0])
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list") as answer:
            pages = [t for t in json.load(answer) if t["type"] == "page"]
        self._session(pages[0]["webSocketDebuggerUrl"])

    def _session(self, address):
        self.ws = websocket.create_connection(address, suppress_origin=True)
        self.next_id = 0
        self.console = []  # (type, text) of every console call, in order
        self.errors = []   # console errors and warnings, exceptions, the browser's error entries
        self.notices = set()  # the browser's own warnings about the page
        self.loads = 0     # pages loaded
        self.responses, self.downloaded = {}, {}  # bytes on the wire, by address

    def close(self):
        self.console_path.write_text("".join(f"{kind}: {text}\n" for kind, text in self.console))
        try:
            self.ws.close()
        finally:
            stop(self.process)
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def new_tab(self, log_name):
        """A second page of this browser, with its profile (and so its storage), and a DevTools
        session of its own."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list") as answer:
            address = next(t["webSocketDebuggerUrl"] for t in json.load(answer) if t["id"] == target)
        return Tab(self, address, target, log_name)

    def _handle(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
            if params["type"] in ("error", "assert", "warning"):
                self.errors.append(f"console {params['type']}: " + text)
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.errors.append("exception: " + details.get("exception", {}).get("description", details["text"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.errors.append("log error: " + params["entry"]["text"])
        elif method == "Log.entryAdded" and params["entry"]["level"] == "warning":
            self.notices.add(params["entry"]["text"])
        elif method == "Page.loadEventFired":
            self.loads += 1
        elif method == "Network.responseReceived":
            self.responses[params["requestId"]] = params["response"]["url"]
        elif method == "Network.loadingFinished" and params["requestId"] in self.responses:
            self.downloaded[self.responses[params["requestId"]]] = int(params["encodedDataLength"])

    def send(self, method, **params):
        """A call whose answer is not waited for."""
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))

    def call(self, method, **params):
        self.next_id += 1
        self.ws.settimeout(60)
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Failure(f"{method}: {message['error'].get('message')}")
                return message.get("result", {})
            self._handle(message)

    def pump(self, seconds):
        """Takes the events that arrive within `seconds`."""
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            self.ws.settimeout(left)
            try:
                self._handle(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                break

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def wait_for(self, what, probe, timeout=STEP_WAIT):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = probe()
            if value:
                return value
            self.pump(0.1)
        raise Failure(f"waited {timeout:.0f} s for {what}")

    def load(self, method, **params):
        """Page.navigate or Page.reload, and the wait for the new page's load event."""
        loads = self.loads
        self.call(method, **params)
        self.wait_for("the page to load", lambda: self.loads > loads)

    def log_lines(self):
        return [text for kind, text in self.console if kind == "log"]

    def wait_for_line(self, line, after=0, timeout=STEP_WAIT):
        return self.wait_for(f'the console line "{line}"',
                             lambda: line in self.log_lines()[after:], timeout)

    def screenshot(self, path):
        data = base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
        path.write_bytes(data)
        return data


class Tab(Browser):
    """Another page of a running Browser; closing it leaves the browser running."""

    def __init__(self, browser, address, target, log_name):  # noqa: super().__init__ starts a browser
        self.browser, self.target = browser, target
        self.console_path = browser.console_path.with_name(log_name)
        self._session(address)

    def close(self):
        self.console_path.write_text("".join(f"{kind}: {text}\n" for kind, text in self.console))
        self.ws.close()
        self.browser.call("Target.closeTarget", targetId=self.target)


def start_page(browser, url, viewport, touch, before_load=""):
    browser.call("Runtime.enable")
    browser.call("Log.enable")
    browser.call("Page.enable")
    browser.call("Network.enable")
    browser.call("Emulation.setDeviceMetricsOverride", **viewport)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)
    if before_load:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=before_load)
    browser.load("Page.navigate", url=url)


class Server:
    """The page on 127.0.0.1, on the same port each time it starts (the page's origin)."""

    def __init__(self, page):
        self.page, self.port, self.http = page, 0, None
        self.start()
        self.url = f"http://127.0.0.1:{self.port}/"

    def start(self):
        self.http = serve.make_server(self.page, self.port)
        self.port = self.http.server_address[1]
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def stop(self):
        self.http.shutdown()
        self.http.server_close()


# --- The game seen from the page ------------------------------------------------------

def where(browser, what):
    """Where a widget or a world point ("x,y,z") shows, in CSS pixels, or None."""
    answer = browser.evaluate(
        f"typeof Module === 'object' && Module.pkWhere ? Module.pkWhere({json.dumps(what)}) : ''")
    return tuple(float(v) for v in answer.split(",")) if answer else None


def said(browser, name):
    """What the shown widget of that name says ("" when none shows)."""
    return browser.evaluate(f"typeof Module === 'object' && Module.pkText ? Module.pkText({json.dumps(name)}) : ''")


def wait_shown(browser, name):
    return browser.wait_for(f"{name} on the screen", lambda: where(browser, name))


def tile(x, y):
    return f"{x - 2},0,{y - 2}"  # the tile of board cell (x, y)


OFF_BOARD = "-2,0,-3.3"  # below the corner of white's home row: the background


def touch(browser, point):
    x, y = point
    browser.pump(0.3)  # as a person would: the match reads no tap for 0.1 s after one
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def click(browser, point):
    x, y = point
    browser.pump(0.3)
    for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def title_shown_ms(browser):
    """Milliseconds from the page's start to the game's first frame (the title)."""
    return browser.wait_for("the first frame", lambda: browser.evaluate(
        "(performance.getEntriesByName('pipkings: first frame')[0] || {}).startTime"))


def png_size_and_colours(data):
    """Width, height and the number of distinct colours of a PNG screenshot (a sample of its pixels)."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "a screenshot is not a PNG")
    with Image.open(io.BytesIO(data)) as picture:
        rgb = picture.convert("RGB").tobytes()
        return picture.width, picture.height, len({rgb[i:i + 3] for i in range(0, len(rgb), 3 * 7)})


def shot(browser, shots, name, viewport):
    data = browser.screenshot(shots / f"{name}.png")
    width, height, colours = png_size_and_colours(data)
    scale = viewport["deviceScaleFactor"]
    check((width, height) == (viewport["width"] * scale, viewport["height"] * scale),
          f"{name}: the screenshot is {width} x {height}")
    check(colours > 50, f"{name}: the screen is nearly blank ({colours} colours)")


def frame_rate(browser, seconds=3.0):
    return browser.evaluate(f"""new Promise((done) => {{
        let frames = 0; const start = performance.now();
        const tick = (now) => {{ ++frames; if (now - start < {seconds * 1000}) requestAnimationFrame(tick);
                                 else done(frames * 1000 / (now - start)); }};
        requestAnimationFrame(tick); }})""")


def opens_tab(browser, press, button, address, title):
    """Presses the button and waits for a new tab that shows the page `address` (its title)."""
    point = wait_shown(browser, button)
    if press is touch:
        # The tab comes to the front as the finger lifts, and the game's tab answers that
        # lifting only once it is in front again: not waited for here.
        browser.pump(0.3)
        browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": point[0], "y": point[1]}])
        browser.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    else:
        press(browser, point)
    def tabs():  # what each tab shows now: its address and its page's title
        return {t["targetId"]: (t["url"], t["title"]) for t in browser.call("Target.getTargets")["targetInfos"]
                if t["type"] == "page"}
    try:
        opened = browser.wait_for(f"a new tab showing {title!r} from {address}", lambda: [
            t for t, shown in tabs().items() if shown == (address, title)])
    except Failure as e:
        raise Failure(f"{e}; the tabs show {sorted(tabs().values())}") from None
    browser.call("Target.closeTarget", targetId=opened[0])  # the game's tab is in front again
    browser.call("Page.bringToFront")


def no_errors(browser, report):
    check(not browser.errors, "the page logged errors or warnings:\n  " + "\n  ".join(browser.errors))
    report.setdefault("browser notices", sorted(browser.notices))


# --- The runs ------------------------------------------------------------------------

def play_a_move(browser, shots, viewport, tap, report, served_before):
    """Title, VS PLAYER, START, the white king chosen and moved one step on. A second finger
    put down while the first is still down does nothing."""
    report["first title frame (ms)"] = round(title_shown_ms(browser))
    # The whole download, as the server sends it (compressed), once the service worker has it all.
    browser.evaluate("navigator.serviceWorker.ready.then(() => true)")
    browser.pump(1.0)
    report["download (bytes served)"] = serve.PageHandler.sent - served_before
    report["page's files (bytes on the wire)"] = {
        u.rsplit("/", 1)[-1] or "index.html": n for u, n in browser.downloaded.items()
        if u.startswith(browser.evaluate("location.origin"))}
    wait_shown(browser, "buttonPvp")
    browser.pump(1.0)  # the title's die and arrows settle in
    shot(browser, shots, "1-title", viewport)
    audio = browser.evaluate("Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'")
    check(audio == "suspended", f"sound before any touch: {audio}")

    tap(browser, where(browser, "buttonPvp"))
    wait_shown(browser, "buttonVSPStart")
    browser.pump(0.5)
    shot(browser, shots, "2-vs-player", viewport)
    check(browser.wait_for("sound after the first touch", lambda: browser.evaluate(
        "Module.SDL2.audioContext.state === 'running'")), "no sound after the first touch")

    tap(browser, where(browser, "buttonVSPStart"))
    browser.wait_for("the match", lambda: not where(browser, "buttonVSPStart") and where(browser, tile(2, 0)))
    # The dice land and the first turn begins; until then taps are not read.
    seen = len(browser.log_lines())
    browser.wait_for('the king chosen (the console line "choose")', lambda: (
        tap(browser, where(browser, tile(2, 0))), browser.pump(0.4),
        "choose" in browser.log_lines()[seen:])[2])
    shot(browser, shots, "3-king-chosen", viewport)

    # The first finger lands off the board (the choice is dropped); a second one on the king
    # while the first is down would choose it again.
    browser.pump(0.3)
    seen = len(browser.log_lines())
    off, king = where(browser, OFF_BOARD), where(browser, tile(2, 0))
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": off[0], "y": off[1], "id": 1}])
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[
        {"x": off[0], "y": off[1], "id": 1}, {"x": king[0], "y": king[1], "id": 2}])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    browser.wait_for_line("bgcol", after=seen)
    browser.pump(0.5)
    check("choose" not in browser.log_lines()[seen:], "a second finger played")
    seen = len(browser.log_lines())
    tap(browser, king)
    browser.wait_for_line("choose", after=seen)

    seen = len(browser.log_lines())
    tap(browser, where(browser, tile(2, 1)))
    browser.wait_for_line("movexy:2-1", after=seen)
    browser.pump(1.5)
    shot(browser, shots, "4-king-moved", viewport)
    check(("log", "move") in browser.console and ("log", "movexy:2-1") in browser.console,
          "the move's trace lines are not whole console lines")
    report["match screen (frames/s)"] = round(frame_rate(browser), 1)


def run_phone(chromium, server, shots, report):
    browser = Browser(chromium, shots / "chromium.log")
    try:
        served = serve.PageHandler.sent
        start_page(browser, server.url, PHONE, touch=True)
        play_a_move(browser, shots, PHONE, touch, report, served)
        no_errors(browser, report)

        # Offline: once the service worker has every file, the page plays without the server.
        check(browser.evaluate("navigator.serviceWorker.ready.then((r) => !!r.active)"),
              "no service worker")
        server.stop()
        try:
            browser.load("Page.reload")
            report["first title frame offline (ms)"] = round(title_shown_ms(browser))
            wait_shown(browser, "buttonPvp")
            browser.pump(1.0)
            shot(browser, shots, "5-offline-title", PHONE)
            # The support and privacy pages come along.
            pages = ["contact/", PRIVACY["en"][0], PRIVACY["ja"][0], "pages.css", "icon.svg"]
            check(browser.evaluate(f"Promise.all({json.dumps(pages)}.map((p) => fetch(p).then((r) => r.ok)))"
                                   ".then((ok) => ok.every(Boolean), () => false)"),
                  "the support and privacy pages are not there offline")
        finally:
            server.start()

        # Turned on its side: the canvas follows at the device's pixel ratio, the title with it.
        turned = PHONE_SIDEWAYS
        browser.call("Emulation.setDeviceMetricsOverride", **turned)
        size = [turned["width"] * PHONE["deviceScaleFactor"], turned["height"] * PHONE["deviceScaleFactor"]]
        browser.wait_for("the canvas turned", lambda: browser.evaluate(
            "[document.getElementById('canvas').width, document.getElementById('canvas').height]") == size)
        point = browser.wait_for("the title laid out anew", lambda: (p := where(browser, "buttonPvp"))
                                 and p[0] < turned["width"] and p[1] < turned["height"] and p)
        browser.pump(1.0)
        shot(browser, shots, "6-turned", turned)
        touch(browser, point)
        wait_shown(browser, "buttonVSPStart")
        no_errors(browser, report)
    finally:
        browser.close()


def held_die_point(column):
    """A point on the picture of our die held up on (column, 0), off its own tile: over the
    neighbouring tile outwards for the inner dice (either side for the middle one), beyond the
    board's edge for the corner ones. A held die shows 1.42 times its size around its tile's
    middle, so these lie on it."""
    x = column - 2
    reach = {0: -0.6, 1: -0.59, 2: 0.58, 3: 0.59, 4: 0.6}[column]
    return f"{x + reach},0.56,-2"


def play_a_match(browser, shots, viewport, report):
    """VS CPU, START, the tutorial paged through, then a match at level 0 played by touch to its
    result: on each of our turns a die is chosen by its tile and rolled by a touch on its held
    picture (the only king, refused, is left alone after that)."""
    title_shown_ms(browser)
    touch(browser, wait_shown(browser, "buttonPve"))
    touch(browser, wait_shown(browser, "buttonVSCStart"))
    wait_shown(browser, "buttonTutorialR")
    browser.pump(0.5)
    shot(browser, shots, "1-tutorial", viewport)
    for _ in range(13):
        touch(browser, wait_shown(browser, "buttonTutorialR"))
    browser.pump(0.5)
    touch(browser, wait_shown(browser, "buttonPanel"))  # the last page leads into the match
    browser.wait_for("the match", lambda: where(browser, tile(2, 0)), timeout=STEP_WAIT)

    def over():
        return where(browser, "buttonRetry")

    def touch_board(point):
        """A touch on the board, unless the result has come up meanwhile (its buttons stand
        over the board)."""
        browser.pump(0.3)
        if over():
            return False
        browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": point[0], "y": point[1]}])
        browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        return True

    ours = [1, 3, 0, 4, 2]  # our home row; the middle die is the king
    kings = set()  # the only king refuses to roll; it is left alone
    turns = rolled_over_a_tile = 0
    read = len(browser.log_lines())

    def turn_number():
        text = said(browser, "textPlayer")
        return int(text.split("TURN:")[1]) if "TURN:" in text else 0

    # Only the computer's move can end the match: after each roll of ours the board is touched
    # again only once our next turn has begun, so no touch meant for a tile meets the result's
    # RETRY as it comes up over the board.
    our_turn = 0

    def taken():
        """Our dice the computer has taken since the last look (we only roll: every capture
        is its move, the cell after "Attack" one of ours)."""
        nonlocal read
        lines = browser.log_lines()
        cells = [lines[i + 1] for i in range(read, len(lines) - 1)
                 if lines[i] == "Attack" and lines[i + 1].startswith("movexy:")]
        read = len(lines)
        return [int(c[len("movexy:")]) for c in cells if c.endswith("-0")]

    while not over():
        check(turns <= 15 + len(kings), "the match did not end after 30 turns")
        ours = [c for c in ours if c not in taken()]
        candidates = [c for c in ours if c not in kings] or ours
        column = candidates[turns % len(candidates)]
        seen = len(browser.log_lines())

        def chosen():
            """Touches the die's tile until it is chosen; also done when the match ends or the
            computer takes the die meanwhile."""
            nonlocal ours
            lost = taken()
            ours = [c for c in ours if c not in lost]
            if column in lost or not touch_board(where(browser, tile(column, 0))):
                return "over"
            browser.pump(0.4)
            return "choose" in browser.log_lines()[seen:]

        if our_turn:
            browser.wait_for(f"our turn after turn {our_turn}",
                             lambda: over() or turn_number() >= our_turn + 2, timeout=60)
            if over():
                continue
        if browser.wait_for(f"our die on {column},0 chosen", chosen, timeout=60) == "over":
            continue
        if turns == 0:
            shot(browser, shots, "2-held", viewport)
        seen = len(browser.log_lines())
        this_turn = turn_number()
        if not touch_board(where(browser, held_die_point(column))):
            break
        browser.pump(0.6)
        lines = browser.log_lines()[seen:]
        check("choose" not in lines, f"a touch on the held die on {column},0 chose another die: {lines}")
        if "roll" in lines:
            turns += 1
            our_turn = this_turn
            rolled_over_a_tile += column in (1, 3)
            if turns == 1:
                browser.pump(0.2)
                shot(browser, shots, "3-rolled", viewport)
        else:
            kings.add(column)
    check(browser.log_lines().count("incpu:Lv.0") <= 15, "more than one match was played")
    browser.pump(2.5)
    shot(browser, shots, "4-result", viewport)
    check(rolled_over_a_tile > 0, "no held die was rolled by a touch over the next tile")
    report["our rolls by a touch on the held die"] = turns
    report["of them over the next tile"] = rolled_over_a_tile


def run_match(chromium, server, shots, report, viewport):
    browser = Browser(chromium, shots / "chromium.log")
    try:
        start_page(browser, server.url, viewport, touch=True)
        play_a_match(browser, shots, viewport, report)
        no_errors(browser, report)
    finally:
        browser.close()


def run_desktop(chromium, server, shots, report):
    url = server.url
    browser = Browser(chromium, shots / "chromium.log")
    try:
        served = serve.PageHandler.sent
        start_page(browser, url, DESKTOP, touch=True)
        play_a_move(browser, shots, DESKTOP, touch, report, served)
        no_errors(browser, report)
        browser.load("Page.navigate", url=url)

        # The volume, lowered by mouse in the configuration panel and kept by its back button.
        title_shown_ms(browser)
        click(browser, wait_shown(browser, "buttonConfig"))
        wait_shown(browser, "buttonSoundL")
        check(not where(browser, "buttonSoundR"), "the volume is not at 100 on a new page")
        click(browser, where(browser, "buttonSoundL"))
        wait_shown(browser, "buttonSoundR")
        browser.pump(0.3)
        shot(browser, shots, "5-volume-90", DESKTOP)
        click(browser, where(browser, "buttonConfigBack"))
        browser.wait_for("the save in the browser's storage", lambda: browser.evaluate("""
            new Promise((done) => { const open = indexedDB.open('/pipkings');
              open.onsuccess = () => { const db = open.result;
                const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/pipkings/save.json');
                get.onsuccess = () => done(!!get.result && new TextDecoder().decode(get.result.contents).includes('SoundValue'));
                get.onerror = () => done(false); };
              open.onerror = () => done(false); })"""))

        browser.load("Page.reload", ignoreCache=True)
        title_shown_ms(browser)
        click(browser, wait_shown(browser, "buttonConfig"))
        wait_shown(browser, "buttonSoundL")
        check(browser.wait_for("the volume below 100 after the reload",
                               lambda: where(browser, "buttonSoundR"), timeout=5),
              "the volume did not survive the reload")
        saved = json.loads(browser.evaluate("FS.readFile('/pipkings/save.json', {encoding: 'utf8'})"))
        check(abs(saved["SoundValue"] - 0.9) < 1e-6, f"saved volume {saved['SoundValue']}")
        browser.pump(0.3)
        shot(browser, shots, "6-volume-after-reload", DESKTOP)

        # The links open new tabs (the privacy page in the browser's language); the exit button
        # ends nothing.
        opens_tab(browser, click, "buttonSupport", url + "contact/", SUPPORT_TITLE)
        opens_tab(browser, click, "buttonPPolicy", url + PRIVACY["en"][0], PRIVACY["en"][1])
        click(browser, where(browser, "buttonConfigBack"))
        click(browser, wait_shown(browser, "buttonExit"))
        browser.wait_for_line("quit: nothing to end in a page; the game goes on", after=0)
        browser.pump(0.5)
        check(where(browser, "buttonPvp"), "the title is gone after the exit button")
        no_errors(browser, report)
    finally:
        browser.close()


def run_japanese(chromium, server, shots, report):
    """A browser whose language is Japanese: the game's Japanese texts, in the page's font."""
    browser = Browser(chromium, shots / "chromium.log", language="ja")
    try:
        start_page(browser, server.url, PHONE, touch=True)
        title_shown_ms(browser)
        touch(browser, wait_shown(browser, "buttonConfig"))
        # Long after the last gesture: the finger going down may not open a tab, its lifting does.
        wait_shown(browser, "buttonPPolicy")
        browser.pump(6.0)
        opens_tab(browser, touch, "buttonPPolicy", server.url + PRIVACY["ja"][0], PRIVACY["ja"][1])
        touch(browser, wait_shown(browser, "buttonConfigBack"))
        touch(browser, wait_shown(browser, "buttonTutorial"))
        wait_shown(browser, "buttonTutorialR")
        browser.pump(1.5)
        shot(browser, shots, "1-tutorial", PHONE)
        touch(browser, where(browser, "buttonTutorialR"))
        browser.pump(1.5)
        shot(browser, shots, "2-tutorial-page-2", PHONE)

        # A notch and a home bar: the page's safe-area insets reach the game's safe area, which
        # a scene fits its widgets into as it starts.
        back = where(browser, "buttonTutorialBack")
        touch(browser, back)
        browser.call("Emulation.setSafeAreaInsetsOverride", insets={"top": 47, "bottom": 34})
        touch(browser, wait_shown(browser, "buttonTutorial"))
        inset = wait_shown(browser, "buttonTutorialBack")
        check(inset[1] - back[1] > 20, f"the tutorial's BACK button at {back}, with a notch at {inset}")
        browser.pump(1.0)
        shot(browser, shots, "3-tutorial-notch", PHONE)
        no_errors(browser, report)
    finally:
        browser.close()


STORED_SAVE = """
  new Promise((done, failed) => { const open = indexedDB.open('/pipkings');
    open.onerror = () => failed(open.error);
    open.onsuccess = () => { const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA')
        .get('/pipkings/save.json');
      get.onsuccess = () => done(get.result ? new TextDecoder().decode(get.result.contents) : '');
      get.onerror = () => failed(get.error); }; })"""

# Another tab's save of progress and of the finished tutorial, as its flush leaves them.
STORE_PROGRESS = """
  new Promise((done, failed) => { const open = indexedDB.open('/pipkings');
    open.onerror = () => failed(open.error);
    open.onsuccess = () => { const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const get = store.get('/pipkings/save.json');
      get.onsuccess = () => { const entry = get.result;
        const saved = JSON.parse(new TextDecoder().decode(entry.contents));
        saved.ClearLevelAry = [2, 2, 1, 0, 0, 0, 0, 0, 0, 0];
        saved.TutorialFlg = false;
        entry.contents = new TextEncoder().encode(JSON.stringify(saved) + '\\n');
        entry.timestamp = new Date();
        const put = store.put(entry, '/pipkings/save.json');
        put.onsuccess = () => done(true);
        put.onerror = () => failed(put.error); }; }; })"""


def stored_save(browser):
    text = browser.evaluate(STORED_SAVE)
    return json.loads(text) if text else {}


def leave_config_with(browser, arrow):
    """Into the configuration panel, one arrow pressed, out with its back button (the save).
    The tab comes to the front first: a tab behind another draws no frames."""
    browser.call("Page.bringToFront")
    click(browser, wait_shown(browser, "buttonConfig"))
    click(browser, wait_shown(browser, arrow))
    browser.pump(0.3)
    click(browser, wait_shown(browser, "buttonConfigBack"))
    wait_shown(browser, "buttonPvp")


def run_two_tabs(chromium, server, shots, report):
    """Two tabs of the game in one browser share its storage: neither tab's save undoes the
    other's, though each keeps a copy of the save of its own."""
    first = Browser(chromium, shots / "chromium.log")
    second = None
    try:
        start_page(first, server.url, DESKTOP, touch=False)
        title_shown_ms(first)
        second = first.new_tab("second-tab.console.txt")
        start_page(second, server.url, DESKTOP, touch=False)
        title_shown_ms(second)
        wait_shown(second, "buttonPvp")

        # The first tab lowers the volume; then another tab clears two levels and finishes the
        # tutorial; the second tab, which read the storage before all of it, changes the dice.
        leave_config_with(first, "buttonSoundL")
        first.wait_for("the first tab's save in the storage",
                       lambda: abs(stored_save(first).get("SoundValue", 1) - 0.9) < 1e-6)
        check(first.evaluate(STORE_PROGRESS), "could not store another tab's progress")
        leave_config_with(second, "buttonDiceTypeL")
        saved = second.wait_for("the second tab's save in the storage",
                                lambda: (s := stored_save(second)).get("DiceTypeFlg") is False and s)
        report["stored after both tabs saved"] = saved
        check(abs(saved["SoundValue"] - 0.9) < 1e-6, f"the first tab's volume is gone: {saved}")
        check(saved.get("ClearLevelAry") == [2, 2, 1, 0, 0, 0, 0, 0, 0, 0], f"the cleared levels are gone: {saved}")
        check(saved.get("TutorialFlg") is False, f"the finished tutorial is gone: {saved}")
        own = json.loads(second.evaluate("FS.readFile('/pipkings/save.json', {encoding: 'utf8'})"))
        check(own == saved, f"the second tab's own copy is not the stored one: {own}")

        # A reload of the second tab shows the first tab's volume and its own dice.
        second.call("Page.bringToFront")
        second.load("Page.reload")
        title_shown_ms(second)
        click(second, wait_shown(second, "buttonConfig"))
        wait_shown(second, "buttonSoundL")
        second.pump(0.5)
        check(where(second, "buttonSoundR"), "the volume is at 100 after the reload")
        shot(second, shots, "1-second-tab-config", DESKTOP)
        no_errors(first, report)
        no_errors(second, report)
    finally:
        if second:
            second.close()
        first.close()


REFUSE_STORAGE = """
  indexedDB.open = () => { throw new DOMException("The user denied access to storage.", "SecurityError"); };
"""


def run_storage(chromium, server, shots, report):
    """Storage refused, then storage full: the game plays on and the console says why."""
    url = server.url
    browser = Browser(chromium, shots / "chromium-refused.log")
    try:
        start_page(browser, url, PHONE, touch=True, before_load=REFUSE_STORAGE)
        title_shown_ms(browser)
        wait_shown(browser, "buttonPvp")
        browser.wait_for("the refusal in the console", lambda: any(
            line.startswith("save: the browser's storage cannot be used (SecurityError")
            for line in browser.log_lines()))
        browser.pump(0.5)
        shot(browser, shots, "1-storage-refused", PHONE)
        no_errors(browser, report)
    finally:
        browser.close()

    browser = Browser(chromium, shots / "chromium-full.log")
    try:
        browser.call("Storage.overrideQuotaForOrigin", origin=url.rstrip("/"), quotaSize=1)
        start_page(browser, url, PHONE, touch=True)
        title_shown_ms(browser)
        touch(browser, wait_shown(browser, "buttonConfig"))
        touch(browser, wait_shown(browser, "buttonSoundL"))
        touch(browser, wait_shown(browser, "buttonConfigBack"))
        browser.wait_for("the full storage in the console", lambda: any(
            line.startswith("save: the browser's storage did not take the save (QuotaExceededError")
            for line in browser.log_lines()))
        wait_shown(browser, "buttonPvp")
        browser.pump(0.5)
        shot(browser, shots, "2-storage-full", PHONE)
        no_errors(browser, report)
    finally:
        browser.close()


def run_pipkings_server(chromium, program, page, shots, report):
    """The game's folder served by pipkings-server, under its content-security policy: the
    support and privacy pages show whole (their stylesheet applied) with the types the server
    names, the game starts, and the policy refuses nothing any of them asks for."""
    log = open(shots / "pipkings-server.log", "wb")
    server = subprocess.Popen([program, "--port", "0", "--web", str(page)], stdout=subprocess.PIPE, stderr=log)
    browser = None
    try:
        # Its one line on standard output: the address it listens on, once it does.
        ready, _, _ = select.select([server.stdout], [], [], 30)
        url = server.stdout.readline().decode().strip() if ready else ""
        check(url.startswith("http://127.0.0.1:"), f"pipkings-server gave no address (see {log.name})")
        browser = Browser(chromium, shots / "chromium.log")
        start_page(browser, url + "contact/", PHONE, touch=True)
        for step, (address, title) in enumerate([("contact/", SUPPORT_TITLE), PRIVACY["en"], PRIVACY["ja"]]):
            if step:
                browser.load("Page.navigate", url=url + address)
            check(browser.evaluate("document.title") == title, f"{address} is not the page {title!r}")
            background = browser.evaluate("getComputedStyle(document.body).backgroundColor")
            check(background == "rgb(27, 34, 51)", f"{address}: its stylesheet is not applied ({background})")
            shot(browser, shots, f"{step + 1}-{address.replace('/', '-').strip('-')}", PHONE)
        addresses = [url + p for p in ("contact/", PRIVACY["ja"][0], "pages.css")]
        answers = browser.evaluate(f"""Promise.all({json.dumps(addresses)}.map((a) => fetch(a).then(
            (r) => [r.status, r.headers.get("content-type"), !!r.headers.get("content-security-policy")])))""")
        check(answers == [[200, "text/html; charset=utf-8", True]] * 2 + [[200, "text/css; charset=utf-8", True]],
              f"the pages' answers: {answers}")
        no_errors(browser, report)

        browser.load("Page.navigate", url=url)
        report["first title frame (ms)"] = round(title_shown_ms(browser))
        wait_shown(browser, "buttonPvp")
        browser.pump(1.0)
        shot(browser, shots, "4-title", PHONE)
        no_errors(browser, report)
    finally:
        if browser:
            browser.close()
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=pathlib.Path)
    parser.add_argument("--shots", type=pathlib.Path, default=pathlib.Path("build/web-shots"))
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--server", type=pathlib.Path,
                        help="a pipkings-server to serve PAGE_DIR under its content-security policy")
    args = parser.parse_args()

    server = Server(args.page)
    runs = [("phone 390x844", run_phone),
            ("match 390x844", lambda *a: run_match(*a, PHONE)),
            ("match-sideways 844x390", lambda *a: run_match(*a, PHONE_SIDEWAYS)),
            ("desktop 1280x720", run_desktop),
            ("japanese 390x844", run_japanese), ("storage refused or full", run_storage),
            ("two tabs, one storage", run_two_tabs)]
    if args.server:
        runs.append(("served by pipkings-server",
                     lambda chromium, _, shots, report: run_pipkings_server(chromium, args.server, args.page, shots, report)))
    else:
        print("SKIP served by pipkings-server: no --server")
    failed = run_all(runs, args.shots, args.chromium, server)
    server.stop()
    return 1 if failed else 0


def run_all(runs, shots_root, *args):
    """Each run with its own folder of pictures under `shots_root` (named by the run's first
    word), as run(*args, shots, report); prints each one's PASS or FAIL with its report, then
    the counts. A run that fails says why and the others still run. Returns the failures."""
    passed = failed = 0
    for name, run in runs:
        shots = shots_root / name.split()[0]
        shutil.rmtree(shots, ignore_errors=True)
        shots.mkdir(parents=True)
        report = {}
        started = time.monotonic()
        try:
            run(*args, shots, report)
            passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s): {json.dumps(report)}")
        except Exception as e:
            failed += 1
            print(f"FAIL {name}: {e}")
            if not isinstance(e, Failure):
                traceback.print_exc()
        print(f"     pictures in {shots}")
    print(f"{passed} passed, {failed} failed")
    return failed


if __name__ == "__main__":
    sys.exit(main())
