// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// A temporary folder for one test, with helpers to write fixtures into it.
class TTempDir {
public:
    TTempDir() { EXPECT_TRUE(FDir.isValid()); }
    std::string Path(const std::string& name) const { return FDir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        std::ofstream out(FsPath(path), std::ios::binary);
        out << bytes;
        EXPECT_TRUE(out.good()) << path;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(FsPath(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QString Root() const { return FDir.path(); }
    // A path in UTF-8, as the program keeps them, for the standard library's streams: on
    // Windows a narrow name would be taken in the ANSI code page.
    static std::filesystem::path FsPath(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }

private:
    QTemporaryDir FDir;
};

// A test that works in its own temporary folder: loading resolves relative paths against the
// current directory.
class TInTempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOld = QDir::currentPath();
        QDir::setCurrent(Dir.Root());
    }
    void TearDown() override { QDir::setCurrent(FOld); }

    TTempDir Dir;

private:
    QString FOld;
};
