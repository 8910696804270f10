// The file module's POSIX branch: FIFOs, devices, symbolic and hard links, the owner-only mode,
// the input's check on what was opened, reading a file whole, and the input/output errors of errno.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/ioerror.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

TEST(KindOfTest, WhatStandsAtAPath) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
    const std::pair<std::string, FileKind> cases[] = {
        {dir / "file", FileKind::Regular},     {dir / "link", FileKind::Regular},
        {dir / "fifo", FileKind::Other},       {"/dev/null", FileKind::Other},
        {dir / "folder", FileKind::Folder},    {dir / "missing", FileKind::Missing},
        {dir / "dangling", FileKind::Missing}, {"", FileKind::Missing},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(KindOf(path), kind) << path;
        EXPECT_EQ(IsRegularFile(path), kind == FileKind::Regular) << path;
    }
}

TEST(CreateUniqueFileTest, NewFilesAreRegularAndPrivate) {
    TempDir dir;
    const std::optional<std::string> file = CreateUniqueFile(dir / "cfgtxtfile.");
    ASSERT_TRUE(file);
    struct stat info {};
    ASSERT_EQ(::stat(file->c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// What is opened is checked, not only what the name showed before: a FIFO, a device or a folder
// at the name is refused at once, without waiting for a writer.
TEST(InputFileTest, OnlyARegularFileIsOpened) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    for (const std::string& path : {dir / "fifo", dir / "folder", std::string("/dev/zero")}) {
        try {
            InputFile input(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const IoError& error) {
            if (path == dir / "folder") {
                // Refused by the system or by the check, as the system has it.
                EXPECT_TRUE(error.code() == 5 || error.code() == 3) << error.what();
            } else {
                EXPECT_STREQ(error.what(), "The file to convert is not a regular file") << path;
                EXPECT_EQ(error.detail(), path);
            }
        }
    }
    WriteFile(dir / "file", "line\n");
    InputFile input(dir / "file");
    EXPECT_EQ(input.Pending(), "line\n");
}

TEST(ReadRegularFileTest, ReadsARegularFileWholeAndNothingElse) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; bytes.size() < 200 * 1000; ++i) {
        bytes += "line " + std::to_string(i) + "\n";
    }
    WriteFile(dir / "file", bytes);
    WriteFile(dir / "empty", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);

    std::string read;
    int blocks = 0;
    const auto collect = [&](std::string_view block) {
        read += block;
        ++blocks;
    };
    EXPECT_TRUE(ReadRegularFile(dir / "file", collect));
    EXPECT_EQ(read, bytes);
    EXPECT_GT(blocks, 1);

    read.clear();
    EXPECT_TRUE(ReadRegularFile(dir / "empty", collect));
    EXPECT_EQ(read, "");
    // A FIFO without a writer would block a plain open for ever.
    for (const std::string& none :
         {dir / "fifo", dir / "link", dir / "folder", dir / "missing", std::string("/dev/null")}) {
        EXPECT_FALSE(ReadRegularFile(none, collect)) << none;
        EXPECT_EQ(read, "") << none;
    }
}

TEST(SameFileTest, TwoNamesOfOneFile) {
    TempDir dir;
    WriteFile(dir / "a", "x");
    WriteFile(dir / "b", "x");
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "hard").c_str()), 0);
    EXPECT_TRUE(IsSameFile(dir / "a", dir / "hard"));
    EXPECT_TRUE(IsSameFile(dir / "a", dir.path() + "/./a"));
    EXPECT_FALSE(IsSameFile(dir / "a", dir / "b"));
    EXPECT_FALSE(IsSameFile(dir / "a", dir / "missing"));
}

TEST(IoErrorTest, SystemErrorNumbersMapToTheTable) {
    EXPECT_EQ(IoError::FromSystemError(ENOENT).code(), 2);
    EXPECT_EQ(IoError::FromSystemError(ENOSPC).code(), 101);
    EXPECT_EQ(IoError::FromSystemError(EACCES).code(), 5);
}

}  // namespace
}  // namespace cvr30::test
