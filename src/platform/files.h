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
#include <utility>
#include <vector>

#include "platform/outputsets.h"

namespace cvr30 {

class FileInput;

/// What stands at a path.
enum class FileKind {
    Missing,  ///< nothing, or nothing that can be looked at
    Regular,  ///< a regular file (a link is followed)
    Folder,
    Other,  ///< a FIFO, a device, a socket
};

/// What stands at path. systemError, when given, gets the system's reason for a path that cannot
/// be looked at (ENOENT for nothing there, ENAMETOOLONG for a path beyond the system's limit),
/// 0 otherwise.
FileKind KindOf(const std::string& path, int* systemError = nullptr);

/// True when path names an existing regular file: not a folder, a FIFO or a device.
bool IsRegularFile(const std::string& path);

/// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);

/// What stands at path when it is opened as a folder, as a run opens its output folder (a path
/// beyond the system's limit step by step): Folder when it opens; Regular or Other for something
/// that is no folder; Missing when it cannot be opened, and then systemError says why (0 when
/// nothing stands there: no such folder).
FileKind FolderAt(const std::string& path, int& systemError);

/// The process's current directory, whole, or the empty text when it cannot be read.
std::string CurrentDirectory();

/// Makes dir the process's current directory; false when the system refuses.
bool SetCurrentDirectory(const std::string& dir);

/// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, std::string_view name);

/// The folder part of a full path (the root keeps its separator: "/", "C:\\"); empty for a name
/// without a folder.
std::string FolderOf(const std::string& path);

/// The file name part of a path, after its folder part (FolderOf) and separator; empty for a
/// path that ends with a separator.
std::string FileNameOf(const std::string& path);

/// A new folder that only its owner may enter (POSIX: mode 0700), made under a hidden name
/// inside another folder: a download is made there, where nobody else can see it, put a link
/// at its name or swap it, and only a whole one is moved out. The folder goes, with whatever is
/// in it, when the object goes. Folders that a killed program left behind (POSIX: ones of this
/// user that no living object holds) are removed when the next one is made beside them.
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();  // removes the folder and what is in it
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    /// Makes the folder in parent, its name prefix followed by random letters and digits; false
    /// when the system refuses (Error() then holds its error number).
    bool Make(const std::string& parent, const std::string& prefix);
    /// The folder's path: parent joined with its name.
    const std::string& Path() const { return path_; }
    /// The path under which a program started to work in the folder finds it: on Linux one
    /// that names the very folder that this object holds, whatever has been done to its name
    /// since (in a folder that others may write into, they can rename it); Path() elsewhere.
    std::string WorkPath() const;
    int Error() const { return error_; }

    /// Reads the regular file name of this folder from its start to its end, handing its bytes
    /// to consume in blocks. False when name is no regular file (a link is not followed, and a
    /// FIFO or a device is neither waited on nor read) or when a read fails; consume may have
    /// seen part of the file then.
    /// Windows: a file that a program still holds open for writing is refused, unless
    /// writersAllowed (for a log that an ended program's last handle may still hold).
    bool Read(const std::string& name, const std::function<void(std::string_view block)>& consume,
              bool writersAllowed = false) const;

    /// Opens the regular file name of this folder once, for all that is done with it: it is
    /// checked, moved out and converted through what is opened here, so that nothing put at a
    /// name meanwhile takes its place. A link is not followed, and a FIFO or a device is neither
    /// waited on nor kept; nothing then. On POSIX the file is made readable and writable by its
    /// owner only (it holds passwords, and the client made it with a mode of its own); on
    /// Windows nobody else may write it while it is open, nor rename or remove it until it is
    /// moved out.
    std::unique_ptr<FileInput> OpenFile(const std::string& name) const;

    /// Moves file, opened by OpenFile as name of this folder, out into its parent under the
    /// name target, in one step, replacing what stood there as a name (Windows: through the
    /// open file itself). A name that the output files could not replace is not replaced either
    /// (a folder, another owner's file in a sticky folder). The file is read from its start
    /// again afterwards, and its messages name it by target. False when the system refuses;
    /// Error() then holds its error number.
    bool MoveOut(FileInput& file, const std::string& name, const std::string& target);

    /// Removes the folder and everything in it; nothing when it was not made.
    void Remove();

private:
    std::string parent_;
    std::string path_;
    std::intptr_t handle_ = -1;  // held while the folder lives, so it counts as in use
    int error_ = 0;
};

// ---- The input of a run.

/// Where a run's input comes from, one block at a time: a regular file, standard input, or a
/// test's source. InputFile calls Read once per block of its buffer, so the call's cost does not
/// count beside the block's.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Reads at most size bytes into buffer and returns how many; 0 at the end of the input.
    /// Throws IoError when the system refuses the read; a stop signal (InstallStopSignals) ends
    /// a read that waits for its bytes with the IoError of EINTR (Windows: of
    /// ERROR_OPERATION_ABORTED).
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

/// A regular file opened by name for reading. It is never locked against other readers: any
/// number of runs may read one file at once.
class FileInput final : public InputSource {
public:
    /// Opens the file without ever waiting on it; throws IoError when it cannot be opened or is
    /// not a regular file (a FIFO, a device or a folder put at the name), with the file's name
    /// and the system's reason.
    explicit FileInput(const std::string& path);
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    /// Throws IoError with the file's name ("reading PATH") when the system refuses the read.
    std::size_t Read(char* buffer, std::size_t size) override;
    /// Back to the file's start; throws IoError.
    void Rewind();
    /// The path that messages name the file by.
    const std::string& Path() const { return path_; }

private:
    friend class PrivateFolder;
    /// A file that is already open; the object closes it.
    FileInput(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    std::intptr_t handle_ = -1;
    std::string path_;
};

/// The process's standard input, read as a stream whatever it is (a pipe, a terminal, a file,
/// a device): nothing of it is copied anywhere.
class StandardInput final : public InputSource {
public:
    std::size_t Read(char* buffer, std::size_t size) override;
};

/// The input of a run, read through a buffer of 64 KiB: one Read of its source per block.
class InputFile {
public:
    static constexpr std::size_t BufferSize = 64 * 1024;
    /// The bytes after the pending ones that a reader may load with them, whatever they hold
    /// (Pending).
    static constexpr std::size_t Slack = 16;

    /// Reads what source delivers; the source must outlive the object.
    explicit InputFile(InputSource& source) : source_(&source) {}
    /// Reads the regular file at path (FileInput); throws as FileInput does.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The bytes read ahead and not yet taken; empty at the end of the input. They are followed
    /// by Slack bytes more that may be read, whatever they hold, so that a scan may load whole
    /// blocks of sixteen bytes up to their end. Throws IoError when the source refuses the read.
    std::string_view Pending() {
        if (next_ == end_) {
            Refill();
        }
        return {next_, static_cast<std::size_t>(end_ - next_)};
    }
    /// Takes count bytes of Pending().
    void Take(std::size_t count) { next_ += count; }

    /// Closes a file that the object opened itself; nothing more is read.
    void Close();

private:
    bool Refill();

    std::unique_ptr<FileInput> own_;
    InputSource* source_ = nullptr;
    char buffer_[BufferSize + Slack] = {};  // all set, so that any of it may be read
    const char* next_ = buffer_;
    const char* end_ = buffer_;
};

/// Opens /dev/null on each of the standard input, output and error that is closed, so that no
/// file the program opens later becomes one of them (and receives its messages). Call it first.
void EnsureStandardStreams();

/// The system's text for one of its error numbers.
std::string SystemErrorText(int systemError);

// ---- The output of a run.

/// The message of a run that cannot replace its output names without a moment in which a name
/// stands empty, in a folder where others could put a file of theirs at the name in that moment.
inline constexpr const char* UnsafeReplaceText =
    "The files cannot be replaced safely in a folder that others may write into: its file system "
    "can neither exchange two names nor give a file a second name; write into a folder of your "
    "own";

/// One new output file at the system's side, made by OutputSink::Create: written block by
/// block, forced to disk, and put in place under its name in steps that a set of files takes
/// together, each of which a test's sink may make fail. At no moment does the name stand empty:
/// it holds the earlier file or the new one. Until Rename the name keeps what it had; the
/// object's end removes whatever it made that is not in place, and never an earlier file that
/// is not at its name.
class SinkFile {
public:
    virtual ~SinkFile() = default;

    /// Writes the whole block; throws IoError when the system refuses.
    virtual void Write(const char* data, std::size_t size) = 0;
    /// Forces the file's bytes to disk; throws IoError.
    virtual void Sync() = 0;
    /// The last step before the name changes that can fail, made once every file of the set is
    /// on disk: gives the file its hidden name of the set where it has none yet, keeps what
    /// stands at the name by a second name where the system can make one, and looks once more
    /// that the name can be replaced; throws IoError.
    virtual void Link() = 0;
    /// Puts the file in place under its name in one step; what stood there stays under a hidden
    /// name (KeptName) until RemoveEarlier or Undo. Throws IoError, and then the name keeps
    /// what it had; only where a step of two failed and the earlier file could not go back does
    /// the name hold neither, KeptName then saying where the earlier file is.
    virtual void Rename() = 0;
    /// Takes a Rename back: what stood at the name before is there again, and the new file is
    /// its own again (removed when the object goes); throws IoError, and then the new file
    /// stays in place.
    virtual void Undo() = 0;
    /// Once the set stands: removes what stood at the name before; throws IoError, and then it
    /// stays under KeptName.
    virtual void RemoveEarlier() = 0;
    /// Whether the name holds this very file (after Rename).
    virtual bool StandsAtName() const = 0;
    /// Once the set stands: closes the file.
    virtual void Finish() = 0;
    /// The hidden name in the folder under which what stood at the name before is kept; empty
    /// when nothing is kept.
    virtual std::string KeptName() const = 0;
    /// True from a Rename until an Undo: the new file stands at its name.
    virtual bool InPlace() const = 0;
};

/// Where a run's new output files are made: a folder, opened and locked for the run.
/// OutputFolder is the system's; a test puts a sink of its own in front of it that fails any
/// call.
class OutputSink {
public:
    /// The error of an Open that found another run holding the folder.
    static constexpr int HeldByAnotherRun = -1;

    virtual ~OutputSink() = default;

    /// Opens and locks the folder; false when it cannot be opened or another run holds it
    /// (Error() then says why). An empty path is a folder that does not exist.
    virtual bool Open(const std::string& path) = 0;
    virtual bool IsOpen() const = 0;
    /// The system's error number of the failed Open; HeldByAnotherRun when the lock was taken.
    virtual int Error() const = 0;
    /// Tidies what earlier runs left of the sets of names in the open folder
    /// (outputsets::TidyLeftovers): called once, before the first Create.
    virtual outputsets::Leftovers Tidy(const std::vector<std::string>& names) = 0;
    /// Removes what earlier reports left of their own in the open folder
    /// (outputsets::TidyReportLeftovers): called once, before a report's Create.
    virtual void TidyReports() = 0;
    /// Makes the new file that is to replace name; nothing when the folder is not open, the
    /// name cannot be replaced (a folder stands there, or in a folder that only lets owners
    /// replace their files a file of another owner, for root too) or the system refuses;
    /// systemError then holds the system's error number.
    virtual std::unique_ptr<SinkFile> Create(const std::string& name, int& systemError) = 0;
    /// Forces the folder's entries (the renames) to disk; throws IoError.
    virtual void Sync() = 0;
    /// Releases the lock and the folder.
    virtual void Close() = 0;
};

/// The folder that a run writes into: opened once, so that every file of the run is made
/// relative to it (a folder whose path is longer than the system's path limit works when it is
/// given as "."), and held under an exclusive lock from the first file to the last rename, so
/// that two runs never write into one folder at once. New files have no name where the system
/// allows it (Linux), otherwise a hidden one; their hidden names carry a token that the folder
/// draws when it is opened, one for the run's set (outputsets.h).
class OutputFolder final : public OutputSink {
public:
    /// kind: whose hidden names the new files get (a report's are told apart by their mark).
    explicit OutputFolder(outputsets::HiddenKind kind = outputsets::HiddenKind::OutputSet)
        : kind_(kind) {}
    ~OutputFolder() override;  // releases the lock
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    bool Open(const std::string& path) override;
    bool IsOpen() const override { return handle_ >= 0; }
    int Error() const override { return error_; }
    outputsets::Leftovers Tidy(const std::vector<std::string>& names) override;
    void TidyReports() override;
    std::unique_ptr<SinkFile> Create(const std::string& name, int& systemError) override;
    void Sync() override;
    void Close() override;

private:
    outputsets::HiddenKind kind_;
    std::intptr_t handle_ = -1;
    int error_ = 0;
    std::string token_;  // of the run's set
#ifdef _WIN32
    // The handle of the lock file that keeps other runs out (POSIX locks the folder itself),
    // and the folder's full path, which the run's files are made under.
    std::intptr_t lock_ = -1;
    std::string path_;
#endif
};

/// A new output file: made by an OutputSink as a file of its own, which no earlier file, link,
/// FIFO or device at its name can redirect, readable and writable by its owner only, and
/// written through a buffer of 64 KiB (one write of the sink per block). It is put in place
/// with the other files of its set (Flush for all, Link for all, then Rename for all); until
/// then whatever stood at the name stays as it was, and Discard (or the end of the object or of
/// the process) leaves it so.
class OutputFile {
public:
    static constexpr std::size_t BufferSize = 64 * 1024;

    OutputFile();
    ~OutputFile();  // discards the file unless it was put in place
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Makes the new file that is to replace name in the sink's folder; false when it cannot
    /// be made (OutputSink::Create). Error() then holds the system's error number.
    bool Create(OutputSink& sink, const std::string& name);
    bool IsOpen() const { return file_ != nullptr; }
    int Error() const { return error_; }

    /// Appends text; throws IoError(103) when the file is not open, and the IoError of the
    /// system's code when a block write is refused.
    void Write(std::string_view text);

    /// Where the next bytes go, for a writer that puts up to size bytes there itself and then
    /// keeps those it wrote with Keep: nullptr when the buffer has less room than size left, and
    /// then the bytes go through Write, which fills the buffer to its end, so that every block
    /// but the last is written whole. Throws IoError(103) when the file is not open. Inline, as
    /// Keep: an output line built in place costs no copy and no call.
    char* Room(std::size_t size) {
        if (!file_) {
            NotOpen();
        }
        return BufferSize - used_ >= size ? buffer_.get() + used_ : nullptr;
    }
    /// Keeps the first size bytes written at Room() (at most the size asked for there).
    void Keep(std::size_t size) { used_ += size; }

    /// Writes out the buffer and forces the file to disk; throws IoError.
    void Flush();
    /// The last step before the name changes that can fail (SinkFile::Link); throws IoError.
    /// Flush and Link are every step that can fail before Rename.
    void Link();
    /// Puts the linked file in place (SinkFile::Rename); throws IoError, and then the name
    /// keeps what it had.
    void Rename();
    /// Takes Rename back (SinkFile::Undo); throws IoError.
    void Undo();
    /// Once the set stands: removes the earlier file (SinkFile::RemoveEarlier); throws IoError.
    void RemoveEarlier();
    /// Once the set stands: whether the name holds this file (SinkFile::StandsAtName).
    bool StandsAtName() const;
    /// Once the set stands: closes the file.
    void Finish();
    /// Where the earlier file is kept (SinkFile::KeptName).
    std::string KeptName() const;
    /// Whether the file stands at its name (SinkFile::InPlace).
    bool InPlace() const;
    /// Closes the file and removes what it made; the name keeps what it had, unless the file
    /// was put in place and not taken back.
    void Discard();

private:
    /// Checks that the file is open and writes out what the buffer holds; throws IoError.
    void WritePending();
    /// Throws IoError(103), for a file that is not open.
    [[noreturn]] static void NotOpen();
    /// The sink's file; throws IoError(103) when the file is not open.
    SinkFile& Opened() const {
        if (!file_) {
            NotOpen();
        }
        return *file_;
    }

    std::unique_ptr<SinkFile> file_;
    int error_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

}  // namespace cvr30
