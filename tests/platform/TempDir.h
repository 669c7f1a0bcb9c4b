// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        EXPECT_TRUE(out.good()) << path;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QString Root() const { return FDir.path(); }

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
