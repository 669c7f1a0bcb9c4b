# SPDX-License-Identifier: GPL-2.0-or-later
"""The zip's list of licences: every program and library it carries has its line, with the exact
Debian source version it was built from; the sources archive beside it holds the game's source
and the Debian source package of every library the list names as built."""

import os
import re
import subprocess
import tarfile
import unittest
import zipfile

ZIP = os.environ.get("PELLARINO_WINDOWS_ZIP", "")
SOURCES = os.environ.get("PELLARINO_WINDOWS_SOURCES", "")
# Taken from Debian's packages as they are, not built: the compiler's runtime.
NOT_BUILT = ("gcc-mingw-w64", "mingw-w64")
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class LicenceListTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(ZIP), ZIP)
        with zipfile.ZipFile(ZIP) as archive:
            self.names = archive.namelist()
            top = self.names[0].split("/")[0]
            listed = [n for n in self.names if n == top + "/Lizenzen/Liste.txt"]
            self.assertEqual(len(listed), 1, "no Lizenzen/Liste.txt in the zip")
            self.text = archive.read(listed[0]).decode("utf-8")
        self.top = top

    def test_every_program_and_library_in_the_zip_has_its_line(self):
        lines = self.text.split("\r\n")
        self.assertTrue(lines[0].startswith("Bestandteile"), lines[0])
        carried = [n[len(self.top) + 1:].replace("/", "\\") for n in self.names if n.lower().endswith((".dll", ".exe", ".qm"))]
        self.assertTrue(carried)
        rows = [line for line in lines if line.count(" | ") == 3]
        covered = {f.strip() for row in rows for f in row.split(" | ")[3].split(",")}
        self.assertEqual(sorted(set(carried) - covered), [], "files in the zip without a line in the list")
        self.assertEqual(sorted(covered - set(carried)), [], "lines for files the zip does not carry")

    def test_the_libraries_qt_builds_into_its_dlls_have_their_notices(self):
        for bundled in ("zlib", "libpng", "freetype", "harfbuzz-ng", "pcre2"):
            folder = "%s/Lizenzen/Qt/3rdparty/%s/" % (self.top, bundled)
            notices = [n for n in self.names if n.startswith(folder) and not n.endswith("/")]
            self.assertTrue(any("attribution" not in n for n in notices), "no licence of " + bundled)
            self.assertIn(folder + "qt_attribution.json", notices)

    def test_each_library_names_the_exact_source_version_it_was_built_from(self):
        versions = subprocess.run(["bash", os.path.join(TOP, "scripts", "windows-deps.sh"), "--versions"], check=True,
                                  capture_output=True, text=True).stdout.split("\n")
        for line in filter(None, versions):
            package, version = line.split()
            self.assertIn(" | %s %s | " % (package, version), self.text)


class SourcesTest(unittest.TestCase):
    def test_the_sources_archive_holds_the_games_source_and_each_built_librarys_debian_source(self):
        with zipfile.ZipFile(ZIP) as archive:
            text = archive.read(archive.namelist()[0].split("/")[0] + "/Lizenzen/Liste.txt").decode("utf-8")
        self.assertIn(os.path.basename(SOURCES), text.replace("\r\n", " "), "the list says where the sources are")
        with tarfile.open(SOURCES) as archive:
            members = {m.name: m for m in archive.getmembers()}
            version = os.path.basename(SOURCES).split("-")[1]
            for name in ("CMakeLists.txt", "scripts/windows-deps.sh", "src/app/main.cpp", "packaging/windows/Installer.nsi"):
                self.assertTrue("pellarino-%s/%s" % (version, name) in members, name)
            built = re.findall(r" \| ([a-z0-9+.-]+) ([0-9][^ |]*) \| ", text)
            built = [(p, v) for p, v in built if p not in NOT_BUILT]
            self.assertGreaterEqual(len(built), 10, built)
            for package, debian_version in built:
                dsc = "debian-sources/%s_%s.dsc" % (package, debian_version.split(":")[-1])
                self.assertTrue(dsc in members, dsc)
                listed = archive.extractfile(members[dsc]).read().decode("utf-8")
                files = re.findall(r"^ [0-9a-f]{64} \d+ (\S+)$", listed, re.M)
                self.assertTrue(any(".orig." in f for f in files), dsc)
                for f in files:
                    self.assertTrue("debian-sources/" + f in members, f)


if __name__ == "__main__":
    unittest.main()
