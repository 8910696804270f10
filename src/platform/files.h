// The file module: every file-system call of the project goes through here. The interface is
// the same on every system; files_posix.cc holds the POSIX branch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvr30 {

/// What stands at a path.
enum class FileKind {
    Missing,  ///< nothing, or nothing that can be looked at
    Regular,  ///< a regular file (a link is followed)
    Folder,
    Other,  ///< a FIFO, a device, a socket
};

FileKind KindOf(const std::string& path);

/// True when path names an existing regular file: not a folder, a FIFO or a device.
bool IsRegularFile(const std::string& path);

/// The size of the regular file at path; nothing when there is none.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

/// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);

/// The process's current directory, whole, or the empty text when it cannot be read.
std::string CurrentDirectory();

/// Makes dir the process's current directory; false when the system refuses.
bool SetCurrentDirectory(const std::string& dir);

/// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, std::string_view name);

/// Creates a new empty file, readable and writable by its owner only, whose name is prefix
/// followed by six letters and digits; returns the name, or nothing when the system refuses. A
/// relative prefix names a file of the current directory.
std::optional<std::string> CreateUniqueFile(const std::string& prefix);

/// Puts the file from in place under the name to in one step, replacing what stood there as a
/// name; false when the system refuses (a folder at to, another file system).
bool RenameFile(const std::string& from, const std::string& to);

/// Removes the file at path, if there is one.
void RemoveFile(const std::string& path);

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

    std::intptr_t handle_ = -1;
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
    bool IsOpen() const { return handle_ >= 0; }

    /// Appends text; throws IoError(103) when the file is not open, and the IoError of the
    /// system's code when a block write is refused.
    void Write(std::string_view text);

    /// Writes out the buffer and releases the file; throws IoError when the system refuses.
    void Close();

private:
    void WriteBlock(const char* data, std::size_t size);

    std::intptr_t handle_ = -1;
    char buffer_[BufferSize];
    std::size_t used_ = 0;
};

}  // namespace cvr30
