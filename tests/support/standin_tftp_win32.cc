// tftp.exe of the tests on Windows: stands in for the system's TFTP client, steered by the
// environment as FakeTftpOnPath sets it up. It records its command line (whole, and as the C
// run-time splits it) and its process id, a line of its own as the POSIX stand-in writes it
// (FakeTftpOnPath::AwaitStart waits for its line feed), writes one line to its standard output,
// waits for the file FAKE_TFTP_GATE to appear when that is set, then either sleeps
// FAKE_TFTP_SECONDS and ends without writing anything, or copies FAKE_TFTP_DOWNLOAD into its last
// argument, the local file, and exits with FAKE_TFTP_EXIT.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "support/standin_tftp.h"

namespace {

std::wstring Variable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool WriteBytes(const std::wstring& path, const void* data, std::size_t size) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool done =
        ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    return ::CloseHandle(file) && done;
}

bool WriteText(const std::wstring& path, const std::wstring& text) {
    const int size = static_cast<int>(text.size());
    std::string bytes(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), size,
                                                                     nullptr, 0, nullptr, nullptr)),
                      '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
    return WriteBytes(path, bytes.data(), bytes.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring record = Variable(L"FAKE_TFTP_RECORD");
    std::wstring arguments;
    for (int i = 1; i < argc; ++i) {
        arguments += argv[i];
        arguments += L'\0';
    }
    if (record.empty() || !WriteText(record + L".cmdline", ::GetCommandLineW()) ||
        !WriteText(record, arguments) ||
        !WriteText(record + L".pid", std::to_wstring(::GetCurrentProcessId()) + L"\n")) {
        std::fputs("tftp stand-in: cannot record its arguments\n", stderr);
        return 125;
    }
    if (const std::wstring say = Variable(L"FAKE_TFTP_SAY"); !say.empty()) {
        std::string line(say.begin(), say.end());  // the tests say ASCII only
        std::puts(line.c_str());
    } else {
        std::puts(cvr30::test::StandInTftpChatter);
    }
    std::fflush(stdout);

    if (const std::wstring gate = Variable(L"FAKE_TFTP_GATE"); !gate.empty()) {
        while (::GetFileAttributesW(gate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ::Sleep(20);
        }
    }

    if (const int seconds = std::wcstol(Variable(L"FAKE_TFTP_SECONDS").c_str(), nullptr, 10);
        seconds > 0) {
        ::Sleep(static_cast<DWORD>(seconds) * 1000);
        return 0;
    }
    if (argc > 1 && !::CopyFileW(Variable(L"FAKE_TFTP_DOWNLOAD").c_str(), argv[argc - 1], FALSE)) {
        std::fputs("tftp stand-in: cannot write the local file\n", stderr);
        return 126;
    }
    return std::wcstol(Variable(L"FAKE_TFTP_EXIT").c_str(), nullptr, 10);
}
