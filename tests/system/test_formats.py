# SPDX-License-Identifier: GPL-2.0-or-later
"""Pictures of every format beyond JPEG, and some behind a JPEG's name, played on a 4 x 3 board of
the real program under a window manager; a picture that fails leaves its card face down and
the game playable."""

import hashlib
import os
import re
import shutil
import struct
import subprocess
import time
import unittest
import urllib.parse
import zlib

from pellarino_x import Board, GameFolderTest, WithOpenbox, choose, click, face_up, is_back, key, screenshot, wait_dealt, wait_until

FORMAT_PICTURES = os.environ.get("PELLARINO_FORMAT_PICTURES", "")
NEW_FORMATS = ("rot.png", "orange.gif", "gelb.tif", "gruen.webp", "lila.heic", "tuerkis.avif")
DISGUISED = ("png-als.jpg", "webp-als.jpeg", "heic-als.jpg")


def glib_uri(path):
    """A file's URI as GLib writes it, which names its thumbnail."""
    return "file://" + urllib.parse.quote(path, safe="-._~!$&'()*+,=:@/")


def read_png(path):
    """A PNG's width, height and text chunks (tEXt, zTXt, iTXt)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, texts, size = 8, {}, (0, 0)
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"tEXt":
            key, _, text = body.partition(b"\0")
            texts[key.decode("latin-1")] = text.decode("latin-1")
        elif kind == b"zTXt":
            key, _, rest = body.partition(b"\0")
            texts[key.decode("latin-1")] = zlib.decompress(rest[1:]).decode("latin-1")
        elif kind == b"iTXt":
            key, _, rest = body.partition(b"\0")
            compressed, rest = rest[0], rest[2:]
            _, _, rest = rest.partition(b"\0")
            _, _, text = rest.partition(b"\0")
            texts[key.decode("latin-1")] = (zlib.decompress(text) if compressed else text).decode("utf-8")
        at += 12 + length
    return size[0], size[1], texts


def write_png(path, width, height, colour, texts):
    """A plain PNG with tEXt chunks, as a file manager writes a thumbnail."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(colour) * width for _ in range(height))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    for key, value in texts.items():
        png += chunk(b"tEXt", key.encode("latin-1") + b"\0" + value.encode("latin-1"))
    png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def colour_class(pixel):
    """A card's plain colour, coarsely: lossy formats shift it a little."""
    return tuple(round(c / 40) for c in pixel)


class FormatsTest(WithOpenbox, GameFolderTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.made = os.path.join(os.environ.get("TMPDIR", "/tmp"), "pellarino-formats-%d" % os.getpid())
        subprocess.run([FORMAT_PICTURES, cls.made], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.made, ignore_errors=True)
        super().tearDownClass()

    def use(self, names, size=(4, 3), bounds=(640, 520)):
        """A list of these pictures (a name not made stays missing), and a 4 x 3 board."""
        with open(os.path.join(self.folder, "Bilderliste.TXT"), "wb") as f:
            f.write(b";Neu\r\n;===\r\n")
            for name in names:
                if os.path.exists(os.path.join(self.made, name)):
                    shutil.copy(os.path.join(self.made, name), os.path.join(self.folder, "Bilder"))
                f.write(b"Bilder\\" + name.encode() + b"\r\n")
        self.write_settings([("IsMusik", 0), ("IsNoDoppelt", 1), ("Breite", size[0]), ("Hoehe", size[1]),
                             ("Top", 40), ("Left", 40), ("Width", bounds[0]), ("Height", bounds[1])])

    def start_board(self, size=(4, 3), dealt=None):
        """Starts the game and deals: every card shows its back, or as many as dealt says (an
        odd board leaves a card out)."""
        self.start()
        window = self.main_window()
        board = Board(self.screen, window, cols=size[0], rows=size[1])
        left = self.screen.geometry(window)[0]
        choose((left + 62, board.menu_y), (left + 90, board.menu_item(0)))  # "Spiel", "Start"
        if dealt is None:
            self.assertTrue(wait_dealt(self.screen, board), "dealt")
        else:
            backs = lambda: sum(is_back(self.screen, board, c) for c in board.cards()) == dealt
            self.assertTrue(wait_until(backs, 10), "dealt")
        return window, board

    def turn_all(self, board):
        x, y = board.centre(1)
        choose((x, y), (x + 20, y + 33), button=3)  # "Umdrehen" in the board's menu

    def shown(self, board):
        return {card: self.screen.pixel(*board.centre(card)) for card in board.cards()}

    def assert_six_pairs(self, board, what):
        faces = lambda: [p for card, p in self.shown(board).items() if not is_back(self.screen, board, card)]
        drawn = wait_until(lambda: len(faces()) == 12, 20)
        screenshot(os.path.join(self.shots, what + ".png"))
        self.assertTrue(drawn, "every card face up")
        classes = [colour_class(p) for p in faces()]
        self.assertEqual(len(set(classes)), 6, classes)
        self.assertTrue(all(classes.count(c) == 2 for c in classes), classes)
        self.assertIsNone(self.screen.find("Pellarino", timeout=0.5), "no message")

    def play_six_pairs(self, names, what):
        """Deals these six pictures, turns every card up: six pairs and no message; then closes."""
        self.use(names)
        window, board = self.start_board()
        self.turn_all(board)
        self.assert_six_pairs(board, what)
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_one_picture_of_each_new_format_plays(self):
        self.play_six_pairs(NEW_FORMATS, "formate")

    def assert_no_parser_mapped_after(self, names, what):
        """Deals these six pictures and turns every card up; then no picture decoder and no
        metafile library is mapped into the game's own process."""
        self.use(names)
        window, board = self.start_board()
        self.turn_all(board)
        self.assert_six_pairs(board, what)
        with open("/proc/%d/maps" % self.proc.pid) as f:
            mapped = {line.split()[-1] for line in f if "/" in line}
        parsers = re.compile(r"lib(jpeg|turbojpeg|heif|de265|dav1d|aom|webp|webpdemux|tiff|x265|wmf|wmflite|emf2svg|uemf)"
                             r"[-.0-9]*\.so|/imageformats/")
        self.maxDiff = None
        self.assertEqual(sorted(path for path in mapped if parsers.search(path)), [])
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_the_game_maps_no_decoder_after_every_format_was_shown(self):
        # Every file is parsed in the decoder helper (the card back is a JPEG too).
        self.assert_no_parser_mapped_after(NEW_FORMATS, "formate-helfer")

    def test_a_metafile_and_the_picture_inside_it_are_drawn_outside_the_game(self):
        # The converter draws the metafile and decodes the TIFF inside it; the game only reads
        # the pixels it answers.
        self.assert_no_parser_mapped_after(("tiff-in.emf",) + NEW_FORMATS[:5], "metadatei-mit-bild")

    def test_pictures_behind_jpeg_names_play(self):
        self.play_six_pairs(DISGUISED + NEW_FORMATS[:3], "verkleidet")

    def ten_copies(self, made):
        """Ten pictures, each a pair on a 5 x 4 board: copies of these, each a file of its own."""
        copies = []
        for i in range(10):
            stem, dot, extension = made[i % len(made)].partition(".")
            copies.append("%s-%d%s%s" % (stem, i, dot, extension))
            shutil.copy(os.path.join(self.made, made[i % len(made)]), os.path.join(self.made, copies[-1]))
        return copies

    def test_a_small_card_shows_the_thumbnail_inside_the_photo_and_a_large_one_the_photo(self):
        # Photos of 1280 x 960 whose thumbnails (200 x 150) are plain magenta: on the default
        # window's 5 x 4 board (cards of about 128 x 124) the cards show the thumbnails, except the
        # stale one's of other proportions; past 200 x 150 every card shows its photo.
        self.use(self.ten_copies(("daumen.jpg", "daumen.heic", "alt-daumen.jpg")), size=(5, 4), bounds=(700, 600))
        window, board = self.start_board(size=(5, 4))
        magenta, orange, green, yellow = (255, 0, 255), (250, 150, 20), (30, 200, 40), (240, 230, 30)
        near = lambda p, c: all(abs(a - b) < 40 for a, b in zip(p, c))
        kinds = lambda: sorted({next((n for n, c in (("mark", magenta), ("jpg", orange), ("heic", green), ("stale", yellow)) if near(p, c)), str(p))
                                for p in self.shown(board).values()})
        self.turn_all(board)
        small = wait_until(lambda: kinds() == ["mark", "stale"] and kinds(), 20)
        screenshot(os.path.join(self.shots, "daumen-klein.png"))
        self.assertEqual(small, ["mark", "stale"], kinds())

        subprocess.run(["xdotool", "windowsize", str(window.id), "1260", "980"], check=True)
        self.assertTrue(wait_until(lambda: self.screen.geometry(window)[2:] == (1260, 980), 5))
        self.assertTrue(self.screen.settled(window))
        board = Board(self.screen, window, cols=5, rows=4)
        self.assertTrue(board.w > 210 and board.h > 160, (board.w, board.h))
        large = wait_until(lambda: kinds() == ["heic", "jpg", "stale"] and kinds(), 20)
        screenshot(os.path.join(self.shots, "daumen-gross.png"))
        self.assertEqual(large, ["heic", "jpg", "stale"], kinds())
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_the_desktops_shared_thumbnails_are_written_once_and_serve_the_next_game(self):
        names = self.ten_copies(("foto-a.jpg", "foto-b.heic", "foto-c.jpg"))
        self.use(names, size=(5, 4), bounds=(700, 600))
        large = os.path.join(self.tmp, "cache", "thumbnails", "large")
        photos = {name: os.path.join(self.folder, "Bilder", name) for name in names}
        files = {name: os.path.join(large, hashlib.md5(glib_uri(path).encode()).hexdigest() + ".png") for name, path in photos.items()}

        # The first game decodes each photo whole and writes its "large" thumbnail as the
        # standard says: 256 pixels on the longer side, the photo's URI, time and size.
        window, board = self.start_board(size=(5, 4))
        self.turn_all(board)
        written = wait_until(lambda: all(os.path.exists(f) for f in files.values()), 20)
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)
        self.assertTrue(written, os.listdir(large) if os.path.isdir(large) else "no folder")
        self.assertEqual(os.stat(large).st_mode & 0o777, 0o700)
        for name, path in photos.items():
            self.assertEqual(os.stat(files[name]).st_mode & 0o777, 0o600, name)
            width, height, texts = read_png(files[name])
            self.assertEqual((width, height), (256, 192), name)
            stat = os.stat(path)
            self.assertEqual(texts.get("Thumb::URI"), glib_uri(path), name)
            self.assertEqual(texts.get("Thumb::MTime"), str(int(stat.st_mtime)), name)
            self.assertEqual(texts.get("Thumb::Size"), str(stat.st_size), name)
        # The card back is a picture of the game as well; nothing is left under a temporary name.
        self.assertTrue(all(re.fullmatch(r"[0-9a-f]{32}\.png", f) for f in os.listdir(large)), os.listdir(large))

        # Replaced by magenta ones, as a file manager might have made them: the next game shows
        # them, except the one whose time no longer matches the photo's.
        for name, path in photos.items():
            stat = os.stat(path)
            mtime = int(stat.st_mtime) - (100 if name.startswith("foto-c") else 0)
            write_png(files[name], 256, 192, (255, 0, 255),
                      {"Thumb::URI": glib_uri(path), "Thumb::MTime": str(mtime), "Thumb::Size": str(stat.st_size)})
        window, board = self.start_board(size=(5, 4))
        magenta, yellow = (255, 0, 255), (240, 230, 30)
        near = lambda p, c: all(abs(a - b) < 40 for a, b in zip(p, c))
        kinds = lambda: sorted({"mark" if near(p, magenta) else "photo c" if near(p, yellow) else str(p) for p in self.shown(board).values()})
        self.turn_all(board)
        shown = wait_until(lambda: kinds() == ["mark", "photo c"] and kinds(), 20)
        screenshot(os.path.join(self.shots, "geteilte-daumen.png"))
        self.assertEqual(shown, ["mark", "photo c"], kinds())
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def dismiss_box(self):
        self.assertIsNotNone(self.screen.find("Pellarino", timeout=10), "no message")
        key("Return")
        self.assertTrue(wait_until(lambda: self.screen.find("Pellarino", timeout=0.2) is None, 5))

    def test_a_card_whose_picture_fails_stays_face_down_and_the_next_pair_leaves(self):
        self.use(NEW_FORMATS[:5] + ("fehlt.png",))
        window, board = self.start_board()
        # Every picture shown: one message for the missing one, whose two cards stay face down.
        self.turn_all(board)
        self.dismiss_box()
        self.assertTrue(self.screen.still(*board.area()), "board drawn after the box")
        failing = [card for card in board.cards() if is_back(self.screen, board, card)]
        self.assertEqual(len(failing), 2, "the two cards of the missing picture")
        colours = {card: colour_class(p) for card, p in self.shown(board).items() if card not in failing}
        self.turn_all(board)  # all face down again; the missing picture is tried once more
        self.dismiss_box()
        self.assertTrue(wait_until(lambda: all(is_back(self.screen, board, c) for c in board.cards()), 5), "all face down")

        # Each pair in turn after a click on a failing card: the pair leaves, nothing stays up.
        pairs = {}
        for card, c in colours.items():
            pairs.setdefault(c, []).append(card)
        for index, (first, second) in enumerate(pairs.values()):
            click(*board.centre(failing[index % 2]))
            self.dismiss_box()
            self.assertTrue(is_back(self.screen, board, failing[index % 2]))
            click(*board.centre(second))
            self.assertTrue(face_up(self.screen, board, second), "card %d turned" % second)
            click(*board.centre(first))
            gone = lambda: all(not is_back(self.screen, board, c) and self.screen.pixel(*board.centre(c)) != self.shown(board)[failing[0]]
                               and colour_class(self.screen.pixel(*board.centre(c))) != colours[first] for c in (first, second))
            self.assertTrue(wait_until(gone, 5), "pair %d, %d left the board" % (first, second))
        screenshot(os.path.join(self.shots, "fehlt.png"))
        self.assertEqual([c for c in board.cards() if is_back(self.screen, board, c)], failing, "only the failing cards are left")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_photos_cut_in_half_stay_face_down_and_never_leave(self):
        # A download broken off: the header is sound, so the cards turn, and the data fails only
        # while it is decoded.
        os.makedirs(os.path.join(self.folder, "Bilder"), exist_ok=True)
        for name, cut in (("rot.png", "halb.png"), ("gruen.webp", "halb.webp")):
            with open(os.path.join(self.made, name), "rb") as f:
                data = f.read()
            with open(os.path.join(self.folder, "Bilder", cut), "wb") as f:
                f.write(data[:len(data) // 2])
        self.use(("orange.gif", "gelb.tif", "lila.heic", "tuerkis.avif", "halb.png", "halb.webp"))
        window, board = self.start_board()

        # "Alle umdrehen": the sound pictures show, the cut ones stay face down, one box for both.
        self.turn_all(board)
        self.dismiss_box()
        self.assertIsNone(self.screen.find("Pellarino", timeout=1.5), "a second box")
        failing = [card for card in board.cards() if is_back(self.screen, board, card)]
        screenshot(os.path.join(self.shots, "halb.png"))
        self.assertEqual(len(failing), 4, "the cards of the two cut photos")
        colours = {card: colour_class(p) for card, p in self.shown(board).items() if card not in failing}
        self.turn_all(board)  # the cut photos are tried once more: again one box
        self.dismiss_box()
        self.assertTrue(wait_until(lambda: all(is_back(self.screen, board, c) for c in board.cards()), 5), "all face down")

        pairs = {}
        for card, c in colours.items():
            pairs.setdefault(c, []).append(card)
        self.assertEqual(len(pairs), 4)
        for index, (first, second) in enumerate(pairs.values()):
            cut = failing[index % len(failing)]
            if index % 2 == 0:
                # A cut photo as the first card of a move: its back right after its box.
                click(*board.centre(cut))
                self.dismiss_box()
                self.assertTrue(wait_until(lambda: is_back(self.screen, board, cut), 2), "card %d face down" % cut)
                click(*board.centre(second))
            else:
                # As the second: the box comes during the judging's pause, and the move goes on
                # with the card turned before it.
                click(*board.centre(second))
                self.assertTrue(face_up(self.screen, board, second), "card %d turned" % second)
                click(*board.centre(cut))
                self.dismiss_box()
                self.assertTrue(wait_until(lambda: is_back(self.screen, board, cut), 2), "card %d face down" % cut)
                self.assertFalse(is_back(self.screen, board, second), "card %d still face up" % second)
            self.assertTrue(face_up(self.screen, board, second), "card %d turned" % second)
            click(*board.centre(first))
            gone = lambda: all(not is_back(self.screen, board, c) and colour_class(self.screen.pixel(*board.centre(c))) != colours[first]
                               for c in (first, second))
            left = wait_until(gone, 5)
            screenshot(os.path.join(self.shots, "halb-%d.png" % index))
            self.assertTrue(left, "pair %d, %d left the board" % (first, second))
            self.assertTrue(all(is_back(self.screen, board, c) for c in failing), "the cut photos stay on the board")
        screenshot(os.path.join(self.shots, "halb-ende.png"))
        self.assertEqual([c for c in board.cards() if is_back(self.screen, board, c)], failing, "only the cut photos are left")
        self.assertIsNone(self.screen.find("Pellarino", timeout=0.5), "no message left open")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_a_jpeg_cut_in_half_is_damaged_stays_face_down_and_leaves_no_thumbnail(self):
        # A broken-off download of a photo: on a 3 x 3 board its cards are too large for any
        # thumbnail, so the photo itself is read, and its missing half counts as damage.
        with open(os.path.join(self.made, "foto-a.jpg"), "rb") as f:
            data = f.read()
        os.makedirs(os.path.join(self.folder, "Bilder"), exist_ok=True)
        cut = os.path.join(self.folder, "Bilder", "halb.jpg")
        with open(cut, "wb") as f:
            f.write(data[:len(data) // 2])
        self.use(("rot.png", "orange.gif", "gelb.tif", "halb.jpg"), size=(3, 3), bounds=(640, 560))
        window, board = self.start_board(size=(3, 3), dealt=8)
        self.turn_all(board)
        self.dismiss_box()
        failing = [card for card in board.cards() if is_back(self.screen, board, card)]
        screenshot(os.path.join(self.shots, "halb-jpeg.png"))
        self.assertEqual(len(failing), 2, "the cut photo's two cards, and no other")
        self.turn_all(board)  # face down again; the cut photo is tried once more: again its box
        self.dismiss_box()
        self.assertTrue(wait_until(lambda: sum(is_back(self.screen, board, c) for c in board.cards()) == 8, 5), "face down")
        # Turned on its own, it says so and goes face down again.
        click(*board.centre(failing[0]))
        self.dismiss_box()
        self.assertTrue(wait_until(lambda: is_back(self.screen, board, failing[0]), 2), "face down after its message")
        large = os.path.join(self.tmp, "cache", "thumbnails", "large")
        thumbnail = os.path.join(large, hashlib.md5(glib_uri(os.path.realpath(cut)).encode()).hexdigest() + ".png")
        self.assertFalse(os.path.exists(thumbnail), "a thumbnail of the half photo")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
