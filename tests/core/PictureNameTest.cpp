// SPDX-License-Identifier: GPL-2.0-or-later
#include "PictureName.h"

#include <gtest/gtest.h>

using namespace pellarino;

// Checks how SpokenPictureName turns a path into words: folder and extension go, separators become
// blanks, and digits are dropped while a word remains.
TEST(PictureNameTest, NamesAreMadeFromTheFileNameAsAChildWouldSayThem)
{
    // If only digits remain after the camera prefix, they follow "Bild", as in IMG_1234; with
    // nothing left, "Bild" stands alone.
    const struct {
        const char* Path;
        const char* Spoken;
    } cases[] = {
        {"Bilder\\Tiere\\Hund.jpg", "Hund"},
        {"Bilder\\Tiere\\Hund_02.jpg", "Hund"},
        {"/home/eva/Bilder/Oma-und-Opa 2019.png", "Oma und Opa"},
        {"Bilder\\Tiere\\L\xC3\xB6we.jpg", "L\xC3\xB6we"},
        {"C:Katze3.bmp", "Katze"},
        {"Urlaub/IMG_1234.HEIC", "Bild 1234"},
        {"IMG20240612.jpg", "Bild 20240612"},
        {"PXL_20240612_141522.jpg", "Bild 20240612 141522"},
        {"DSC_0042_Strand.JPG", "Strand"},
        {"20190612.jpg", "Bild 20190612"},
        {"Bild00.jpg", "Bild 00"},
        {"Bilder\\_02.jpg", "Bild 02"},
        {"__.png", "Bild"},
        {"Schiff", "Schiff"},
        {"Roter.Ball.gif", "Roter Ball"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpokenPictureName(c.Path), c.Spoken) << c.Path;
}
