# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs a command that ends by starting the game (scripts/play.sh, or the installed launcher),
waits for the game's main window on this X display, asks it to close as its close box does and
expects exit code 0. Fails as soon as the command ends before its window shows.

  start_and_close.py [--patience SECONDS] [--shot PNG] [--log FILE] -- command ...

With --log the command's output goes to that file, and its end is shown when the run fails.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from pellarino_x import Screen  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--patience", type=float, default=600, help="how long the window may take, a build included")
    parser.add_argument("--shot", help="a screenshot of the window once it is drawn")
    parser.add_argument("--log", help="where the command's output goes")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    log = open(args.log, "wb") if args.log else None

    def fail(message):
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        if log:
            log.close()
            with open(args.log, "rb") as f:
                sys.stderr.write(b"".join(f.readlines()[-60:]).decode("utf-8", "replace"))
        sys.exit(message)

    started = time.monotonic()
    proc = subprocess.Popen(args.command, stdout=log, stderr=log)
    screen = Screen()
    window = None
    while window is None:
        if proc.poll() is not None:
            fail("the command ended with exit code %d before the game's window showed" % proc.returncode)
        if time.monotonic() - started > args.patience:
            fail("no game window after %d s" % args.patience)
        window = screen.find("Memory", timeout=1)
    shown = time.monotonic() - started
    if not screen.settled(window, timeout=60):
        fail("the game's window showed, but was never drawn")
    if args.shot:
        subprocess.run(["import", "-window", "root", args.shot], check=False)
    screen.close(window)
    try:
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail("the game did not end within 60 s of the close request")
    if code != 0:
        fail("the game ended with exit code %d after the close request" % code)
    print("the game's window showed after %.0f s and closed with exit code 0" % shown)


if __name__ == "__main__":
    main()
