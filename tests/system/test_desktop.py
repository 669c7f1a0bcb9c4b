"""The real program under a window manager (openbox), where windows have frames: the stored
bounds are the whole window's and do not drift, and the about window is centred as a whole."""

import os
import time
import unittest

from Xlib import X, protocol

from pellarino_x import Board, GameFolderTest, WithOpenbox, click, wait_until, xdotool


class DesktopTest(WithOpenbox, GameFolderTest):
    def extents(self, win):
        prop = win.get_full_property(self.screen.d.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
        return tuple(prop.value) if prop else None  # left, right, top, bottom

    def outer(self, win):
        """The whole window as the window manager frames it: x, y, width, height."""
        extents = self.extents(win)
        if not extents:
            return None
        left, right, top, bottom = extents
        x, y, w, h = self.screen.geometry(win)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def message(self, win, type_name, data):
        event = protocol.event.ClientMessage(window=win, client_type=self.screen.d.intern_atom(type_name), data=(32, data))
        self.screen.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.screen.d.flush()

    def start_window(self):
        self.start()
        window = self.screen.find("Memory")
        self.assertIsNotNone(window, "no window 'Memory'")
        self.assertTrue(wait_until(lambda: self.extents(window), 10), "never framed")
        self.assertTrue(self.screen.settled(window), "never settled")
        # The program sizes its inside once it knows the frame, which nothing on the screen
        # tells from outside; a window minimised before that stores other bounds.
        time.sleep(0.5)
        return window

    def close_and_read(self, window):
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)
        values_now = self.stored_values()
        return tuple(values_now[name] for name in ("Left", "Top", "Width", "Height"))

    def test_the_first_start_gives_a_whole_window_of_700_by_600_and_stores_it(self):
        window = self.start_window()
        outer = wait_until(lambda: (o := self.outer(window)) and o[2:] == (700, 600) and o, 5)
        self.assertTrue(outer, "whole window %s" % (self.outer(window),))
        self.assertEqual(self.close_and_read(window), outer)

    def test_ten_starts_and_closes_in_each_state_keep_the_stored_bounds(self):
        # Each act asks the window manager for a change and tells when the window shows it.
        def moved(window):
            # _NET_MOVERESIZE_WINDOW from a pager: the frame's corner to 150, 110.
            self.message(window, "_NET_MOVERESIZE_WINDOW", [1 | 1 << 8 | 1 << 9 | 2 << 12, 150, 110, 0, 0])
            return lambda: (self.outer(window) or (0, 0))[:2] == (150, 110)

        def resized(window):
            self.message(window, "_NET_MOVERESIZE_WINDOW", [1 | 1 << 10 | 1 << 11 | 2 << 12, 0, 0, 520, 410])
            return lambda: (520, 410) in (self.screen.geometry(window)[2:], (self.outer(window) or (0, 0, 0, 0))[2:])

        def states(window):
            prop = window.get_full_property(self.screen.d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
            return list(prop.value) if prop else []

        def minimised(window):
            xdotool("windowminimize", window.id)
            hidden = self.screen.d.intern_atom("_NET_WM_STATE_HIDDEN")
            return lambda: window.get_attributes().map_state != X.IsViewable and hidden in states(window)

        def maximised(window):
            state = self.screen.d.intern_atom
            self.message(window, "_NET_WM_STATE", [1, state("_NET_WM_STATE_MAXIMIZED_VERT"), state("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0])
            return lambda: {state("_NET_WM_STATE_MAXIMIZED_VERT"), state("_NET_WM_STATE_MAXIMIZED_HORZ")} <= set(states(window))

        for name, act in (("normal", None), ("moved", moved), ("resized", resized), ("minimised", minimised), ("maximised", maximised)):
            with self.subTest(state=name):
                if os.path.exists(self.settings):
                    os.remove(self.settings)
                stored = []
                for cycle in range(10):
                    window = self.start_window()
                    if act:
                        self.assertTrue(wait_until(act(window), 5), name)
                        self.assertTrue(self.screen.settled(window, drawn=False), name)
                    stored.append(self.close_and_read(window))
                self.assertEqual(stored[1:], [stored[0]] * 9, "%s: %s" % (name, stored))
                left, top, width, height = stored[0]
                if name == "maximised":
                    # They come back as a normal window that fits the screen.
                    self.assertTrue(0 <= left and 0 <= top and left + width <= 1280 and top + height <= 1024, stored[0])

    def test_a_height_below_the_windows_minimum_keeps_the_stored_top(self):
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        with open(self.settings, "wb") as f:
            f.write(b'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Arvelstad\\Pellarino]\r\n"IsMusik"=dword:00000001\r\n'
                    b'"IsNoDoppelt"=dword:00000001\r\n"Breite"=dword:00000005\r\n"Hoehe"=dword:00000004\r\n'
                    b'"Top"=dword:000000c8\r\n"Left"=dword:00000064\r\n"Width"=dword:000002bc\r\n"Height"=dword:00000014\r\n')
        window = self.start_window()
        x, y, w, h = self.outer(window)
        self.assertEqual((x, y), (100, 200), (x, y, w, h))
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_the_about_window_is_centred_with_its_frame(self):
        window = self.start_window()
        board = Board(self.screen, window)
        click(180, board.menu_y)
        about = self.screen.find("Info")
        self.assertIsNotNone(about, "about window")
        self.assertTrue(wait_until(lambda: self.extents(about), 10), "about window never framed")

        def centred():
            x, y, w, h = self.outer(about)
            return abs((x + w / 2) - 640) <= 1 and abs((y + h / 2) - 512) <= 1

        self.assertTrue(wait_until(centred, 3), self.outer(about))
        self.screen.close(about)
        self.assertTrue(wait_until(lambda: self.screen.find("Info", 0.1) is None, 5))
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
