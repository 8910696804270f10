// The three output files of a run: their fixed texts, the lines of one phonebook entry, and
// OutputFiles, which creates, fills and closes them.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/text.h"
#include "platform/files.h"

namespace cvr30 {

class ConversionView;

/// Capacity of an entry value and of a row field.
inline constexpr std::size_t ValueCapacity = 50;
using Value = ShortText<ValueCapacity>;

/// The two characters of two double quotes: written for a value whose scan came out empty, and
/// into the three fixed columns of a users line.
inline constexpr const char* EmptyValue = "\"\"";

inline constexpr const char* UsersFileName = "cvr50users.csv";
inline constexpr const char* RoutesFileName = "cvr50inboundroutes.csv";
inline constexpr const char* AdminsFileName = "cvr50Administrators.txt";

inline constexpr const char* UsersHeader =
    "Type,Username,Password,Full Name,Email,Phone,Fax,Organization,Include Cover Page,"
    "Default Cover Page";
inline constexpr const char* RoutesHeader = "Extension,Name,Destination type,Destination value";
inline constexpr const char* AdminNote =
    "NOTE:  The contents of this file contain the ADMINISTRATOR account information assigned "
    "to\r\n"
    "       each modem of your Corvindex R30 product.  Because of the major differences in "
    "account\r\n"
    "       handling on the CVR50 series, this was necessary. There is no means to import this\r\n"
    "       information. You will need to manually key this information in during installation "
    "and setup.\r\n";

/// The seven working values of the phonebook entry being assembled.
struct EntryFields {
    Value name;
    Value phonenumber;
    Value emailaddress;
    Value userid;
    Value password;
    Value security;
    Value phoneextension;

    /// Back to an entry that no line has filled; cheaper than a fresh one, which clears all the
    /// values' room.
    void Clear() {
        for (Value* value :
             {&name, &phonenumber, &emailaddress, &userid, &password, &security, &phoneextension}) {
            value->Clear();
        }
    }
};

/// The users line and the routes line of one entry, without their line ends.
std::string UsersLine(const EntryFields& entry);
std::string RoutesLine(const EntryFields& entry);

/// Room for a line being built for an output file: the longest users line (ten fields of at
/// most 50 characters, each quoted with every character doubled, and their commas) and its line
/// end, which its builders write without a check of the room per piece, and Slack bytes more,
/// into which a builder may store whole blocks of sixteen bytes past the line's end. A line is
/// built in the output file's own buffer where that has the room (OutputFile::Room), and here
/// where it has not.
class OutputLine {
public:
    static constexpr std::size_t Capacity = 10 * (2 * ValueCapacity + 3) + 2;
    static constexpr std::size_t Slack = 16;
    static constexpr std::size_t Room = Capacity + Slack;

    char* data() { return data_.data(); }

private:
    std::array<char, Room> data_;
};

/// Where the three output names stand after a run: every one replaced after a finished run;
/// after a run that stopped, each keeps what it had, unless putting the set in place failed half
/// way and could not be taken back. And what in the folder needs the user's look.
struct FilesState {
    struct Name {
        std::string name;       ///< the file's name in the folder
        bool replaced = false;  ///< the new file stands at the name
        /// The hidden name that holds the earlier file while it is not at the name: beside a
        /// new file that could not be taken back, or, not replaced, where the name holds
        /// neither file.
        std::string keptAs;
    };
    std::string folder;       ///< the output folder, as the user gave it
    std::vector<Name> names;  ///< users, routes and administrators, in that order
    /// Once the set stood, what the run could not do in the folder, one line each: an earlier
    /// file that could not be removed, a name that no longer holds the run's file. The front
    /// ends show them after the run.
    std::vector<std::string> warnings;
    /// Hidden files that an earlier run left and that this run kept as they are (the run
    /// warned of them as it began).
    std::vector<std::string> leftFiles;

    /// A state in which every name keeps what it had.
    static FilesState LeftAsTheyWere(const std::string& folder);
    bool AnyReplaced() const;
    bool AllReplaced() const;
    /// Whether something in the folder needs the user's look: a warning, or files left.
    bool NeedsALook() const { return !warnings.empty() || !leftFiles.empty(); }
};

/// The warnings of a run that finds what earlier runs into its folder left: earlier files put
/// back where a run stopped while it replaced the set, and hidden files that are left as they
/// are where nothing tells the set whole.
inline constexpr const char* EarlierFilesPutBackText = "Earlier files put back";
inline constexpr const char* FilesLeftText = "Files of an earlier run left as they are";

/// The sink of a dry run: it opens no folder and takes no lock, its files take their bytes and
/// forget them, and putting them in place changes no name. The run converts and checks as it
/// would, and its files' bytes are counted.
class DryRunSink final : public OutputSink {
public:
    bool Open(const std::string& path) override;
    bool IsOpen() const override { return open_; }
    int Error() const override { return 0; }
    outputsets::Leftovers Tidy(const std::vector<std::string>&) override { return {}; }
    void TidyReports() override {}
    std::unique_ptr<SinkFile> Create(const std::string& name, int& systemError) override;
    void Sync() override {}
    void Close() override { open_ = false; }

    /// The bytes that the run's files would have held, together.
    std::uint64_t Bytes() const { return bytes_; }

private:
    bool open_ = false;
    std::uint64_t bytes_ = 0;
};

/// The three output files of one run: created by OpenOutputFiles, filled by WriteEntry and put
/// in place by CloseOutputFiles. The run writes new files of its own in the output folder and
/// holds the folder's lock meanwhile; what stood at the three names is replaced only when the
/// run ends, all three at once, and a run that stops puts none in place.
class OutputFiles {
public:
    OutputFiles();

    /// Opens and locks the folder startDir through sink (the system's folder when it is null),
    /// tidies what earlier runs left there (OutputSink::Tidy, each earlier file put back and
    /// each file left as it is told by a warning, EarlierFilesPutBackText and FilesLeftText),
    /// makes the users, routes and administrators files and writes their heads. A file that
    /// cannot be made gives the warning "File access error" (with the file and the system's
    /// reason as its detail); the run then stops with IoError(103) at that file's first write.
    void OpenOutputFiles(const std::string& startDir, ConversionView& view,
                         OutputSink* sink = nullptr);

    /// Writes one completed entry: while AdminEntriesLeft is above 0 it counts it down and
    /// writes the users line to the administrators file; otherwise it writes one line to the
    /// users file and one to the routes file.
    void WriteEntry(const EntryFields& entry);

    /// Puts the three files in place as one set, then releases the folder. Every step that can
    /// fail is done for all three first: each is written out and forced to disk, then each is
    /// linked (its hidden name, the earlier file's second name), so that a run killed before the
    /// names change leaves no named file where the system has unnamed ones. Then a stop signal
    /// that came meanwhile stops the run (RunInterrupted) with nothing replaced; then the three
    /// names change back to back, users, routes and administrators, with the stop signals held
    /// back. When a name cannot be replaced, the ones already replaced get their earlier files
    /// back. Once the set stands the earlier files are removed, each name is checked to hold
    /// the run's file, and the folder is forced to disk once; what fails there is a warning of
    /// State(). Throws IoError (or RunInterrupted); State() then says where each name stands.
    void CloseOutputFiles();

    /// For a run that stopped: the new files are removed, and the earlier ones stay.
    void Discard();

    /// Where the names stand, and what needs a look: after CloseOutputFiles, or after Discard.
    const FilesState& State() const { return state_; }

    /// Leading entries that still go to the administrators file; set by the run from the model.
    int AdminEntriesLeft = 0;

private:
    struct File {
        OutputFile file;
        std::string shownPath;  // the path as the user gave the folder, for messages
    };
    void Write(File& file, std::string_view text);
    /// Where a line for file is built: in the file's buffer when that has OutputLine::Room
    /// bytes left, otherwise in staging; Keep then gives the file what was built.
    char* LineStart(File& file, OutputLine& staging);
    void Keep(File& file, OutputLine& staging, const char* start, const char* end);
    /// Puts the prepared files in place; on a failure takes back what it can and throws.
    void RenameAll();

    OutputFolder folder_;
    OutputSink* sink_ = &folder_;
    File users_;
    File routes_;
    File admins_;
    FilesState state_;
    // Where a line is built when its file's buffer has not the room for it; the routes line
    // has its own, as it copies fields of the users line.
    OutputLine line_;
    OutputLine routesLine_;
};

}  // namespace cvr30
