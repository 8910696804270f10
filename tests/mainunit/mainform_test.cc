// The main form on Qt offscreen: its controls and menu, the log's widget, and the menu's
// connections to the commands, with a scripted stand-in for the boxes and the dialog. What the
// commands do is tested without a window (windowcommands_test.cc).
#include "mainunit/qt/mainform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's count of the bytes it handed out (its allocator_interface.h, which GCC does
// not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

#include "conversion/report.h"
#include "mainunit/captions.h"
#include "mainunit/helptext.h"
#include "mainunit/qt/logview.h"
#include "mainunit/settings.h"
#include "platform/qt/qtdesktop.h"
#include "support/fakedesktop.h"
#include "support/largeconfig.h"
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

// Reads a widget's text back as single bytes, to compare with the program's byte strings.
// Characters outside Latin-1 do not survive toLatin1(), so a test that expects one has to compare
// the QString itself.
std::string Text(const QString& text) {
    return text.toLatin1().toStdString();
}

// Finds the window through Qt's list of top-level widgets. The help box opens while the
// constructor still runs, when no variable of the test gives access to the form yet. Null when no
// such window exists.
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
        // The folder has to be set before the form is made: construction takes it as StartDir and
        // names it in the help text.
        desktop.currentDir = startDir.path();
        form = std::make_unique<TCVR30Conv>(desktop);
        // Construction has already shown the help box. Dropping it here lets each test compare
        // desktop.boxes with just the boxes that its own steps open.
        desktop.boxes.clear();
    }

    /// The log as its view gives it: every line selected and read back.
    std::string Log() const {
        Memo1()->SelectAll();
        return Memo1()->SelectedText().toStdString();
    }
    WindowCommands& Commands() const { return form->Commands(); }

    // The form's controls, by their names.
    LogView* Memo1() const { return Child<LogView>(form.get(), "Memo1"); }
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
    QAction* Stop1() const { return Child<QAction>(form.get(), "Stop1"); }
    QAction* Help1() const { return Child<QAction>(form.get(), "Help1"); }
    QAction* SaveReport1() const { return Child<QAction>(form.get(), "SaveReport1"); }
    QTabWidget* LogTabs() const { return Child<QTabWidget>(form.get(), "LogTabs"); }
    QTableView* FindingsView() const { return Child<QTableView>(form.get(), "FindingsView"); }
    QComboBox* FindingsFilter() const { return Child<QComboBox>(form.get(), "FindingsFilter"); }

    // The bundled example (model CV740, twelve entries) under the given name in otherDir.
    std::string PlaceExample(const std::string& name) const {
        // The input lies outside startDir, so outputs found in startDir show that the start-up
        // folder decides where they go, not the folder of the chosen file.
        const std::string path = otherDir / name;
        WriteFile(path, ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile"));
        return path;
    }

    // Open local file, answering the dialog with path (or Cancel).
    void Open(const std::optional<std::string>& path) {
        // The answer has to be queued first, because trigger() runs the whole command before it
        // returns and the fake dialog takes its answer during that call. An empty optional stands
        // for Cancel.
        desktop.openAnswers.push_back(path);
        Open1()->trigger();
    }

    // Members are destroyed in reverse order: the form goes first, then the desktop it was given a
    // reference to, and the two folders last. Keep form below desktop.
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
            log = form->Commands().Log().Text();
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
    EXPECT_EQ(File1()->actions(), (QList<QAction*>{Open1(), Connect1(), OpenFolder1(), Stop1(),
                                                   SaveReport1(), N1(), Exit1()}));
    EXPECT_TRUE(N1()->isSeparator());
    EXPECT_EQ(Help1()->menu(), nullptr);  // Help has no menu of its own

    // Open has a shortcut key, Ctrl+O, and Stop one, Escape, which the menu shows beside them.
    const std::tuple<QAction*, const char*, QKeySequence> items[] = {
        {Open1(), "&Open local file...", QKeySequence(QStringLiteral("Ctrl+O"))},
        {Connect1(), "&Connect to Corvindex...", QKeySequence()},
        {OpenFolder1(), "Open &folder", QKeySequence()},
        {Stop1(), "&Stop", QKeySequence(Qt::Key_Escape)},
        {SaveReport1(), "Save &report...", QKeySequence()},
        {Exit1(), "&Exit", QKeySequence()},
        {Help1(), "&Help", QKeySequence()}};
    for (const auto& [item, caption, shortcut] : items) {
        EXPECT_EQ(Text(item->text()), caption);
        EXPECT_EQ(form->findChild<QAction*>(item->objectName()), item);
        EXPECT_TRUE(item->isEnabled() && item->isVisible()) << caption;
        EXPECT_FALSE(item->isCheckable()) << caption;
        EXPECT_EQ(item->shortcut(), shortcut) << caption;
    }
    // Each item of the File menu has a letter of its own, so that Alt+F and the letter choose it.
    std::set<QChar> letters;
    for (const QAction* item : File1()->actions()) {
        const QString text = item->text().toUpper();
        const auto amp = text.indexOf(QLatin1Char('&'));
        if (!item->isSeparator()) {
            ASSERT_GE(amp, 0) << Text(item->text());
            EXPECT_TRUE(letters.insert(text.at(amp + 1)).second) << Text(item->text());
        }
    }
}

TEST_F(MainFormTest, HelpShowsTheHelpBoxAtOnce) {
    Help1()->trigger();
    // The second trigger shows that Help works repeatedly and that its text still names the
    // start-up folder.
    Help1()->trigger();
    EXPECT_EQ(desktop.boxes, (Boxes{{"information", HelpText(startDir.path())},
                                    {"information", HelpText(startDir.path())}}));
}

TEST_F(MainFormTest, ExitClosesTheWindowThatEndsTheProgram) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Qt ends the event loop when the last visible window with this attribute closes. No loop runs
    // in this test, so the attribute and the hidden window together stand for the program's end.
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

// One control's expected place. The geometry is relative to the parent named in placedIn, not to
// the window: Memo1 at (16, 24) in a group box at (16, 8) lies at (32, 32) in the client area.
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
        // The log where its text box stood, in a tab beside the findings' table.
        {"LogTabs", "InfoStatGroupBox", {16, 24, 673, 433}},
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
    EXPECT_EQ(LogTabs()->currentWidget(), Memo1());
    EXPECT_EQ(Text(LogTabs()->tabText(0)), "Log");
    EXPECT_EQ(Text(LogTabs()->tabText(1)), "Findings");
    EXPECT_TRUE(Memo1()->isVisible());
    EXPECT_GE(Memo1()->width(), 660);
    EXPECT_GE(Memo1()->height(), 390);
    // The label is as wide as its caption needs, at least the 89 pixels it was laid out with.
    EXPECT_EQ(Label1()->parentWidget()->objectName(), QStringLiteral("ClientArea"));
    EXPECT_EQ(Label1()->pos(), QPoint(440, 488));
    EXPECT_EQ(Label1()->height(), 13);
    EXPECT_GE(Label1()->width(), 89);
    EXPECT_GE(Label1()->width(), Label1()->fontMetrics().horizontalAdvance(Label1()->text()));
}

TEST_F(MainFormTest, ControlSettings) {
    EXPECT_EQ(InfoStatGroupBox()->title(), QStringLiteral("Information"));
    // The log scrolls: a row a line, the scroll bars of a list.
    EXPECT_EQ(Memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(Memo1()->focusPolicy(), Qt::StrongFocus);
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
    // Checks that the resource is still a palette image, so that the comparison below is made
    // against the picture meant by the comment above.
    ASSERT_EQ(picture.format(), QImage::Format_Indexed8);
    // Both sides are converted because QImage treats images of different formats as unequal, even
    // when their pixels look the same.
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

// A line wider than the log scrolls across: the scroll bar reaches its end, and the view then
// draws the line's last characters.
TEST_F(MainFormTest, ALineWiderThanTheLogScrollsAcross) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(Memo1()->horizontalScrollBar()->maximum(), 0);
    Commands().AddLogLine(std::string(300, 'w') + " the end");
    Commands().FlushView();
    QApplication::processEvents();
    QScrollBar* across = Memo1()->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    const int missing = Memo1()->fontMetrics().horizontalAdvance(QString(300, QLatin1Char('w')) +
                                                                 QStringLiteral(" the end")) -
                        Memo1()->viewport()->width();
    EXPECT_GE(across->maximum(), missing);
    // The text drawn at the right end of the last row, before and after scrolling there.
    const auto inkAtTheEnd = [&] {
        const QImage shown = Memo1()->viewport()->grab().toImage();
        const int row = Memo1()->fontMetrics().lineSpacing();
        int ink = 0;
        for (int y = row; y < 2 * row; ++y) {
            for (int x = shown.width() * 3 / 4; x < shown.width(); ++x) {
                ink += qGray(shown.pixel(x, y)) < 128;
            }
        }
        return ink;
    };
    EXPECT_GT(inkAtTheEnd(), 0);  // w after w
    across->setValue(across->maximum());
    QApplication::processEvents();
    EXPECT_GT(inkAtTheEnd(), 0);  // " the end"
    EXPECT_EQ(Log(), "Data\n" + std::string(300, 'w') + " the end\n");
}

// Lines are selected with the mouse and the keyboard as in a list, and Ctrl+C or the context
// menu's Copy puts them on the clipboard as text, a line break after each.
TEST_F(MainFormTest, LinesAreSelectedByMouseAndKeyboardAndCopiedAsText) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (int i = 1; i <= 100; ++i) {
        Commands().AddLogLine("line " + std::to_string(i));
    }
    Commands().FlushView();
    QApplication::processEvents();
    LogView* log = Memo1();
    // The view follows the end: the last line is in view.
    EXPECT_EQ(log->TopLine() + static_cast<std::size_t>(log->VisibleLines()), 101u);
    const int row = log->fontMetrics().lineSpacing();
    const auto rowCentre = [&](int r) { return QPoint(20, r * row + row / 2); };
    const auto copied = [] { return QGuiApplication::clipboard()->text().toStdString(); };
    QGuiApplication::clipboard()->clear();

    // Click a line, Shift+click another: both and those between.
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QTest::mouseClick(log->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(4));
    const std::size_t top = log->TopLine();
    EXPECT_EQ(log->Selection(), (LogLines{top + 2, 3}));
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied(), "line " + std::to_string(top + 2) + "\nline " + std::to_string(top + 3) +
                            "\nline " + std::to_string(top + 4) + "\n");

    // The keyboard: Home, then Shift+Down twice.
    QTest::keyClick(log, Qt::Key_Home);
    QTest::keyClick(log, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(log, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(log->Selection(), (LogLines{0, 3}));
    EXPECT_EQ(log->TopLine(), 0u);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied(), "Data\nline 1\nline 2\n");

    // Ctrl+A and the context menu's Copy: everything.
    QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(log->Selection(), (LogLines{0, 101}));
    Child<QAction>(log, "LogCopy")->trigger();
    EXPECT_EQ(copied(), Commands().Log().Text());

    // A drag from one line to another.
    QTest::mousePress(log->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QMouseEvent move(QEvent::MouseMove, QPointF(rowCentre(5)),
                     QPointF(log->mapToGlobal(rowCentre(5))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(log->viewport(), &move);
    QTest::mouseRelease(log->viewport(), Qt::LeftButton, {}, rowCentre(5));
    EXPECT_EQ(log->Selection(), (LogLines{1, 5}));

    // Lines that a command shows (a finding's entry) are selected and scrolled into view.
    log->SelectLines(60, 4);
    EXPECT_EQ(log->Selection(), (LogLines{60, 4}));
    EXPECT_LE(log->TopLine(), 60u);
    EXPECT_GE(log->TopLine() + static_cast<std::size_t>(log->VisibleLines()), 64u);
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
}

TEST_F(MainFormTest, TheModelCodeAndTheDevicesBytesShowAsTheirCharacters) {
    Commands().SetStatusCaption(
        "CV\xE9"
        "00");
    Commands().AddLogLine("M\xFCller \x80");
    Commands().FlushView();
    EXPECT_EQ(InfoStatGroupBox()->title(), QString::fromUtf8("CV\u00e9"
                                                             "00"));
    Memo1()->SelectAll();
    EXPECT_EQ(Memo1()->SelectedText(), QString::fromUtf8("Data\nM\u00fcller \u20ac\n"));
}

TEST_F(MainFormTest, TheBarFollowsTheCommandsRange) {
    Commands().SetProgressMax(12);
    Commands().StepProgress();
    Commands().FlushView();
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
    EXPECT_EQ(log.rfind("Data\nConverting " + chosen + "\n" + TotalLine +
                            "\nname=\"Modem 1 Admin\" phonenumber",
                        0),
              0u)
        << log;
    const std::string end = "\nFiles written to " + startDir.path() +
                            "\n  cvr50Administrators.txt: 5 entries\n  cvr50users.csv: 7 entries\n"
                            "  cvr50inboundroutes.csv: 7 entries\n";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), end.size())), end) << log;
    EXPECT_EQ(ProgressBar1()->maximum(), 12);
    EXPECT_EQ(ProgressBar1()->value(), 12);
}

// The log of a fresh window that opened the example, as examples/expected/window-log.txt holds it
// with the start-up folder written as "<start folder>" and the opened file as "<example>"; the
// Windows window's log is held to the same file.
TEST_F(MainFormTest, TheExamplesLogIsTheExpectedOne) {
    const std::string example = PlaceExample("cfgtxtfile");
    Open(example);
    EXPECT_EQ(LogWithMarks(Log(), example, startDir.path()),
              ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/expected/window-log.txt"));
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

// The heap that the program holds, in bytes: glibc's count of its arenas and its mapped
// blocks, or the sanitizer's of what it handed out.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

// A 50,000-entry run's log (150,009 lines) costs the window less than 200 bytes a line, and a
// second run adds only its own lines.
TEST_F(MainFormTest, ALongRunsLogCostsLessThan200BytesALine) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    constexpr int Entries = 50000;
    const std::string config = otherDir / "cfgtxtfile";
    WriteFile(config, LargeConfig(Entries));
    for (int run = 1; run <= 2; ++run) {
        const std::size_t lines = Commands().Log().LineCount();
        const std::size_t before = HeapInUse();
        Open(config);
        QApplication::processEvents();
        const std::size_t added = Commands().Log().LineCount() - lines;
        ASSERT_EQ(added, static_cast<std::size_t>(LargeConfigLogLines(Entries))) << run;
        const std::size_t after = HeapInUse();
        const double perLine =
            after > before ? static_cast<double>(after - before) / static_cast<double>(added) : 0;
        EXPECT_LT(perLine, 200.0) << "run " << run << ": " << after - before << " bytes";
        std::printf("run %d: %zu lines, %.1f bytes a line\n", run, added, perLine);
        // What the model holds is part of it: the text and a few bytes a line.
        EXPECT_GT(after,
                  before + Commands().Log().MemoryBytes() / static_cast<std::size_t>(run + 1))
            << run;
    }
    EXPECT_EQ(desktop.boxes, (Boxes(2, {"message", Processing})));
}

// The window keeps up during a run: the log's view follows the lines as they come, the bar
// moves, the cursor is busy, and an Open chosen meanwhile is refused with a box while the run
// goes on to its end.
TEST_F(MainFormTest, TheWindowKeepsUpDuringARunAndRefusesASecondOpen) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    constexpr int Entries = 90000;  // a count of five digits: the bar does not start over
    WriteFile(otherDir / "cfgtxtfile", LargeConfig(Entries));
    std::vector<std::size_t> topLines;
    std::vector<int> bar;
    bool busy = true;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        topLines.push_back(Memo1()->TopLine());
        bar.push_back(ProgressBar1()->value());
        busy = busy && form->cursor().shape() == Qt::BusyCursor;
        if (topLines.size() == 2) {
            desktop.openAnswers.push_back(otherDir / "cfgtxtfile");  // it must not be asked for
            Open1()->trigger();
        }
    });
    watcher.start(1);
    Open(otherDir / "cfgtxtfile");
    watcher.stop();

    const std::string refused =
        "A file is being converted. Wait until it is done, or stop it "
        "with File, Stop (Esc), then try again.";
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}, {"message", refused}}));
    ASSERT_GE(topLines.size(), 3u) << "the window handled no events during the run";
    EXPECT_TRUE(busy);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_LT(topLines.front(), topLines.back());  // the view followed the lines down
    EXPECT_LT(bar.front(), bar.back());
    EXPECT_LT(bar.back(), ProgressBar1()->maximum());  // seen on its way
    EXPECT_EQ(desktop.openFileNames.size(), 1u);
    EXPECT_EQ(ProgressBar1()->value(), ProgressBar1()->maximum());
    EXPECT_EQ(Commands().Log().LineCount(),
              static_cast<std::size_t>(1 + LargeConfigLogLines(Entries)));
    // The view shows the run's last lines.
    EXPECT_EQ(Memo1()->TopLine() + static_cast<std::size_t>(Memo1()->VisibleLines()),
              Commands().Log().LineCount());
}

struct StopCase {
    const char* name;
    bool close;  // the close box rather than Escape
};

class StopDuringARunTest : public MainFormTest, public testing::WithParamInterface<StopCase> {};

// Escape (File, Stop) or a close during a run stops it at once: the earlier files stay exactly
// as they were, no box asks or tells anything, and after a close the window is gone.
TEST_P(StopDuringARunTest, LeavesTheEarlierFilesAsTheyWere) {
    Open(PlaceExample("cfgtxtfile"));
    const auto earlier = OutputFilesIn(startDir.path());
    desktop.boxes.clear();
    WriteFile(otherDir / "large", LargeConfig(300000));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    int barAtTheStop = 0;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (ProgressBar1()->value() > 0 && barAtTheStop == 0) {
            barAtTheStop = ProgressBar1()->value();
            if (GetParam().close) {
                form->close();
            } else {
                QTest::keyClick(form.get(), Qt::Key_Escape);
            }
        }
    });
    stopper.start(1);
    Open(otherDir / "large");
    stopper.stop();

    EXPECT_GT(barAtTheStop, 0);
    EXPECT_EQ(form->isVisible(), !GetParam().close);
    EXPECT_EQ(desktop.boxes, (Boxes{{"message", Processing}}));
    EXPECT_LT(ProgressBar1()->value(), ProgressBar1()->maximum());  // it stopped on its way
    EXPECT_EQ(OutputFilesIn(startDir.path()), earlier);
    EXPECT_EQ(FileNames(startDir.path()).size(), 3u);
    const std::string stopped =
        "Interrupted; the files in " + startDir.path() + " were left as they were\n";
    const std::string log = Commands().Log().Text();
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), stopped.size())), stopped);
}

INSTANTIATE_TEST_SUITE_P(Table, StopDuringARunTest,
                         testing::Values(StopCase{"Escape", false}, StopCase{"Close", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run with findings: the warning box offers the table, which shows them in the tab beside
// the log; a click on a column's title sorts by it, the filter narrows the rows to one kind,
// and the tab's "Save report..." writes them all.
TEST_F(MainFormTest, TheFindingsTabShowsSortsFiltersAndSavesTheFindings) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const std::string chosen = otherDir / "cfgtxtfile";
    WriteFile(chosen, ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile-with-findings"));
    desktop.questionAnswers = {true};
    Open(chosen);
    ASSERT_EQ(desktop.boxes.size(), 2u);
    EXPECT_EQ(desktop.boxes[1].kind, "question");
    EXPECT_EQ(LogTabs()->currentWidget()->objectName(), QStringLiteral("FindingsPage"));
    EXPECT_EQ(Text(LogTabs()->tabText(1)), "Findings (6)");
    QAbstractItemModel* model = FindingsView()->model();
    ASSERT_EQ(model->rowCount(), 6);
    ASSERT_EQ(model->columnCount(), 7);
    const auto cell = [model](int row, int column) {
        return model->data(model->index(row, column)).toString().toStdString();
    };
    const auto kinds = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown.push_back(cell(row, 3));
        }
        return shown;
    };
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("What was read"));
    EXPECT_EQ(cell(1, 0), "3");
    EXPECT_EQ(cell(1, 4), "Anna M\u00fcller");  // the device's byte as its character
    EXPECT_EQ(cell(5, 0), "");
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            EXPECT_EQ(cell(row, column).find("Tp9sKd2w"), std::string::npos);
        }
    }

    // A click on "Kind", then another: by kind, then the other way round.
    QHeaderView* header = FindingsView()->horizontalHeader();
    const auto clickTitle = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, 5));
    };
    clickTitle(3);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"administrator as User", "count mismatch",
                                                 "duplicate userid", "e-mail without @",
                                                 "extension replaced", "lost characters"}));
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle(3);
    EXPECT_EQ(kinds().front(), "lost characters");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The filter: every kind, then each kind with its count.
    ASSERT_EQ(FindingsFilter()->count(), 7);
    EXPECT_EQ(FindingsFilter()->itemText(0), QStringLiteral("Every kind (6)"));
    FindingsFilter()->setCurrentIndex(4);
    emit FindingsFilter()->activated(4);
    EXPECT_EQ(kinds(), std::vector<std::string>{"e-mail without @"});
    EXPECT_EQ(FindingsFilter()->currentIndex(), 4);

    const std::string report = otherDir / "report.csv";
    desktop.saveAnswers = {report};
    QTest::mouseClick(Child<QPushButton>(form.get(), "SaveReportButton"), Qt::LeftButton);
    const FindingsTable& table = Commands().Table();
    EXPECT_EQ(ReadFile(report), FindingsReport(table.AllFindings(), table.Heading()));
    EXPECT_EQ(ReadCsv(ReadFile(report)).size(), 6u + 6u);
    // The menu's "Save report..." is the same command.
    desktop.saveAnswers = {otherDir / "again.csv"};
    SaveReport1()->trigger();
    EXPECT_EQ(ReadFile(otherDir / "again.csv"), ReadFile(report));

    // A double click on a finding: its entry's lines, selected in the log in front.
    FindingsFilter()->setCurrentIndex(0);
    emit FindingsFilter()->activated(0);
    int row = 0;
    while (row < model->rowCount() && cell(row, 0) != "4") {
        ++row;
    }
    ASSERT_LT(row, model->rowCount());
    const QRect place = FindingsView()->visualRect(model->index(row, 1));
    QTest::mouseClick(FindingsView()->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(FindingsView()->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_EQ(LogTabs()->currentWidget(), Memo1());
    const std::optional<LogLines> lines = Commands().Log().EntryLines(0, 4);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(Memo1()->Selection(), *lines);
    EXPECT_NE(Memo1()->SelectedText().toStdString().find("phoneextension=\"ext202\""),
              std::string::npos);
}

}  // namespace
}  // namespace cvr30::test
