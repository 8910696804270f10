// The main form: the one window with its menu, log, status caption and progress bar, and the
// handlers of its menu commands.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/progress.h"
#include "devicefetch/tftpclient.h"
#include "mainunit/appstate.h"
#include "platform/desktop.h"
#include "platform/qt/eventloopwaiter.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;

namespace cvr30 {

/// The settings that the open dialog keeps from one use to the next.
struct OpenDialogSettings {
    /// The name box's text: a pattern the first time, then the full path chosen last.
    std::string FileName = "cfgtxt*.*";
};

/// The warning box's text after a run with findings: how many entries need a look.
std::string CheckWarning(const std::vector<Finding>& findings);

/// The main form (its one instance is CVR30Conv). It shows every box through the Desktop it is
/// given, and it is the ConversionView of the conversions that its commands start.
///
/// The log keeps up with long phonebooks by collecting the lines of a run and bringing them
/// into Memo1 in one step before anything can show them: before a box, and at the end of every
/// command, also one that an error ends. A run holds the only thread, so the window draws
/// nothing in between but the progress bar, which follows the run pixel by pixel.
class TCVR30Conv : public QMainWindow, public ConversionView {
    Q_OBJECT

public:
    /// Builds the window and its controls, then runs FormCreate: the help box is shown (and
    /// closed) before the constructor returns, while the window is not yet on the screen.
    explicit TCVR30Conv(Desktop& desktop, QWidget* parent = nullptr);

    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Open1;
    QAction* Connect1;
    QAction* N1;
    QAction* Exit1;
    QGroupBox* InfoStatGroupBox;
    OpenDialogSettings LocalFileOpenDialog;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QLabel* Image1;
    QAction* Help1;

    /// Sets ConnectAllowed, StartDir and InputFileName (settings.h).
    void InitSettings();

    ApplicationState& State() { return state_; }
    bool IsProcessRequested() const { return ProcessRequested; }

    /// The TFTP client of the Connect command: the system's, waited for while the window
    /// handles its events, unless another is given here (a test's, for a server's own port).
    void SetTftpClient(TftpClient& client) { tftpClient_ = &client; }

    /// Runs one menu command: the pending log lines reach Memo1 when it ends, and an error
    /// that ends it is shown in the application error box once they have.
    void RunWindowCommand(const std::function<void()>& command);

    /// Brings the pending log lines into Memo1 and ProgressBar1 up to the run's position.
    void FlushView();

    // ConversionView, on the window's controls.
    void SetStatusCaption(const std::string& text) override;
    void AddLogLine(const std::string& text) override;
    void SetProgressMax(int n) override;
    void SetProgressStep(int n) override { progress_.SetStep(n); }
    void ResetProgress() override;
    void StepProgress() override;
    void ShowWarning(const std::string& text, const std::string& detail) override;

public slots:
    void Exit1Click();
    void Open1Click();
    void FormCreate();
    void Connect1Click();
    void ShowHelpDialogBoxAgain();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    void ShowProgress();
    /// Converts InputFileName into StartDir, then logs where the files went and what the check
    /// found, and asks for a look at the entries it names.
    void ConvertInputFile();
    void LogFindings(const std::vector<Finding>& findings);

    Desktop& desktop_;
    ApplicationState state_;
    bool ProcessRequested = false;
    EventLoopWaiter clientWaiter_;
    SystemTftpClient systemClient_{clientWaiter_};
    TftpClient* tftpClient_ = &systemClient_;

    // The log's lines not yet in Memo1, as Latin-1 text with '\n' line breaks.
    std::string pendingLog_;
    // True when the log (Memo1 plus pendingLog_) is empty or ends with a line break.
    bool logAtLineStart_ = true;

    Progress progress_;
    bool centred_ = false;
};

}  // namespace cvr30
