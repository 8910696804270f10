// What a Windows program carries in its resources: its manifest, its version and its icon, read
// from the program file without running it. Windows only.
#pragma once

#include <gtest/gtest.h>

#include "platform/win32.h"

#include <string>
#include <vector>

#include "platform/win32text.h"

namespace cvr30::test {

/// The resources of one program file, loaded as data.
class ProgramResources {
public:
    explicit ProgramResources(const std::string& program)
        : path_(win32::Widen(program)),
          module_(::LoadLibraryExW(path_.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramResources() {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
        }
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    bool Loaded() const { return module_ != nullptr; }

    /// The manifest that the system reads when it starts the program, or nothing.
    std::string Manifest() const {
        const auto bytes = Resource(24, 1);  // RT_MANIFEST
        return std::string(bytes.begin(), bytes.end());
    }

    /// The number of images in the program's first icon (the one Explorer shows).
    int IconImages() const {
        const auto group = Resource(14, 1);  // RT_GROUP_ICON
        // GRPICONDIR: reserved, type (1: icons), count.
        if (group.size() < 6 || group[2] != 1) {
            return 0;
        }
        return group[4] | group[5] << 8;
    }

    /// A string of the version information's U.S. English block, such as "FileVersion".
    std::string VersionString(const std::string& name) const {
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path_.c_str(), &ignored);
        std::vector<char> info(size);
        if (size == 0 || !::GetFileVersionInfoW(path_.c_str(), 0, size, info.data())) {
            return {};
        }
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring key = L"\\StringFileInfo\\040904B0\\" + win32::Widen(name);
        if (!::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value),
                              &length) ||
            length == 0) {
            return {};
        }
        return win32::Narrow(std::wstring(value, length - 1));  // without its NUL
    }

private:
    std::vector<unsigned char> Resource(WORD type, WORD id) const {
        const HRSRC found = module_ == nullptr ? nullptr
                                               : ::FindResourceW(module_, MAKEINTRESOURCEW(id),
                                                                 MAKEINTRESOURCEW(type));
        const HGLOBAL loaded = found == nullptr ? nullptr : ::LoadResource(module_, found);
        const auto* bytes = static_cast<const unsigned char*>(::LockResource(loaded));
        return bytes == nullptr
                   ? std::vector<unsigned char>()
                   : std::vector<unsigned char>(bytes, bytes + ::SizeofResource(module_, found));
    }

    std::wstring path_;
    HMODULE module_;
};

/// The manifest's settings that every program of the project declares.
inline void ExpectProjectManifest(const std::string& manifest) {
    for (const char* setting : {
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "<requestedExecutionLevel level=\"asInvoker\"",
             ">PerMonitorV2, PerMonitor</dpiAwareness>",
             ">true/pm</dpiAware>",
             ">true</longPathAware>",
         }) {
        EXPECT_NE(manifest.find(setting), std::string::npos) << setting << " not in\n" << manifest;
    }
}

}  // namespace cvr30::test
