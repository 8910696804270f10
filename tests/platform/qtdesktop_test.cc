// The Qt implementation of the dialogs and system queries, driven as a user would: each box
// or dialog is looked at and closed while its exec() runs.
#include "platform/qt/qtdesktop.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "mainunit/helptext.h"
#include "support/qttestutil.h"
#include "support/testutil.h"

namespace cvr30::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* Title = "Cvr30conv";

// What a message box showed while it was open.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool closed = false;
};

// What an open message box shows.
SeenBox SeenOf(const QMessageBox* box) {
    SeenBox seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
        seen.buttons << button->text();
    }
    return seen;
}

enum class CloseBy { OkButton, Escape, CloseBox };
// Indexed by the enumerator's value, so the names must stay in the order of CloseBy; Escape is 1
// and gives "ByEscape".
const char* const CloseByNames[] = {"ByOk", "ByEscape", "ByCloseBox"};
void PrintTo(CloseBy closeBy, std::ostream* out) {
    *out << CloseByNames[static_cast<int>(closeBy)];
}

// One way of showing a box, held as a pointer to the QtDesktop method, with the icon and caption
// expected of it.
struct BoxKind {
    const char* name;
    void (QtDesktop::*show)(const std::string&);
    QMessageBox::Icon icon;
    const char* caption;
    // GoogleTest finds this by argument-dependent lookup and prints the short name where it would
    // otherwise dump the bytes of the struct.
    friend void PrintTo(const BoxKind& kind, std::ostream* out) { *out << kind.name; }
};

// Information and Warning have captions of their own; the other two show the title that the
// desktop was constructed with.
const BoxKind BoxKinds[] = {
    {"Information", &QtDesktop::ShowInformation, QMessageBox::Information, "Information"},
    {"Warning", &QtDesktop::ShowWarning, QMessageBox::Warning, "Warning"},
    {"Message", &QtDesktop::ShowMessage, QMessageBox::NoIcon, Title},
    {"ApplicationError", &QtDesktop::ShowApplicationError, QMessageBox::Critical, Title},
};

// Combined below from four kinds and three ways of closing, which makes twelve tests.
class MessageBoxTest : public testing::TestWithParam<std::tuple<BoxKind, CloseBy>> {};

TEST_P(MessageBoxTest, ShowsItsTextUntilClosed) {
    const auto [kind, closeBy] = GetParam();
    QtDesktop desktop(Title);
    SeenBox seen;
    OnNextModal([&seen, closeBy = closeBy](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = SeenOf(box);
        switch (closeBy) {
            case CloseBy::OkButton:
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                break;
            case CloseBy::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case CloseBy::CloseBox:
                box->close();
                break;
        }
    });
    // Returns only once the box is closed; a carriage return is a line break.
    (desktop.*kind.show)("first line\rsecond <b>line</b>\r\nthird");
    EXPECT_EQ(seen.caption, QString::fromLatin1(kind.caption));
    EXPECT_EQ(seen.text, QStringLiteral("first line\nsecond <b>line</b>\nthird"));
    EXPECT_EQ(seen.icon, kind.icon);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Joins both parameters into a name such as "WarningByEscape". GoogleTest requires these names to
// be unique and made of letters, digits and underscores.
std::string BoxCaseName(const testing::TestParamInfo<MessageBoxTest::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) +
           CloseByNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MessageBoxTest,
                         testing::Combine(testing::ValuesIn(BoxKinds),
                                          testing::Values(CloseBy::OkButton, CloseBy::Escape,
                                                          CloseBy::CloseBox)),
                         BoxCaseName);

// The size and the text lines of a box while it is open.
struct BoxLayout {
    QSize size;
    QRect place;        // with the room of a title bar above it
    int textLines = 0;  // lines of the box's text as it is wrapped
    int lineHeight = 0;
    int textWidth = 0;
    bool scrolls = false;
    QRect button;  // the OK button, in the box
    QRect screen;
};

BoxLayout LayoutOfBox(const std::string& title, void (QtDesktop::*show)(const std::string&),
                      const std::string& text) {
    QtDesktop desktop(title);
    BoxLayout seen;
    OnNextModal([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        QTest::qWait(20);  // sized at its showing
        seen.size = box->size();
        seen.place = box->geometry().marginsAdded(WindowFrame(*box));
        seen.screen = box->screen()->availableGeometry();
        // The box's own label, or the one that scrolls in its place.
        auto* label = box->findChild<QLabel*>(QStringLiteral("ScrolledText"));
        seen.scrolls = label != nullptr;
        if (label == nullptr) {
            label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        }
        ASSERT_NE(label, nullptr);
        seen.lineHeight = label->fontMetrics().lineSpacing();
        seen.textWidth = label->width();
        seen.textLines = label->fontMetrics()
                             .boundingRect(QRect(0, 0, label->width(), QWIDGETSIZE_MAX),
                                           Qt::TextWordWrap, label->text())
                             .height() /
                         seen.lineHeight;
        const QAbstractButton* ok = box->button(QMessageBox::Ok);
        seen.button = QRect(ok->mapTo(box, QPoint(0, 0)), ok->size());
        box->close();
    });
    (desktop.*show)(text);
    return seen;
}

TEST(MessageBoxLayoutTest, TextWrapsAtHalfTheScreenAndTheCaptionFits) {
    // Lines of a width between Qt's usual limit of 500 pixels and half the screen stay whole.
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(screen.width() / 2, 500 + 200)
        << "needs a wide screen: "
           "QT_QPA_PLATFORM=offscreen:configfile=tests/platform/widescreen.json";
    std::string line = "words";
    while (metrics.horizontalAdvance(QString::fromStdString(line + " more")) <
           std::min(screen.width() / 2 - 20, 900)) {
        line += " more";
    }
    const BoxLayout fits =
        LayoutOfBox(Title, &QtDesktop::ShowInformation, line + "\r" + line + "\rshort");
    EXPECT_EQ(fits.textLines, 3);
    EXPECT_LE(fits.textWidth, screen.width() / 2);
    EXPECT_FALSE(fits.scrolls);

    // A longer text wraps at half the screen.
    std::string longText;
    for (int i = 0; i < 60; ++i) {
        longText += "word" + std::to_string(i) + " ";
    }
    const BoxLayout wraps = LayoutOfBox(Title, &QtDesktop::ShowWarning, longText);
    EXPECT_GT(wraps.textLines, 1);
    EXPECT_LE(wraps.textWidth, screen.width() / 2);
    EXPECT_GE(wraps.textWidth, screen.width() / 2 - 10);
    EXPECT_TRUE(screen.contains(wraps.place));

    // A short text under a caption: the box is wider than the caption needs with a title
    // bar's icon and buttons beside it.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const BoxLayout error =
        LayoutOfBox("cvr30conv", &QtDesktop::ShowApplicationError, "I/O error 103.");
    EXPECT_GE(error.size.width(),
              QFontMetrics(bold).horizontalAdvance(QStringLiteral("cvr30conv")) + 120);
    EXPECT_EQ(error.textLines, 1);
}

// A text that would make the box taller than the screen scrolls in the box, which stays on the
// screen with its title bar and its button; so does the help text, where the screen is small
// for it (a run at 144 DPI on a screen of 1024 x 768).
TEST(MessageBoxLayoutTest, ABoxTallerThanTheScreenScrolls) {
    std::string tall;
    for (int i = 0; i < 300; ++i) {
        tall += "line " + std::to_string(i) + "\r";
    }
    const std::string help = HelpText("/home/administrator/cvr50-import");
    for (const std::string& text : {tall, help}) {
        const BoxLayout seen = LayoutOfBox(Title, &QtDesktop::ShowInformation, text);
        EXPECT_TRUE(seen.screen.contains(seen.place))
            << text.size() << " characters: " << seen.place.x() << "," << seen.place.y() << " "
            << seen.place.width() << "x" << seen.place.height() << " in " << seen.screen.width()
            << "x" << seen.screen.height();
        EXPECT_TRUE(QRect(QPoint(0, 0), seen.size).contains(seen.button));
        if (!seen.scrolls) {  // the help text on a screen that has room for it
            EXPECT_LE(seen.textLines * seen.lineHeight, seen.size.height());
        }
        EXPECT_LE(seen.textWidth, seen.screen.width() / 2);
    }
    EXPECT_TRUE(LayoutOfBox(Title, &QtDesktop::ShowInformation, tall).scrolls);
}

// Types text into the input box's edit field, then closes the box with a key.
std::string AnswerInputBox(const std::string& defaultText, const QString& typed, int key,
                           QString* selectedAtStart = nullptr) {
    QtDesktop desktop(Title);
    // Captures by value, so the lambda holds its own copies of the typed text and the key; the
    // copied pointer still refers to the caller's string, which outlives the blocking InputBox
    // call.
    OnNextModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("IP Address"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Enter the address"));
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Must be read before the typing, which replaces the selection.
        if (selectedAtStart != nullptr) {
            *selectedAtStart = edit->selectedText();
        }
        // The default is not cleared first: the typed text replaces it only because it starts out
        // selected. Without the selection the two would be joined.
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, static_cast<Qt::Key>(key));
    });
    return desktop.InputBox("IP Address", "Enter the address", defaultText);
}

TEST(InputBoxTest, OkGivesTheTypedTextOverTheSelectedDefault) {
    QString selected;
    EXPECT_EQ(AnswerInputBox("0.0.0.0", "192.0.2.7", Qt::Key_Return, &selected), "192.0.2.7");
    EXPECT_EQ(selected, QStringLiteral("0.0.0.0"));
}

TEST(InputBoxTest, CancelGivesTheDefault) {
    // The address typed before Escape is dropped, and the caller gets the default back, not an
    // empty string.
    EXPECT_EQ(AnswerInputBox("0.0.0.0", "192.0.2.7", Qt::Key_Escape), "0.0.0.0");
}

TEST(InputBoxTest, TakesAtMost255Characters) {
    // Of the 300 nines typed, the last 45 are refused and the first 255 are returned on Return.
    EXPECT_EQ(AnswerInputBox("0.0.0.0", QString(300, QLatin1Char('9')), Qt::Key_Return),
              std::string(255, '9'));
}

// A folder of its own with a configuration file and another file, and the process's current
// directory restored afterwards.
class OpenDialogTest : public testing::Test {
protected:
    // Leaves three entries in the folder, two files and "sub". The waits for at least 3 rows in
    // these tests count on that number, so adding an entry here means changing them.
    void SetUp() override {
        WriteFile(folder_ + "/cfgtxtfile", "model=\"CV310\"\n");
        WriteFile(folder_ + "/other.txt", "other\n");
        fs::create_directory(folder_ + "/sub");
        startDir_ = desktop_.CurrentDirectory();
    }
    // Runs before the fixture's members are destroyed, so the process has left the test folder by
    // the time temp_ goes.
    void TearDown() override { desktop_.SetCurrentDirectory(startDir_); }

    // The file dialog's name box.
    static QLineEdit* NameBox(QFileDialog* dialog) {
        // An object name inside Qt's own file dialog, which a native system dialog would not have.
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    // Types a name over the name box's text and confirms it with Return, as a user does once
    // the folder's files are listed (the listing then no longer changes the selection).
    static void TypeName(QFileDialog* dialog, const QString& name) {
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        // Qt's file model fills in the background, so the rows appear some time after the dialog
        // does.
        ASSERT_TRUE(WaitUntil([list] { return list->model()->rowCount(list->rootIndex()) >= 3; }));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        NameBox(dialog)->setFocus();
        NameBox(dialog)->selectAll();
        QTest::keyClicks(NameBox(dialog), name);
        QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    }

    TempDir temp_;
    QtDesktop desktop_{Title};
    // Must be declared after temp_, as members are initialised in that order. The canonical form
    // resolves symbolic links, so that comparisons with the paths that the dialog and the system
    // report hold.
    std::string folder_ = fs::canonical(temp_.path()).string();
    std::string startDir_;
};

TEST_F(OpenDialogTest, StartsAtTheGivenPathShownWholeAndSelectedAndReturnsTheChosenFullPath) {
    QString shownName, listedName, selectedName, shownFolder;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(NameBox(dialog), nullptr);
        shownName = NameBox(dialog)->text();
        shownFolder = dialog->directory().absolutePath();
        // Once the folder's files are listed, the name box still shows the whole path.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(WaitUntil([list] { return list->model()->rowCount(list->rootIndex()) >= 3; }));
        QTest::qWait(50);
        listedName = NameBox(dialog)->text();
        selectedName = NameBox(dialog)->selectedText();
        TypeName(dialog, QStringLiteral("other.txt"));
    });
    EXPECT_EQ(desktop_.RunOpenDialog(folder_ + "/cfgtxtfile", ""), folder_ + "/other.txt");
    const QString whole = QString::fromStdString(folder_ + "/cfgtxtfile");
    EXPECT_EQ(shownName, whole);
    EXPECT_EQ(listedName, whole);
    EXPECT_EQ(selectedName, whole);  // so that typing replaces it
    EXPECT_EQ(shownFolder, QString::fromStdString(folder_));
}

TEST_F(OpenDialogTest, TheWholePathShownIsTheOneConfirmed) {
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(WaitUntil([list] { return list->model()->rowCount(list->rootIndex()) >= 3; }));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        NameBox(dialog)->setFocus();
        QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(desktop_.RunOpenDialog(folder_ + "/cfgtxtfile", ""), folder_ + "/cfgtxtfile");
}

TEST_F(OpenDialogTest, AcceptsANameThatDoesNotExist) {
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        TypeName(dialog, QStringLiteral("not-there.cfg"));
    });
    EXPECT_EQ(desktop_.RunOpenDialog(folder_ + "/cfgtxtfile", ""), folder_ + "/not-there.cfg");
}

TEST_F(OpenDialogTest, AWildcardNameNarrowsTheListInsteadOfReturning) {
    ASSERT_TRUE(desktop_.SetCurrentDirectory(folder_));
    WriteFile(folder_ + "/cfgtxt.bak", "older\n");
    QString shownName;
    QStringList listed;
    bool stayedOpen = false;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownName = NameBox(dialog)->text();
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(WaitUntil([list] { return list->model()->rowCount(list->rootIndex()) >= 4; }));
        QTest::keyClick(NameBox(dialog), Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        // The files that the list shows now: the folder stays, other.txt goes.
        WaitUntil([list] { return list->model()->rowCount(list->rootIndex()) == 3; });
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            listed << list->model()->index(row, 0, list->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    EXPECT_EQ(desktop_.RunOpenDialog("cfgtxt*.*", ""), std::nullopt);
    EXPECT_EQ(shownName, QStringLiteral("cfgtxt*.*"));
    EXPECT_TRUE(stayedOpen);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("cfgtxt.bak"), QStringLiteral("cfgtxtfile"),
                                   QStringLiteral("sub")}));
}

TEST(WildcardPatternsTest, AFinalDotStarAlsoMatchesANameWithoutADot) {
    // A final ".*" adds the same pattern without it, so "*.*" also gives "*". "cfg?.txt" does not
    // end that way, and ".*" alone stays single, since removing it would leave an empty pattern.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("cfgtxt*.*"), {QStringLiteral("cfgtxt*.*"), QStringLiteral("cfgtxt*")}},
        {QStringLiteral("*.*"), {QStringLiteral("*.*"), QStringLiteral("*")}},
        {QStringLiteral("cfg?.txt"), {QStringLiteral("cfg?.txt")}},
        {QStringLiteral(".*"), {QStringLiteral(".*")}},
    };
    for (const auto& [typed, patterns] : cases) {
        EXPECT_EQ(WildcardPatterns(typed), patterns) << typed.toStdString();
    }
}

TEST_F(OpenDialogTest, CancelReturnsNothingAndLeavesTheCurrentDirectory) {
    ASSERT_TRUE(desktop_.SetCurrentDirectory(folder_));
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(folder_ + "/sub"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(desktop_.RunOpenDialog("cfgtxt*.*", ""), std::nullopt);
    EXPECT_EQ(desktop_.CurrentDirectory(), folder_);
}

TEST_F(OpenDialogTest, StandsCentredWithAThirdOfTheFreeHeightAbove) {
    QRect frame, free;
    OnNextModal([&](QWidget* modal) {
        frame = modal->frameGeometry();
        free = modal->screen()->availableGeometry();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    desktop_.RunOpenDialog("cfgtxt*.*", "");
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_NEAR(frame.left() - free.left(), free.right() - frame.right(), 2);
    EXPECT_NEAR(2 * (frame.top() - free.top()), free.bottom() - frame.bottom(), 3);
}

// A name without a folder starts in the folder given (the kept one), wherever the current
// directory is; a path starts in its own folder.
TEST_F(OpenDialogTest, ANameWithoutAFolderStartsInTheFolderGiven) {
    ASSERT_TRUE(desktop_.SetCurrentDirectory(folder_ + "/sub"));
    const std::pair<std::string, std::string> cases[] = {
        {"cfgtxt*.*", folder_},
        {folder_ + "/sub/cfgtxtfile", folder_},
    };
    for (const auto& [name, folder] : cases) {
        QString shownFolder, shownName;
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            shownFolder = dialog->directory().absolutePath();
            shownName = NameBox(dialog)->text();
            dialog->reject();
        });
        EXPECT_EQ(desktop_.RunOpenDialog(name, folder), std::nullopt);
        EXPECT_EQ(shownName, QString::fromStdString(name));
        EXPECT_EQ(shownFolder, QString::fromStdString(name[0] == '/' ? folder_ + "/sub" : folder_))
            << name;
    }
    EXPECT_EQ(desktop_.CurrentDirectory(), folder_ + "/sub");
}

TEST_F(OpenDialogTest, CurrentDirectoryMovesOnlyIntoAFolderThatExists) {
    ASSERT_TRUE(desktop_.SetCurrentDirectory(folder_ + "/sub"));
    EXPECT_EQ(desktop_.CurrentDirectory(), folder_ + "/sub");
    // A failed change returns false and must leave the earlier directory in force.
    EXPECT_FALSE(desktop_.SetCurrentDirectory(folder_ + "/missing"));
    EXPECT_EQ(desktop_.CurrentDirectory(), folder_ + "/sub");
}

// The folder of the open dialog outlasts the desktop, as it outlasts a start of the window, in
// the settings file and nothing else there; a folder of any bytes comes back as it went.
TEST(KeptFolderTest, TheOpenDialogsFolderIsKeptInTheSettingsFileAlone) {
    TempDir settings;
    const QString file = QString::fromStdString(settings / "cvr30conv.conf");
    EXPECT_EQ(QtDesktop(Title, file).LoadOpenDialogFolder(), "");  // none kept yet
    for (const std::string folder : {"/srv/cvr30/import", "/home/Anna M\xc3\xbcller/cvr30"}) {
        QtDesktop(Title, file).SaveOpenDialogFolder(folder);
        EXPECT_EQ(QtDesktop(Title, file).LoadOpenDialogFolder(), folder);
    }
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).allKeys(),
              QStringList{QStringLiteral("OpenDialog/Folder")});
}

}  // namespace

// Takes the URLs that QDesktopServices would hand to the desktop's file manager.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

// The folder goes to the desktop's services as its file: URL, which they hand to the file
// manager (xdg-open) as one argument.
TEST(FileManagerTest, TheFolderGoesToTheDesktopAsItsFileUrl) {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
    for (const std::string folder : {"/srv/cvr30 import", "/tmp/a;b$(c)"}) {
        EXPECT_TRUE(QtDesktop(Title).OpenFolder(folder));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(recorder.urls, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/srv/cvr30 import")),
                                          QUrl::fromLocalFile(QStringLiteral("/tmp/a;b$(c)"))}));
    EXPECT_EQ(recorder.urls.value(0).toLocalFile(), QStringLiteral("/srv/cvr30 import"));
}

// The findings' question: a warning box with Yes (the default) and No, which Escape and the
// close box answer too.
TEST(QuestionBoxTest, AnswersYesOnlyForYes) {
    enum class Answer { Yes, Enter, No, Escape, CloseBox };
    for (const Answer answer :
         {Answer::Yes, Answer::Enter, Answer::No, Answer::Escape, Answer::CloseBox}) {
        QtDesktop desktop(Title);
        SeenBox seen;
        OnNextModal([&seen, answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = SeenOf(box);
            switch (answer) {
                case Answer::Yes:
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                    break;
                case Answer::Enter:
                    QTest::keyClick(box, Qt::Key_Return);
                    break;
                case Answer::No:
                    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
                    break;
                case Answer::Escape:
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                case Answer::CloseBox:
                    box->close();
                    break;
            }
        });
        const bool yes = desktop.AskWarning("6 findings. Show them?");
        EXPECT_EQ(yes, answer == Answer::Yes || answer == Answer::Enter)
            << static_cast<int>(answer);
        EXPECT_EQ(seen.caption, QStringLiteral("Warning"));
        EXPECT_EQ(seen.text, QStringLiteral("6 findings. Show them?"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    }
}

// The report's save dialog starts in the folder with the name given; a name typed without an
// ending gets ".csv"; Cancel gives nothing.
TEST_F(OpenDialogTest, TheSaveDialogGivesTheNameTypedWithItsEnding) {
    QString shownName, shownFolder, caption;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        shownName = NameBox(dialog)->text();
        shownFolder = dialog->directory().absolutePath();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        NameBox(dialog)->setFocus();
        NameBox(dialog)->selectAll();
        QTest::keyClicks(NameBox(dialog), QStringLiteral("kept"));
        QTest::keyClick(NameBox(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(desktop_.RunSaveDialog(folder_, "findings-CV740.csv"), folder_ + "/kept.csv");
    EXPECT_EQ(caption, QStringLiteral("Save report"));
    EXPECT_EQ(shownName, QStringLiteral("findings-CV740.csv"));
    EXPECT_EQ(shownFolder, QString::fromStdString(folder_));
    OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(desktop_.RunSaveDialog(folder_, "r.csv"), std::nullopt);
}

TEST(VersionQueryTest, ThisSystemHasNoVersionNumber) {
    // Zero is the answer for a system without such a number.
    EXPECT_EQ(QtDesktop(Title).OsMajorVersion(), 0);
}

}  // namespace
}  // namespace cvr30::test

#include "qtdesktop_test.moc"
