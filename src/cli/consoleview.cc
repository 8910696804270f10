#include "cli/consoleview.h"

#include <algorithm>
#include <cerrno>

#include "conversion/text.h"
#include "platform/console.h"
#include "platform/ioerror.h"
#include "platform/signals.h"

namespace cvr30 {

ConsoleView::ConsoleView(bool verbose, std::FILE* out, std::FILE* err, bool showProgress,
                         bool logSharesTerminal, bool visibleControls, bool utf8)
    : verbose_(verbose),
      out_(out),
      err_(err),
      showProgress_(showProgress),
      logSharesTerminal_(logSharesTerminal),
      visibleControls_(visibleControls),
      utf8_(utf8),
      log_(out),
      columns_([err] { return TerminalColumns(err); }) {}

ConsoleView::~ConsoleView() {
    Finish(false);
}

namespace {

/// The error of a log that cannot be written; errno says why.
[[noreturn]] void ThrowLogError(std::FILE* out) {
    // A reader that went away (-v | head): the run stops on the error path.
    const int error = errno;
    std::clearerr(out);
    throw IoError::FromSystemError(error).WithDetail("writing the log to standard output");
}

}  // namespace

void ConsoleView::CheckStop() const {
    if (StopSignalReceived() != 0) {
        throw RunInterrupted();
    }
}

void ConsoleView::SetStatusCaption(const std::string& text) {
    CheckStop();
    caption_ = text;
}

std::string ConsoleView::VisibleText(std::string_view text, bool utf8) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        unsigned byte = static_cast<unsigned char>(c);
        const bool high = byte >= 128;
        if (high && utf8) {
            const std::string character = DeviceTextAsUtf8(std::string_view(&c, 1));
            // U+0080 to U+009F, the code page's unassigned bytes, are controls in UTF-8 too.
            const bool control = character.size() == 2 && character[0] == '\xc2' &&
                                 static_cast<unsigned char>(character[1]) < 0xa0;
            if (!control) {
                shown += character;
                continue;
            }
        }
        if (high) {
            shown += "M-";
            byte -= 128;
        }
        if (byte == 127) {
            shown += "^?";
        } else if (byte < 32 && (high || (byte != '\t' && byte != '\n'))) {
            shown += '^';
            shown += static_cast<char>(byte + 64);
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

void ConsoleView::AddLogLine(const std::string& text) {
    CheckStop();
    if (!verbose_) {
        return;
    }
    // Byte for byte into a file or pipe.
    const std::string shown = visibleControls_ ? VisibleText(text, utf8_) : std::string();
    const std::string& line = visibleControls_ ? shown : text;
    // A line that fills the block writes it. On the bar's terminal the lines take the bar's
    // place, all of them, so that the bar comes back below a whole line.
    const bool clearBar = logSharesTerminal_ && drawnPercent_ >= 0 &&
                          log_.Held() + line.size() + 1 >= TextBlocks::BlockSize;
    if (clearBar) {
        ClearTerminalLine(err_);
        drawnPercent_ = -1;
    }
    if (!log_.Add(line) || !log_.Add("\n") || (clearBar && !log_.Flush())) {
        ThrowLogError(out_);
    }
    if (clearBar) {
        DrawProgress();
    }
}

void ConsoleView::WriteHeldLog() {
    if (log_.Held() == 0) {
        return;
    }
    if (logSharesTerminal_ && drawnPercent_ >= 0) {
        ClearTerminalLine(err_);  // the lines take the bar's place on the screen
        drawnPercent_ = -1;
    }
    if (!log_.Flush()) {
        ThrowLogError(out_);
    }
}

void ConsoleView::FlushLog() {
    const bool barShown = drawnPercent_ >= 0;
    WriteHeldLog();
    if (barShown && drawnPercent_ < 0) {
        DrawProgress();  // the bar comes back below the lines
    }
}

void ConsoleView::SetProgressMax(int n) {
    CheckStop();
    progress_.SetMax(n);
}

void ConsoleView::StepProgress() {
    CheckStop();
    progress_.Step();
    // Without a bar, as into a file or a pipe, a step is all a run's entry costs here.
    if (!showProgress_) {
        return;
    }
    if (drawnPercent_ >= 0 && TerminalResized()) {
        ClearTerminalLine(err_);  // the bar is drawn anew for the new width
        drawnPercent_ = -1;
    }
    DrawProgress();
}

void ConsoleView::ShowWarning(const std::string& text, const std::string& detail) {
    CheckStop();
    FlushLog();  // stdout and stderr may be one file: the lines so far come first
    EndBarLine();
    // The detail names a file: on a Windows console its characters show as they are.
    WriteText(err_,
              "cvr30convert: warning: " + text + (detail.empty() ? "" : ": " + detail) + "\n");
}

void ConsoleView::DrawProgress() {
    if (!showProgress_ || progress_.Max() <= 0) {
        return;
    }
    const int percent = progress_.Percent();
    if (percent == drawnPercent_) {
        return;
    }
    // The line stays within the terminal's width, less its last column: a line that filled it
    // would wrap, and every redraw would then start a line of its own.
    constexpr int MostBar = 40;
    constexpr int Around = 7;  // "[", "] " and "100%"
    const int columns = columns_() > 0 ? columns_() : 80;
    if (columns - 1 < 4) {
        return;  // not even the figure fits
    }
    if (logSharesTerminal_) {
        WriteHeldLog();  // the lines so far go above the bar
    }
    drawnPercent_ = percent;
    // The caption is the file's model code; it goes first where there is room for it. On a
    // Windows console it is written as its characters.
    std::string prefix = VisibleText(caption_, utf8_) + " ";
    if (columns - 1 - Around - static_cast<int>(prefix.size()) < 10) {
        prefix.clear();
    }
    const int bar = std::min(MostBar, columns - 1 - Around - static_cast<int>(prefix.size()));
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%", percent);
    if (bar < 1) {
        WriteText(err_, std::string("\r") + figure);
    } else {
        const auto filled = static_cast<std::size_t>(percent * bar / 100);
        WriteText(err_, "\r" + prefix + "[" + std::string(filled, '#') +
                            std::string(static_cast<std::size_t>(bar) - filled, ' ') + "] " +
                            figure);
    }
    std::fflush(err_);
}

bool ConsoleView::Finish(bool runFinished) {
    bool written = true;
    try {
        FlushLog();
    } catch (const IoError&) {
        written = false;  // the log holds nothing more now: the bar is drawn all the same
    }
    if (runFinished) {
        progress_.Fill();
        DrawProgress();
    }
    EndBarLine();
    return written;
}

void ConsoleView::EndBarLine() {
    if (drawnPercent_ >= 0) {
        std::fputc('\n', err_);
        drawnPercent_ = -1;
    }
}

void WriteFindings(const Findings& findings, std::string_view prefix, bool visible, bool utf8,
                   const std::function<void(std::string_view block)>& write) {
    if (findings.empty()) {
        return;
    }
    std::string block;
    block.reserve(FindingsBlockSize);
    std::string line;
    const auto add = [&](const std::string& text) {
        line.assign(prefix);
        line += visible ? ConsoleView::VisibleText(text, utf8) : text;
        line += '\n';
        if (block.size() + line.size() > FindingsBlockSize && !block.empty()) {
            write(block);
            block.clear();
        }
        block += line;
    };
    std::string text;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        text.clear();
        findings.AppendText(i, text);
        add(text);
    }
    add(findings.Summary());
    write(block);
}

}  // namespace cvr30
