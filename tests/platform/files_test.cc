// The file module on real files, as on every system: renames, unique files, and the messages of
// the input/output errors. files_posix_test.cc and files_win32_test.cc hold what is particular to
// each system.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ioerror.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

TEST(RenameFileTest, ReplacesAFileAsANameButNotAFolder) {
    TempDir dir;
    WriteFile(dir / "new", "new");
    WriteFile(dir / "old", "old");
    ASSERT_TRUE(RenameFile(dir / "new", dir / "old"));
    EXPECT_EQ(ReadFile(dir / "old"), "new");
    EXPECT_FALSE(Exists(dir / "new"));

    MakeFolder(dir / "folder");
    EXPECT_FALSE(RenameFile(dir / "old", dir / "folder"));
    EXPECT_EQ(ReadFile(dir / "old"), "new");
    RemoveFile(dir / "old");
    EXPECT_FALSE(Exists(dir / "old"));
}

TEST(FolderOfTest, GivesTheFolderOfAFullPath) {
    const std::string folder = JoinPath(JoinPath("", "home"), "me");  // "/home/me", "\\home\\me"
    EXPECT_EQ(FolderOf(JoinPath(folder, "cfgtxtfile")), folder);
    EXPECT_EQ(FolderOf(JoinPath("", "cfgtxtfile")), JoinPath("", ""));  // the root keeps it
    EXPECT_EQ(FolderOf("cfgtxtfile"), "");
}

TEST(CreateUniqueFileTest, NewEmptyFileEachTime) {
    TempDir dir;
    const std::optional<std::string> first = CreateUniqueFile(dir / "cfgtxtfile.");
    const std::optional<std::string> second = CreateUniqueFile(dir / "cfgtxtfile.");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->size(), (dir / "cfgtxtfile.").size() + 6);
    EXPECT_EQ(KindOf(*first), FileKind::Regular);
    EXPECT_EQ(ReadFile(*first), "");
    EXPECT_EQ(ReadFile(*second), "");

    EXPECT_EQ(CreateUniqueFile(JoinPath(dir / "missing", "cfgtxtfile.")), std::nullopt);
}

TEST(IoErrorTest, MessagesFollowTheCodeTable) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {103, "I/O error 103"},
        {32, "I/O error 32"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(IoError(code).what(), std::string(message)) << code;
        EXPECT_EQ(IoError(code).code(), code);
    }
}

}  // namespace
}  // namespace cvr30::test
