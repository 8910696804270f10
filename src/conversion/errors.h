// The errors that stop a conversion run.
#pragma once

#include <stdexcept>
#include <string>

namespace cvr30 {

/// An error that stops a conversion run. what() is the message shown to the user, without the
/// period that the application error box may add.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An input/output error: a code and the message that belongs to it.
class IoError : public ConversionError {
public:
    explicit IoError(int code) : ConversionError(MessageForCode(code)), code_(code) {}
    IoError(int code, const std::string& message) : ConversionError(message), code_(code) {}

    int code() const { return code_; }

    /// "File not found" for 2, "Invalid filename" for 3, "Too many open files" for 4,
    /// "File access denied" for 5, "Read beyond end of file" for 100, "Disk full" for 101,
    /// "Invalid numeric input" for 106, and "I/O error N" for any other code N.
    static std::string MessageForCode(int code);

    /// The input/output error for a failed system call, from its errno value.
    static IoError FromErrno(int errnoValue);

private:
    int code_;
};

/// The code of a write to a file that is not open (its creation failed).
inline constexpr int FileNotOpenCode = 103;

}  // namespace cvr30
