// The application state that lives for the whole program and that the commands share.
#pragma once

#include <string>

namespace cvr30 {

struct ApplicationState {
    /// The path of the file to convert: set by Open to the chosen path and by Connect to
    /// "cfgtxtfile".
    std::string InputFileName;
    /// The current directory at start-up, the folder of the output files.
    std::string StartDir;
    /// False when the operating system's major version is above 5 and the system's TFTP client
    /// is not installed (InitSettings).
    bool ConnectAllowed = true;
};

}  // namespace cvr30
