#include "conversion/report.h"

#include <cstdio>
#include <ctime>

#include "conversion/configfile.h"
#include "conversion/outputfiles.h"
#include "conversion/text.h"
#include "platform/files.h"
#include "platform/ioerror.h"
#include "platform/signals.h"

namespace cvr30 {

namespace {

constexpr std::size_t BlockSize = 64 * 1024;

// Adds one field to a row, and a comma after it: in double quotes, each double quote doubled,
// where it holds a comma, a double quote or a line break. device: the device's text, which gets
// an apostrophe in front where a spreadsheet would take it for a formula.
void AddField(std::string& row, std::string_view field, bool device = false) {
    std::string text;
    if (device && !field.empty() &&
        std::string_view("=+-@").find(field.front()) != std::string_view::npos) {
        text += '\'';
    }
    text += field;
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        row += text;
    } else {
        row += '"';
        for (const char c : text) {
            row += c;
            if (c == '"') {
                row += '"';
            }
        }
        row += '"';
    }
    row += ',';
}

// Ends a row of fields fields: the missing ones empty, no comma after the last.
void EndRow(std::string& row, std::size_t fields) {
    row.append(ReportColumns - fields, ',');
    row.back() = '\r';
    row += '\n';
}

}  // namespace

void WriteFindingsReport(const Findings& findings, const ReportHeading& heading,
                         const std::function<void(std::string_view block)>& write) {
    std::string block;
    std::string row;
    const auto add = [&](std::string& done) {
        if (block.size() + done.size() > BlockSize && !block.empty()) {
            write(block);
            block.clear();
        }
        block += done;
        done.clear();
    };
    AddField(row, "Model");
    AddField(row, DeviceTextAsUtf8(FindingValueText(heading.model)), true);
    EndRow(row, 2);
    add(row);
    const std::pair<const char*, std::string> about[] = {
        {"Input", heading.input},
        {"Date", heading.date},
        {"Run", heading.run},
        {"Findings", findings.CountText()},
    };
    for (const auto& [name, value] : about) {
        AddField(row, name);
        AddField(row, value);
        EndRow(row, 2);
        add(row);
    }
    for (const std::string_view title : ReportHeader) {
        AddField(row, title);
    }
    EndRow(row, ReportColumns);
    add(row);
    for (const Finding& finding : findings) {
        AddField(row, finding.entry == 0 ? std::string() : std::to_string(finding.entry));
        AddField(row, DeviceTextAsUtf8(finding.userid), true);
        AddField(row, finding.field);
        AddField(row, KindName(finding.kind));
        AddField(row, DeviceTextAsUtf8(finding.read), true);
        AddField(row, DeviceTextAsUtf8(finding.written), true);
        AddField(row, DeviceTextAsUtf8(finding.what), true);
        EndRow(row, ReportColumns);
        add(row);
    }
    write(block);
}

std::string FindingsReport(const Findings& findings, const ReportHeading& heading) {
    std::string report;
    WriteFindingsReport(findings, heading, [&report](std::string_view block) { report += block; });
    return report;
}

std::string ReportDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    const std::tm utc = *std::gmtime(&now);
    // The offset from UTC, from the two broken-down times: they differ by less than a day.
    int minutes = (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    if (local.tm_yday != utc.tm_yday) {
        const bool localAhead = local.tm_year > utc.tm_year ||
                                (local.tm_year == utc.tm_year && local.tm_yday > utc.tm_yday);
        minutes += localAhead ? 24 * 60 : -24 * 60;
    }
    char text[40];
    const std::size_t used = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    const int offset = minutes < 0 ? -minutes : minutes;
    std::snprintf(text + used, sizeof text - used, " %c%02d:%02d", minutes < 0 ? '-' : '+',
                  offset / 60, offset % 60);
    return text;
}

bool IsReservedReportName(std::string_view name) {
    for (const char* taken : {UsersFileName, RoutesFileName, AdminsFileName, ConfigFileName}) {
        if (name == taken) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> WriteReportFile(const std::string& path, const Findings& findings,
                                         const ReportHeading& heading, OutputSink* sink) {
    std::string folderPath = FolderOf(path);
    if (folderPath.empty()) {
        folderPath = ".";
    }
    const std::string name = FileNameOf(path);
    if (name.empty()) {
        throw IoError(3).WithDetail(path + " names a folder, not a file");  // Invalid filename
    }
    OutputFolder system(outputsets::HiddenKind::Report);
    OutputSink& folder = sink != nullptr ? *sink : system;
    OutputFile file;
    const bool opened = folder.Open(folderPath);
    if (opened) {
        folder.TidyReports();  // under the folder's lock: what is found there is no run's at work
    }
    if (!opened || !file.Create(folder, name)) {
        const int error = !folder.IsOpen() ? folder.Error() : file.Error();
        folder.Close();
        IoError failure = error == OutputFolder::HeldByAnotherRun
                              ? IoError(5, "Another run is writing into this folder")
                              : IoError::FromSystemError(error);
        throw failure.WithDetail(path + " could not be created");
    }
    try {
        WriteFindingsReport(findings, heading,
                            [&file](std::string_view block) { file.Write(block); });
        file.Flush();
        file.Link();
        const StopSignalsHeld held;  // the name changes in one step; the earlier file then goes
        file.Rename();
    } catch (IoError& error) {
        file.Discard();
        folder.Close();
        throw error.WithDetail("writing " + path);
    }
    // The report stands. An earlier one that the disk will not remove stays under its hidden
    // name, which the warning names; the next report into the folder removes it where it can.
    std::vector<std::string> warnings;
    const std::string kept = file.KeptName();
    try {
        file.RemoveEarlier();
    } catch (const IoError& error) {
        warnings.push_back("the earlier " + name + " could not be removed (" + error.what() +
                           "): it stays as " + JoinPath(folderPath, kept) + ": remove it");
    }
    file.Finish();
    try {
        folder.Sync();
    } catch (IoError& error) {
        folder.Close();
        throw error.WithDetail("writing " + path);
    }
    folder.Close();
    return warnings;
}

}  // namespace cvr30
