// The input/output error of a file operation: a code of the run-time's table and its message.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace cvr30 {

/// An input/output error: a code and the message that belongs to it. It stops a conversion run
/// like any other error of the run.
class IoError : public std::runtime_error {
public:
    explicit IoError(int code) : std::runtime_error(MessageForCode(code)), code_(code) {}
    IoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

    int code() const { return code_; }

    /// Which file and what the run was doing with it, for a front end that can show more than
    /// the message: "writing out/cvr50users.csv", "out/cvr50users.csv could not be created".
    /// Empty when nothing more is known.
    const std::string& detail() const { return detail_; }
    IoError& WithDetail(std::string detail) {
        detail_ = std::move(detail);
        return *this;
    }

    /// "File not found" for 2, "Invalid filename" for 3, "Too many open files" for 4,
    /// "File access denied" for 5, "Read beyond end of file" for 100, "Disk full" for 101,
    /// "Invalid numeric input" for 106, and "I/O error N" for any other code N.
    static std::string MessageForCode(int code);

    /// The input/output error for a failed system call, from the system's own error number
    /// (errno where there is one). A number that no code of the table fits keeps the system's
    /// number and text in its message.
    static IoError FromSystemError(int systemError);

private:
    int code_;
    std::string detail_;
};

/// The code of a write to a file that is not open (its creation failed).
inline constexpr int FileNotOpenCode = 103;

}  // namespace cvr30
