// The main form on Qt offscreen: its controls and menu, the log's widget, and the menu's
// connections to the commands, with a scripted stand-in for the boxes and the dialog. What the
// commands do is tested without a window (windowcommands_test.cc).
#include "mainunit/qt/mainform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "mainunit/captions.h"
#include "mainunit/helptext.h"
#include "mainunit/settings.h"
#include "platform/qt/qtdesktop.h"
#include "support/fakedesktop.h"
#include "support/qttestutil.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

using Box = FakeDesktop::Box;
using Boxes = std::vector<Box>;

const std::string Processing = "Processing of your config file is beginning";
const std::string Aborted = "User aborted opening file!";
const std::string TotalLine = "Total Records To Process: 12";
const std::string EndLine = "At this line, we have processed all users records";
constexpr const char* OutputNames[] = {UsersFileName, RoutesFileName, AdminsFileName};

std::string Text(const QString& text) {
    return text.toLatin1().toStdString();
}

TCVR30Conv* FindForm() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TCVR30Conv*>(widget)) {
            return form;
        }
    }
    return nullptr;
}

// A form on a fresh start-up folder, its help box already shown and forgotten.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override {
        desktop.currentDir = startDir.path();
        form = std::make_unique<TCVR30Conv>(desktop);
        desktop.boxes.clear();
    }

    std::string Log() const { return Text(Memo1()->toPlainText()); }
    WindowCommands& Commands() const { return form->Commands(); }

    // The form's controls, by their names.
    QPlainTextEdit* Memo1() const { return Child<QPlainTextEdit>(form.get(), "Memo1"); }
    QProgressBar* ProgressBar1() const { return Child<QProgressBar>(form.get(), "ProgressBar1"); }
    QGroupBox* InfoStatGroupBox() const { return Child<QGroupBox>(form.get(), "InfoStatGroupBox"); }
    QLabel* Label1() const { return Child<QLabel>(form.get(), "Label1"); }
    QLabel* Image1() const { return Child<QLabel>(form.get(), "Image1"); }
    QMenuBar* MainMenu1() const { return Child<QMenuBar>(form.get(), "MainMenu1"); }
    QMenu* File1() const { return Child<QMenu>(form.get(), "File1"); }
    QAction* Open1() const { return Child<QAction>(form.get(), "Open1"); }
    QAction* Connect1() const { return Child<QAction>(form.get(), "Connect1"); }
    QAction* OpenFolder1() const { return Child<QAction>(form.get(), "OpenFolder1"); }
    QAction* N1() const { return Child<QAction>(form.get(), "N1"); }
    QAction* Exit1() const { return Child<QAction>(form.get(), "Exit1"); }
    QAction* Help1() const { return Child<QAction>(form.get(), "Help1"); }

    // The bundled example (model CV740, twelve entries) under the given name in otherDir.
    std::string PlaceExample(const std::string& name) const {
        const std::string path = otherDir / name;
        WriteFile(path, ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile"));
        return path;
    }

    // Open local file, answering the dialog with path (or Cancel).
    void Open(const std::optional<std::string>& path) {
        desktop.openAnswers.push_back(path);
        Open1()->trigger();
    }

    TempDir startDir;
    TempDir otherDir;
    FakeDesktop desktop;
    std::unique_ptr<TCVR30Conv> form;
};

TEST(StartUpTest, FormCreateShowsTheHelpBoxBeforeTheWindow) {
    TempDir startDir;
    FakeDesktop desktop;
    desktop.currentDir = startDir.path();
    desktop.version = 6;
    bool formFound = false, visible = true;
    std::string title, log;
    desktop.onBox = [&](const Box&) {
        if (TCVR30Conv* form = FindForm()) {
            formFound = true;
            visible = form->isVisible();
            title = Text(form->windowTitle());
            log = Text(Child<QPlainTextEdit>(form, "Memo1")->toPlainText());
        }
    };
    TCVR30Conv form(desktop);
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText(startDir.path())}}));
    ASSERT_TRUE(formFound);
    EXPECT_FALSE(visible);
    EXPECT_EQ(title, MainCaption);
    EXPECT_EQ(log, "Data\n");
    EXPECT_EQ(form.Commands().State().StartDir, startDir.path());
    EXPECT_FALSE(form.Commands().State().ConnectAllowed);
    EXPECT_EQ(form.Commands().State().InputFileName, "");
    EXPECT_FALSE(form.Commands().ConversionRequested());
}

TEST(StartUpTest, WithTheQtBoxTheWindowAppearsOnlyAfterTheHelpBoxIsClosed) {
    TempDir settings;  // of this test's own, not the user's
    QtDesktop desktop("cvr30conv", QString::fromStdString(settings / "cvr30conv.conf"));
    QString caption;
    qsizetype lines = 0;
    bool formHidden = false;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        lines = box->text().split(QLatin1Char('\n')).size();
        TCVR30Conv* form = FindForm();
        formHidden = form != nullptr && !form->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    TCVR30Conv form(desktop);
    EXPECT_EQ(caption, QStringLiteral("Information"));
    EXPECT_EQ(lines, 22);
    EXPECT_TRUE(formHidden);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect free = form.screen()->availableGeometry();
    EXPECT_NEAR(form.frameGeometry().center().x(), free.center().x(), 1);
    EXPECT_NEAR(form.frameGeometry().center().y(), free.center().y(), 1);
}

TEST_F(MainFormTest, MenuItemsAndCaptions) {
    EXPECT_EQ(Text(form->windowTitle()),
              "Corvindex R30 Series Converter Tool." + std::string(7, ' ') + "Vers. 1.11");
    EXPECT_EQ(form->menuBar(), MainMenu1());
    EXPECT_EQ(MainMenu1()->actions(), (QList<QAction*>{File1()->menuAction(), Help1()}));
    EXPECT_EQ(File1()->title(), QStringLiteral("&File"));
    EXPECT_EQ(File1()->actions(),
              (QList<QAction*>{Open1(), Connect1(), OpenFolder1(), N1(), Exit1()}));
    EXPECT_TRUE(N1()->isSeparator());
    EXPECT_EQ(Help1()->menu(), nullptr);  // Help has no menu of its own

    // Open alone has a shortcut key, Ctrl+O, which the menu shows beside it.
    const std::tuple<QAction*, const char*, QKeySequence> items[] = {
        {Open1(), "&Open local file...", QKeySequence(QStringLiteral("Ctrl+O"))},
        {Connect1(), "&Connect to Corvindex...", QKeySequence()},
        {OpenFolder1(), "Open &folder", QKeySequence()},
        {Exit1(), "&Exit", QKeySequence()},
        {Help1(), "&Help", QKeySequence()}};
    for (const auto& [item, caption, shortcut] : items) {
        EXPECT_EQ(Text(item->text()), caption);
        EXPECT_EQ(form->findChild<QAction*>(item->objectName()), item);
        EXPECT_TRUE(item->isEnabled() && item->isVisible()) << caption;
        EXPECT_FALSE(item->isCheckable()) << caption;
        EXPECT_EQ(item->shortcut(), shortcut) << caption;
    }
}

TEST_F(MainFormTest, HelpShowsTheHelpBoxAtOnce) {
    Help1()->trigger();
    Help1()->trigger();
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText(startDir.path())},
                                    {"information", HelpText(startDir.path())}}));
}

TEST_F(MainFormTest, ExitClosesTheWindowThatEndsTheProgram) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->testAttribute(Qt::WA_QuitOnClose));
    Exit1()->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(desktop.boxes.empty());  // no question asked
}

// The window at its own size where the screen has room for it (the tests' usual screen), and
// scaled down where it has not (a run on a screen of 1024 x 768 at 144 DPI): all of it on the
// screen's free area, its frame with it, no smaller than it needs to be, its controls in the
// same proportions.
TEST_F(MainFormTest, TheWindowFitsTheScreen) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect free = form->screen()->availableGeometry();
    const QRect whole = form->geometry().marginsAdded(WindowFrame(*form));
    EXPECT_TRUE(free.contains(whole))
        << whole.width() << "x" << whole.height() << " in " << free.width() << "x" << free.height();
    const QSize client = form->centralWidget()->size();
    const QSize needed = QSize(736, 541 + MainMenu1()->height()).grownBy(WindowFrame(*form));
    if (free.width() >= needed.width() && free.height() >= needed.height()) {
        EXPECT_EQ(client, QSize(736, 541));
    } else {
        EXPECT_LT(client.width(), 736);
        EXPECT_TRUE(whole.width() > free.width() - 10 || whole.height() > free.height() - 10);
        EXPECT_NEAR(client.width() * 541.0 / client.height(), 736.0, 8);
        EXPECT_NEAR(ProgressBar1()->x() * 736.0 / client.width(), 256.0, 2);
        EXPECT_NEAR(InfoStatGroupBox()->width() * 736.0 / client.width(), 705.0, 2);
        EXPECT_LT(Memo1()->font().pointSizeF(), 8.0);
    }
    for (QWidget* control :
         {static_cast<QWidget*>(InfoStatGroupBox()), static_cast<QWidget*>(ProgressBar1()),
          static_cast<QWidget*>(Image1()), static_cast<QWidget*>(Label1())}) {
        EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(control->geometry()))
            << Text(control->objectName());
    }
    EXPECT_GE(Label1()->width(), Label1()->fontMetrics().horizontalAdvance(Label1()->text()));
}

struct Placement {
    const char* name;
    const char* placedIn;
    QRect geometry;
};

TEST_F(MainFormTest, ControlsAtTheirPlaces) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int menuHeight = MainMenu1()->height();
    EXPECT_EQ(form->centralWidget()->geometry(), QRect(0, menuHeight, 736, 541));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // the user cannot resize it
    EXPECT_EQ(form->size(), QSize(736, 541 + menuHeight));
    EXPECT_FALSE(form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->centralWidget()->palette().color(QPalette::Window), QColor(Qt::white));

    const Placement placements[] = {
        {"InfoStatGroupBox", "ClientArea", {16, 8, 705, 465}},
        {"Memo1", "InfoStatGroupBox", {16, 24, 673, 433}},
        {"ProgressBar1", "ClientArea", {256, 504, 465, 17}},
        {"Image1", "ClientArea", {24, 480, 217, 56}},
    };
    for (const Placement& placement : placements) {
        const auto* control = form->findChild<QWidget*>(placement.name);
        ASSERT_NE(control, nullptr) << placement.name;
        EXPECT_EQ(control->parentWidget()->objectName(), placement.placedIn) << placement.name;
        EXPECT_EQ(control->geometry(), placement.geometry) << placement.name;
        EXPECT_TRUE(control->isVisible()) << placement.name;
    }
    // The label is as wide as its caption needs, at least the 89 pixels it was laid out with.
    EXPECT_EQ(Label1()->parentWidget()->objectName(), QStringLiteral("ClientArea"));
    EXPECT_EQ(Label1()->pos(), QPoint(440, 488));
    EXPECT_EQ(Label1()->height(), 13);
    EXPECT_GE(Label1()->width(), 89);
    EXPECT_GE(Label1()->width(), Label1()->fontMetrics().horizontalAdvance(Label1()->text()));
}

TEST_F(MainFormTest, ControlSettings) {
    EXPECT_EQ(InfoStatGroupBox()->title(), QStringLiteral("Information"));
    EXPECT_EQ(Memo1()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(Memo1()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(Memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(Memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(Memo1()->isReadOnly());
    EXPECT_EQ(Log(), "Data\n");
    EXPECT_EQ(Text(Label1()->text()), "Conversion Status ");
    EXPECT_EQ(ProgressBar1()->minimum(), 0);
    EXPECT_EQ(ProgressBar1()->maximum(), 100);
    EXPECT_EQ(ProgressBar1()->value(), 0);
    EXPECT_TRUE(ProgressBar1()->toolTip().isEmpty());  // the hint is never shown
    EXPECT_EQ(Text(ProgressBar1()->statusTip()),
              "How much more til all entries have been processed.");
    EXPECT_EQ(Image1()->pixmap().size(), QSize(300, 80));
    EXPECT_TRUE(Image1()->hasScaledContents());
    EXPECT_FALSE(Image1()->pixmap().mask().isNull());  // drawn transparent
}

TEST_F(MainFormTest, TheWindowIconIsTheProgramsPictureWithTheThemesSizes) {
    const QIcon icon = form->windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
    // At 32 pixels the window shows the 16-colour picture itself, not the smoothed one.
    const QImage picture(QStringLiteral(":/cvr30conv/cvr30conv.png"));
    ASSERT_EQ(picture.format(), QImage::Format_Indexed8);
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

TEST_F(MainFormTest, AWordLongerThanTheLogWrapsAndWordsWrapAtTheirBoundaries) {
    form->show();
    const std::string longWord(400, 'w');
    Commands().AddLogLine(longWord);
    Commands().AddLogLine("short words " + std::string(300, 's'));
    Commands().FlushView();
    QApplication::processEvents();
    // The lines of a run share a paragraph: the word's parts, then the second line's.
    const QTextDocument* log = Memo1()->document();
    const QTextBlock block = log->findBlockByNumber(1);
    const QTextLayout* layout = block.layout();
    ASSERT_NE(layout, nullptr);
    std::vector<std::string> parts;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        EXPECT_LE(line.naturalTextWidth(), Memo1()->viewport()->width()) << i;  // within
        parts.push_back(Text(block.text().mid(line.textStart(), line.textLength())));
    }
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[0], std::string(parts[0].size(), 'w'));
    EXPECT_LT(parts[0].size(), longWord.size());  // the word breaks where it no longer fits
    // The second text breaks after its words, not inside them.
    const auto second = std::find_if(parts.begin(), parts.end(), [](const std::string& part) {
        return part.rfind("short", 0) == 0;
    });
    ASSERT_NE(second, parts.end());
    EXPECT_EQ(*second, "short words ");
}

TEST_F(MainFormTest, WhatTheUserTypedStaysAndLinesGoToTheEnd) {
    Memo1()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Memo1(), "typed");
    Commands().AddLogLine("z");
    Commands().FlushView();
    Memo1()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(Memo1(), "> ");
    Commands().AddLogLine("w");
    Commands().FlushView();
    EXPECT_EQ(Log(), "> Data\ntyped\nz\nw\n");
}

TEST_F(MainFormTest, ALongRunReadsBackLineForLine) {
    std::string expected = "Data\n";
    for (int i = 0; i < 200; ++i) {
        const std::string line = "line " + std::to_string(i);
        Commands().AddLogLine(line + "\r\n" + std::string(3, '\0'));
        expected += line + "\n";
    }
    Commands().FlushView();
    EXPECT_EQ(Log(), expected);
    Commands().AddLogLine("y");
    Commands().FlushView();
    EXPECT_EQ(Log(), expected + "y\n");
    // Typed text at the end is a line of its own when the next one comes.
    Memo1()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Memo1(), "typed");
    Commands().AddLogLine("z");
    Commands().FlushView();
    EXPECT_EQ(Log(), expected + "y\ntyped\nz\n");
}

TEST_F(MainFormTest, TheModelCodeAndTheDevicesBytesShowAsTheirCharacters) {
    Commands().SetStatusCaption(
        "CV\xE9"
        "00");
    Commands().AddLogLine("M\xFCller \x80");
    Commands().FlushView();
    EXPECT_EQ(InfoStatGroupBox()->title(), QString::fromUtf8("CV\u00e9"
                                                             "00"));
    EXPECT_EQ(Memo1()->toPlainText(), QString::fromUtf8("Data\nM\u00fcller \u20ac\n"));
}

TEST_F(MainFormTest, TheBarFollowsTheCommandsRange) {
    Commands().SetProgressMax(12);
    Commands().StepProgress();
    EXPECT_EQ(ProgressBar1()->maximum(), 12);
    EXPECT_EQ(ProgressBar1()->value(), 1);
    Commands().SetProgressMax(0);  // an empty phonebook's bar is empty, not a busy indicator
    EXPECT_LT(ProgressBar1()->minimum(), ProgressBar1()->maximum());
    EXPECT_EQ(ProgressBar1()->value(), 0);
}

// The menu item reaches the command: the chosen file is converted into the start-up folder.
TEST_F(MainFormTest, OpenConvertsTheChosenFileIntoTheStartUpFolder) {
    const std::string chosen = PlaceExample("cfgtxtfile");
    Open(chosen);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    ExpectExampleOutputs(startDir.path());
    EXPECT_EQ(InfoStatGroupBox()->title(), QStringLiteral("CV740"));
    const std::string log = Log();
    EXPECT_EQ(log.rfind("Data\n" + TotalLine + "\nname=\"Modem 1 Admin\" phonenumber", 0), 0u)
        << log;
    const std::string end = "\nFiles written to " + startDir.path() +
                            "\n  cvr50Administrators.txt: 5 entries\n  cvr50users.csv: 7 entries\n"
                            "  cvr50inboundroutes.csv: 7 entries\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end) << log;
    EXPECT_EQ(ProgressBar1()->maximum(), 12);
    EXPECT_EQ(ProgressBar1()->value(), 12);
}

// The log of a fresh window that opened the example, as examples/expected/window-log.txt holds it
// with the start-up folder written as "<start folder>"; the Windows window's log is held to the
// same file.
TEST_F(MainFormTest, TheExamplesLogIsTheExpectedOne) {
    Open(PlaceExample("cfgtxtfile"));
    std::string log = Memo1()->toPlainText().toStdString();
    for (std::size_t at; (at = log.find(startDir.path())) != std::string::npos;) {
        log.replace(at, startDir.path().size(), "<start folder>");
    }
    EXPECT_EQ(log, ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/expected/window-log.txt"));
}

// Ctrl+O, typed wherever the focus is in the window (the log has it), opens as the menu does.
TEST_F(MainFormTest, CtrlOOpensAsTheMenuDoes) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    desktop.openAnswers.push_back(PlaceExample("cfgtxtfile"));
    QTest::keyClick(Memo1(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(desktop.openFileNames, std::vector<std::string>{"cfgtxt*.*"});
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    ExpectExampleOutputs(startDir.path());
}

// A file dropped on the window is converted as Open converts it, after the same box; the drag
// of anything but one local file is not taken. The log takes no drop of its own, so that a
// file dropped on it reaches the window.
TEST_F(MainFormTest, OneFileDroppedOnTheWindowIsConvertedAsOpenConvertsIt) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->acceptDrops());
    EXPECT_FALSE(Memo1()->acceptDrops());
    const std::string chosen = PlaceExample("cfgtxtfile");
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(chosen));
    struct Case {
        const char* what;
        QList<QUrl> urls;
        bool taken;
    };
    const Case cases[] = {
        {"two files", {file, QUrl::fromLocalFile(QString::fromStdString(otherDir / "x"))}, false},
        {"a web address", {QUrl(QStringLiteral("https://example.org/cfgtxtfile"))}, false},
        {"nothing but text", {}, false},
        {"one file", {file}, true},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setUrls(c.urls);
        if (c.urls.isEmpty()) {
            data.setText(QStringLiteral("cfgtxtfile"));
        }
        const QPoint middle = form->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.what;
        if (!c.taken) {
            continue;
        }
        QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_TRUE(desktop.boxes.empty()) << "the run waits until the drop has ended";
        ASSERT_TRUE(WaitUntil([&] { return !desktop.boxes.empty(); }));
    }
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_TRUE(desktop.openFileNames.empty()) << "no dialog";
    ExpectExampleOutputs(startDir.path());
    EXPECT_EQ(Commands().State().InputFileName, chosen);
    EXPECT_EQ(Commands().OpenDialog().FileName, chosen);  // the dialog shows it next time
    EXPECT_EQ(desktop.keptOpenDialogFolder, otherDir.path());
}

// Open folder shows the folder of the files in the file manager; where none starts, a box and
// the log say so and name the folder.
TEST_F(MainFormTest, OpenFolderShowsTheFolderOfTheFiles) {
    OpenFolder1()->trigger();
    EXPECT_EQ(desktop.shownFolders, std::vector<std::string>{startDir.path()});
    EXPECT_TRUE(desktop.boxes.empty());
    desktop.fileManagerStarts = false;
    OpenFolder1()->trigger();
    const std::string said =
        "No file manager could be started to show the folder of the files: " + startDir.path();
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", said}}));
    EXPECT_EQ(Log(), "Data\n" + said + "\n");
}

}  // namespace
}  // namespace cvr30::test
