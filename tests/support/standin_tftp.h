// What the tests' stand-in for the TFTP client and the tests that start it agree on.
#pragma once

namespace cvr30::test {

/// The one line that the stand-in writes to its standard output.
inline constexpr const char* StandInTftpChatter = "tftp stand-in talking on stdout";

}  // namespace cvr30::test
