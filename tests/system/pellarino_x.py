# SPDX-License-Identifier: GPL-2.0-or-later
"""Drives the real Pellarino program in an X server from outside, as a person would."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from Xlib import X, display, protocol

EXE = os.environ.get("PELLARINO_EXE", "")
DATA = os.environ.get("PELLARINO_DATA", "")


def wait_until(predicate, timeout=20.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


class Screen:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.name_atom = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")

    def title(self, win):
        try:
            prop = win.get_full_property(self.name_atom, self.utf8)
            if prop:
                return prop.value.decode("utf-8", "replace")
            name = win.get_wm_name()
            return name if isinstance(name, str) else None
        except Exception:
            return None

    def windows(self):
        result = []

        def walk(win):
            try:
                attrs = win.get_attributes()
                children = win.query_tree().children
            except Exception:
                return
            title = self.title(win)
            if title is not None and attrs.map_state == X.IsViewable:
                result.append((title, win))
            for child in children:
                walk(child)

        walk(self.root)
        return result

    def find(self, title, timeout=20.0):
        return wait_until(lambda: next((w for t, w in self.windows() if t == title), None), timeout)

    def geometry(self, win):
        g = win.get_geometry()
        pos = win.translate_coords(self.root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)

    def settled(self, win, timeout=10.0, drawn=True):
        """Waits until the window stands still (the same place and size on three looks in a row,
        as a window manager's framing and the program's stored bounds move it at first) and, when
        drawn, has drawn its inside (a menu bar's colour where the server's background was black)."""
        looks = []

        def still():
            try:
                x, y, width, height = self.geometry(win)
            except Exception:
                return False
            looks.append((x, y, width, height))
            painted = not drawn or (width > 20 and height > 20 and self.pixel(x + width // 2, y + 4) != (0, 0, 0))
            return painted and len(looks) >= 3 and len(set(looks[-3:])) == 1

        return wait_until(still, timeout, step=0.05)

    def still(self, x, y, w, h, timeout=10.0):
        """Waits until a region of the screen looks the same twice, a tenth of a second apart:
        what was asked for is drawn."""
        last = [None]

        def same():
            now = self.region(x, y, w, h)
            unchanged = now == last[0]
            last[0] = now
            return unchanged

        return wait_until(same, timeout, step=0.1)

    def resize(self, win, width, height, timeout=10.0):
        """Resizes the window as a user dragging its frame would, and waits until the program has
        taken the new size: the X server has it at once, the program only once it has drawn the
        new corner (the server shows black there until then)."""
        subprocess.run(["xdotool", "windowsize", str(win.id), str(width), str(height)], check=True)

        def taken():
            try:
                x, y, w, h = self.geometry(win)
            except Exception:
                return False
            return (w, h) == (width, height) and self.pixel(x + w - 3, y + h - 3) != (0, 0, 0)

        return wait_until(taken, timeout)

    def close(self, win):
        """Asks the window to close, as its close box does."""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        win.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()

    def pixel(self, x, y):
        raw = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return (raw[2], raw[1], raw[0])

    def region(self, x, y, w, h):
        return bytes(self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click(x, y, button=1):
    xdotool("mousemove", x, y)
    time.sleep(0.05)
    xdotool("click", button)


def park_pointer(board):
    """Moves the pointer off the cards, to just below the board's bottom left corner. An X server
    leaves its pointer out of what the tests read, but a compositor nested in it (weston) draws
    its own pointer into its output, where it would cover the pixels a test reads; an arrow
    reaches right and down from its tip, so it covers no card from there."""
    x, y, _, height = board.area()
    xdotool("mousemove", x - 2, y + height + 2)


def popups(screen):
    """The menus shown on the X server: mapped windows no window manager frames."""
    shown = set()
    for win in screen.root.query_tree().children:
        try:
            attributes = win.get_attributes()
        except Exception:
            continue
        if attributes.override_redirect and attributes.map_state == X.IsViewable:
            shown.add(win.id)
    return shown


def choose(menu_at, item_at, button=1, closes=False, nested=False, timeout=60):
    """Opens a menu (or a context menu with button 3) and chooses one of its entries, once the menu
    is shown and drawn where the entry lies: a new menu window on the X server, or, nested inside a
    compositor's window, a change of the screen there. closes: the choice is done once the menu
    is gone. The program may be busy for a while (a sanitizer's build, a board of photos)."""
    screen = Screen()
    area = (item_at[0] - 40, item_at[1] - 8, 80, 16)
    before, shown = screen.region(*area), popups(screen)
    click(*menu_at, button=button)
    if nested:
        opened = wait_until(lambda: screen.region(*area) != before, timeout)
    else:
        opened = wait_until(lambda: popups(screen) - shown, timeout)
    assert opened, "menu not shown at %d,%d" % item_at
    screen.still(*area, 5)
    click(*item_at)
    if closes:
        gone = (lambda: screen.region(*area) == before) if nested else (lambda: not popups(screen) & opened)
        assert wait_until(gone, timeout), "menu still shown at %d,%d" % item_at


def key(name):
    xdotool("key", name)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=False)


class GameFolderTest(unittest.TestCase):
    """Runs each test in a fresh copy of the sample game folder with a fresh settings folder."""

    def setUp(self):
        self.assertTrue(os.path.isfile(EXE), EXE)
        self.tmp = tempfile.mkdtemp(prefix="pellarino-")
        self.folder = os.path.join(self.tmp, "spiel")
        shutil.copytree(DATA, self.folder)
        self.config = os.path.join(self.tmp, "config")
        self.settings = os.path.join(self.config, "Arvelstad", "Pellarino.reg")
        self.proc = None
        self.screen = Screen()
        self.shots = os.environ.get("PELLARINO_SHOTS", os.path.join(self.tmp, "shots"))
        os.makedirs(self.shots, exist_ok=True)

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, stderr=subprocess.DEVNULL):
        """Starts the program in the game folder with the test's settings folder; stderr=None lets
        its standard error (a sanitizer's report, a crash report) reach the test's output."""
        # The desktop's shared thumbnails go to the test's own cache folder.
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=os.path.join(self.tmp, "cache"))
        env.pop("QT_QPA_PLATFORM", None)
        # SDL's default driver: where no sound device exists the program must fall back by itself.
        env.pop("SDL_AUDIODRIVER", None)
        self.proc = subprocess.Popen([EXE], cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        return self.proc

    def write_settings(self, values):
        """The settings file the next start reads: these DWORD values, in the order given."""
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        with open(self.settings, "wb") as f:
            f.write(settings_file(values))

    def main_window(self, title="Memory"):
        """The program's window once it stands still and is drawn."""
        window = self.screen.find(title)
        self.assertIsNotNone(window, "no window '%s'" % title)
        self.assertTrue(self.screen.settled(window), "window '%s' never settled" % title)
        return window

    def show_stacks(self):
        """Where the program is, for the test's output, when it still runs."""
        if self.proc and self.proc.poll() is None:
            subprocess.run(["gdb", "-batch", "-p", str(self.proc.pid), "-ex", "thread apply all bt"], check=False,
                           stdout=sys.stderr, stderr=subprocess.DEVNULL, timeout=60)
        elif self.proc:
            print("the program ended with %s" % self.proc.returncode, file=sys.stderr)

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.show_stacks()
            raise

    def read_settings(self):
        with open(self.settings, "rb") as f:
            return f.read().decode("latin-1")

    def stored_values(self):
        """The settings file's DWORD values by name."""
        return {m.group(1): int(m.group(2), 16) for m in re.finditer(r'"(\w+)"=dword:([0-9a-fA-F]{8})', self.read_settings())}


class WithOpenbox:
    """Runs a test class's tests under openbox, a small window manager, as every desktop has one."""

    @classmethod
    def setUpClass(cls):
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        screen = Screen()
        check = screen.d.intern_atom("_NET_SUPPORTING_WM_CHECK")
        if not wait_until(lambda: screen.root.get_full_property(check, X.AnyPropertyType), 10):
            raise unittest.SkipTest("openbox did not start")

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait()


def settings_file(values):
    """A settings file holding the given DWORD values, in the order given."""
    lines = b"".join(b'"%s"=dword:%08x\r\n' % (name.encode(), value) for name, value in values)
    return b"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Arvelstad\\Pellarino]\r\n" + lines


class Board:
    """Where the cards of a board lie on the screen, measured from the main window."""

    def __init__(self, screen, window, cols=5, rows=4):
        x, y, width, height = screen.geometry(window)
        # The menu bar ends where the title strip's bevel begins.
        menu = wait_until(lambda: next((dy for dy in range(1, 60) if screen.pixel(x + 300, y + dy) != screen.pixel(x + 300, y)), None), 5)
        assert menu, "menu bar not found"
        pan_left, pan_top = x + 10, y + menu + 34
        pan_width, pan_height = width - 20, height - menu - 34 - 10
        self.origin = (pan_left + 2, pan_top + 2)  # inside the board area's border
        self.w, self.h = pan_width // cols, pan_height // rows
        self.cols, self.rows = cols, rows
        self.menu_y = y + menu // 2
        self.menu_item = lambda index: y + menu + 11 + 22 * index

    def centre(self, card):
        col, row = (card - 1) // self.rows, (card - 1) % self.rows
        return (self.origin[0] + col * self.w + self.w // 2, self.origin[1] + row * self.h + self.h // 2)

    def cards(self):
        return range(1, self.cols * self.rows + 1)

    def area(self):
        """The board's cards on the screen: x, y, width, height."""
        return (*self.origin, self.cols * self.w, self.rows * self.h)


def face_up(screen, board, card):
    """Whether the card shows something other than its back: its picture once turned."""
    return wait_until(lambda: not is_back(screen, board, card), 5)


def is_back(screen, board, card):
    """The card back is deep blue to violet: sample a point a quarter into the card."""
    cx, cy = board.centre(card)
    r, g, b = screen.pixel(cx - board.w // 4, cy - board.h // 4)
    return r < 160 and g < 110 and b > 140


def wait_dealt(screen, board, timeout=10):
    """After "Start": every card shows its back once the deal's pause is over."""
    return wait_until(lambda: all(is_back(screen, board, n) for n in board.cards()), timeout)


def is_empty(screen, board, card):
    """An empty card is its face colour, light grey, all over: its middle and four points a
    quarter in (a picture light in its middle, a white hen, is not empty)."""
    cx, cy = board.centre(card)
    dx, dy = board.w // 4, board.h // 4
    points = [screen.pixel(x, y) for x, y in ((cx, cy), (cx - dx, cy - dy), (cx + dx, cy - dy), (cx - dx, cy + dy), (cx + dx, cy + dy))]
    grey = all(abs(r - g) < 8 and abs(g - b) < 8 and r > 200 for r, g, b in points)
    return grey and max(max(p) for p in points) - min(min(p) for p in points) < 12


def picture_of(screen, board, card):
    cx, cy = board.centre(card)
    return screen.region(cx - 12, cy - 12, 24, 24)


class Pinger(threading.Thread):
    """Sends _NET_WM_PING to the window every interval seconds and records the longest wait for
    the answer."""

    def __init__(self, window_id, interval=0.5):
        super().__init__(daemon=True)
        self.interval = interval
        self.d = display.Display()
        self.root = self.d.screen().root
        # Notify only: selecting the redirect would make this thread the window manager.
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.window = self.d.create_resource_object("window", window_id)
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.ping = self.d.intern_atom("_NET_WM_PING")
        self.longest = 0.0
        self.unanswered = None
        self.stop = threading.Event()

    def run(self):
        stamp = 1
        while not self.stop.is_set():
            stamp += 1
            sent = time.monotonic()
            event = protocol.event.ClientMessage(window=self.window, client_type=self.protocols,
                                                 data=(32, [self.ping, stamp, self.window.id, 0, 0]))
            self.window.send_event(event, event_mask=X.NoEventMask)
            self.d.flush()
            answered = False
            while not answered and time.monotonic() - sent < 5 and not self.stop.is_set():
                while self.d.pending_events():
                    reply = self.d.next_event()
                    if reply.type == X.ClientMessage and reply.client_type == self.protocols:
                        if reply.data[1][0] == self.ping and reply.data[1][1] == stamp:
                            answered = True
                time.sleep(0.002)
            waited = time.monotonic() - sent
            if not answered and not self.stop.is_set():
                self.unanswered = waited
            self.longest = max(self.longest, waited if answered else self.longest)
            time.sleep(self.interval)
        self.d.close()
