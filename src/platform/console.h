// The command-line program's own console: its arguments and its standard streams. The
// interface is the same on every system; console_posix.cc and console_win32.cc hold the
// branches, console.cc what both share.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cvr30 {

/// The program's arguments, its name first, as UTF-8 text. On Windows they are read from the
/// system's wide command line, so that any character of a path survives; argc and argv are
/// what main was given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// Makes standard output and standard error write every byte as it is: on Windows they would
/// otherwise turn each line feed into a carriage return and a line feed.
void WriteStandardStreamsAsBytes();

/// True when stream shows on a terminal, where a person reads it (on Windows: a console).
bool IsTerminal(std::FILE* stream);

/// Writes UTF-8 text to stream. A Windows console is given it as UTF-16 (WriteConsoleW), so
/// that every character shows as it is whatever the console's code page; a file, a pipe or a
/// POSIX terminal gets the bytes unchanged. False when the write failed (errno says why).
bool WriteText(std::FILE* stream, std::string_view text);

/// Text for a stream gathered into blocks of BlockSize bytes, each handed to WriteText, so that
/// many short texts take few writes: on Windows each write asks the system whether the stream
/// is a console, and a console takes its text in one call per block (a few per block where the
/// block has more characters than one call takes). On a terminal a block ends after a whole UTF-8
/// character, the bytes of one that it would cut going into the next block: a Windows console
/// gets each block as UTF-16, and a character cut in two would show as two wrong ones. A file
/// or a pipe gets full blocks of the bytes as they are. Nothing is written at destruction.
class TextBlocks {
public:
    static constexpr std::size_t BlockSize = 64 * 1024;

    explicit TextBlocks(std::FILE* stream);

    /// Adds text, writing each block that it fills. False when a write failed (errno says
    /// why); what was held is then dropped.
    bool Add(std::string_view text);
    /// Writes what is held, and then what the stream's own buffer holds. False when a write
    /// failed (errno says why); what was held is then dropped.
    bool Flush();
    /// The bytes held, not yet written.
    std::size_t Held() const { return held_.size(); }

private:
    std::FILE* stream_;
    bool wholeCharacters_;
    std::string held_;
};

/// The length of text without a UTF-8 character that its end cuts short: text whole when it
/// ends after a whole character (or with a byte that begins none).
std::size_t WholeCharactersLength(std::string_view text);

/// True when stream shows on a terminal that can draw the progress bar: one that goes back to
/// the start of the line and can blank it (POSIX: TERM is set and not "dumb"; Windows: a
/// console).
bool TerminalDrawsProgress(std::FILE* stream);

/// Blanks the line that the terminal's cursor is on and puts the cursor at its start, so that
/// what is written next takes the place of the progress bar. POSIX: the bytes "\r\033[K";
/// Windows: the console's own calls (its cursor position and a fill of blanks), which every
/// console acts on, where a console that was only sent the bytes may show them as text (wine's
/// does). A Windows stream that is no console gets the bytes.
void ClearTerminalLine(std::FILE* stream);

/// The width in columns of the terminal that stream shows on; 0 when it is none or does not say.
int TerminalColumns(std::FILE* stream);

/// From now on, notes when the terminal changes its size (SIGWINCH on POSIX; nothing on
/// Windows, whose console is asked for its width at each redraw instead).
void WatchTerminalSize();
/// True once for each change of the terminal's size since the last call.
bool TerminalResized();

/// True when the terminals show text as UTF-8 (POSIX: the locale's character set, from LC_ALL,
/// LC_CTYPE or LANG, is UTF-8; Windows: its consoles, written in UTF-16, show every character).
bool TerminalShowsUtf8();

}  // namespace cvr30
