/*
 * Gives the tests a scratch folder on disk, reads and writes of whole files as raw bytes, and a
 * check on the recorded progress maximum. Failures of set-up or file access are thrown as
 * std::runtime_error.
 */
#include "testutil.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvr30::test {

TempDir::TempDir() {
    // mkdtemp overwrites the six X in place, so pattern must be writable and afterwards holds the
    // real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "cvr30test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code, remove_all reports a failure there and does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    // An empty file sets failbit on bytes here, but str() still returns an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void RecordingView::SetProgressMax(int n) {
    if (n < 0) {
        throw ConversionError("TProgressBar property out of range");
    }
    progressMax = n;
}

}  // namespace cvr30::test
