/*
 * Bodies of the scripted desktop and client and of the folder guard. The desktop and client record
 * what they are asked before answering from preset fields, so a test sets those first and inspects
 * the records afterwards. File checks and folder changes act on the real process.
 */
#include "standins.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "conversion/fileio.h"
#include "testutil.h"

namespace cvr30::test {

std::string ScriptedDesktop::InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) {
    shown.push_back("InputBox: " + caption + " | " + prompt + " | " + defaultText);
    return answer.value_or(defaultText);
}

std::string ScriptedDesktop::CurrentDirectory() {
    // Unqualified, the name would find this member and recurse without end.
    return cvr30::CurrentDirectory();
}

bool ScriptedDesktop::SetCurrentDirectory(const std::string& dir) {
    return ::chdir(dir.c_str()) == 0;
}

bool ScriptedDesktop::FileExists(const std::string& path) {
    return IsExistingFile(path);
}

ClientRun ScriptedClient::Run(const TftpRequest& request) {
    requests.push_back(request);
    // A run that started but failed can still leave a file; only NotStarted writes nothing.
    if (end != ClientRun::End::NotStarted && download) {
        WriteFile(request.localName, *download);
    }
    return {end, exitCode};
}

CurrentDirectoryGuard::CurrentDirectoryGuard(const std::string& dir)
    : previous_(cvr30::CurrentDirectory()) {
    if (::chdir(dir.c_str()) != 0) {
        throw std::runtime_error("cannot enter " + dir);
    }
}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    if (::chdir(previous_.c_str()) != 0) {
        // A destructor cannot report failure by throwing, and later tests would run in the wrong
        // folder.
        std::terminate();
    }
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cvr30::test
