# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes one small valid picture of each kind as seeds for the picture fuzz targets."""

import os
import struct
import subprocess
import sys
import tempfile

out = sys.argv[1]


def seed(target, selector, name, data):
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(bytes([selector]) + data)


with tempfile.TemporaryDirectory() as tmp:
    for selector, kind in enumerate(("jpg", "bmp", "ico")):
        path = os.path.join(tmp, "seed." + kind)
        subprocess.run(["convert", "-size", "16x12", "gradient:red-blue", path], check=True)
        with open(path, "rb") as f:
            seed("FuzzPicture", selector, "seed-" + kind, f.read())
    for target, kinds in (("FuzzQtFormats", ("png", "gif", "tiff", "webp")), ("FuzzHeif", ("heic", "avif"))):
        os.makedirs(os.path.join(out, target), exist_ok=True)
        for selector, kind in enumerate(kinds):
            path = os.path.join(tmp, "seed." + kind)
            subprocess.run(["convert", "-size", "16x12", "gradient:red-blue", path], check=True)
            with open(path, "rb") as f:
                seed(target, selector, "seed-" + kind, f.read())
    progressive = os.path.join(tmp, "progressive.jpg")
    subprocess.run(["convert", "-size", "24x16", "gradient:green-yellow", "-interlace", "Plane", progressive], check=True)
    with open(progressive, "rb") as f:
        seed("FuzzPicture", 0, "seed-progressive", f.read())

# An enhanced metafile: header, a rectangle, end of file.
records = struct.pack("<IIIIIIIII", 43, 24, 10, 10, 90, 90, 0, 0, 0)[:24]
eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
header = struct.pack("<II4i4iIIIIHHIIIii", 1, 88, 0, 0, 99, 99, 0, 0, 2646, 2646, 0x464D4520, 0x10000,
                     88 + len(records) + len(eof), 3, 0, 0, 0, 0, 0, 1024, 768)
header += struct.pack("<ii", 320, 240)
seed("FuzzMetafile", 0, "seed-emf", header.ljust(88, b"\0") + records + eof)

# A placeable Windows metafile with a rectangle and a line of text.
text = b"Katze&<x"
wmf_records = struct.pack("<IH4H", 7, 0x041B, 90, 90, 10, 10)
wmf_records += struct.pack("<IHH", 3 + 1 + len(text) // 2 + 2, 0x0521, len(text)) + text + struct.pack("<HH", 50, 20)
wmf_records += struct.pack("<IH", 3, 0)
meta = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(wmf_records)) // 2, 0, 16, 0)
placeable = struct.pack("<IH4hHI", 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0)
checksum = 0
for i in range(0, len(placeable), 2):
    checksum ^= struct.unpack_from("<H", placeable, i)[0]
seed("FuzzMetafile", 1, "seed-wmf", placeable + struct.pack("<H", checksum) + meta + wmf_records)
