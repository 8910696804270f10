// ConversionView on a terminal: the log on stdout (with --verbose), warnings on stderr, and a
// progress bar on stderr when it is a terminal that can draw one. A stop signal noted since the
// run began stops the run at the next operation (RunInterrupted), and a log that cannot be
// written stops it with the write's error.
#pragma once

#include <cstdio>
#include <string>

#include "conversion/conversion.h"
#include "conversion/progress.h"

namespace cvr30 {

class ConsoleView : public ConversionView {
public:
    /// logSharesTerminal: the log lines and the progress bar go to one terminal, so a log line
    /// first clears the bar and the bar is drawn again after it. visibleControls: out is a
    /// terminal, so the file's texts are shown with their control bytes made visible
    /// (VisibleText) instead of reaching the terminal as commands.
    ConsoleView(bool verbose, std::FILE* out, std::FILE* err, bool showProgress,
                bool logSharesTerminal = false, bool visibleControls = false);
    ~ConsoleView() override;

    void SetStatusCaption(const std::string& text) override;
    void AddLogLine(const std::string& text) override;
    bool ShowsPhonebookLines() const override { return verbose_; }
    void SetProgressMax(int n) override;
    void SetProgressStep(int n) override { progress_.SetStep(n); }
    void ResetProgress() override { progress_.Reset(); }
    void StepProgress() override;
    void ShowWarning(const std::string& text, const std::string& detail) override;

    /// Ends the progress bar's line, if one was drawn.
    void FinishProgress();

    /// The text with every byte that a terminal would take as a command written the way
    /// `cat -v` writes it: ^X for a control byte other than tab and line feed, ^? for 127, and
    /// M- before a byte of 128 and above, which then follows the same rules for its lower
    /// seven bits.
    static std::string VisibleText(std::string_view text);

private:
    void CheckStop() const;
    void DrawProgress();

    bool verbose_;
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool logSharesTerminal_;
    bool visibleControls_;
    std::string caption_;
    Progress progress_;
    int drawnPercent_ = -1;
};

}  // namespace cvr30
