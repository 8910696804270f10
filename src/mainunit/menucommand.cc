/*
 * Turns a standard exception that escapes a command into an error box; other thrown types pass on
 * to the caller.
 */
#include "mainunit/menucommand.h"

#include <exception>
#include <new>

namespace cvr30 {

std::string ApplicationErrorText(std::string message) {
    // Compared unsigned, so a final byte such as 0xE9 counts as 233 and gains a period even where
    // char is signed.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

void RunMenuCommand(Desktop& desktop, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::bad_alloc&) {
        desktop.ShowApplicationError(
            ApplicationErrorText("Out of memory"));  // not "std::bad_alloc"
    } catch (const std::exception& error) {
        desktop.ShowApplicationError(ApplicationErrorText(error.what()));
    }
}

}  // namespace cvr30
