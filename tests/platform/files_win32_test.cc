// The file module's Windows branch: devices, same-file tests where the C run-time's inode
// number is always 0, UTF-8 paths, share modes, and the input/output errors of Win32 codes.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(RegularFileSize(dir / "file"), 1u);
    EXPECT_EQ(RegularFileSize("NUL"), std::nullopt);
    EXPECT_EQ(RegularFileSize(dir / "folder"), std::nullopt);
}

// The C run-time's stat gives every file the inode number 0, so a test of the numbers alone
// would take any two files of a drive for one.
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
    const std::optional<std::string> unique = CreateUniqueFile(JoinPath(folder, "cfgtxtfile."));
    ASSERT_TRUE(unique);
    WriteFile(*unique, "bytes");
    ASSERT_TRUE(RenameFile(*unique, JoinPath(folder, "\xc3\xa9t\xc3\xa9")));  // été
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{"\xc3\xa9t\xc3\xa9"});
    EXPECT_EQ(RegularFileSize(JoinPath(folder, "\xc3\xa9t\xc3\xa9")), 5u);
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"\xc3\x9c"
                                                              "bergabe \xe2\x82\xac \xe6\x97\xa5"});
    ASSERT_TRUE(SetCurrentDirectory(folder));
    EXPECT_EQ(CurrentDirectory(), folder);
    ASSERT_TRUE(SetCurrentDirectory(dir.path()));
}

TEST(ShareModesTest, OthersMayReadAnOutputFileButNoneMayWriteIt) {
    TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.Create(dir / "out"));
    file.Write("line\n");
    {
        const HeldFile reader(dir / "out", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_TRUE(reader.Open());
        const HeldFile writer(dir / "out", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_FALSE(writer.Open());
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    file.Close();
    EXPECT_EQ(ReadFile(dir / "out"), "line\n");  // bytes as written: no carriage return added
}

TEST(ShareModesTest, AFileThatAnotherProgramWritesIsNeitherReadNorReplaced) {
    TempDir dir;
    WriteFile(dir / "held", "another program's bytes\n");
    const HeldFile writer(dir / "held", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.Open());
    try {
        InputFile input(dir / "held");
        ADD_FAILURE() << "the input was opened";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), 5);
    }
    OutputFile output;
    EXPECT_FALSE(output.Create(dir / "held"));
    EXPECT_EQ(ReadFile(dir / "held"), "another program's bytes\n");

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
