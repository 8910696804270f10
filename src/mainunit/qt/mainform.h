// The main form on Qt Widgets: the one window with its menu, log, status caption and progress
// bar. What its menu commands do is WindowCommands'; the form is their WindowSurface.
#pragma once

#include <QMainWindow>
#include <string>

#include "devicefetch/tftpclient.h"
#include "mainunit/windowcommands.h"
#include "mainunit/windowsurface.h"
#include "platform/desktop.h"
#include "platform/qt/eventloopwaiter.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace cvr30 {

class LogView;
class FindingsModel;

/// The main form (its one instance is CVR30Conv). Its controls carry the object names of the
/// original form (Memo1, ProgressBar1, ...), by which tests find them.
class TCVR30Conv : public QMainWindow, private WindowSurface {
    Q_OBJECT

public:
    /// Builds the window and its controls, then runs FormCreate: the help box is shown (and
    /// closed) before the constructor returns, while the window is not yet on the screen.
    explicit TCVR30Conv(Desktop& desktop, QWidget* parent = nullptr);

    /// The window's commands and the view of their runs.
    WindowCommands& Commands() { return commands_; }

public slots:
    void Exit1Click();
    void Open1Click();
    void FormCreate();
    void Connect1Click();
    void ShowHelpDialogBoxAgain();
    void OpenFolder1Click();
    /// File, Stop and Escape: ends the run or the fetch under way.
    void Stop1Click();

    void SaveReport1Click();

protected:
    void showEvent(QShowEvent* event) override;
    /// A close during a command stops it; the window closes once it has ended.
    void closeEvent(QCloseEvent* event) override;
    /// A file dragged over the window: taken when it is one local file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void CreateControls();
    /// Scales the layout down until the window fits free with its title bar, where it does not.
    void FitInto(const QRect& free);

    /// The tabs in the group box: the log, and the findings' table with its filter and its
    /// "Save report..." button.
    void CreateTabs();

    // WindowSurface, on the controls.
    void SetWindowCaption(const std::string& text) override;
    void SetGroupCaption(const std::string& text) override;
    void LogLinesAdded(std::size_t lineCount) override;
    void SelectLogLines(std::size_t first, std::size_t count) override;
    void SetProgressRange(int max) override;
    void SetProgressPosition(int position) override;
    void ShowBusy(bool busy) override;
    void HandlePendingEvents() override;
    void CloseWindow() override;
    void FindingsChanged() override;
    void ShowFindingsTable() override;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Connect1 = nullptr;
    QAction* OpenFolder1 = nullptr;  // File menu: the folder of the files in the file manager
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QGroupBox* InfoStatGroupBox = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    LogView* Memo1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* Stop1 = nullptr;  // File menu, after Connect1
    // The findings' table, in a tab beside the log.
    QAction* SaveReport1 = nullptr;
    QTabWidget* LogTabs = nullptr;
    QWidget* FindingsPage = nullptr;
    QComboBox* FindingsFilter = nullptr;
    QPushButton* SaveReportButton = nullptr;
    QTableView* FindingsView = nullptr;
    FindingsModel* findingsModel_ = nullptr;

    // The system's TFTP client, waited for while the window handles its events.
    EventLoopWaiter clientWaiter_;
    SystemTftpClient systemClient_{clientWaiter_};
    WindowCommands commands_;
    bool centred_ = false;
};

}  // namespace cvr30
