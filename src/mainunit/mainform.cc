#include "mainunit/mainform.h"

#include <QAction>
#include <QBitmap>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "devicefetch/connect.h"
#include "mainunit/captions.h"
#include "mainunit/helptext.h"
#include "mainunit/menucommand.h"
#include "mainunit/settings.h"

namespace cvr30 {

namespace {

constexpr int LinesPerParagraph = 64;

constexpr int ClientWidth = 736;
constexpr int ClientHeight = 541;

// The folder part of a full path: "/" for a file at the root, empty for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Appends text to the log's pending lines: a carriage return and line feed, a lone carriage
// return and a lone line feed each become one line break.
void AppendLogText(std::string& pending, std::string_view text) {
    for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;) {
        pending.append(text.substr(0, cr));
        pending += '\n';
        text.remove_prefix(cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1));
    }
    pending.append(text);
}

QLabel* NewLogo(QWidget* parent) {
    auto* image = new QLabel(parent);
    QPixmap logo(QStringLiteral(":/cvr30conv/logo.png"));
    // Drawn transparent: the colour of the bottom-left pixel lets the background through.
    const QImage pixels = logo.toImage();
    if (!pixels.isNull()) {
        logo.setMask(
            logo.createMaskFromColor(pixels.pixelColor(0, pixels.height() - 1), Qt::MaskInColor));
    }
    image->setPixmap(logo);
    image->setScaledContents(true);
    return image;
}

}  // namespace

TCVR30Conv::TCVR30Conv(Desktop& desktop, QWidget* parent) : QMainWindow(parent), desktop_(desktop) {
    setObjectName(QStringLiteral("CVR30Conv"));
    // A fixed single border with the system menu and the close box, no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The program's 32 x 32 picture, with the icon theme's other sizes for panels and switchers.
    QIcon icon(QStringLiteral(":/cvr30conv/cvr30conv.png"));
    for (const int size : {16, 48, 64, 128, 256}) {
        icon.addFile(
            QStringLiteral(":/cvr30conv/icons/hicolor/%1x%1/apps/cvr30conv.png").arg(size));
    }
    setWindowIcon(icon);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);

    CreateMenu();
    CreateControls();
    setFixedSize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
    FormCreate();
}

void TCVR30Conv::CreateMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);  // the menu bar belongs to the window's layout

    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = File1->addAction(QStringLiteral("&Open local file..."), this, &TCVR30Conv::Open1Click);
    Open1->setObjectName(QStringLiteral("Open1"));
    Connect1 = File1->addAction(QStringLiteral("&Connect to Corvindex..."), this,
                                &TCVR30Conv::Connect1Click);
    Connect1->setObjectName(QStringLiteral("Connect1"));
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit1 = File1->addAction(QStringLiteral("&Exit"), this, &TCVR30Conv::Exit1Click);
    Exit1->setObjectName(QStringLiteral("Exit1"));

    // Help is a command on the menu bar itself, with no menu of its own.
    Help1 =
        MainMenu1->addAction(QStringLiteral("&Help"), this, &TCVR30Conv::ShowHelpDialogBoxAgain);
    Help1->setObjectName(QStringLiteral("Help1"));
}

void TCVR30Conv::CreateControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(ClientWidth, ClientHeight);
    QPalette white = client->palette();
    white.setColor(QPalette::Window, Qt::white);
    client->setPalette(white);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    InfoStatGroupBox = new QGroupBox(QStringLiteral("Information"), client);
    InfoStatGroupBox->setObjectName(QStringLiteral("InfoStatGroupBox"));
    InfoStatGroupBox->setGeometry(16, 8, 705, 465);

    Memo1 = new QPlainTextEdit(InfoStatGroupBox);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 24, 673, 433);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Words wrap at their boundaries; a word longer than the log is wide wraps anywhere, so
    // that none of it is lost past the right edge.
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setUndoRedoEnabled(false);  // the log only grows; an undo copy of it would too
    Memo1->setPlainText(QStringLiteral("Data\n"));

    Label1 = new QLabel(QStringLiteral("Conversion Status "), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Sized to its caption, as a label is: wider than 89 where this system's font needs it.
    Label1->setGeometry(440, 488, std::max(89, Label1->sizeHint().width()), 13);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(256, 504, 465, 17);
    ProgressBar1->setTextVisible(false);
    // The hint is kept but never shown: the window has no status bar to show it in.
    ProgressBar1->setStatusTip(
        QStringLiteral("How much more til all entries have been processed."));
    ShowProgress();

    Image1 = NewLogo(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 480, 217, 56);
}

void TCVR30Conv::FormCreate() {
    InitSettings();
    setWindowTitle(QString::fromLatin1(MainCaption));
    ProcessRequested = false;
    desktop_.ShowInformation(HelpText());
}

void TCVR30Conv::InitSettings() {
    cvr30::InitSettings(state_, desktop_);
}

void TCVR30Conv::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            const QSize size = frameGeometry().size();  // with the frame, where it is known
            move(free.x() + (free.width() - size.width()) / 2,
                 free.y() + (free.height() - size.height()) / 2);
        }
    }
    QMainWindow::showEvent(event);
}

void TCVR30Conv::RunWindowCommand(const std::function<void()>& command) {
    RunMenuCommand(desktop_, [&] {
        try {
            command();
        } catch (const std::exception& error) {
            // The box keeps the error's own text; the log says where and what was done.
            if (const std::string& detail = ErrorDetail(error); !detail.empty()) {
                AddLogLine(std::string(error.what()) + " (" + detail + ")");
            }
            FlushView();
            throw;
        } catch (...) {
            FlushView();  // the lines of a run that an error ends come before its error box
            throw;
        }
        FlushView();
    });
}

void TCVR30Conv::Exit1Click() {
    close();
}

void TCVR30Conv::Open1Click() {
    RunWindowCommand([this] {
        if (const auto chosen = desktop_.RunOpenDialog(LocalFileOpenDialog.FileName)) {
            LocalFileOpenDialog.FileName = *chosen;
            // As the system dialog does: the current directory follows a confirmed choice.
            desktop_.SetCurrentDirectory(FolderOf(*chosen));
            state_.InputFileName = *chosen;
            ProcessRequested = true;
            desktop_.ShowMessage(ProcessingMessage);
        } else {
            desktop_.ShowMessage(AbortedMessage);
            ProcessRequested = false;
        }
        if (ProcessRequested) {
            ConvertInputFile();
        }
    });
}

void TCVR30Conv::Connect1Click() {
    RunWindowCommand([this] {
        if (const auto fetched = RunConnectCommand(state_.ConnectAllowed, desktop_, *tftpClient_)) {
            state_.InputFileName = *fetched;
            ProcessRequested = true;
            ConvertInputFile();
        }
    });
}

void TCVR30Conv::ConvertInputFile() {
    ConversionSummary summary;
    try {
        ConvertConfigFile(state_.InputFileName, state_.StartDir, *this, summary);
    } catch (...) {
        LogFindings(summary.findings);  // what the check saw before the stop, before the box
        throw;
    }
    if (!summary.converted) {
        return;
    }
    AddLogLine(FilesWrittenLine + state_.StartDir);
    const std::pair<const char*, long> files[] = {{AdminsFileName, summary.adminEntries},
                                                  {UsersFileName, summary.ordinaryEntries},
                                                  {RoutesFileName, summary.ordinaryEntries}};
    for (const auto& [name, entries] : files) {
        AddLogLine(std::string("  ") + name + ": " + std::to_string(entries) +
                   (entries == 1 ? " entry" : " entries"));
    }
    if (summary.findings.empty()) {
        AddLogLine(NothingToCheckLine);
        return;
    }
    LogFindings(summary.findings);
    ShowWarning(CheckWarning(summary.findings), "");  // once the log shows the lines it speaks of
}

void TCVR30Conv::LogFindings(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
        AddLogLine(CheckLinePrefix + finding.Text());
    }
}

void TCVR30Conv::ShowHelpDialogBoxAgain() {
    RunWindowCommand([this] { desktop_.ShowInformation(HelpText()); });
}

void TCVR30Conv::SetStatusCaption(const std::string& text) {
    const QString caption = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (InfoStatGroupBox->title() != caption) {
        InfoStatGroupBox->setTitle(caption);
    }
}

void TCVR30Conv::AddLogLine(const std::string& text) {
    if (pendingLog_.empty()) {
        // What the user typed counts: the log may no longer end with a line break.
        const QString last = Memo1->document()->lastBlock().text();
        logAtLineStart_ = last.isEmpty() || last.endsWith(QChar::LineSeparator);
    }
    const std::size_t nul = text.find('\0');
    const std::string_view shown = std::string_view(text).substr(0, nul);
    const std::size_t before = pendingLog_.size();
    if (!logAtLineStart_) {
        pendingLog_ += '\n';
    }
    AppendLogText(pendingLog_, shown);
    if (nul == std::string::npos) {
        pendingLog_ += '\n';
    }
    if (pendingLog_.size() != before) {
        logAtLineStart_ = pendingLog_.back() == '\n';
    }
}

void TCVR30Conv::FlushView() {
    ProgressBar1->setValue(progress_.Position());
    if (pendingLog_.empty()) {
        return;
    }
    // The document's cost is per paragraph, not per character: up to LinesPerParagraph lines
    // go into one paragraph, joined by line separators, which show and read back as line
    // breaks. A final line break stays a paragraph end, so that typing there starts anew.
    QString lines =
        QString::fromLatin1(pendingLog_.data(), static_cast<qsizetype>(pendingLog_.size()));
    int inParagraph = 0;
    QChar* const last = lines.data() + lines.size() - 1;
    for (QChar* c = lines.data(); c != last; ++c) {
        if (*c == QLatin1Char('\n') && ++inParagraph % LinesPerParagraph != 0) {
            *c = QChar::LineSeparator;
        }
    }
    QTextCursor end(Memo1->document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
    pendingLog_.clear();
    Memo1->setTextCursor(end);
    Memo1->ensureCursorVisible();
}

void TCVR30Conv::SetProgressMax(int n) {
    if (n == progress_.Max()) {
        return;
    }
    progress_.SetMax(n);
    ShowProgress();
}

void TCVR30Conv::ResetProgress() {
    progress_.Reset();
    ProgressBar1->setValue(0);
}

void TCVR30Conv::StepProgress() {
    const int before = progress_.Position();
    progress_.Step();
    const int position = progress_.Position();
    // Drawing every step of a long phonebook would cost more than the run: the bar follows
    // when the position moves it by a pixel or reaches an end, and at the end of a command.
    const auto pixel = [this](long position) {
        return position * ProgressBar1->width() / std::max(progress_.Max(), 1);
    };
    if (pixel(position) != pixel(before) || position == 0 || position == progress_.Max()) {
        ProgressBar1->setValue(position);
    }
}

void TCVR30Conv::ShowProgress() {
    // A range of 0 to 0 would make the bar a busy indicator; it shows an empty bar instead.
    ProgressBar1->setRange(0, std::max(progress_.Max(), 1));
    ProgressBar1->setValue(progress_.Position());
}

void TCVR30Conv::ShowWarning(const std::string& text, const std::string& detail) {
    if (!detail.empty()) {
        AddLogLine(text + ": " + detail);
    }
    FlushView();
    desktop_.ShowWarning(text);
}

std::string CheckWarning(const std::vector<Finding>& findings) {
    long entries = 0;
    long last = 0;
    for (const Finding& finding : findings) {
        // The findings of one entry come together, in the order of the phonebook.
        if (finding.entry != 0 && finding.entry != last) {
            ++entries;
            last = finding.entry;
        }
    }
    if (entries == 0) {
        return PhonebookNeedsALook;
    }
    return std::to_string(entries) +
           (entries == 1 ? " entry needs a look before the import. The log lists it."
                         : " entries need a look before the import. The log lists them.");
}

}  // namespace cvr30
