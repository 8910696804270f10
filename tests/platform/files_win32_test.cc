// The file module's Windows branch: devices, same-file tests where the C run-time's inode
// number is always 0, UTF-8 paths, share modes, and the input/output errors of Win32 codes.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ioerror.h"
#include "platform/win32text.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

/// A handle of the test's own on a file, as another program would hold it.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(win32::Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (Open()) {
            ::CloseHandle(handle_);
        }
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST(KindOfTest, WhatStandsAtAPath) {
    TempDir dir;
    WriteFile(dir / "file", "x");
    MakeFolder(dir / "folder");
    const std::pair<std::string, FileKind> cases[] = {
        {dir / "file", FileKind::Regular},
        {dir.path() + "/file", FileKind::Regular},
        {dir / "folder", FileKind::Folder},
        {"NUL", FileKind::Other},
        {dir / "nul", FileKind::Other},  // a device name is the device in every folder
        {dir / "missing", FileKind::Missing},
        {dir / "file" + "\\x", FileKind::Missing},
        {"", FileKind::Missing},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(KindOf(path), kind) << path;
        EXPECT_EQ(IsRegularFile(path), kind == FileKind::Regular) << path;
    }
}

// The C run-time's stat gives every file the inode number 0, so a test of the numbers alone
// would take any two files of a drive for one.
TEST(FolderOfTest, TakesEitherSeparatorAndKeepsADrivesRoot) {
    EXPECT_EQ(FolderOf("C:\\Users\\me\\cfgtxtfile"), "C:\\Users\\me");
    EXPECT_EQ(FolderOf("C:/Users/me/cfgtxtfile"), "C:/Users/me");
    EXPECT_EQ(FolderOf("C:\\cfgtxtfile"), "C:\\");
}

TEST(SameFileTest, TheVolumeAndTheFileIndexTellFilesApart) {
    TempDir dir;
    WriteFile(dir / "a", "x");
    WriteFile(dir / "b", "x");
    MakeFolder(dir / "folder");
    ASSERT_TRUE(::CreateHardLinkW(win32::Widen(dir / "hard").c_str(),
                                  win32::Widen(dir / "a").c_str(), nullptr));
    EXPECT_TRUE(IsSameFile(dir / "a", dir / "hard"));
    EXPECT_TRUE(IsSameFile(dir / "a", dir.path() + "\\.\\a"));
    EXPECT_TRUE(IsSameFile(dir / "a", dir.path() + "/a"));
    EXPECT_FALSE(IsSameFile(dir / "a", dir / "b"));
    EXPECT_FALSE(IsSameFile(dir / "a", dir / "folder"));
    EXPECT_FALSE(IsSameFile(dir / "a", dir / "missing"));
    EXPECT_FALSE(IsSameFile("NUL", "NUL"));
}

TEST(Utf8PathsTest, EveryCharacterReachesTheSystem) {
    TempDir dir;
    const std::string folder = dir /
                               "\xc3\x9c"
                               "bergabe \xe2\x82\xac \xe6\x97\xa5";  // Ü € 日
    MakeFolder(folder);
    EXPECT_EQ(KindOf(folder), FileKind::Folder);
    {
        PrivateFolder download;
        ASSERT_TRUE(download.Make(folder, ".download-"));
        WriteFile(JoinPath(download.Path(), "cfgtxtfile"), "bytes");
        const std::unique_ptr<FileInput> file = download.OpenFile("cfgtxtfile");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(download.MoveOut(*file, "cfgtxtfile", "\xc3\xa9t\xc3\xa9"));  // été
    }
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"\xc3\xa9t\xc3\xa9"});
    EXPECT_EQ(ReadFile(JoinPath(folder, "\xc3\xa9t\xc3\xa9")), "bytes");
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"\xc3\x9c"
                                                              "bergabe \xe2\x82\xac \xe6\x97\xa5"});
    ASSERT_TRUE(SetCurrentDirectory(folder));
    EXPECT_EQ(CurrentDirectory(), folder);
    ASSERT_TRUE(SetCurrentDirectory(dir.path()));
}

/// Puts a linked file in place alone, as a set of one.
void PutInPlace(OutputFile& file) {
    file.Flush();
    file.Link();
    file.Rename();
    file.RemoveEarlier();
    file.Finish();
}

// A new file is hidden while it is written and marked to be deleted when its handle closes, so
// that however the run ends its bytes do not stay; nobody else may write it (Windows lets
// nobody open it at all, wine lets others read it). In place it is a file like any other.
TEST(OutputFileTest, ANewFileIsHiddenAndMarkedForDeletionUntilItIsInPlace) {
    TempDir dir;
    WriteFile(dir / "out", "earlier run\n");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    OutputFile file;
    ASSERT_TRUE(file.Create(folder, "out"));
    file.Write("line\n");
    const std::vector<std::string> own = NamesBeginningWith(dir.path(), ".out.");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_NE(::GetFileAttributesW(win32::Widen(dir / own[0]).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    {
        const HeldFile writer(dir / own[0], GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(writer.Open());
    }
    EXPECT_EQ(ReadFile(dir / "out"), "earlier run\n");
    PutInPlace(file);
    EXPECT_EQ(ReadFile(dir / "out"), "line\n");  // the bytes as written: no carriage return
    EXPECT_EQ(::GetFileAttributesW(win32::Widen(dir / "out").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_TRUE(NamesBeginningWith(dir.path(), ".out.").empty());

    OutputFile discarded;
    ASSERT_TRUE(discarded.Create(folder, "out"));
    discarded.Write("never in place\n");
    discarded.Discard();
    folder.Close();
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"out"});
}

// A read-only file at an output name cannot be replaced on Windows: that is found out when the
// file is made, and also when the name becomes read-only while the run writes, before the name
// changes.
TEST(OutputFileTest, AReadOnlyFileAtTheNameIsNotReplaced) {
    TempDir dir;
    WriteFile(dir / "locked", "read-only\n");
    ASSERT_TRUE(
        ::SetFileAttributesW(win32::Widen(dir / "locked").c_str(), FILE_ATTRIBUTE_READONLY));
    WriteFile(dir / "later", "earlier run\n");
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    OutputFile locked;
    EXPECT_FALSE(locked.Create(folder, "locked"));
    EXPECT_EQ(locked.Error(), ERROR_ACCESS_DENIED);

    OutputFile later;
    ASSERT_TRUE(later.Create(folder, "later"));
    later.Write("new\n");
    ASSERT_TRUE(::SetFileAttributesW(win32::Widen(dir / "later").c_str(), FILE_ATTRIBUTE_READONLY));
    later.Flush();
    EXPECT_THROW(later.Link(), IoError);
    later.Discard();
    folder.Close();
    EXPECT_EQ(ReadFile(dir / "later"), "earlier run\n");
    EXPECT_EQ(ReadFile(dir / "locked"), "read-only\n");
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"later", "locked"}));
    for (const char* name : {"later", "locked"}) {
        ::SetFileAttributesW(win32::Widen(dir / name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(OutputFolderTest, OneRunPerFolderAndTheLockGoesWithTheRun) {
    TempDir dir;
    {
        OutputFolder first;
        ASSERT_TRUE(first.Open(dir.path()));
        OutputFolder second;
        EXPECT_FALSE(second.Open(dir.path()));
        EXPECT_EQ(second.Error(), OutputFolder::HeldByAnotherRun);
        // The same folder under another spelling is the same folder.
        EXPECT_FALSE(second.Open(dir.path() + "\\.\\"));
        EXPECT_EQ(second.Error(), OutputFolder::HeldByAnotherRun);
    }
    EXPECT_TRUE(FileNames(dir.path()).empty());  // the lock file went with the run
    OutputFolder again;
    EXPECT_TRUE(again.Open(dir.path()));

    WriteFile(dir / "file", "x");
    OutputFolder notAFolder;
    EXPECT_FALSE(notAFolder.Open(dir / "file"));
    EXPECT_FALSE(notAFolder.Open(dir / "gone"));
    EXPECT_EQ(notAFolder.Error(), ERROR_PATH_NOT_FOUND);
}

// A name that another program holds open cannot be replaced: Link finds that out before any
// name changes, whether or not the other program lets the file be deleted, and the name keeps
// what it had.
TEST(OutputFileTest, ANameThatAnotherProgramHoldsIsFoundOutBeforeAnythingChanges) {
    TempDir dir;
    const std::pair<const char*, DWORD> holders[] = {
        {"held", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"viewed", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    OutputFolder folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    for (const auto& [name, share] : holders) {
        WriteFile(dir / name, "another program's bytes\n");
        const HeldFile holder(dir / name, GENERIC_READ, share);
        ASSERT_TRUE(holder.Open());
        OutputFile file;
        ASSERT_TRUE(file.Create(folder, name));
        file.Write("new\n");
        file.Flush();
        EXPECT_THROW(file.Link(), IoError) << name;
        file.Discard();
        EXPECT_EQ(ReadFile(dir / name), "another program's bytes\n");
    }
    // Once it is let go, the name is replaced.
    OutputFile file;
    ASSERT_TRUE(file.Create(folder, "held"));
    file.Write("new\n");
    PutInPlace(file);
    EXPECT_EQ(ReadFile(dir / "held"), "new\n");
    folder.Close();
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"held", "viewed"}));
}

TEST(InputFileTest, AFileThatAnotherProgramWritesIsNotReadAndADeviceIsRefused) {
    TempDir dir;
    WriteFile(dir / "held", "another program's bytes\n");
    const HeldFile writer(dir / "held", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.Open());
    try {
        InputFile input(dir / "held");
        ADD_FAILURE() << "the input was opened";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), 5);
        EXPECT_EQ(error.detail(), "opening " + (dir / "held"));
    }
    try {
        InputFile input("NUL");
        ADD_FAILURE() << "NUL was opened";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.what(), "The file to convert is not a regular file");
    }
    // A reader that lets others write does not keep the run from reading.
    WriteFile(dir / "read", "text\r\n");
    const HeldFile reader(dir / "read", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    InputFile input(dir / "read");
    EXPECT_EQ(input.Pending(), "text\r\n");  // binary: the carriage return is kept
}

TEST(IoErrorTest, Win32ErrorCodesMapToTheTable) {
    const std::pair<DWORD, int> cases[] = {
        {ERROR_FILE_NOT_FOUND, 2},      {ERROR_PATH_NOT_FOUND, 3},     {ERROR_INVALID_NAME, 3},
        {ERROR_TOO_MANY_OPEN_FILES, 4}, {ERROR_ACCESS_DENIED, 5},      {ERROR_SHARING_VIOLATION, 5},
        {ERROR_DISK_FULL, 101},         {ERROR_HANDLE_DISK_FULL, 101},
    };
    for (const auto& [system, code] : cases) {
        EXPECT_EQ(IoError::FromSystemError(static_cast<int>(system)).code(), code) << system;
    }
    const IoError other = IoError::FromSystemError(ERROR_CRC);
    EXPECT_EQ(other.code(), ERROR_CRC);
    EXPECT_EQ(std::string(other.what()).rfind("I/O error 23 (", 0), 0u) << other.what();
}

}  // namespace
}  // namespace cvr30::test
