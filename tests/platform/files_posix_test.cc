// The file module's POSIX branch: FIFOs, devices, symbolic and hard links, the owner-only mode,
// the private folder of a download (and reading a file of it whole), the input's check on what
// was opened and its lack of locks, the output folder's rules for names, and the input/output
// errors of errno.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ioerror.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

std::string FileNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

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

// A download's folder is its owner's alone. Folders of the prefix that a killed program left
// (held by nobody) go when the next is made, with what is in them; a living one stays.
TEST(PrivateFolderTest, OnlyItsOwnerMayEnterAndWhatAKilledProgramLeftGoes) {
    TempDir dir;
    MakeFolder(dir / ".download-abc123");
    WriteFile(JoinPath(dir / ".download-abc123", "cfgtxtfile"), "every password\n");
    MakeFolder(dir / ".download-of-another-name");
    PrivateFolder living;
    ASSERT_TRUE(living.Make(dir.path(), ".download-"));
    PrivateFolder folder;
    ASSERT_TRUE(folder.Make(dir.path(), ".download-"));

    struct stat info {};
    ASSERT_EQ(::stat(folder.Path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    std::vector<std::string> expected = {FileNameOf(living.Path()), FileNameOf(folder.Path()),
                                         ".download-of-another-name"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(dir.path()), expected);
}

// What is opened is a regular file that only its owner may read, whatever mode the client gave
// it; a link or a FIFO put in its place is not opened, and nothing waits on the FIFO.
TEST(PrivateFolderTest, OnlyARegularFileIsOpenedAndItIsMadePrivate) {
    TempDir dir;
    TempDir outside;
    WriteFile(outside / "victim", "not to be moved\n");
    ASSERT_EQ(::chmod((outside / "victim").c_str(), 0644), 0);
    PrivateFolder folder;
    ASSERT_TRUE(folder.Make(dir.path(), ".download-"));
    WriteFile(JoinPath(folder.Path(), "file"), "fetched\n");
    ASSERT_EQ(::chmod(JoinPath(folder.Path(), "file").c_str(), 0644), 0);
    const std::unique_ptr<FileInput> file = folder.OpenFile("file");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(folder.MoveOut(*file, "file", "cfgtxtfile")) << SystemErrorText(folder.Error());
    struct stat info {};
    ASSERT_EQ(::lstat((dir / "cfgtxtfile").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    ASSERT_EQ(::symlink((outside / "victim").c_str(), JoinPath(folder.Path(), "link").c_str()), 0);
    ASSERT_EQ(::mkfifo(JoinPath(folder.Path(), "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "fifo"}) {
        EXPECT_EQ(folder.OpenFile(name), nullptr) << name;
    }
    EXPECT_EQ(ReadFile(dir / "cfgtxtfile"), "fetched\n");
    EXPECT_EQ(ReadFile(outside / "victim"), "not to be moved\n");
    struct stat victim {};
    ASSERT_EQ(::stat((outside / "victim").c_str(), &victim), 0);
    EXPECT_EQ(victim.st_mode & 07777, 0644u);  // the link's target is not made private
}

// The moved-out file is read through what was opened: a file that someone else puts at its
// name afterwards is not what is read.
TEST(PrivateFolderTest, TheOpenedFileIsReadWhateverComesToItsNameAfterwards) {
    TempDir dir;
    PrivateFolder folder;
    ASSERT_TRUE(folder.Make(dir.path(), ".download-"));
    WriteFile(JoinPath(folder.Path(), "cfgtxtfile"), "the fetched file\n");
    const std::unique_ptr<FileInput> file = folder.OpenFile("cfgtxtfile");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(folder.MoveOut(*file, "cfgtxtfile", "cfgtxtfile"));
    WriteFile(dir / "planted", "someone else's phonebook\n");
    ASSERT_TRUE(MoveOverName(dir / "planted", dir / "cfgtxtfile"));
    EXPECT_EQ(ReadFile(dir / "cfgtxtfile"), "someone else's phonebook\n");
    std::string read;
    char block[4096];
    for (std::size_t got; (got = file->Read(block, sizeof block)) > 0;) {
        read.append(block, got);
    }
    EXPECT_EQ(read, "the fetched file\n");
}

// An input is never locked: another program's lock of either kind keeps no run from reading
// it, and two runs read one file at once.
TEST(InputFileTest, NoLockKeepsARunFromItsInput) {
    TempDir dir;
    WriteFile(dir / "file", "line\n");
    for (const int lock : {LOCK_SH, LOCK_EX}) {
        const int holder = ::open((dir / "file").c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, lock | LOCK_NB), 0);
        InputFile first(dir / "file");
        InputFile second(dir / "file");
        EXPECT_EQ(first.Pending(), "line\n") << lock;
        EXPECT_EQ(second.Pending(), "line\n") << lock;
        ::close(holder);
    }
}

// A folder's lock keeps every other run out, so files of this user that a run was still
// writing (where the system has no unnamed files) are what a killed run left: the next run
// removes them, and nothing else. A hidden file of the earlier form, which tells neither its
// set nor what it holds, stays and is named.
TEST(OutputFolderTest, FilesThatAKilledRunWasWritingAreRemoved) {
    TempDir dir;
    for (const char* left : {".out.part.abcdefghij", ".out.part.0123456789"}) {
        WriteFile(dir / left, "passwords of a killed run\n");
    }
    const std::vector<std::string> others = {".out.part.ABCDEFGHIJ",   ".out.part.abcdefghij.x",
                                             ".out.part.abcdefghijk",  ".out.part.short",
                                             ".other.part.abcdefghij", "out.part.abcdefghij",
                                             ".out.abcdefghij"};
    for (const std::string& name : others) {
        WriteFile(dir / name, "not a run's\n");
    }
    MakeFolder(dir / ".out.part.aaaaaaaaaa");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    const outputsets::Leftovers left = folder.Tidy({"out"});
    EXPECT_TRUE(left.putBack.empty());
    EXPECT_EQ(left.kept,
              std::vector<std::string>{".out.abcdefghij (the earlier out or a new one)"});
    std::vector<std::string> expected = others;
    expected.push_back(".out.part.aaaaaaaaaa");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(dir.path()), expected);
}

// A report's hidden files of another user, and a link of this user's at such a name, are told
// by their owner: the next report removes only its own user's (the link, not what it names),
// in a folder that both may write into, by root neither.
TEST(OutputFolderTest, AReportRemovesOnlyItsOwnUsersLeftovers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    WriteFile(dir / "r.csv", "a report\n");
    for (const char* theirs : {".r.csv.report-part.aaaaaaaaaa", ".r.csv.report-kept.aaaaaaaaaa"}) {
        WriteFile(dir / theirs, "another user's\n");
        ASSERT_EQ(::chown((dir / theirs).c_str(), 61001, 61001), 0);
    }
    TempDir elsewhere;
    WriteFile(elsewhere / "target", "named by a link\n");
    ASSERT_EQ(
        ::symlink((elsewhere / "target").c_str(), (dir / ".r.csv.report-new.bbbbbbbbbb").c_str()),
        0);
    OutputFolder folder(outputsets::HiddenKind::Report);
    ASSERT_TRUE(folder.Open(dir.path()));
    folder.TidyReports();
    folder.Close();
    EXPECT_EQ(FileNames(dir.path()),
              (std::vector<std::string>{".r.csv.report-kept.aaaaaaaaaa",
                                        ".r.csv.report-part.aaaaaaaaaa", "r.csv"}));
    EXPECT_EQ(ReadFile(elsewhere / "target"), "named by a link\n");
}

// In a folder that lets only owners replace their files, another user's name is never
// replaced, by root neither: it may be a trap laid for root. Such a name is refused when the
// file is made, and also when it appears while the run writes.
TEST(OutputFolderTest, InAStickyFolderOnlyOwnNamesAreReplacedAlsoByRoot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    WriteFile(dir / "theirs", "another user's\n");
    ASSERT_EQ(::chown((dir / "theirs").c_str(), 61001, 61001), 0);
    ASSERT_EQ(::symlink("/etc/shadow", (dir / "their-link").c_str()), 0);
    ASSERT_EQ(::lchown((dir / "their-link").c_str(), 61001, 61001), 0);
    WriteFile(dir / "mine", "root's own\n");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    const std::pair<const char*, int> cases[] = {
        {"theirs", EPERM}, {"their-link", EPERM}, {"mine", 0}, {"new", 0}};
    for (const auto& [name, refusal] : cases) {
        int error = -1;
        const std::unique_ptr<SinkFile> made = folder.Create(name, error);
        EXPECT_EQ(made != nullptr, refusal == 0) << name;
        EXPECT_EQ(error, refusal) << name;
    }

    OutputFile late;
    ASSERT_TRUE(late.Create(folder, "late"));
    late.Write("root's bytes\n");
    WriteFile(dir / "late", "planted meanwhile\n");
    ASSERT_EQ(::chown((dir / "late").c_str(), 61001, 61001), 0);
    late.Flush();
    EXPECT_THROW(late.Link(), IoError);
    late.Discard();
    EXPECT_EQ(ReadFile(dir / "late"), "planted meanwhile\n");
    EXPECT_EQ(ReadFile(dir / "theirs"), "another user's\n");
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

// What a download's folder holds is read by the folder, not by a path that someone else could
// change meanwhile, and only a regular file is read: nothing waits on a FIFO.
TEST(PrivateFolderTest, ReadsARegularFileOfItsOwnWholeAndNothingElse) {
    TempDir dir;
    PrivateFolder folder;
    ASSERT_TRUE(folder.Make(dir.path(), ".download-"));
    const auto in = [&](const std::string& name) { return JoinPath(folder.Path(), name); };
    std::string bytes;
    for (int i = 0; bytes.size() < 200 * 1000; ++i) {
        bytes += "line " + std::to_string(i) + "\n";
    }
    WriteFile(in("file"), bytes);
    WriteFile(in("empty"), "");
    ASSERT_EQ(::mkfifo(in("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(in("file").c_str(), in("link").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", in("device").c_str()), 0);
    ASSERT_EQ(::mkdir(in("folder").c_str(), 0700), 0);

    std::string read;
    int blocks = 0;
    const auto collect = [&](std::string_view block) {
        read += block;
        ++blocks;
    };
    EXPECT_TRUE(folder.Read("file", collect));
    EXPECT_EQ(read, bytes);
    EXPECT_GT(blocks, 1);

    read.clear();
    EXPECT_TRUE(folder.Read("empty", collect));
    EXPECT_EQ(read, "");
    // A FIFO without a writer would block a plain open for ever.
    for (const char* none : {"fifo", "link", "device", "folder", "missing"}) {
        EXPECT_FALSE(folder.Read(none, collect)) << none;
        EXPECT_EQ(read, "") << none;
    }
    // By the folder that the object holds, also when its name has been taken from it.
    ASSERT_EQ(::rename(folder.Path().c_str(), (dir / "moved").c_str()), 0);
    EXPECT_TRUE(folder.Read("empty", collect));
    EXPECT_EQ(KindOf(JoinPath(folder.WorkPath(), "file")), FileKind::Regular);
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
