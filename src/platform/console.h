// The command-line program's own console: its arguments and its standard streams. The
// interface is the same on every system; console_posix.cc and console_win32.cc hold the
// branches.
#pragma once

#include <cstdio>
#include <string>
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

/// True when stream shows on a terminal that can draw the progress bar: one that goes back to
/// the start of the line and understands its escape sequences (POSIX: TERM is set and not
/// "dumb"; Windows: a console, whose sequences are then turned on).
bool TerminalDrawsProgress(std::FILE* stream);

}  // namespace cvr30
