// The errors that stop a conversion run.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/ioerror.h"

namespace cvr30 {

/// An error of the run itself (an overlong line, a file that holds no phonebook, a progress
/// maximum that the view refuses). what() is the message shown to the user, without the period
/// that the application error box may add. Input/output errors are IoError.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}

    /// Where in the file and what is wrong, for a front end that can show more than the
    /// message: "line 27 is longer than 255 characters". Empty when the message says it all.
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

/// The detail of an error that stopped a run (ConversionError::detail, IoError::detail); empty
/// for any other error.
inline const std::string& ErrorDetail(const std::exception& error) {
    static const std::string none;
    if (const auto* conversion = dynamic_cast<const ConversionError*>(&error)) {
        return conversion->detail();
    }
    if (const auto* io = dynamic_cast<const IoError*>(&error)) {
        return io->detail();
    }
    return none;
}

/// Thrown by a front end from one of its ConversionView operations to stop a run at once (the
/// user interrupted it). The run then removes its new files and leaves the earlier ones as they
/// were.
class RunInterrupted : public std::runtime_error {
public:
    RunInterrupted() : std::runtime_error("Interrupted") {}
};

}  // namespace cvr30
