#include "platform/outputsets.h"

#include <algorithm>
#include <map>
#include <random>

namespace cvr30::outputsets {

namespace {

constexpr std::string_view TokenCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";

bool IsToken(std::string_view text) {
    return text.size() == TokenLength && text.find_first_not_of(TokenCharacters) == text.npos;
}

// Whether text is one of the marks of a hidden name.
bool IsMark(std::string_view text) {
    for (const std::string_view mark : {PartMark, NewMark, KeptMark, SwapMark}) {
        if (text == mark) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string RandomToken() {
    static std::mt19937_64 random = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::string token;
    for (std::size_t i = 0; i < TokenLength; ++i) {
        token += TokenCharacters[random() % TokenCharacters.size()];
    }
    return token;
}

std::string HiddenName(const std::string& name, std::string_view mark, const std::string& token,
                       HiddenKind kind) {
    const std::string_view prefix = kind == HiddenKind::Report ? ReportMarkPrefix : "";
    return "." + name + "." + std::string(prefix) + std::string(mark) + "." + token;
}

std::optional<HiddenEntry> ParseHiddenName(const std::string& entry,
                                           const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::size_t head = name.size() + 2;  // ".NAME."
        if (entry.size() <= head || entry[0] != '.' || entry.compare(1, name.size(), name) != 0 ||
            entry[head - 1] != '.') {
            continue;
        }
        const std::string_view rest = std::string_view(entry).substr(head);
        if (IsToken(rest)) {
            return HiddenEntry{name, "", std::string(rest)};
        }
        // "MARK.TOKEN"
        if (rest.size() > TokenLength + 1) {
            const std::size_t dot = rest.size() - TokenLength - 1;
            const std::string_view token = rest.substr(dot + 1);
            if (rest[dot] == '.' && IsToken(token) && IsMark(rest.substr(0, dot))) {
                return HiddenEntry{name, std::string(rest.substr(0, dot)), std::string(token)};
            }
        }
    }
    return std::nullopt;
}

std::optional<HiddenEntry> ParseReportHiddenName(const std::string& entry) {
    // ".NAME.report-MARK.TOKEN", read from its end: NAME may hold dots of its own.
    const std::size_t tokenDot = entry.rfind('.');
    if (entry.size() < 2 || entry[0] != '.' || tokenDot == std::string::npos ||
        !IsToken(std::string_view(entry).substr(tokenDot + 1))) {
        return std::nullopt;
    }
    const std::size_t markDot = tokenDot == 0 ? std::string::npos : entry.rfind('.', tokenDot - 1);
    if (markDot == std::string::npos || markDot < 2) {
        return std::nullopt;  // no mark, or no name before it
    }
    const std::string_view mark =
        std::string_view(entry).substr(markDot + 1, tokenDot - markDot - 1);
    if (mark.substr(0, ReportMarkPrefix.size()) != ReportMarkPrefix) {
        return std::nullopt;
    }
    const std::string_view bare = mark.substr(ReportMarkPrefix.size());
    if (!IsMark(bare)) {
        return std::nullopt;
    }
    return HiddenEntry{entry.substr(1, markDot - 1), std::string(bare), entry.substr(tokenDot + 1)};
}

std::vector<std::string> TidyReportLeftovers(FolderAccess& folder) {
    std::vector<std::string> removed;
    for (const std::string& entry : folder.OwnEntries()) {
        const std::optional<HiddenEntry> hidden = ParseReportHiddenName(entry);
        if (!hidden) {
            continue;
        }
        // A kept or exchanged file is the report at the name, or the earlier one that the
        // report at the name replaced; with nothing at the name it may be the only copy.
        const bool neverAtItsName = hidden->mark == PartMark || hidden->mark == NewMark;
        if ((neverAtItsName || folder.IdOf(hidden->name)) && folder.Remove(entry)) {
            removed.push_back(entry);
        }
    }
    return removed;
}

namespace {

/// What a hidden file of a set that is left as it is holds, for the user.
std::string WhatItHolds(const std::string& mark, const std::string& name) {
    if (mark == KeptMark) {
        return "the earlier " + name;
    }
    if (mark == NewMark) {
        return "a new " + name + " that never took its name";
    }
    return "the earlier " + name + " or a new one";
}

/// Whether a name of a set was replaced by the set's new file, as far as its hidden files tell.
enum class Was { Replaced, NotReplaced, Unknown };

}  // namespace

Leftovers TidyLeftovers(FolderAccess& folder, const std::vector<std::string>& names) {
    Leftovers left;
    // The hidden files of each set, by the set's token, the output's name and the mark.
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> sets;
    for (const std::string& entry : folder.OwnEntries()) {
        const std::optional<HiddenEntry> hidden = ParseHiddenName(entry, names);
        if (!hidden) {
            continue;
        }
        if (hidden->mark == PartMark) {
            folder.Remove(entry);  // never whole, never at a name
        } else if (hidden->mark.empty()) {
            // An earlier form, which tells neither its set nor what it holds.
            left.kept.push_back(entry + " (" + WhatItHolds("", hidden->name) + ")");
        } else {
            sets[hidden->token][hidden->name][hidden->mark] = entry;
        }
    }
    for (auto& set : sets) {
        // The set's hidden files by the output's name (a plain reference: a lambda below looks
        // at them).
        std::map<std::string, std::map<std::string, std::string>>& files = set.second;
        std::vector<Was> was;
        bool earlierHidden = false;  // an earlier file of the set may be away from its name
        for (const std::string& name : names) {
            std::map<std::string, std::string>& marks = files[name];
            const std::optional<FileId> at = folder.IdOf(name);
            if (const auto kept = marks.find(std::string(KeptMark)); kept != marks.end()) {
                const std::optional<FileId> keptId = folder.IdOf(kept->second);
                if (at && keptId && *at == *keptId) {
                    // A second name of the file that still stands at its name: nothing to keep.
                    folder.Remove(kept->second);
                    marks.erase(kept);
                    was.push_back(Was::NotReplaced);
                } else {
                    was.push_back(Was::Replaced);
                    earlierHidden = true;
                }
            } else if (marks.count(std::string(SwapMark)) != 0) {
                was.push_back(Was::Unknown);
                earlierHidden = true;
            } else {
                was.push_back(marks.count(std::string(NewMark)) != 0 ? Was::NotReplaced
                                                                     : Was::Unknown);
            }
        }
        const bool whole =
            std::none_of(was.begin(), was.end(), [](Was w) { return w == Was::Unknown; });
        // The set's renames did not all happen: a name kept what it had, or a new file never
        // took its name (where the earlier one had moved aside first).
        const bool unfinished =
            std::any_of(was.begin(), was.end(), [](Was w) { return w == Was::NotReplaced; }) ||
            std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return files[name].count(std::string(NewMark)) != 0;
            });
        if (earlierHidden && !(whole && unfinished)) {
            // Nothing tells the set whole: every file of it stays, and the user is told.
            for (const std::string& name : names) {
                for (const auto& [mark, entry] : files[name]) {
                    left.kept.push_back(entry + " (" + WhatItHolds(mark, name) + ")");
                }
            }
            continue;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::map<std::string, std::string>& marks = files[names[i]];
            if (was[i] == Was::Replaced) {
                const std::string kept = marks[std::string(KeptMark)];
                if (folder.Replace(kept, names[i])) {
                    left.putBack.push_back(names[i] + " (from " + kept + ")");
                } else {
                    left.kept.push_back(kept + " (" + WhatItHolds(std::string(KeptMark), names[i]) +
                                        ")");
                }
                marks.erase(std::string(KeptMark));
            }
            for (const auto& [mark, entry] : marks) {
                folder.Remove(entry);  // new files that never took a name
            }
        }
    }
    return left;
}

}  // namespace cvr30::outputsets
