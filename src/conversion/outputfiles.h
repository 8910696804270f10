// The three output files of a run: their fixed texts, the lines of one phonebook entry, and
// OutputFiles, which creates, fills and closes them.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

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
};

/// The users line and the routes line of one entry, without their line ends.
std::string UsersLine(const EntryFields& entry);
std::string RoutesLine(const EntryFields& entry);

/// A line being built for an output file: room for the longest users line (ten fields of at
/// most 50 characters and their commas) and its line end.
class OutputLine {
public:
    static constexpr std::size_t Capacity = 10 * (ValueCapacity + 1) + 2;

    void Clear() { size_ = 0; }
    void Add(std::string_view text) {
        const std::size_t added = std::min(text.size(), Capacity - size_);
        text.copy(data_.data() + size_, added);
        size_ += added;
    }
    std::string_view view() const { return {data_.data(), size_}; }

private:
    std::array<char, Capacity> data_;
    std::size_t size_ = 0;
};

/// The three output files of one run: created by OpenOutputFiles, filled by WriteEntry and
/// closed by CloseOutputFiles. A run that stops early lets the destructor write out what is
/// buffered and release the files.
class OutputFiles {
public:
    /// Creates the users, routes and administrators files in startDir and writes their heads.
    /// A file that cannot be created gives the warning "File access error"; the run then stops
    /// with IoError(103) at that file's first write.
    void OpenOutputFiles(const std::string& startDir, ConversionView& view);

    /// Writes one completed entry: while AdminEntriesLeft is above 0 it counts it down and
    /// writes the users line to the administrators file; otherwise it writes one line to the
    /// users file and one to the routes file.
    void WriteEntry(const EntryFields& entry);

    /// Closes the users, routes and administrators files, in that order.
    void CloseOutputFiles();

    /// Leading entries that still go to the administrators file; set by the run from the model.
    int AdminEntriesLeft = 0;

private:
    OutputFile usersFile_;
    OutputFile routesFile_;
    OutputFile adminsFile_;
    OutputLine line_;  // reused for every line, so writing an entry allocates nothing
};

}  // namespace cvr30
