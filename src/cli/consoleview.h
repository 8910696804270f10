// ConversionView on a terminal: the log on stdout (with --verbose), warnings on stderr, and a
// progress bar on stderr when it is a terminal that can draw one. The log's lines go out in
// blocks of 64 KiB (TextBlocks), each held block written before anything else is: a new figure
// of the bar, a warning, the end of the run. A stop signal noted since the run began stops the
// run at the next operation (RunInterrupted), and a log that cannot be written stops it with
// the write's error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/conversion.h"
#include "conversion/progress.h"
#include "platform/console.h"

namespace cvr30 {

class ConsoleView : public ConversionView {
public:
    /// logSharesTerminal: the log lines and the progress bar go to one terminal, so a log line
    /// first clears the bar and the bar is drawn again after it. visibleControls: out is a
    /// terminal, so the file's texts are shown with their control bytes made visible
    /// (VisibleText) instead of reaching the terminal as commands; utf8: the terminals show
    /// UTF-8, so the file's bytes above 127 are shown as the characters they are there.
    ConsoleView(bool verbose, std::FILE* out, std::FILE* err, bool showProgress,
                bool logSharesTerminal = false, bool visibleControls = false, bool utf8 = false);
    ~ConsoleView() override;

    void SetStatusCaption(const std::string& text) override;
    void AddLogLine(const std::string& text) override;
    bool ShowsPhonebookLines() const override { return verbose_; }
    void SetProgressMax(int n) override;
    void SetProgressStep(int n) override { progress_.SetStep(n); }
    void ResetProgress() override { progress_.Reset(); }
    void StepProgress() override;
    void ShowWarning(const std::string& text, const std::string& detail) override;

    /// Writes the log's held lines (on the bar's terminal in the bar's place, the bar then
    /// drawn again below them); throws IoError when they cannot be written. Before a read that
    /// may wait, so that every line of what has come shows.
    void FlushLog();
    /// The end of a run's output: writes the log's held lines, draws the bar full when the run
    /// finished (whatever its count: the maximum comes from at most five digits of the count,
    /// so the steps of a larger phonebook start the bar over on their way), and ends the bar's
    /// line, if one was drawn. False when the log could not be written whole.
    bool Finish(bool runFinished);

    /// The bar fits a terminal of this many columns; columns() of 0 (none known) counts as 80.
    /// By default the width of err's terminal, read at each redraw.
    void SetTerminalColumns(std::function<int()> columns) { columns_ = std::move(columns); }

    /// The text with every byte that a terminal would take as a command written the way
    /// `cat -v` writes it: ^X for a control byte other than tab and line feed, ^? for 127, and
    /// M- before a byte of 128 and above, which then follows the same rules for its lower
    /// seven bits. With utf8, a byte of 128 and above that stands for a printable character of
    /// the device's code page (Windows-1252) is that character in UTF-8: "M\xfcller" shows as
    /// "Müller"; the code page's unassigned bytes keep the M- form.
    static std::string VisibleText(std::string_view text, bool utf8 = false);

private:
    void CheckStop() const;
    void DrawProgress();
    /// Writes the held lines, in the bar's place on the bar's terminal; the bar is not drawn
    /// again. Throws IoError when they cannot be written.
    void WriteHeldLog();
    /// Ends the progress bar's line, if one was drawn.
    void EndBarLine();

    bool verbose_;
    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    bool logSharesTerminal_;
    bool visibleControls_;
    bool utf8_;
    TextBlocks log_;
    std::function<int()> columns_;
    std::string caption_;
    Progress progress_;
    int drawnPercent_ = -1;
};

/// Writes the check's findings as lines of prefix and the finding's text, then one line of
/// prefix and the count per kind (Findings::Summary), nothing without findings. The lines are
/// handed to write in blocks of at most FindingsBlockSize bytes (a line longer than that in a
/// block of its own), so that many findings take few writes. visible: the texts' bytes of 128
/// and above are shown as VisibleText shows them with utf8 (a finding already shows control
/// bytes by their code), for a terminal.
void WriteFindings(const Findings& findings, std::string_view prefix, bool visible, bool utf8,
                   const std::function<void(std::string_view block)>& write);
inline constexpr std::size_t FindingsBlockSize = 64 * 1024;

}  // namespace cvr30
