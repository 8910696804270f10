#include "conversion/outputfiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "conversion/conversion.h"

namespace cvr30 {

namespace {

inline std::string_view Stripped(const Value& value) {
    return StripTrailing(StripLeading(value));
}

// Whether the field holds a comma, eight bytes at a time: fields are short, and a library search
// call costs more than the search. A field of eight bytes or more ends with a word that overlaps
// the one before, so no byte of it is searched one by one.
bool HoldsComma(std::string_view field) {
    const auto commaIn = [](const char* bytes) {
        constexpr std::uint64_t Ones = 0x0101010101010101u;
        constexpr std::uint64_t HighBits = 0x8080808080808080u;
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        const std::uint64_t commas = word ^ (Ones * ',');  // a zero byte where a comma is
        return ((commas - Ones) & ~commas & HighBits) != 0;
    };
    const std::size_t size = field.size();
    if (size >= 8) {
        for (std::size_t i = 0; i + 8 < size; i += 8) {
            if (commaIn(field.data() + i)) {
                return true;
            }
        }
        return commaIn(field.data() + size - 8);
    }
    for (const char c : field) {
        if (c == ',') {
            return true;
        }
    }
    return false;
}

// A field that holds a comma, in double quotes, each double quote inside it doubled.
[[gnu::noinline]] void AddQuotedField(OutputLine& line, std::string_view field) {
    line.Add("\"");
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        line.Add(field.substr(0, quote + 1));
        line.Add("\"");
        field.remove_prefix(quote + 1);
    }
    line.Add(field);
    line.Add("\"");
}

// Adds a field as a CSV reader takes it back whole: a field that holds a comma goes in double
// quotes, each double quote inside it doubled. Every other field is written as it is, so that
// EmptyValue stays the empty quoted field and a lone quote in a value stays a lone quote.
// Returns the field as it now stands in the line.
[[gnu::always_inline]] inline std::string_view AddField(OutputLine& line, std::string_view field) {
    const std::size_t start = line.view().size();
    if (!HoldsComma(field)) {
        line.Add(field);
    } else {
        AddQuotedField(line, field);
    }
    return line.view().substr(start);
}

// The fields of a users line that the routes line repeats, as they stand in the users line:
// the routes line copies them instead of stripping and quoting the same values again.
struct RepeatedFields {
    std::string_view phonenumber;
    std::string_view userid;
    std::string_view emailaddress;
};

RepeatedFields BuildUsersLine(const EntryFields& entry, OutputLine& line) {
    const bool admin = !entry.security.empty() && entry.security.view().front() == '1';
    RepeatedFields repeated;
    line.Clear();
    line.Add(admin ? std::string_view("Admin") : std::string_view("User"));  // lengths known
    // The columns of UsersHeader after the type, in its order; the last three hold EmptyValue.
    line.Add(',');
    repeated.userid = AddField(line, Stripped(entry.userid));
    line.Add(',');
    AddField(line, Stripped(entry.password));
    line.Add(',');
    AddField(line, Stripped(entry.name));
    line.Add(',');
    repeated.emailaddress = AddField(line, Stripped(entry.emailaddress));
    line.Add(',');
    AddField(line, Stripped(entry.phoneextension));
    line.Add(',');
    repeated.phonenumber = AddField(line, Stripped(entry.phonenumber));
    line.Add(",\"\",\"\",\"\"");
    return repeated;
}

// The routes line of the entry whose users line holds the fields repeated; one field per
// column of RoutesHeader, in its order.
void BuildRoutesLine(const RepeatedFields& repeated, OutputLine& line) {
    line.Clear();
    line.Add(repeated.phonenumber);
    line.Add(',');
    line.Add(repeated.userid);
    line.Add(",Email,");
    line.Add(repeated.emailaddress);
}

}  // namespace

std::string UsersLine(const EntryFields& entry) {
    OutputLine line;
    BuildUsersLine(entry, line);
    return std::string(line.view());
}

std::string RoutesLine(const EntryFields& entry) {
    OutputLine users;
    OutputLine routes;
    BuildRoutesLine(BuildUsersLine(entry, users), routes);
    return std::string(routes.view());
}

namespace {

// The warning's detail: the file and why it could not be made.
std::string CreationProblem(const std::string& path, int error) {
    return path + ": " +
           (error == OutputFolder::HeldByAnotherRun ? "another run is writing into this folder"
                                                    : SystemErrorText(error));
}

}  // namespace

void OutputFiles::OpenOutputFiles(const std::string& startDir, ConversionView& view) {
    folder_.Open(startDir);
    const std::pair<File*, const char*> files[] = {
        {&users_, UsersFileName}, {&routes_, RoutesFileName}, {&admins_, AdminsFileName}};
    for (const auto& [file, name] : files) {
        file->shownPath = JoinPath(startDir, name);
        if (!file->file.Create(folder_, name)) {
            view.ShowWarning("File access error",
                             CreationProblem(file->shownPath, file->file.Error()));
        }
    }
    Write(users_, UsersHeader);
    Write(users_, "\n");
    Write(routes_, RoutesHeader);
    Write(routes_, "\n");
    Write(admins_, AdminNote);
    Write(admins_, "\r\n");
    Write(admins_, UsersHeader);
    Write(admins_, "\r\n");
}

void OutputFiles::Write(File& file, std::string_view text) {
    try {
        file.file.Write(text);
    } catch (IoError& error) {
        throw error.WithDetail(error.code() == FileNotOpenCode && !file.file.Failed()
                                   ? file.shownPath + " could not be created"
                                   : "writing " + file.shownPath);
    }
}

void OutputFiles::WriteEntry(const EntryFields& entry) {
    const RepeatedFields repeated = BuildUsersLine(entry, line_);
    if (AdminEntriesLeft > 0) {
        --AdminEntriesLeft;
        line_.Add("\r\n");
        Write(admins_, line_.view());
        return;
    }
    line_.Add("\n");
    Write(users_, line_.view());
    BuildRoutesLine(repeated, routesLine_);
    routesLine_.Add("\n");
    Write(routes_, routesLine_.view());
}

void OutputFiles::CloseOutputFiles() {
    File* const files[] = {&users_, &routes_, &admins_};
    // Everything reaches the disk before the first name changes, so that a failure here leaves
    // the earlier files whole.
    for (File* file : files) {
        try {
            file->file.Flush();
        } catch (IoError& error) {
            Discard();
            throw error.WithDetail("writing " + file->shownPath);
        }
    }
    for (File* file : files) {
        try {
            file->file.Commit();
        } catch (IoError& error) {
            Discard();
            throw error.WithDetail("replacing " + file->shownPath);
        }
    }
    folder_.Sync();
    folder_.Close();
}

void OutputFiles::PutStoppedRunInPlace() {
    File* const files[] = {&users_, &routes_, &admins_};
    for (const File* file : files) {
        if (!file->file.IsOpen() || file->file.Failed()) {
            Discard();
            return;
        }
    }
    try {
        CloseOutputFiles();
    } catch (const IoError&) {
        // The run's own error is the one reported; CloseOutputFiles has removed what it made.
    }
}

void OutputFiles::Discard() {
    users_.file.Discard();
    routes_.file.Discard();
    admins_.file.Discard();
    folder_.Close();
}

}  // namespace cvr30
