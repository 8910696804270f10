/*
 * Translates between system error numbers, a small table of I/O codes and the messages for those
 * codes. FromErrno folds several errno values into one code, so callers see a few broad causes
 * instead of each system condition. An errno outside the table keeps its own number and carries
 * the system's text.
 */
#include "errors.h"

#include <cerrno>
#include <cstring>

namespace cvr30 {

std::string IoError::MessageForCode(int code) {
    switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 100:
            return "Read beyond end of file";
        case 101:
            return "Disk full";
        case 106:
            return "Invalid numeric input";
        default:
            // A code without a case still gets a text: 103 gives "I/O error 103".
            return "I/O error " + std::to_string(code);
    }
}

IoError IoError::FromErrno(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return IoError(2);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return IoError(3);
        case EMFILE:
        case ENFILE:
            return IoError(4);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        // A non-blocking flock fails with this when another holder has the lock, so a locked file
        // reports as access denied.
        case EWOULDBLOCK:
        case ETXTBSY:
            return IoError(5);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IoError(101);
        default:
            // No code of the table fits: say what the system said, so that its own code
            // cannot be mistaken for one of the table's.
            return IoError(errnoValue, "I/O error " + std::to_string(errnoValue) + " (" +
                                           std::strerror(errnoValue) + ")");
    }
}

}  // namespace cvr30
