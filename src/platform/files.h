// The file module: every file-system call of the project goes through here. The interface is
// the same on every system; files_posix.cc holds the POSIX branch, files_win32.cc the Win32
// branch, files.cc what both share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

/// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);

/// The process's current directory, whole, or the empty text when it cannot be read.
std::string CurrentDirectory();

/// Makes dir the process's current directory; false when the system refuses.
bool SetCurrentDirectory(const std::string& dir);

/// The folder for temporary files: $TMPDIR or /tmp on POSIX, the user's temporary folder on
/// Windows.
std::string TemporaryFolder();

/// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, std::string_view name);

/// The folder part of a full path (the root keeps its separator: "/", "C:\\"); empty for a name
/// without a folder.
std::string FolderOf(const std::string& path);

/// Creates a new empty file, readable and writable by its owner only, whose name is prefix
/// followed by six letters and digits; returns the name, or nothing when the system refuses. A
/// relative prefix names a file of the current directory.
std::optional<std::string> CreateUniqueFile(const std::string& prefix);

/// Copies the whole of the standard input, to its end, into a new file made as CreateUniqueFile
/// makes one and written through the handle that made it, so that nothing put at the name in
/// between can take the bytes. Returns the file's name; on a refused read or write the new file
/// is removed, nothing is returned and systemError holds the system's error number (EINTR when
/// a signal cut a read or write short).
std::optional<std::string> CopyStandardInputToUniqueFile(const std::string& prefix,
                                                         int& systemError);

/// Puts the file from in place under the name to in one step, replacing what stood there as a
/// name; false when the system refuses (a folder at to, another file system).
bool RenameFile(const std::string& from, const std::string& to);

/// Removes the file at path, if there is one.
void RemoveFile(const std::string& path);

/// Reads the regular file at path from its start to its end, handing its bytes to consume in
/// blocks. False when path names no regular file (a link is not followed, and a FIFO or a
/// device is neither waited on nor read) or when a read fails; consume may have seen part of
/// the file then.
bool ReadRegularFile(const std::string& path,
                     const std::function<void(std::string_view block)>& consume);

/// A file opened for reading with an exclusive advisory lock, read through a buffer of its own.
class InputFile {
public:
    /// Opens the file without ever waiting on it; throws IoError when it cannot be opened, is
    /// not a regular file (a FIFO, a device or a folder put at the name), or another program
    /// holds a lock on it.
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

/// Opens /dev/null on each of the standard input, output and error that is closed, so that no
/// file the program opens later becomes one of them (and receives its messages). Call it first.
void EnsureStandardStreams();

/// The system's text for one of its error numbers.
std::string SystemErrorText(int systemError);

/// The folder that a run writes into: opened once, so that every file of the run is made
/// relative to it (a folder whose path is longer than the system's path limit works when it is
/// given as "."), and held under an exclusive lock from the first file to the last rename, so
/// that two runs never write into one folder at once.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();  // releases the lock
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    /// Opens and locks the folder; false when it cannot be opened or another run holds it
    /// (Error() then says why). An empty path is a folder that does not exist.
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ >= 0; }
    /// The system's error number of the failed Open; HeldByAnotherRun when the lock was taken.
    int Error() const { return error_; }
    static constexpr int HeldByAnotherRun = -1;

    /// Forces the folder's entries (the renames) to disk; false when the system refuses.
    bool Sync();
    void Close();

private:
    friend class OutputFile;
    std::intptr_t handle_ = -1;
    int error_ = 0;
    // Windows only: the handle of the lock file that keeps other runs out (POSIX locks the
    // folder itself), and the folder's full path, which the run's files are made under.
    std::intptr_t lock_ = -1;
    std::string path_;
};

/// A new output file: made in the output folder as a file of its own, which no earlier file,
/// link, FIFO or device at its name can redirect, readable and writable by its owner only. It
/// is put in place under its name by Commit in one step; until then whatever stood at the name
/// stays as it was, and Discard (or the end of the process) leaves it so. Every byte goes
/// through a buffer of 64 KiB.
class OutputFile {
public:
    static constexpr std::size_t BufferSize = 64 * 1024;

    OutputFile();
    ~OutputFile();  // discards the file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Makes the new file that is to replace name in folder; false when the folder is not open,
    /// the name cannot be replaced (a folder stands there, or a file of another owner in a
    /// folder that only lets owners replace their files) or the system refuses. Error() then
    /// holds the system's error number.
    bool Create(OutputFolder& folder, const std::string& name);
    bool IsOpen() const { return handle_ >= 0; }
    int Error() const { return error_; }
    /// True once a write, flush or commit of this file has failed.
    bool Failed() const { return failed_; }

    /// Appends text; throws IoError(103) when the file is not open, and the IoError of the
    /// system's code when a block write is refused.
    void Write(std::string_view text);

    /// Writes out the buffer and forces the file to disk; throws IoError when the system
    /// refuses.
    void Flush();
    /// Puts the flushed file in place under its name, in one step; throws IoError when the
    /// system refuses. The file is closed afterwards.
    void Commit();
    /// Closes the file and removes what it made; the name keeps what it had.
    void Discard();

private:
    void WriteBlock(const char* data, std::size_t size);
    /// Takes the file that Create made (handle) as this object's new file for name; madeName is
    /// its own name in the folder, empty for an unnamed file.
    void TakeNewFile(std::intptr_t handle, OutputFolder& folder, const std::string& name,
                     std::string madeName);
    /// Checks that the file is open and writes out what the buffer holds; throws IoError.
    void WritePending();

    std::intptr_t handle_ = -1;
    OutputFolder* folder_ = nullptr;
    std::string name_;
    std::string madeName_;  // the file's own name in the folder; empty while it has none
    int error_ = 0;
    bool failed_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

}  // namespace cvr30
