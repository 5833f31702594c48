#!/usr/bin/env python3
"""A match between two phones online: two headless Chromium pages at 390 x 844 (device scale 3,
touch) play a whole match by touch through a real pipkings-server on 127.0.0.1, which serves
the page's files too (--web), so each page's WebSocket goes to its own origin.
  - the first page opens a room (VS PLAYER, ONLINE, OPEN A ROOM, moving first) and shows its
    code and link;
  - the second types the code on the keypad, key by key, and joins;
  - both play every turn by touch, each on its own side of the board (white upright, black's
    view turned), rolling a die each turn, until the turn limit ends the match: both show its
    result, white LOSE and black WIN! (equal counts go to the second player);
  - meanwhile a third page opened from the room's link (?room=CODE) goes straight to the join
    and says the room is full;
  - no page logs an error.
Pictures of every step go into --shots. Prints "N passed, N failed" and exits non-zero on a
failure. Usage:

    online_test.py PAGE_DIR --server PIPKINGS_SERVER [--shots DIR] [--chromium PATH]
"""

import argparse
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from browser_test import (PHONE, STEP_WAIT, Browser, check, no_errors, run_all, said,  # noqa: E402
                          shot, start_page, stop, tile, touch, wait_shown, where)

TURN_LIMIT = 30


class GameServer:
    """pipkings-server on a free loopback port, serving the page; its log beside the pictures."""

    def __init__(self, binary, page, log_path):
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen([binary, "--address", "127.0.0.1", "--port", "0", "--web", str(page)],
                                        stdout=subprocess.PIPE, stderr=self.log)
        self.url = self.process.stdout.readline().decode().strip()
        check(self.url.startswith("http://127.0.0.1:"), f"the server said {self.url!r} (see {log_path})")

    def stop(self):
        stop(self.process)
        self.log.close()


def line_after(browser, prefix, after=0):
    """The first console line starting with `prefix` after the `after`-th, waited for."""
    return browser.wait_for(f'a console line "{prefix}..."', lambda: next(
        (line for line in browser.log_lines()[after:] if line.startswith(prefix)), None))


def open_room(browser, shots):
    touch(browser, wait_shown(browser, "buttonPvp"))
    touch(browser, wait_shown(browser, "buttonVSPOnline"))
    browser.pump(0.3)
    shot(browser, shots, "1-online-choice", PHONE)
    touch(browser, wait_shown(browser, "buttonOpenRoom"))
    code = line_after(browser, "room opened: ")[len("room opened: "):]
    wait_shown(browser, "buttonRoomCancel")
    browser.pump(0.5)
    shot(browser, shots, "2-room", PHONE)
    return code


def join_by_keypad(browser, shots, code):
    touch(browser, wait_shown(browser, "buttonPvp"))
    touch(browser, wait_shown(browser, "buttonVSPOnline"))
    touch(browser, wait_shown(browser, "buttonJoinRoom"))
    for c in code:
        touch(browser, wait_shown(browser, "key" + c))
    browser.pump(0.3)
    shot(browser, shots, "3-keypad", PHONE)
    touch(browser, wait_shown(browser, "keyJoin"))


def play_match(white, black, shots, report):
    """Each side rolls one of its dice a turn, by a touch on its tile and one on the die held up
    over it; the only king refuses, and another die is taken. Dice never move, so the match
    runs to the turn limit, where equal counts go to the second player: black."""
    sides = [(white, 0), (black, 4)]
    kings = [set(), set()]
    turns = 0

    def ended(browser):
        return said(browser, "textInfo") != ""

    while not ended(white):
        check(turns < TURN_LIMIT, "the match did not end at the turn limit")
        side = turns % 2
        browser, row = sides[side]
        columns = [c for c in range(5) if c not in kings[side]] or list(range(5))
        column = columns[(turns // 2) % len(columns)]
        seen = len(browser.log_lines())

        def chosen():
            """Touches the die's tile until it is chosen: until the friend's roll has come and
            this side's turn with it."""
            touch(browser, where(browser, tile(column, row)))
            browser.pump(0.4)
            return "choose" in browser.log_lines()[seen:]

        browser.wait_for(f"side {side}'s die on {column},{row} chosen", chosen, timeout=60)
        if turns < 2:
            shot(browser, shots, f"4-held-{'white' if side == 0 else 'black'}", PHONE)
        seen = len(browser.log_lines())
        touch(browser, where(browser, tile(column, row)))  # on the held die: a tap on its own tile
        browser.pump(0.6)
        if "roll" not in browser.log_lines()[seen:]:
            kings[side].add(column)  # the only king: put down again, another die next time
            continue
        turns += 1
        if turns < TURN_LIMIT:
            continue
        for b in (white, black):
            b.wait_for("the result", lambda b=b: ended(b), timeout=STEP_WAIT)
    check(turns == TURN_LIMIT, f"the match ended after {turns} turns")
    results = {name: said(b, "textInfo") for b, name in ((white, "white"), (black, "black"))}
    report["results"] = results
    check(results == {"white": "LOSE", "black": "WIN!"}, f"the turn limit's result: {results}")
    for browser, name in ((white, "white"), (black, "black")):
        browser.pump(2.5)
        shot(browser, shots, f"5-result-{name}", PHONE)
    report["turns rolled"] = turns


def run_match(chromium, page, server_binary, shots, report):
    server = GameServer(server_binary, page, shots / "server.log")
    white = black = third = None
    try:
        white = Browser(chromium, shots / "white.log")
        start_page(white, server.url, PHONE, touch=True)
        code = open_room(white, shots)
        report["room"] = code
        black = Browser(chromium, shots / "black.log")
        start_page(black, server.url, PHONE, touch=True)
        join_by_keypad(black, shots, code)
        for browser in (white, black):
            browser.wait_for("the match", lambda b=browser: where(b, tile(2, 2)), timeout=STEP_WAIT)
        check(said(black, "textGameSet") == "" and said(white, "textInfo") == "", "a result before the match")

        # The room's link, opened in a third page while the two play: straight to the join,
        # and the room is full.
        third = Browser(chromium, shots / "third.log")
        start_page(third, f"{server.url}?room={code}", PHONE, touch=True)
        line_after(third, "room link: " + code)
        line_after(third, "room refused: room_full")
        third.wait_for("the keypad saying so", lambda: said(third, "textKeypadStatus") == "THAT ROOM IS FULL")
        third.pump(0.5)
        shot(third, shots, "6-link-room-full", PHONE)
        no_errors(third, report)
        third.close()
        third = None

        play_match(white, black, shots, report)
        for browser in (white, black):
            no_errors(browser, report)
    finally:
        for browser in (third, black, white):
            if browser:
                browser.close()
        server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page", type=pathlib.Path)
    parser.add_argument("--server", required=True, help="the pipkings-server program")
    parser.add_argument("--shots", type=pathlib.Path, default=pathlib.Path("build/web-shots"))
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()

    return 1 if run_all([("online 390x844 x2", run_match)], args.shots, args.chromium, args.page, args.server) else 0


if __name__ == "__main__":
    sys.exit(main())
