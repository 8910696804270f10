// The errors that stop a conversion run.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/ioerror.h"

namespace cvr30 {

/// An error of the run itself (an overlong line, a file that holds no phonebook, a progress
/// maximum that the view refuses). what() is the message shown to the user, without the period
/// that the application error box may add. Input/output errors are IoError.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Thrown by a front end from one of its ConversionView operations to stop a run at once (the
/// user interrupted it). The run then removes its new files and leaves the earlier ones as they
/// were.
class RunInterrupted : public std::runtime_error {
public:
    RunInterrupted() : std::runtime_error("Interrupted") {}
};

}  // namespace cvr30
