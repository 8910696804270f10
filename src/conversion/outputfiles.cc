#include "conversion/outputfiles.h"

#include "conversion/conversion.h"

namespace cvr30 {

namespace {

std::string_view Stripped(const Value& value) {
    return StripTrailing(StripLeading(value));
}

// Joins the fields with single commas; nothing is quoted or escaped.
void Join(OutputLine& line, std::initializer_list<std::string_view> fields) {
    line.Clear();
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) {
            line.Add(",");
        }
        line.Add(field);
        first = false;
    }
}

void BuildUsersLine(const EntryFields& entry, OutputLine& line) {
    const bool admin = !entry.security.empty() && entry.security.view().front() == '1';
    // One field per column of UsersHeader, in its order.
    Join(line, {admin ? "Admin" : "User", Stripped(entry.userid), Stripped(entry.password),
                Stripped(entry.name), Stripped(entry.emailaddress), Stripped(entry.phoneextension),
                Stripped(entry.phonenumber), EmptyValue, EmptyValue, EmptyValue});
}

void BuildRoutesLine(const EntryFields& entry, OutputLine& line) {
    // One field per column of RoutesHeader, in its order.
    Join(line, {Stripped(entry.phonenumber), Stripped(entry.userid), "Email",
                Stripped(entry.emailaddress)});
}

}  // namespace

std::string UsersLine(const EntryFields& entry) {
    OutputLine line;
    BuildUsersLine(entry, line);
    return std::string(line.view());
}

std::string RoutesLine(const EntryFields& entry) {
    OutputLine line;
    BuildRoutesLine(entry, line);
    return std::string(line.view());
}

void OutputFiles::OpenOutputFiles(const std::string& startDir, ConversionView& view) {
    const std::pair<OutputFile*, const char*> files[] = {{&usersFile_, UsersFileName},
                                                         {&routesFile_, RoutesFileName},
                                                         {&adminsFile_, AdminsFileName}};
    for (const auto& [file, name] : files) {
        // No folder (the start-up folder could not be read) is a folder that does not exist,
        // not the root folder.
        if (startDir.empty() || !file->Create(JoinPath(startDir, name))) {
            view.ShowWarning("File access error");
        }
    }
    usersFile_.Write(UsersHeader);
    usersFile_.Write("\n");
    routesFile_.Write(RoutesHeader);
    routesFile_.Write("\n");
    adminsFile_.Write(AdminNote);
    adminsFile_.Write("\r\n");
    adminsFile_.Write(UsersHeader);
    adminsFile_.Write("\r\n");
}

void OutputFiles::WriteEntry(const EntryFields& entry) {
    BuildUsersLine(entry, line_);
    if (AdminEntriesLeft > 0) {
        --AdminEntriesLeft;
        line_.Add("\r\n");
        adminsFile_.Write(line_.view());
        return;
    }
    line_.Add("\n");
    usersFile_.Write(line_.view());
    BuildRoutesLine(entry, line_);
    line_.Add("\n");
    routesFile_.Write(line_.view());
}

void OutputFiles::CloseOutputFiles() {
    usersFile_.Close();
    routesFile_.Close();
    adminsFile_.Close();
}

}  // namespace cvr30
