/*
 * Builds phonebook inputs for the tests, runs the converter on them as a child process or in this
 * process, and compares what it leaves. RunConverter goes through RunProgram, while Convert calls
 * the conversion directly and carries its findings into a RecordingView. ExpectOutputsOfConverting
 * uses Convert to make a reference set in a folder of its own. Reading and writing helpers throw
 * when a file cannot be opened, clean-up helpers ignore errors, and output comparisons use EXPECT
 * so that one difference does not hide the next.
 */
#include "support/testutil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/files.h"

namespace cvr30::test {

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program. A folder that cannot be removed is left behind.
    std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
}

ProgramOutcome RunProgram(const std::vector<std::string>& arguments, const std::string& dir) {
    // Must outlive the call of FinishProgram below, since the child was started with this folder
    // for its streams.
    const TempDir streams;
    return FinishProgram(StartProgram(arguments, dir, streams.path()));
}

ProgramOutcome RunConverter(const std::vector<std::string>& arguments, const std::string& dir) {
    std::vector<std::string> command = {CVR30CONVERT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, dir);
}

// Polls about once a millisecond and has no time limit: it returns only when PollExit gives an
// exit code.
int WaitForExit(ChildProcess child) {
    for (;;) {
        if (const std::optional<int> exitCode = PollExit(child)) {
            return *exitCode;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Numbers the entries from 1, so two texts with different tags differ in userids and addresses but
// share phone numbers. With 2 entries and the tag "a" the userids are a1 and a2 and the phones
// 5551 and 5552; with 0 entries only the header lines and the end line remain.
std::string GeneratedConfig(int entries, const std::string& tag) {
    std::string text = "<config model=\"CV310\" rev=\"3\">\r\n";
    text += "<cmd=\"phonebook\" nentries=" + std::to_string(entries) + ">\r\n";
    for (int i = 1; i <= entries; ++i) {
        const std::string n = std::to_string(i);
        text += "<entry name=\"Person " + n + " " + tag + "\" phonenumber=\"555" + n +
                "\" emailaddress=\"" + tag + n + "@example.com\" userid=\"" + tag + n +
                "\" password=\"pw" + n + tag + "\" security=0 phoneextension=\"" + n + "\"/>\r\n";
    }
    text += "@End=\"phonebook\"\r\n";
    return text;
}

// The body is built before the header because the header needs the entry count. Three fixed
// entries and ten a round give 13 for one round.
std::string ConfigWithFindings(int rounds) {
    std::string text = "<config model=\"CX999\" rev=\"3\">\r\n";
    std::string body;
    int entries = 0;
    // Writes one entry over two lines and numbers its password by the running count. Values go in
    // as they are, so a double quote in a name stays unescaped; without an email the whole
    // attribute is left out, which differs from an empty one.
    const auto entry = [&](const std::string& name, const std::string& phone,
                           const std::optional<std::string>& email, const std::string& userid,
                           const std::string& extension, const std::string& security = "0") {
        ++entries;
        body += "name=\"" + name + "\" phonenumber=\"" + phone + "\"";
        if (email) {
            body += " emailaddress=\"" + *email + "\"";
        }
        body += "\r\nuserid=\"" + userid + "\" password=\"Secret" + std::to_string(entries) +
                "\" security=" + security + " phoneextension=\"" + extension + "\"\r\n";
    };
    // The two administrator entries of a model outside the table, both of the type User.
    entry("Modem, \"One\"", "5550001", "fax@example.com", "adm1", "1");
    entry("=Modem Two", "5550002", "fax@example.com", "adm2", "2");
    // The literal is split before the e because a hex escape takes in all hex digits that follow:
    // unsplit, \x9fe would be read as one value too large for a char.
    entry(
        "Zo\xc3\xab Stra\xc3\x9f"
        "e",
        "5550003", "zoe@example.com", "zoe", "3");
    for (int round = 1; round <= rounds; ++round) {
        const std::string r = std::to_string(round);
        entry("+Missing " + r, "5551" + r, std::nullopt, "missing" + r, "1" + r);
        entry(std::string(55, 'n') + r, "5552" + r, "cut" + r + "@x", "cut" + r, "2" + r);
        // The lone byte \xfc is not valid UTF-8, unlike the name of the third fixed entry.
        entry("M\xfcller, " + r, "5553" + r, "lost" + r + "@x", "lost" + r, "3" + r);
        entry("Tab\tbed \"" + r + "\"", "5554" + r, "tab" + r + "@x", "-tab" + r, "4" + r);
        entry("Unit\x1f" + r, "5555" + r, "unit" + r + "@x", "unit" + r, "5" + r);
        entry("Hash #$A" + r, "5556" + r, "hash" + r + "@x", "hash" + r, "6" + r);
        entry("Ext " + r, "5557" + r, "ext" + r + "@x", "ext" + r, "x7" + r);
        entry("@No at " + r, "5558" + r, "noat" + r + ".example.com", "noat" + r, "8" + r);
        // Takes the userid of this round's "cut" entry again, as the next entry takes the phone
        // number of "Missing". Changing one of a pair alone removes the duplicate.
        entry("Again " + r, "5559" + r, "again" + r + "@x", "cut" + r, "9" + r);
        entry("Route " + r, "5551" + r, "route" + r + "@x", "route" + r, "10" + r);
    }
    // Announces one entry more than the body holds: 14 for the 13 entries of one round.
    text += "<cmd=\"phonebook\" nentries=" + std::to_string(entries + 1) + ">\r\n";
    return text + body + "@End=\"phonebook\"\r\n";
}

// Strict reader: a stray quote, an unclosed field or a row without CR LF throws with the byte
// position. The row a,"b""c" gives the fields a and b"c; an empty text gives no rows, and a blank
// line gives a row of one empty field.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    const auto fail = [&](const char* why) {
        throw std::runtime_error(std::string("not CSV at byte ") + std::to_string(i) + ": " + why);
    };
    while (i < text.size()) {
        if (text[i] == '"') {
            // Commas and line ends are kept as text here. A doubled quote adds one quote and skips
            // both; a single one ends the field, leaving i just after it.
            for (++i;; ++i) {
                if (i >= text.size()) {
                    fail("a quoted field does not end");
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    field += text[i];
                }
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"') {
                    fail("a double quote in an unquoted field");
                }
                field += text[i++];
            }
        }
        row.push_back(std::move(field));
        // A moved-from string has no specified content, so it is emptied before the next field.
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // Also catches text after a closing quote, as in "a"b, and a last row cut off at the end
        // of the text.
        if (text.compare(i, 2, "\r\n") != 0) {
            fail("a row that does not end with CR LF");
        }
        i += 2;
        rows.push_back(std::move(row));
        row.clear();
    }
    return rows;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream bytes;
    // An empty file sets the fail bit of bytes only, and str() still returns an empty text.
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) {
    return KindOf(path) != FileKind::Missing;
}

void RecordingView::SetProgressMax(int n) {
    // Checked before storing, so a rejected value leaves progressMax as it was; 0 is accepted.
    if (n < 0) {
        throw ConversionError("TProgressBar property out of range");
    }
    progressMax = n;
}

std::string ExampleConfig() {
    return ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/cfgtxtfile");
}

std::string ExamplePath() {
    // A copy of the test program's own: a run holds its input under an exclusive lock, so test
    // programs running at once must not share one file.
    static const TempDir copies;
    // Made on the first call and kept until the program ends. It is declared after copies because
    // its initializer needs that folder.
    static const std::string path = [] {
        const std::string copy = copies / "cfgtxtfile";
        WriteFile(copy, ExampleConfig());
        return copy;
    }();
    return path;
}

void ExpectExampleOutputs(const std::string& outputDir) {
    for (const std::string& name : OutputNames) {
        EXPECT_EQ(ReadFile(outputDir + "/" + name),
                  ReadFile(std::string(CVR30_EXAMPLES_DIR) + "/expected/" + name))
            << name;
    }
}

std::string LogWithMarks(std::string log, const std::string& opened, const std::string& startDir) {
    // The opened path goes first because it may lie inside the start folder: replacing /t first
    // would turn /t/a into "<start folder>/a" and the file's mark would never appear. An empty
    // path is skipped, as find would match it at 0 without end.
    for (const auto& [path, mark] :
         {std::pair{opened, "<example>"}, std::pair{startDir, "<start folder>"}}) {
        for (std::size_t at; !path.empty() && (at = log.find(path)) != std::string::npos;) {
            log.replace(at, path.size(), mark);
        }
    }
    return log;
}

std::map<std::string, std::string> OutputFilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : OutputNames) {
        // A missing file and an empty one both give an empty text, so a comparison of two such
        // maps does not tell them apart.
        files[name] = Exists(JoinPath(dir, name)) ? ReadFile(JoinPath(dir, name)) : "";
    }
    return files;
}

std::vector<std::string> ExpectOutputsOfConverting(const std::string& configFile,
                                                   const std::string& outputDir) {
    TempDir expected;
    RecordingView view;
    EXPECT_TRUE(Convert(configFile, expected.path(), view).converted) << configFile;
    for (const std::string& name : OutputNames) {
        EXPECT_EQ(ReadFile(outputDir + "/" + name), ReadFile(expected / name)) << name;
    }
    return view.log;
}

CurrentDirectoryGuard::CurrentDirectoryGuard(const std::string& dir)
    : previous_(cvr30::CurrentDirectory()) {
    if (!cvr30::SetCurrentDirectory(dir)) {
        throw std::runtime_error("cannot enter " + dir);
    }
}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    if (!cvr30::SetCurrentDirectory(previous_)) {
        // A destructor cannot report this by throwing, and going on would leave later tests in the
        // wrong folder.
        std::terminate();
    }
}

CapturedStream::CapturedStream() : stream_(std::fopen((dir_ / "stream").c_str(), "w+b")) {
    if (stream_ == nullptr) {
        throw std::runtime_error("cannot open a file to capture a stream in");
    }
}

CapturedStream::~CapturedStream() {
    // Runs before the members are destroyed, so the file is closed before dir_ goes.
    std::fclose(stream_);
}

std::string CapturedStream::Text() const {
    // ReadFile opens the file anew by name and would miss what is still in the stream's buffer.
    std::fflush(stream_);
    return ReadFile(dir_ / "stream");
}

void RemoveFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

std::vector<std::string> NamesBeginningWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& name : FileNames(dir)) {
        // Searching backwards from position 0 can match only at the start of the name.
        if (name.rfind(prefix, 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

bool MoveOverName(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(from), std::filesystem::u8path(to), error);
    return !error;
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir))) {
        names.push_back(entry.path().filename().u8string());
    }
    // The order of a directory iterator is unspecified; sorting lets tests compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Reads from opened when it is given and then ignores inputFileName. Findings are appended to the
// view, so one view used for several runs collects them all.
ConversionSummary Convert(const std::string& inputFileName, const std::string& startDir,
                          RecordingView& view, InputSource* opened) {
    ConversionSummary summary;
    const auto keepFindings = [&] {
        for (const Finding& finding : summary.findings) {
            view.findings.push_back(finding);
        }
    };
    try {
        if (opened != nullptr) {
            ConvertInput(*opened, startDir, view, summary);
        } else {
            ConvertConfigFile(inputFileName, startDir, view, summary);
        }
    } catch (...) {
        // The summary is filled by reference, so findings made before the exception still reach
        // the view, and the test sees the same exception.
        keepFindings();
        throw;
    }
    keepFindings();
    return summary;
}

std::vector<std::string> RecordingView::FindingLines() const {
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        lines.push_back(finding.Text());
    }
    return lines;
}

}  // namespace cvr30::test
