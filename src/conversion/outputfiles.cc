#include "conversion/outputfiles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "conversion/conversion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "platform/signals.h"

namespace cvr30 {

namespace {

inline std::string_view Stripped(const Value& value) {
    return StripTrailing(StripLeading(value));
}

constexpr std::uint64_t Ones = 0x0101010101010101u;
constexpr std::uint64_t HighBits = 0x8080808080808080u;

// Not 0 when one of the bytes of word is a comma (the high bit of such a byte is set, and perhaps
// of a byte above it, a borrow: a result that is not 0 only says that the word holds one).
std::uint64_t CommasIn(std::uint64_t word) {
    const std::uint64_t commas = word ^ (Ones * ',');  // a zero byte where a comma is
    return (commas - Ones) & ~commas & HighBits;
}

// Copies a value that is written as it stands to to: 1 to 48 bytes, of which neither the first
// nor the last is a blank or a control byte (code 32 or below, which stripping would remove), and
// none a comma (which would need quotes), as almost every value is; false for any other value.
// It copies whole blocks of sixteen bytes of the value's room, at most three, and looks for a
// comma in the same loads: the value's room holds 50 set bytes, and the room at to has
// OutputLine::Slack bytes past the value, so that no byte needs to be copied or looked at one by
// one. What it stores past the value, or for a value it refuses, is the room's to overwrite.
inline bool CopyAsItStands(char* to, const Value& value) {
#if defined(__SSE2__)
    static_assert(ValueCapacity >= 48 && OutputLine::Slack >= 15, "three whole blocks fit");
    const std::size_t size = value.size();
    const char* const from = value.data();
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    if (size == 0 || size > 48 || blank(from[0]) || blank(from[size - 1])) {
        return false;
    }
    const __m128i comma16 = _mm_set1_epi8(',');
    std::uint64_t commas = 0;
    // In bounds: i < size <= 48, so the loads end at 48 at most, inside the value's room, and
    // the stores 15 bytes past the value at most.
    for (std::size_t i = 0; i < size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), block);
        commas |=
            std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma16)))}
            << i;
    }
    // Only the value's own bytes count; the room's bytes past it may hold anything.
    return (commas & ((std::uint64_t{1} << size) - 1)) == 0;
#else
    (void)to;
    (void)value;
    return false;
#endif
}

// Where a line is being written, through a pointer of its own, into room of OutputLine::Room
// bytes (an output file's buffer, or an OutputLine): a byte written through a member of the
// file or the line would make the compiler load their state again after it, as a char may alias
// it, and a users line takes some fifty pieces. The builders below write at most the longest
// users line, and store no further than OutputLine::Slack bytes past the end of a field.
class LineCursor {
public:
    explicit LineCursor(char* at) : at_(at) {}

    void Put(std::string_view text) {
        CopyShort(at_, text.data(), text.size());
        at_ += text.size();
    }
    /// Puts a value that is written as it stands (CopyAsItStands); false, with the cursor where
    /// it was, for any other value.
    bool PutAsItStands(const Value& value) {
        if (!CopyAsItStands(at_, value)) {
            return false;
        }
        at_ += value.size();
        return true;
    }
    /// Puts text unless it holds a comma; false, with the cursor where it was, when it does.
    /// Copies and looks for the comma eight bytes at a time, each word loaded once: fields are
    /// short, and a library search call costs more than the search. A text of eight bytes or
    /// more ends with a word that overlaps the one before, so no byte of it goes one by one.
    bool PutUnlessComma(std::string_view text) {
        const char* const from = text.data();
        const std::size_t size = text.size();
        std::uint64_t commas = 0;
        // In bounds: a word is loaded and stored at i with i + 8 < size in the loop, or at
        // size - 8 where size >= 8; halves at 0 and size - 4 where size >= 4. The bytes written
        // are the text's size, within the room.
        const auto copyWord = [&](std::size_t i) {
            std::uint64_t word;
            std::memcpy(&word, from + i, 8);
            std::memcpy(at_ + i, &word, 8);
            commas |= CommasIn(word);
        };
        if (size >= 8) {
            for (std::size_t i = 0; i + 8 < size; i += 8) {
                copyWord(i);
            }
            copyWord(size - 8);
        } else if (size >= 4) {
            std::uint32_t low;
            std::uint32_t high;
            std::memcpy(&low, from, 4);
            std::memcpy(&high, from + size - 4, 4);
            std::memcpy(at_, &low, 4);
            std::memcpy(at_ + size - 4, &high, 4);
            commas = CommasIn(std::uint64_t{high} << 32 | low);
        } else {
            for (std::size_t i = 0; i < size; ++i) {
                at_[i] = from[i];
                commas |= from[i] == ',' ? 1 : 0;
            }
        }
        if (commas != 0) {
            return false;
        }
        at_ += size;
        return true;
    }
    void Put(char c) { *at_++ = c; }
    char* at() const { return at_; }

private:
    char* at_;
};

// A field that holds a comma, in double quotes, each double quote inside it doubled.
[[gnu::noinline]] void PutQuotedField(LineCursor& line, std::string_view field) {
    line.Put('"');
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        line.Put(field.substr(0, quote + 1));
        line.Put('"');
        field.remove_prefix(quote + 1);
    }
    line.Put(field);
    line.Put('"');
}

// Puts the field of value as a CSV reader takes it back whole: the value stripped, and a field
// that holds a comma in double quotes, each double quote inside it doubled. Every other field
// is written as it is, so that EmptyValue stays the empty quoted field and a lone quote in a
// value stays a lone quote. Returns the field as it now stands in the line.
[[gnu::always_inline]] inline std::string_view PutField(LineCursor& line, const Value& value) {
    const char* const start = line.at();
    if (!line.PutAsItStands(value)) {
        const std::string_view field = Stripped(value);
        if (!line.PutUnlessComma(field)) {
            PutQuotedField(line, field);
        }
    }
    return {start, static_cast<std::size_t>(line.at() - start)};
}

// The fields of a users line that the routes line repeats, as they stand in the users line:
// the routes line copies them instead of stripping and quoting the same values again.
struct RepeatedFields {
    std::string_view phonenumber;
    std::string_view userid;
    std::string_view emailaddress;
};

// Always inline: every entry's users line is built here, and the call, with the line's cursor
// and the entry's fields loaded again after it, cost some 30 instructions an entry.
[[gnu::always_inline]] inline RepeatedFields BuildUsersLine(const EntryFields& entry,
                                                            LineCursor& line) {
    const bool admin = !entry.security.empty() && entry.security.view().front() == '1';
    RepeatedFields repeated;
    line.Put(admin ? std::string_view("Admin,") : std::string_view("User,"));  // lengths known
    // The columns of UsersHeader after the type, in its order; the last three hold EmptyValue.
    repeated.userid = PutField(line, entry.userid);
    line.Put(',');
    PutField(line, entry.password);
    line.Put(',');
    PutField(line, entry.name);
    line.Put(',');
    repeated.emailaddress = PutField(line, entry.emailaddress);
    line.Put(',');
    PutField(line, entry.phoneextension);
    line.Put(',');
    repeated.phonenumber = PutField(line, entry.phonenumber);
    line.Put(",\"\",\"\",\"\"");
    return repeated;
}

// The routes line of the entry whose users line holds the fields repeated; one field per
// column of RoutesHeader, in its order.
void BuildRoutesLine(const RepeatedFields& repeated, LineCursor& line) {
    line.Put(repeated.phonenumber);
    line.Put(',');
    line.Put(repeated.userid);
    line.Put(",Email,");
    line.Put(repeated.emailaddress);
}

}  // namespace

std::string UsersLine(const EntryFields& entry) {
    OutputLine room;
    LineCursor line(room.data());
    BuildUsersLine(entry, line);
    return std::string(room.data(), line.at());
}

std::string RoutesLine(const EntryFields& entry) {
    OutputLine users;
    OutputLine routes;
    LineCursor usersLine(users.data());
    LineCursor line(routes.data());
    BuildRoutesLine(BuildUsersLine(entry, usersLine), line);
    return std::string(routes.data(), line.at());
}

namespace {

// The warning's detail: the file and why it could not be made.
std::string CreationProblem(const std::string& path, int error) {
    return path + ": " +
           (error == OutputFolder::HeldByAnotherRun ? "another run is writing into this folder"
                                                    : SystemErrorText(error));
}

}  // namespace

FilesState FilesState::LeftAsTheyWere(const std::string& folder) {
    FilesState state;
    state.folder = folder;
    for (const char* name : {UsersFileName, RoutesFileName, AdminsFileName}) {
        state.names.push_back({name, false, ""});
    }
    return state;
}

bool FilesState::AnyReplaced() const {
    return std::any_of(names.begin(), names.end(), [](const Name& n) { return n.replaced; });
}

bool FilesState::AllReplaced() const {
    return !names.empty() &&
           std::all_of(names.begin(), names.end(), [](const Name& n) { return n.replaced; });
}

OutputFiles::OutputFiles() : state_(FilesState::LeftAsTheyWere("")) {}

namespace {

// A file of a dry run: what a real file does, without a file.
class DryRunFile final : public SinkFile {
public:
    explicit DryRunFile(std::uint64_t& bytes) : bytes_(bytes) {}
    void Write(const char*, std::size_t size) override { bytes_ += size; }
    void Sync() override {}
    void Link() override {}
    void Rename() override { inPlace_ = true; }
    void Undo() override { inPlace_ = false; }
    void RemoveEarlier() override {}
    bool StandsAtName() const override { return inPlace_; }
    void Finish() override {}
    std::string KeptName() const override { return {}; }
    bool InPlace() const override { return inPlace_; }

private:
    std::uint64_t& bytes_;
    bool inPlace_ = false;
};

}  // namespace

bool DryRunSink::Open(const std::string&) {
    open_ = true;
    return true;
}

std::unique_ptr<SinkFile> DryRunSink::Create(const std::string&, int& systemError) {
    systemError = 0;
    return std::make_unique<DryRunFile>(bytes_);
}

namespace {

// "a", "a, b", each in the folder.
std::string ListedIn(const std::string& folder, const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ", ") + JoinPath(folder, entry);
    }
    return list;
}

}  // namespace

void OutputFiles::OpenOutputFiles(const std::string& startDir, ConversionView& view,
                                  OutputSink* sink) {
    sink_ = sink != nullptr ? sink : &folder_;
    state_ = FilesState::LeftAsTheyWere(startDir);
    const std::pair<File*, const char*> files[] = {
        {&users_, UsersFileName}, {&routes_, RoutesFileName}, {&admins_, AdminsFileName}};
    if (sink_->Open(startDir)) {
        const outputsets::Leftovers left =
            sink_->Tidy({UsersFileName, RoutesFileName, AdminsFileName});
        state_.leftFiles = left.kept;
        if (!left.putBack.empty()) {
            view.ShowWarning(EarlierFilesPutBackText,
                             "a run into " + startDir +
                                 " stopped while it replaced the files; the earlier ones stand "
                                 "again: " +
                                 ListedIn(startDir, left.putBack));
        }
        if (!left.kept.empty()) {
            view.ShowWarning(FilesLeftText,
                             "nothing tells whether they are a whole set, so they stay as they "
                             "are: " +
                                 ListedIn(startDir, left.kept) +
                                 "; they hold passwords: keep what you need and remove them");
        }
    }
    for (const auto& [file, name] : files) {
        file->shownPath = JoinPath(startDir, name);
        if (!file->file.Create(*sink_, name)) {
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
        throw error.WithDetail(file.file.IsOpen() ? "writing " + file.shownPath
                                                  : file.shownPath + " could not be created");
    }
}

char* OutputFiles::LineStart(File& file, OutputLine& staging) {
    if (!file.file.IsOpen()) {
        Write(file, {});  // throws IoError(103), which says that the file could not be created
    }
    char* const room = file.file.Room(OutputLine::Room);
    return room != nullptr ? room : staging.data();
}

void OutputFiles::Keep(File& file, OutputLine& staging, const char* start, const char* end) {
    const auto size = static_cast<std::size_t>(end - start);
    if (start == staging.data()) {
        Write(file, std::string_view(start, size));
    } else {
        file.file.Keep(size);
    }
}

void OutputFiles::WriteEntry(const EntryFields& entry) {
    const bool admin = AdminEntriesLeft > 0;
    File& usersFile = admin ? admins_ : users_;
    char* const start = LineStart(usersFile, line_);
    LineCursor line(start);
    const RepeatedFields repeated = BuildUsersLine(entry, line);
    line.Put(admin ? std::string_view("\r\n") : std::string_view("\n"));
    Keep(usersFile, line_, start, line.at());
    if (admin) {
        --AdminEntriesLeft;
        return;
    }
    // The users line stays where it was built until the users file's next write: the routes
    // line copies its fields from there.
    char* const routesStart = LineStart(routes_, routesLine_);
    LineCursor routes(routesStart);
    BuildRoutesLine(repeated, routes);
    routes.Put('\n');
    Keep(routes_, routesLine_, routesStart, routes.at());
}

void OutputFiles::CloseOutputFiles() {
    File* const files[] = {&users_, &routes_, &admins_};
    // Everything that can fail is done for all three before the first name changes, so that a
    // failure here leaves the earlier files whole; and all three are on disk before any gets a
    // name, so that a run killed meanwhile leaves only unnamed files where the system has them.
    for (const auto& [step, doing] :
         {std::pair<void (OutputFile::*)(), const char*>{&OutputFile::Flush, "writing "},
          {&OutputFile::Link, "replacing "}}) {
        for (File* file : files) {
            try {
                (file->file.*step)();
            } catch (IoError& error) {
                error.WithDetail(file->file.IsOpen() ? doing + file->shownPath
                                                     : file->shownPath + " could not be created");
                Discard();
                throw;
            }
        }
    }
    {
        // A stop that comes from here on waits until the set stands; one that came before
        // stops the run with nothing replaced.
        const StopSignalsHeld held;
        if (StopSignalReceived() != 0) {
            Discard();
            throw RunInterrupted();
        }
        RenameAll();
    }
    // The set stands: what fails from here on is told, and changes nothing of it.
    for (std::size_t i = 0; i < std::size(files); ++i) {
        FilesState::Name& name = state_.names[i];
        name.replaced = true;
        OutputFile& file = files[i]->file;
        const std::string kept = file.KeptName();
        try {
            file.RemoveEarlier();
        } catch (const IoError& error) {
            name.keptAs = kept;
            state_.warnings.push_back("the earlier " + name.name + " could not be removed (" +
                                      error.what() + "): it stays as " +
                                      JoinPath(state_.folder, kept) +
                                      " and holds its passwords: remove it");
        }
        if (!file.StandsAtName()) {
            state_.warnings.push_back(files[i]->shownPath +
                                      " is not the file that this run wrote: something replaced "
                                      "it once the run had put it in place");
        }
        file.Finish();
    }
    try {
        sink_->Sync();
    } catch (IoError& error) {
        sink_->Close();
        throw error.WithDetail("forcing " + state_.folder + " to disk");
    }
    sink_->Close();
}

void OutputFiles::RenameAll() {
    File* const files[] = {&users_, &routes_, &admins_};
    std::size_t done = 0;
    try {
        for (; done < std::size(files); ++done) {
            files[done]->file.Rename();
        }
    } catch (IoError& error) {
        // The name that failed keeps what it had, unless a step of two failed and its earlier
        // file could not go back: it then holds neither, and the report says where the earlier
        // one is.
        if (!files[done]->file.InPlace()) {
            state_.names[done].keptAs = files[done]->file.KeptName();
        }
        // The names already replaced get their earlier files back; one that cannot keeps the
        // new file, and the earlier one stays under its hidden name, which the report names.
        for (std::size_t i = done; i-- > 0;) {
            try {
                files[i]->file.Undo();
            } catch (const IoError&) {
                state_.names[i].replaced = true;
                state_.names[i].keptAs = files[i]->file.KeptName();
            }
        }
        Discard();
        throw error.WithDetail("replacing " + files[done]->shownPath);
    }
}

void OutputFiles::Discard() {
    users_.file.Discard();
    routes_.file.Discard();
    admins_.file.Discard();
    sink_->Close();
}

}  // namespace cvr30
