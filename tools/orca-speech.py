#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""What the screen reader Orca speaks while a game is played through the cards' actions: a
mismatch and a pair, in a private X server and session bus. Not a test (Orca's words change with
its version); a check by hand after changing what the board announces:

    bash scripts/setup.sh screenreader
    dbus-run-session -- xvfb-run -a python3 tools/orca-speech.py build/src/app/pellarino

Prints each moment and Orca's speech from its debug log."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

HERE = os.path.dirname(os.path.abspath(__file__))


def find(node, predicate):
    found = []
    try:
        if predicate(node):
            found.append(node)
        for child in node:
            found.extend(find(child, predicate))
    except Exception:
        pass
    return found


def main(exe):
    tmp = tempfile.mkdtemp(prefix="pellarino-orca-")
    folder = os.path.join(tmp, "spiel")
    shutil.copytree(os.path.join(HERE, "..", "data"), folder)
    os.makedirs(os.path.join(tmp, "cfg", "Arvelstad"))
    with open(os.path.join(tmp, "cfg", "Arvelstad", "Pellarino.reg"), "wb") as f:
        f.write(b'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Arvelstad\\Pellarino]\r\n"IsMusik"=dword:00000000\r\n')
    log = os.path.join(tmp, "orca-debug.out")
    marks = []
    pyatspi.Registry.getDesktop(0)  # the accessibility bus, before the program joins it
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    game = subprocess.Popen([os.path.abspath(exe)], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "cfg"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
    time.sleep(3)
    orca = subprocess.Popen(["orca", "--replace", "--debug-file=" + log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "ocfg"), XDG_DATA_HOME=os.path.join(tmp, "odata")))
    time.sleep(6)
    try:
        app = next(a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "Pellarino")
        menu = lambda name: find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == name)[0].queryAction().doAction(0)
        menu("Start")
        time.sleep(2)
        board = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Spielfeld")[0]
        menu("Alle umdrehen")
        time.sleep(2)
        pictures = [board[i].name.split(": ", 1)[-1] for i in range(board.childCount)]
        menu("Alle umdrehen")
        time.sleep(2)
        partner = next(i for i in range(1, len(pictures)) if pictures[i] == pictures[0])
        other = next(i for i in range(1, len(pictures)) if pictures[i] != pictures[0] and i != partner)
        for what, card, wait in (("mismatch: first card", other, 2), ("mismatch: second card", 0, 5),
                                 ("pair: first card", partner, 2), ("pair: second card", 0, 5)):
            marks.append((datetime.datetime.now().strftime("%H:%M:%S.%f"), "%s (%d)" % (what, card + 1)))
            board[card].queryAction().doAction(0)
            time.sleep(wait)
    finally:
        # Orca writes its log as it quits.
        orca.terminate()
        try:
            orca.wait(timeout=15)
        except subprocess.TimeoutExpired:
            orca.kill()
        game.terminate()
        wm.terminate()
    lines = [(line[:15], line.split("SPEECH OUTPUT: ", 1)[1].split("{")[0]) for line in open(log, encoding="utf-8", errors="replace")
             if "SPEECH OUTPUT" in line]
    for stamp, text in sorted(marks + lines):
        print(stamp, text)
    if os.environ.get("ORCA_DEBUG_LOG"):
        shutil.copy(log, os.environ["ORCA_DEBUG_LOG"])
    shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build/src/app/pellarino")
