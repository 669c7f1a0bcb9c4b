"""A seeded storm of input on the real program: clicks on cards, right clicks, menu commands,
size changes, the list editor, keys and window resizes, also while cards are being judged.
It passes when the program never crashes, never reports a sanitizer error, answers the window
manager's ping within 2 seconds throughout, and ends with exit code 0.

PELLARINO_MONKEY_SECONDS sets the length (60 by default), PELLARINO_MONKEY_SEED the seed."""

import os
import random
import subprocess
import sys
import time
import unittest

from pellarino_x import EXE, Board, GameFolderTest, Pinger, wait_until

SECONDS = float(os.environ.get("PELLARINO_MONKEY_SECONDS", "60"))
SEED = int(os.environ.get("PELLARINO_MONKEY_SEED", "20261215"))


class MonkeyTest(GameFolderTest):
    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_a_storm_of_input_never_crashes_or_freezes_the_program(self):
        rng = random.Random(SEED)
        errors = os.path.join(self.tmp, "stderr.txt")
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=os.path.join(self.tmp, "cache"), ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1")
        env.pop("QT_QPA_PLATFORM", None)
        with open(errors, "wb") as err:
            self.proc = subprocess.Popen([EXE], cwd=self.folder, env=env, stdout=subprocess.DEVNULL, stderr=err)
            window = self.screen.find("Memory", timeout=60)
            if window is None:
                # Seen once under a full load of sanitizer tests: say what became of the program.
                self.show_stacks()
                with open(errors, "rb") as f:
                    sys.stderr.write(f.read().decode("utf-8", "replace")[-4000:])
            self.assertIsNotNone(window, "no window 'Memory'")
            time.sleep(1)
            board = Board(self.screen, window)
            x0, y0, width, height = self.screen.geometry(window)
            pinger = Pinger(window.id)
            pinger.start()

            # Menu entries by menu and row; "Beenden" (Spiel, row 3) is left out.
            menus = {"Datei": (20, [0]), "Spiel": (62, [0, 1]), "Einstellungen": (120, [0, 1, 3])}
            end = time.monotonic() + SECONDS
            actions = 0
            while time.monotonic() < end and self.proc.poll() is None:
                actions += 1
                choice = rng.random()
                if choice < 0.45:
                    card = rng.randint(1, 20)
                    cx, cy = board.centre(card)
                    self.xdo("mousemove", cx, cy, "click", "--repeat", rng.choice([1, 1, 2]), "1")
                elif choice < 0.52:
                    self.xdo("mousemove", x0 + rng.randint(20, width - 20), y0 + rng.randint(60, height - 20), "click", "3")
                    time.sleep(0.2)
                    self.xdo("key", rng.choice(["Escape", "Down", "Return"]))
                elif choice < 0.70:
                    name = rng.choice(list(menus))
                    x, rows = menus[name]
                    self.xdo("mousemove", x, board.menu_y, "click", "1")
                    time.sleep(0.3)
                    self.xdo("mousemove", x + 40, board.menu_item(rng.choice(rows)), "click", "1")
                    time.sleep(0.3)
                    if name == "Einstellungen" and rng.random() < 0.5:
                        # The size dialog, if it is the one open: a new size, or a wrong one.
                        self.xdo("key", "Tab", "ctrl+a")
                        self.xdo("type", str(rng.choice([3, 4, 6, 50, 99, 0])))
                        self.xdo("key", "Return")
                elif choice < 0.90:
                    self.xdo("key", rng.choice(["Return", "Escape", "Tab", "space", "Down", "Up", "Insert", "Delete", "F1"]))
                else:
                    # A new window size; the board follows it.
                    width = rng.randint(300, 1100)
                    height = rng.randint(250, 900)
                    self.xdo("windowsize", window.id, width, height)
                    time.sleep(0.2)
                    x0, y0, width, height = self.screen.geometry(window)
                    board = Board(self.screen, window)
                time.sleep(rng.choice([0.0, 0.05, 0.1, 0.3]))

            pinger.stop.set()
            pinger.join(timeout=10)
            alive = self.proc.poll() is None
            # Whatever dialog or menu is open is closed, then the main window.
            code = self.proc.returncode
            for _ in range(20):
                if not alive or self.proc.poll() is not None:
                    break
                self.xdo("key", "Escape")
                for title, win in self.screen.windows():
                    if win.id != window.id:
                        self.screen.close(win)
                self.screen.close(window)
                time.sleep(0.5)
            if alive:
                code = self.proc.wait(timeout=10)
        with open(errors, "rb") as err:
            report = err.read().decode("utf-8", "replace")
        self.assertTrue(alive, "the program ended during the storm (code %s)\n%s" % (self.proc.returncode, report[-4000:]))
        self.assertNotIn("AddressSanitizer", report, report[-4000:])
        self.assertNotIn("runtime error:", report, report[-4000:])
        self.assertIsNone(pinger.unanswered, "a ping went unanswered for %.1f s" % (pinger.unanswered or 0))
        self.assertLess(pinger.longest, 2.0, "longest answer to a ping: %.2f s" % pinger.longest)
        self.assertEqual(code, 0, report[-4000:])
        print("\n%d actions in %.0f s, longest answer to a ping %.2f s" % (actions, SECONDS, pinger.longest))


if __name__ == "__main__":
    unittest.main()
