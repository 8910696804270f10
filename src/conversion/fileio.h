// The file calls of the conversion: the one place where it talks to the operating system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cvr30 {

/// True when path names an existing file that is not a folder.
bool IsExistingFile(const std::string& path);

/// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);

/// The process's current directory, or the empty text when it cannot be read.
std::string CurrentDirectory();

/// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, std::string_view name);

/// A file opened for reading with an exclusive advisory lock, read through a buffer of its own.
class InputFile {
public:
    /// Opens the file; throws IoError when it cannot be opened or another program holds a lock
    /// on it.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The bytes read ahead and not yet taken; empty at the end of the input. Throws IoError
    /// when the system refuses the read.
    std::string_view Pending() {
        if (next_ == end_) {
            Refill();
        }
        return {next_, static_cast<std::size_t>(end_ - next_)};
    }
    /// Takes count bytes of Pending().
    void Take(std::size_t count) { next_ += count; }

    void Close();

private:
    bool Refill();

    int fd_ = -1;
    char buffer_[64 * 1024];
    const char* next_ = buffer_;
    const char* end_ = buffer_;
};

/// A file created for writing (an existing one is emptied), readable and writable by its owner
/// only, with an exclusive advisory lock so that no other writer can have it while it is open.
/// Every byte goes through a buffer of 128 bytes; a full buffer is written as one block.
class OutputFile {
public:
    static constexpr std::size_t BufferSize = 128;

    OutputFile() = default;
    ~OutputFile();  // writes out what is buffered and closes, ignoring errors
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Creates the file; false when the system refuses (the file then stays closed).
    bool Create(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }

    /// Appends text; throws IoError(103) when the file is not open, and the IoError of the
    /// system's code when a block write is refused.
    void Write(std::string_view text);

    /// Writes out the buffer and releases the file; throws IoError when the system refuses.
    void Close();

private:
    void WriteBlock(const char* data, std::size_t size);

    int fd_ = -1;
    char buffer_[BufferSize];
    std::size_t used_ = 0;
};

}  // namespace cvr30
