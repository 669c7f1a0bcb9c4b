#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Makes the README's and the metainfo's screenshots from the real program: run by
scripts/screenshots.sh inside Xvfb, under openbox (so the window's frame is in the picture), with
default settings and a copy of the sample game folder, at the default window size.
    screenshots.py <pellarino executable> <sample data folder> <output folder>"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))
from pellarino_x import Board, Screen, choose, click, wait_until  # noqa: E402
from Xlib import X  # noqa: E402

exe, data, out = sys.argv[1:4]
tmp = tempfile.mkdtemp(prefix="pellarino-shots-")
folder = os.path.join(tmp, "spiel")
shutil.copytree(data, folder)
wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
screen = Screen()
check = screen.d.intern_atom("_NET_SUPPORTING_WM_CHECK")
assert wait_until(lambda: screen.root.get_full_property(check, X.AnyPropertyType), 10), "openbox did not start"
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"), SDL_AUDIODRIVER="dummy")
env.pop("QT_QPA_PLATFORM", None)
game = subprocess.Popen([exe], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    window = screen.find("Memory")
    assert window is not None, "no window 'Memory'"
    time.sleep(1.0)

    def shoot(name):
        """The window with its frame, as the user sees it."""
        frame = window.get_full_property(screen.d.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
        left, right, top, bottom = tuple(frame.value) if frame else (0, 0, 0, 0)
        x, y, w, h = screen.geometry(window)
        geometry = "%dx%d+%d+%d" % (w + left + right, h + top + bottom, x - left, y - top)
        subprocess.run(["import", "-window", "root", "-crop", geometry, "+repage", os.path.join(out, name)], check=True)
        print("wrote", os.path.join(out, name))

    board = Board(screen, window)
    left = screen.geometry(window)[0]
    choose((left + 62, board.menu_y), (left + 90, board.menu_item(0)))  # "Spiel" → "Start"
    time.sleep(1.5)
    shoot("start.png")

    # Which cards form pairs: every picture shown once ("Umdrehen" in the board's menu), each
    # card's middle compared, then all face down again.
    x, y = board.centre(1)
    choose((x, y), (x + 20, y + 33), button=3)
    time.sleep(1.5)
    faces = {card: screen.region(board.centre(card)[0] - 8, board.centre(card)[1] - 8, 16, 16) for card in board.cards()}
    choose((x, y), (x + 20, y + 33), button=3)
    time.sleep(1.0)
    pairs = {}
    for card, face in faces.items():
        pairs.setdefault(face, []).append(card)
    pairs = [cards for cards in pairs.values() if len(cards) == 2]
    # A game in progress: three pairs found, one card of the next move turned.
    for first, second in pairs[:3]:
        click(*board.centre(first))
        time.sleep(0.4)
        click(*board.centre(second))
        time.sleep(1.6)
    click(*board.centre(pairs[3][0]))
    time.sleep(1.0)
    shoot("game.png")
    screen.close(window)
    game.wait(timeout=20)
finally:
    if game.poll() is None:
        game.kill()
    wm.terminate()
    shutil.rmtree(tmp, ignore_errors=True)
