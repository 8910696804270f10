#include "mainunit/qt/mainform.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/qtdesktop.h"

#include "mainunit/qt/findingsmodel.h"
#include "mainunit/qt/logview.h"

namespace cvr30 {

namespace {

constexpr int ClientWidth = 736;
constexpr int ClientHeight = 541;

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

TCVR30Conv::TCVR30Conv(Desktop& desktop, QWidget* parent)
    : QMainWindow(parent), commands_(desktop, *this, systemClient_, clientWaiter_) {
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
    clientWaiter_.SetStopCheck([this] { return commands_.StopRequested(); });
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
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Connect1 = File1->addAction(QStringLiteral("&Connect to Corvindex..."), this,
                                &TCVR30Conv::Connect1Click);
    Connect1->setObjectName(QStringLiteral("Connect1"));
    OpenFolder1 =
        File1->addAction(QStringLiteral("Open &folder"), this, &TCVR30Conv::OpenFolder1Click);
    OpenFolder1->setObjectName(QStringLiteral("OpenFolder1"));
    // Stop ends a run or a fetch under way; Escape is its key.
    Stop1 = File1->addAction(QStringLiteral("&Stop"), this, &TCVR30Conv::Stop1Click);
    Stop1->setObjectName(QStringLiteral("Stop1"));
    Stop1->setShortcut(QKeySequence(Qt::Key_Escape));
    SaveReport1 =
        File1->addAction(QStringLiteral("Save &report..."), this, &TCVR30Conv::SaveReport1Click);
    SaveReport1->setObjectName(QStringLiteral("SaveReport1"));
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

    CreateTabs();
    setAcceptDrops(true);

    Label1 = new QLabel(QStringLiteral("Conversion Status "), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Sized to its caption, as a label is: wider than 89 where this system's font needs it.
    Label1->setGeometry(440, 488, std::max(89, Label1->sizeHint().width()), 13);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(256, 504, 465, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    // The hint is kept but never shown: the window has no status bar to show it in.
    ProgressBar1->setStatusTip(
        QStringLiteral("How much more til all entries have been processed."));
    Image1 = NewLogo(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 480, 217, 56);
}

void TCVR30Conv::CreateTabs() {
    LogTabs = new QTabWidget(InfoStatGroupBox);
    LogTabs->setObjectName(QStringLiteral("LogTabs"));
    LogTabs->setGeometry(16, 24, 673, 433);
    LogTabs->setDocumentMode(false);

    // The log: the commands' lines, of which the view draws those in view. It starts with the
    // one line "Data".
    Memo1 = new LogView(commands_.Log());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAcceptDrops(false);  // a file dropped on the log goes to the window
    LogTabs->addTab(Memo1, QStringLiteral("Log"));

    FindingsPage = new QWidget;
    FindingsPage->setObjectName(QStringLiteral("FindingsPage"));
    auto* page = new QVBoxLayout(FindingsPage);
    page->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    auto* show = new QLabel(QStringLiteral("&Show:"));
    FindingsFilter = new QComboBox;
    FindingsFilter->setObjectName(QStringLiteral("FindingsFilter"));
    FindingsFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    show->setBuddy(FindingsFilter);
    SaveReportButton = new QPushButton(QStringLiteral("Save &report..."));
    SaveReportButton->setObjectName(QStringLiteral("SaveReportButton"));
    bar->addWidget(show);
    bar->addWidget(FindingsFilter);
    bar->addStretch();
    bar->addWidget(SaveReportButton);
    page->addLayout(bar);

    FindingsView = new QTableView;
    FindingsView->setObjectName(QStringLiteral("FindingsView"));
    findingsModel_ = new FindingsModel(commands_, FindingsView);
    FindingsView->setModel(findingsModel_);
    FindingsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FindingsView->setSelectionMode(QAbstractItemView::SingleSelection);
    FindingsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FindingsView->setWordWrap(false);
    FindingsView->setTextElideMode(Qt::ElideRight);
    FindingsView->verticalHeader()->hide();
    // Rows of one height, so that a view of many thousands never measures them.
    FindingsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FindingsView->verticalHeader()->setDefaultSectionSize(FindingsView->fontMetrics().height() + 4);
    FindingsView->horizontalHeader()->setStretchLastSection(true);
    FindingsView->horizontalHeader()->setSortIndicatorShown(true);
    FindingsView->horizontalHeader()->setSectionsClickable(true);
    // The last column takes the rest.
    for (int column = 0; column + 1 < static_cast<int>(FindingsTable::ColumnCount); ++column) {
        FindingsView->setColumnWidth(
            column, FindingsTable::StartWidth(static_cast<FindingsTable::Column>(column)));
    }
    page->addWidget(FindingsView);
    LogTabs->addTab(FindingsPage, QStringLiteral("Findings"));

    connect(FindingsView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                commands_.SortFindingsByTitle(static_cast<FindingsTable::Column>(column));
            });
    connect(FindingsFilter, QOverload<int>::of(&QComboBox::activated), this,
            [this](int choice) { commands_.FilterFindings(static_cast<std::size_t>(choice)); });
    connect(SaveReportButton, &QPushButton::clicked, this, &TCVR30Conv::SaveReport1Click);
    // A double click or Enter on a finding shows its entry's lines in the log.
    connect(FindingsView, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        commands_.ChooseFinding(static_cast<std::size_t>(index.row()));
    });
    FindingsChanged();
}

void TCVR30Conv::FormCreate() {
    commands_.StartUp();
}

void TCVR30Conv::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            FitInto(free);
            MoveToTheMiddle(*this, free);
        }
    }
    QMainWindow::showEvent(event);
}

void TCVR30Conv::FitInto(const QRect& free) {
    // The layout at its own size where the window fits the free area; where it does not (a
    // large scale on a small screen), smaller, fonts and all, so that all of the window, its
    // title bar and menu with it, is on the screen.
    const QSize room = free.size().shrunkBy(WindowFrame(*this));
    const double scale = std::min({1.0, static_cast<double>(room.width()) / width(),
                                   static_cast<double>(room.height()) / height()});
    if (scale >= 1.0) {
        return;
    }
    const auto scaled = [scale](int length) { return static_cast<int>(length * scale); };
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * scale);
    setFont(smaller);
    QWidget* client = centralWidget();
    for (QWidget* area : {client, static_cast<QWidget*>(InfoStatGroupBox)}) {
        for (QWidget* control : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = control->geometry();
            control->setGeometry(scaled(place.x()), scaled(place.y()), scaled(place.width()),
                                 scaled(place.height()));
        }
    }
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    client->setFixedSize(scaled(client->width()), scaled(client->height()));
    setFixedSize(client->width(), client->height() + MainMenu1->sizeHint().height());
}

void TCVR30Conv::closeEvent(QCloseEvent* event) {
    if (commands_.RequestClose()) {
        QMainWindow::closeEvent(event);
    } else {
        event->ignore();
    }
}

void TCVR30Conv::Exit1Click() {
    close();
}

void TCVR30Conv::Stop1Click() {
    commands_.Stop();
}

void TCVR30Conv::Open1Click() {
    commands_.OpenLocalFile();
}

void TCVR30Conv::Connect1Click() {
    commands_.ConnectToDevice();
}

void TCVR30Conv::ShowHelpDialogBoxAgain() {
    commands_.ShowHelp();
}

void TCVR30Conv::OpenFolder1Click() {
    commands_.OpenOutputFolder();
}

namespace {

// The local files of a drag, as the file module names them.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data != nullptr) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
            }
        }
    }
    return files;
}

}  // namespace

void TCVR30Conv::dragEnterEvent(QDragEnterEvent* event) {
    // One local file: a drag of several, or of text, shows that it cannot be dropped.
    if (LocalFiles(event->mimeData()).size() == 1) {
        event->acceptProposedAction();
    }
}

void TCVR30Conv::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = LocalFiles(event->mimeData());
    if (files.empty()) {
        return;
    }
    event->acceptProposedAction();
    // Once the drop has ended: the program that the file was dragged from does not wait for
    // the box and the run.
    QTimer::singleShot(0, this,
                       [this, files = std::move(files)] { commands_.OpenDroppedFiles(files); });
}

void TCVR30Conv::SaveReport1Click() {
    commands_.SaveReport();
}

void TCVR30Conv::SetWindowCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

void TCVR30Conv::SetGroupCaption(const std::string& text) {
    InfoStatGroupBox->setTitle(QString::fromStdString(text));
}

void TCVR30Conv::LogLinesAdded(std::size_t lineCount) {
    Memo1->LinesAdded(lineCount);
}

void TCVR30Conv::SelectLogLines(std::size_t first, std::size_t count) {
    LogTabs->setCurrentWidget(Memo1);  // the lines where they can be seen
    Memo1->SelectLines(first, count);
    Memo1->setFocus();
}

void TCVR30Conv::SetProgressRange(int max) {
    ProgressBar1->setRange(0, max);
}

void TCVR30Conv::SetProgressPosition(int position) {
    ProgressBar1->setValue(position);
}

void TCVR30Conv::ShowBusy(bool busy) {
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

void TCVR30Conv::HandlePendingEvents() {
    QApplication::processEvents();
}

void TCVR30Conv::CloseWindow() {
    close();
}

void TCVR30Conv::FindingsChanged() {
    const FindingsTable& table = commands_.Table();
    findingsModel_->Refresh();
    QHeaderView* header = FindingsView->horizontalHeader();
    header->setSortIndicator(static_cast<int>(table.SortColumn()),
                             table.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    FindingsFilter->clear();
    for (const std::string& choice : table.FilterChoices()) {
        FindingsFilter->addItem(QString::fromStdString(choice));
    }
    if (table.FilterChoices().empty()) {
        FindingsFilter->addItem(QString::fromLatin1(FindingsTable::NoRunChoice));
    }
    FindingsFilter->setCurrentIndex(static_cast<int>(table.Filter()));
    LogTabs->setTabText(LogTabs->indexOf(FindingsPage), QString::fromStdString(table.TabTitle()));
}

void TCVR30Conv::ShowFindingsTable() {
    LogTabs->setCurrentWidget(FindingsPage);
    FindingsView->setFocus();
}

}  // namespace cvr30
