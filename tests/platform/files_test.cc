// The file module on real files, as on every system: the private folder of a download, and the
// messages of the input/output errors. files_posix_test.cc and files_win32_test.cc hold what is
// particular to each system.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ioerror.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

// A download's folder: made inside its parent under a hidden name, a file moved out of it
// replaces what stood at the target as a name (never a folder), and the folder goes with
// whatever is left in it.
TEST(PrivateFolderTest, MovesAFileOutAndGoesWithWhatIsLeftInIt) {
    TempDir dir;
    WriteFile(dir / "cfgtxtfile", "the older file\n");
    MakeFolder(dir / "folder");
    {
        PrivateFolder folder;
        ASSERT_TRUE(folder.Make(dir.path(), ".download-")) << SystemErrorText(folder.Error());
        EXPECT_EQ(KindOf(folder.Path()), FileKind::Folder);
        const std::vector<std::string> names = FileNames(dir.path());
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0].rfind(".download-", 0), 0u) << names[0];
        EXPECT_EQ(folder.Path(), dir / names[0]);

        WriteFile(JoinPath(folder.Path(), "cfgtxtfile"), "the new file\n");
        ASSERT_TRUE(folder.MoveOut("cfgtxtfile", "cfgtxtfile")) << SystemErrorText(folder.Error());
        EXPECT_EQ(ReadFile(dir / "cfgtxtfile"), "the new file\n");

        WriteFile(JoinPath(folder.Path(), "left"), "left behind\n");
        EXPECT_FALSE(folder.MoveOut("left", "folder"));
        EXPECT_NE(folder.Error(), 0);
        EXPECT_EQ(KindOf(dir / "folder"), FileKind::Folder);
        EXPECT_FALSE(folder.MoveOut("missing", "elsewhere"));
    }
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"cfgtxtfile", "folder"}));
}

TEST(PrivateFolderTest, AParentThatCannotTakeItGivesTheSystemsReason) {
    TempDir dir;
    PrivateFolder folder;
    EXPECT_FALSE(folder.Make(dir / "missing", ".download-"));
    EXPECT_NE(folder.Error(), 0);
    EXPECT_FALSE(SystemErrorText(folder.Error()).empty());
    EXPECT_TRUE(FileNames(dir.path()).empty());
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
