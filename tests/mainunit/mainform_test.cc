// The main form offscreen: its controls and menu, the log, the progress bar, the error box and
// the Open local file command, with a scripted stand-in for the boxes and the dialog.
#include "mainunit/mainform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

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

    std::string Log() const { return Text(form->Memo1->toPlainText()); }

    // The bundled example (model CV740, twelve entries) under the given name in otherDir.
    std::string PlaceExample(const std::string& name) const {
        const std::string path = otherDir / name;
        WriteFile(path, ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile"));
        return path;
    }

    // Open local file, answering the dialog with path (or Cancel).
    void Open(const std::optional<std::string>& path) {
        desktop.openAnswers.push_back(path);
        form->Open1->trigger();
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
            log = Text(form->Memo1->toPlainText());
        }
    };
    TCVR30Conv form(desktop);
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText()}}));
    ASSERT_TRUE(formFound);
    EXPECT_FALSE(visible);
    EXPECT_EQ(title, MainCaption);
    EXPECT_EQ(log, "Data\n");
    EXPECT_EQ(form.State().StartDir, startDir.path());
    EXPECT_FALSE(form.State().ConnectAllowed);
    EXPECT_EQ(form.State().InputFileName, "");
    EXPECT_FALSE(form.IsProcessRequested());
}

TEST(StartUpTest, WithTheQtBoxTheWindowAppearsOnlyAfterTheHelpBoxIsClosed) {
    QtDesktop desktop("cvr30conv");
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
    EXPECT_EQ(form->menuBar(), form->MainMenu1);
    EXPECT_EQ(form->MainMenu1->actions(),
              (QList<QAction*>{form->File1->menuAction(), form->Help1}));
    EXPECT_EQ(form->File1->title(), QStringLiteral("&File"));
    EXPECT_EQ(form->File1->actions(),
              (QList<QAction*>{form->Open1, form->Connect1, form->N1, form->Exit1}));
    EXPECT_TRUE(form->N1->isSeparator());
    EXPECT_EQ(form->Help1->menu(), nullptr);  // Help has no menu of its own

    const std::pair<QAction*, const char*> items[] = {{form->Open1, "&Open local file..."},
                                                      {form->Connect1, "&Connect to Corvindex..."},
                                                      {form->Exit1, "&Exit"},
                                                      {form->Help1, "&Help"}};
    for (const auto& [item, caption] : items) {
        EXPECT_EQ(Text(item->text()), caption);
        EXPECT_EQ(form->findChild<QAction*>(item->objectName()), item);
        EXPECT_TRUE(item->isEnabled() && item->isVisible()) << caption;
        EXPECT_FALSE(item->isCheckable()) << caption;
        EXPECT_TRUE(item->shortcut().isEmpty()) << caption;
    }
}

TEST_F(MainFormTest, HelpShowsTheHelpBoxAtOnce) {
    form->Help1->trigger();
    form->Help1->trigger();
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText()}, {"information", HelpText()}}));
}

TEST_F(MainFormTest, ExitClosesTheWindowThatEndsTheProgram) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->testAttribute(Qt::WA_QuitOnClose));
    form->Exit1->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(desktop.boxes.empty());  // no question asked
}

struct Placement {
    const char* name;
    const char* placedIn;
    QRect geometry;
};

TEST_F(MainFormTest, ControlsAtTheirPlaces) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int menuHeight = form->MainMenu1->height();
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
    EXPECT_EQ(form->Label1->parentWidget()->objectName(), QStringLiteral("ClientArea"));
    EXPECT_EQ(form->Label1->pos(), QPoint(440, 488));
    EXPECT_EQ(form->Label1->height(), 13);
    EXPECT_GE(form->Label1->width(), 89);
    EXPECT_GE(form->Label1->width(),
              form->Label1->fontMetrics().horizontalAdvance(form->Label1->text()));
}

TEST_F(MainFormTest, ControlSettings) {
    EXPECT_EQ(form->InfoStatGroupBox->title(), QStringLiteral("Information"));
    EXPECT_EQ(form->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->Memo1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(form->Memo1->isReadOnly());
    EXPECT_EQ(Log(), "Data\n");
    EXPECT_EQ(Text(form->Label1->text()), "Conversion Status ");
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(form->ProgressBar1->toolTip().isEmpty());  // the hint is never shown
    EXPECT_EQ(Text(form->ProgressBar1->statusTip()),
              "How much more til all entries have been processed.");
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(300, 80));
    EXPECT_TRUE(form->Image1->hasScaledContents());
    EXPECT_FALSE(form->Image1->pixmap().mask().isNull());  // drawn transparent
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

struct LogCase {
    const char* name;
    std::vector<std::string> lines;
    std::string shown;  // Memo1's text after the lines, '\n' for a line break
    friend void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }
};

using namespace std::string_literals;

const LogCase LogCases[] = {
    {"OneLine", {"abc"}, "Data\nabc\n"},
    // A line of the conversion: its own CR LF, then the buffer's NUL bytes.
    {"LineTextsWithNul", {"abc", "x\r\n\0\0"s, "y"}, "Data\nabc\nx\ny\n"},
    {"WithoutNulALineBreakFollowsTheTextsOwn", {"abc", "x\r\n", "y"}, "Data\nabc\nx\n\ny\n"},
    {"LfLineEndsWithNul", {"x\n\0\0"s, "y\n\0"s}, "Data\nx\ny\n"},
    {"EmptyTextAddsAnEmptyLine", {""}, "Data\n\n"},
    {"LeadingNulAddsNothing", {"\0abc"s}, "Data\n"},
    {"AfterAnOpenLineTheNextTextStartsANewLine", {"ab\0"s, "cd"}, "Data\nab\ncd\n"},
    {"LeadingNulAfterAnOpenLineOnlyEndsIt", {"ab\0"s, "\0"s, "cd"}, "Data\nab\ncd\n"},
    {"LoneCarriageReturnBreaksTheLine", {"a\rb"}, "Data\na\nb\n"},
    {"BytesAreLatin1", {"Jos\xE9 M\xFCller"}, "Data\nJos\xE9 M\xFCller\n"},
};

TEST_F(MainFormTest, AWordLongerThanTheLogWrapsAndWordsWrapAtTheirBoundaries) {
    form->show();
    const std::string longWord(400, 'w');
    form->AddLogLine(longWord);
    form->AddLogLine("short words " + std::string(300, 's'));
    form->FlushView();
    QApplication::processEvents();
    // The lines of a run share a paragraph: the word's parts, then the second line's.
    const QTextDocument* log = form->Memo1->document();
    const QTextBlock block = log->findBlockByNumber(1);
    const QTextLayout* layout = block.layout();
    ASSERT_NE(layout, nullptr);
    std::vector<std::string> parts;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        EXPECT_LE(line.naturalTextWidth(), form->Memo1->viewport()->width()) << i;  // within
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

class AddLogLineTest : public MainFormTest, public testing::WithParamInterface<LogCase> {};

TEST_P(AddLogLineTest, EveryCallStartsANewLine) {
    for (const std::string& line : GetParam().lines) {
        form->AddLogLine(line);
    }
    form->FlushView();
    EXPECT_EQ(Log(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, AddLogLineTest, testing::ValuesIn(LogCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, WhatTheUserTypedStaysAndLinesGoToTheEnd) {
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, "typed");
    form->AddLogLine("z");
    form->FlushView();
    form->Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(form->Memo1, "> ");
    form->AddLogLine("w");
    form->FlushView();
    EXPECT_EQ(Log(), "> Data\ntyped\nz\nw\n");
}

TEST_F(MainFormTest, ALongRunReadsBackLineForLine) {
    std::string expected = "Data\n";
    for (int i = 0; i < 200; ++i) {
        const std::string line = "line " + std::to_string(i);
        form->AddLogLine(line + "\r\n" + std::string(3, '\0'));
        expected += line + "\n";
    }
    form->FlushView();
    EXPECT_EQ(Log(), expected);
    form->AddLogLine("y");
    form->FlushView();
    EXPECT_EQ(Log(), expected + "y\n");
    // Typed text at the end is a line of its own when the next one comes.
    form->Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo1, "typed");
    form->AddLogLine("z");
    form->FlushView();
    EXPECT_EQ(Log(), expected + "y\ntyped\nz\n");
}

TEST_F(MainFormTest, PendingLinesReachTheLogBeforeABoxOrTheEndOfACommand) {
    std::vector<std::string> logAtBox;
    desktop.onBox = [&](const Box&) { logAtBox.push_back(Log()); };
    form->RunWindowCommand([&] {
        form->AddLogLine("one");
        form->ShowWarning("File access error", "");
        form->AddLogLine("two");
    });
    EXPECT_EQ(Log(), "Data\none\ntwo\n");
    form->RunWindowCommand([&] {
        form->AddLogLine("three");
        throw ConversionError("Range check error");
    });
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"warning", "File access error"}, {"error", "Range check error."}}));
    EXPECT_EQ(logAtBox, (std::vector<std::string>{"Data\none\n", "Data\none\ntwo\nthree\n"}));
}

TEST_F(MainFormTest, StatusCaptionShowsTheModelCode) {
    form->SetStatusCaption("CV740");
    EXPECT_EQ(form->InfoStatGroupBox->title(), QStringLiteral("CV740"));
    form->SetStatusCaption(
        "CV\xE9"
        "00");
    EXPECT_EQ(Text(form->InfoStatGroupBox->title()),
              "CV\xE9"
              "00");
}

TEST_F(MainFormTest, TwelveStepsFillTheBarAndAThirteenthStartsItOver) {
    form->SetProgressMax(12);
    form->SetProgressStep(1);
    for (int step = 1; step <= 12; ++step) {
        form->StepProgress();
        EXPECT_EQ(form->ProgressBar1->value(), step);
    }
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum());
    form->StepProgress();
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    form->SetProgressMax(12);  // the same maximum again changes nothing
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    form->StepProgress();
    EXPECT_EQ(form->ProgressBar1->value(), 1);
}

TEST_F(MainFormTest, SetProgressMaxSetsTheBarsRange) {
    for (int max : {1, 12, 100, 20000}) {
        form->SetProgressMax(max);
        EXPECT_EQ(form->ProgressBar1->maximum(), max);
    }
    form->SetProgressMax(0);
    // An empty phonebook's bar is empty, not a busy indicator.
    EXPECT_LT(form->ProgressBar1->minimum(), form->ProgressBar1->maximum());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
}

TEST_F(MainFormTest, ANegativeMaximumIsRefusedInTheErrorBoxAndTheRangeStays) {
    form->SetProgressMax(12);
    bool after = false;
    form->RunWindowCommand([&] {
        form->SetProgressMax(-1);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(desktop.boxes, (Boxes{{"error", "TProgressBar property out of range."}}));
    EXPECT_EQ(form->ProgressBar1->maximum(), 12);
}

TEST_F(MainFormTest, OpenCancelledConvertsNothing) {
    form->State().InputFileName = "/earlier/cfgtxtfile";
    Open(std::nullopt);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Aborted}}));
    EXPECT_EQ(Log(), "Data\n");
    EXPECT_EQ(form->State().InputFileName, "/earlier/cfgtxtfile");
    EXPECT_FALSE(form->IsProcessRequested());
    EXPECT_EQ(desktop.currentDir, startDir.path());
    for (const char* name : OutputNames) {
        EXPECT_FALSE(Exists(startDir / name)) << name;
    }
}

TEST_F(MainFormTest, OpenConvertsTheChosenFileIntoTheStartUpFolder) {
    const std::string chosen = PlaceExample("cfgtxtfile");
    bool outputsBeforeTheMessageClosed = true;
    desktop.onBox = [&](const Box&) {
        outputsBeforeTheMessageClosed = Exists(startDir / UsersFileName);
    };
    Open(chosen);

    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_FALSE(outputsBeforeTheMessageClosed);  // the run starts once the box is closed
    EXPECT_EQ(form->State().InputFileName, chosen);
    EXPECT_TRUE(form->IsProcessRequested());
    EXPECT_EQ(desktop.currentDir, otherDir.path());  // the chosen file's folder

    // The same files as a run of the library on its own, in the start-up folder only.
    TempDir reference;
    RecordingView view;
    test::Convert(chosen, reference.path(), view);
    for (const char* name : OutputNames) {
        ASSERT_TRUE(Exists(startDir / name)) << name;
        EXPECT_EQ(ReadFile(startDir / name), ReadFile(reference / name)) << name;
        EXPECT_FALSE(Exists(otherDir / name)) << name;
    }

    EXPECT_EQ(form->InfoStatGroupBox->title(), QStringLiteral("CV740"));
    const std::string log = Log();
    // The body lines as read, each on a line of its own, from the count to the end line.
    EXPECT_EQ(log.rfind("Data\n" + TotalLine + "\nname=\"Modem 1 Admin\" phonenumber", 0), 0u)
        << log;
    // After the end line: where the files went, how many entries each holds, the check.
    const std::string end = "\n@End=\"phonebook\"\n" + EndLine + "\nFiles written to " +
                            startDir.path() +
                            "\n"
                            "  cvr50Administrators.txt: 5 entries\n"
                            "  cvr50users.csv: 7 entries\n"
                            "  cvr50inboundroutes.csv: 7 entries\n"
                            "Check: every entry was carried over as read\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end) << log;
    EXPECT_EQ(log.find("Kq7vL2xp"), std::string::npos);  // passwords masked
    EXPECT_NE(log.find("password=\"********\""), std::string::npos);
    EXPECT_EQ(form->ProgressBar1->maximum(), 12);
    EXPECT_EQ(form->ProgressBar1->value(), 12);
}

TEST_F(MainFormTest, OpenConvertsAFileOfAnotherNameWithNoCfgtxtfileBesideIt) {
    const std::string chosen = PlaceExample("phonebook.txt");
    Open(chosen);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_NE(ReadFile(startDir / UsersFileName).find("Alice Brown"), std::string::npos);
    EXPECT_NE(Log().find(EndLine), std::string::npos);
}

TEST_F(MainFormTest, OpenOfANameThatDoesNotExistDoesNothingAfterTheMessage) {
    WriteFile(startDir / UsersFileName, "older output");
    Open(otherDir / "not-there");
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_EQ(Log(), "Data\n");
    EXPECT_EQ(ReadFile(startDir / UsersFileName), "older output");
    EXPECT_FALSE(Exists(startDir / RoutesFileName));
}

TEST_F(MainFormTest, TheDialogStartsWithThePathChosenLast) {
    const std::string first = PlaceExample("cfgtxtfile");
    Open(first);
    Open(std::nullopt);
    Open(std::nullopt);
    EXPECT_EQ(desktop.openFileNames, (std::vector<std::string>{"cfgtxt*.*", first, first}));
}

TEST_F(MainFormTest, TheSameFileTwiceIsConvertedTwice) {
    const std::string chosen = PlaceExample("cfgtxtfile");
    Open(chosen);
    const std::string users = ReadFile(startDir / UsersFileName);
    WriteFile(startDir / UsersFileName, "stale");
    Open(chosen);
    EXPECT_EQ(ReadFile(startDir / UsersFileName), users);
    const std::string log = Log();
    const std::size_t firstRun = log.find(TotalLine);
    ASSERT_NE(firstRun, std::string::npos);
    EXPECT_NE(log.find(TotalLine, firstRun + 1), std::string::npos);  // the log is never cleared
    EXPECT_EQ(log.rfind("Data\n", 0), 0u);
}

TEST_F(MainFormTest, EveryRunStartsItsBarAtZero) {
    const std::string example = PlaceExample("cfgtxtfile");
    Open(example);
    Open(example);  // the same file again ends full, not at 11 of 12
    EXPECT_EQ(form->ProgressBar1->maximum(), 12);
    EXPECT_EQ(form->ProgressBar1->value(), 12);

    // A large run after a small one ends full too.
    std::string large = "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=40\r\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string n = std::to_string(i);
        large += "name=\"P " + n + "\" phonenumber=\"55" + n + "\" emailaddress=\"p" + n +
                 "@x\" userid=\"p" + n + "\" password=\"w\" security=1 phoneextension=\"" + n +
                 "\"\r\n";
    }
    WriteFile(otherDir / "large", large + "@End=\"phonebook\"\r\n");
    Open(otherDir / "large");
    EXPECT_EQ(form->ProgressBar1->maximum(), 40);
    EXPECT_EQ(form->ProgressBar1->value(), 40);
    EXPECT_EQ(desktop.boxes, (Boxes(3, {"message", Processing})));  // and no finding
}

TEST_F(MainFormTest, ARunWithFindingsListsThemAndAsksForALook) {
    const std::string config = otherDir / "findings";
    WriteFile(config,
              "model=\"CV310\"\r\ncmd=\"phonebook\" nentries=5\r\n"
              "name=\"A\" phonenumber=\"1\" emailaddress=\"a@x\" userid=\"a\" password=\"p\" "
              "security=0 phoneextension=\"1\"\r\n"
              "name=\"B\" phonenumber=\"2\" emailaddress=\"b@x\" userid=\"b\" password=\"p\" "
              "security=1 phoneextension=\"2\"\r\n"
              "name=\"C\" phonenumber=\"3\" emailaddress=\"c-x\" userid=\"a\" password=\"p\" "
              "security=0 phoneextension=\"x3\"\r\n"
              "@End=\"phonebook\"\r\n");
    std::string logAtTheWarning;
    desktop.onBox = [&](const Box& box) {
        if (box.kind == "warning") {
            logAtTheWarning = Log();
        }
    };
    Open(config);
    EXPECT_EQ(desktop.boxes,
              (Boxes{{"message", Processing},
                     {"warning", "2 entries need a look before the import. The log lists them."}}));
    const std::string tail = EndLine + "\nFiles written to " + startDir.path() +
                             "\n"
                             "  cvr50Administrators.txt: 2 entries\n"
                             "  cvr50users.csv: 1 entry\n"
                             "  cvr50inboundroutes.csv: 1 entry\n"
                             "Check: entry 1 (userid a): administrator entry written with the type "
                             "User\n"
                             "Check: entry 3 (userid a): phoneextension \"x3\" replaced by "
                             "\"0000\"\n"
                             "Check: entry 3 (userid a): emailaddress \"c-x\" has no \"@\"\n"
                             "Check: entry 3 (userid a): userid also in entry 1\n"
                             "Check: the phonebook announces 5 entries but 3 were converted\n";
    // The log shows the lines before the box asks for a look at them.
    EXPECT_EQ(logAtTheWarning.substr(logAtTheWarning.size() -
                                     std::min(logAtTheWarning.size(), tail.size())),
              tail)
        << logAtTheWarning;
    EXPECT_EQ(Log(), logAtTheWarning);
}

TEST(CheckWarningTest, CountsTheEntriesThatNeedALook) {
    const auto finding = [](long entry) { return Finding{entry, "u", {}, "x"}; };
    EXPECT_EQ(CheckWarning({finding(4), finding(4)}),
              "1 entry needs a look before the import. The log lists it.");
    EXPECT_EQ(CheckWarning({finding(0)}),
              "The phonebook needs a look before the import. The log says why.");
    EXPECT_EQ(CheckWarning({finding(2), finding(7), finding(7), finding(9), finding(0)}),
              "3 entries need a look before the import. The log lists them.");
}

TEST_F(MainFormTest, AnErrorEndsTheConversionAndTheWindowGoesOn) {
    const std::string broken = otherDir / "broken";
    WriteFile(broken,
              "model=\"CV310\"\r\n"
              "cmd=\"phonebook\" nentries=2\r\n"
              "name=\"One\" phonenumber=\"1\" emailaddress=\"a@b\" userid=\"u\" password=\"p\" "
              "security=0 phoneextension=\"10\"\r\n" +
                  std::string(300, 'x') + "\r\n@End=\"phonebook\"\r\n");
    Open(broken);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}, {"error", "Range check error."}}));
    EXPECT_TRUE(form->IsProcessRequested());
    EXPECT_EQ(form->InfoStatGroupBox->title(), QStringLiteral("CV310"));
    EXPECT_NE(Log().find("name=\"One\""), std::string::npos);  // the lines before the error stay
    EXPECT_EQ(Log().find(EndLine), std::string::npos);
    // What the check saw up to the stop is logged before the error box.
    const std::string checked =
        "Check: entry 1 (userid u): administrator entry written with the type User\n"
        "Check: the phonebook announces 2 entries but 1 was converted\n"
        "Range check error (line 4 is longer than 255 characters)\n";
    EXPECT_EQ(Log().substr(Log().size() - checked.size()), checked);

    desktop.boxes.clear();
    Open(PlaceExample("cfgtxtfile"));
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_NE(Log().find(EndLine), std::string::npos);
}

// The boxes keep their texts; the log says which file and why.
TEST_F(MainFormTest, TheLogNamesTheFileAndTheReasonOfAFileError) {
    ASSERT_EQ(::mkdir((startDir / "cvr50users.csv").c_str(), 0700), 0);
    Open(PlaceExample("cfgtxtfile"));
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing},
                                    {"warning", "File access error"},
                                    {"error", "I/O error 103."}}));
    const std::string users = startDir / "cvr50users.csv";
    EXPECT_NE(Log().find("File access error: " + users + ": Is a directory\n"), std::string::npos)
        << Log();
    EXPECT_NE(Log().find("I/O error 103 (" + users + " could not be created)\n"), std::string::npos)
        << Log();
    EXPECT_EQ(FileNames(startDir.path()), std::vector<std::string>{"cvr50users.csv"});
}

}  // namespace
}  // namespace cvr30::test
