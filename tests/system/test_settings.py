# SPDX-License-Identifier: GPL-2.0-or-later
"""The stored settings survive a restart of the real program."""

import os
import subprocess
import time
import unittest

from pellarino_x import Board, GameFolderTest, choose, click, key, wait_until


class SettingsTest(GameFolderTest):
    def test_options_and_window_size_are_stored_and_applied_at_the_next_start(self):
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        checked = self.check_marks(board)
        for item in (0, 1):  # "Keine doppelten Bilder", then "Musik"
            choose((120, board.menu_y), (150, board.menu_item(item)), closes=True)
        unchecked = self.check_marks(board)
        self.assertNotEqual(unchecked[0], checked[0])
        self.assertNotEqual(unchecked[1], checked[1])
        self.assertTrue(self.screen.resize(window, 800, 650), "resized")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)
        stored = self.stored_values()
        self.assertEqual(stored["IsMusik"], 0)
        self.assertEqual(stored["IsNoDoppelt"], 0)
        self.assertEqual((stored["Breite"], stored["Hoehe"]), (5, 4))
        self.assertEqual((stored["Width"], stored["Height"]), (800, 650))
        self.assertEqual(set(stored), {"IsMusik", "IsNoDoppelt", "Breite", "Hoehe", "Top", "Left", "Width", "Height", "IsZuschneiden"})

        # The next start applies them: the size directly, the options as they are stored again.
        self.start()
        window = self.screen.find("Memory")
        self.assertIsNotNone(window)
        self.assertTrue(wait_until(lambda: self.screen.geometry(window)[2:] == (800, 650), 5))
        # Drawn and still before its menu is opened; a busy machine takes a while.
        self.assertTrue(self.screen.settled(window))
        marks = self.check_marks(Board(self.screen, window))
        self.assertNotEqual(marks[0], checked[0], "Keine doppelten Bilder unchecked")
        self.assertNotEqual(marks[1], checked[1], "Musik unchecked")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.stored_values(), stored)

    def check_marks(self, board):
        """What the check column of "Einstellungen" shows for its two options."""
        area = (80, board.menu_item(0) - 8, 120, 40)
        before = self.screen.region(*area)
        click(120, board.menu_y)
        self.assertTrue(wait_until(lambda: self.screen.region(*area) != before, 10), "menu shown")
        self.assertTrue(self.screen.still(*area))
        marks = [self.screen.region(92, board.menu_item(item) - 8, 16, 16) for item in (0, 1)]
        key("Escape")
        self.assertTrue(wait_until(lambda: self.screen.region(*area) == before, 10), "menu closed")
        return marks

    def test_a_failed_start_leaves_the_stored_settings_untouched(self):
        os.makedirs(os.path.dirname(self.settings))
        before = b'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Arvelstad\\Pellarino]\r\n"IsMusik"=dword:00000001\r\n'
        with open(self.settings, "wb") as f:
            f.write(before)
        os.remove(os.path.join(self.folder, "Titelmusik.mp3"))
        self.start()
        self.assertIsNotNone(self.screen.find("Anwendungsfehler"))
        subprocess.run(["xdotool", "key", "Return"], check=True)
        self.assertEqual(self.wait_exit(), 1)
        with open(self.settings, "rb") as f:
            self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
