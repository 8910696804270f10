// What the conversion's test files share: configuration texts of entries, the lines that they
// give, and a fixture that converts into a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "support/testutil.h"

namespace cvr30::conversiontest {

inline const std::string E = EmptyValue;
inline const std::string Fixed = ",\"\",\"\",\"\"";  // the three EmptyValue columns of a users line

// Lines joined with CR LF, as the device writes them.
inline std::string Config(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

inline std::string Entry(int i, const std::string& security = "0") {
    const std::string n = std::to_string(i);
    return "name=\"Name" + n + " X\" phonenumber=\"555" + n + "\" emailaddress=\"u" + n +
           "@example.com\" userid=\"u" + n + "\" password=\"pw" + n + "\" security=" + security +
           " phoneextension=\"" + n + "\"";
}

inline std::string UsersOf(int i, const std::string& type = "User") {
    const std::string n = std::to_string(i);
    return type + ",u" + n + ",pw" + n + ",Name" + n + " X,u" + n + "@example.com," + n + ",555" +
           n + Fixed;
}

inline std::string RoutesOf(int i) {
    const std::string n = std::to_string(i);
    return "555" + n + ",u" + n + ",Email,u" + n + "@example.com";
}

class ConversionTest : public ::testing::Test {
protected:
    ConversionSummary Convert(const std::string& config, const std::string& name = "cfgtxtfile") {
        input_ = in_ / name;
        test::WriteFile(input_, config);
        return test::Convert(input_, out_.path(), view_);
    }
    std::string Users() const { return test::ReadFile(out_ / UsersFileName); }
    std::string Routes() const { return test::ReadFile(out_ / RoutesFileName); }
    std::string Admins() const { return test::ReadFile(out_ / AdminsFileName); }
    std::string AdminsHead() const {
        return std::string(AdminNote) + "\r\n" + UsersHeader + "\r\n";
    }
    std::string UsersHead() const { return std::string(UsersHeader) + "\n"; }
    std::string RoutesHead() const { return std::string(RoutesHeader) + "\n"; }

    // The users line of the one ordinary entry of a run whose model has two admin entries.
    std::string OnlyUsersLine() const { return Users().substr(UsersHead().size()); }

    test::TempDir in_;
    test::TempDir out_;
    test::RecordingView view_;
    std::string input_;
};

// Two administrator entries (model CV310) before the lines under test.
inline std::vector<std::string> TwoAdmins() {
    return {"<config model=\"CV310\" rev=\"3\">", "ip=\"10.0.0.5\"",
            "<cmd=\"phonebook\" nentries=3>", Entry(1, "1"), Entry(2, "1")};
}

inline std::string WithTwoAdmins(const std::vector<std::string>& body) {
    std::vector<std::string> lines = TwoAdmins();
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("@End=\"phonebook\"");
    return Config(lines);
}

}  // namespace cvr30::conversiontest
