// A long phonebook as a CV520 writes it, for the window's memory tests and its benchmark.
#pragma once

#include <string>

namespace cvr30::test {

/// A configuration text of a CV520: its header, a settings block, then a phonebook of entries
/// of three CR LF lines each, about 55 bytes a line. Its three administrator entries have the
/// security 1 and every userid and phone number differs, so that the check finds nothing and a
/// run shows no warning box.
inline std::string LargeConfig(int entries) {
    std::string text =
        "model=\"CV520\" fwversion=\"4.10.02\" serial=\"R30A5200417\" nmodems=3\r\n"
        "cmd=\"smtp\" nentries=1\r\n"
        "server=\"mail.example.com\" port=25 sender=\"fax@example.com\"\r\n"
        "@End=\"smtp\"\r\n"
        "cmd=\"phonebook\" nentries=" +
        std::to_string(entries) + "\r\n";
    text.reserve(text.size() + static_cast<std::size_t>(entries) * 170);
    for (int i = 0; i < entries; ++i) {
        const std::string id = std::to_string(100000 + i);
        text += "name=\"Staff Member " + id + "\" phonenumber=\"555" + id + "\"\r\n";
        text += "emailaddress=\"staff" + id + "@example.com\" userid=\"s" + id + "\"\r\n";
        text += "password=\"pw" + id + "x\" security=" + (i < 3 || i % 7 == 0 ? "1" : "0") +
                " phoneextension=\"" + std::to_string(2000 + i % 8000) + "\"\r\n";
    }
    return text + "@End=\"phonebook\"\r\n";
}

/// The log lines of a finished window run of LargeConfig(entries): "Converting FILE", the
/// count, three lines an entry, the end line and its line after, the check's line, and the
/// four lines of where the files went.
inline long LargeConfigLogLines(int entries) {
    return 1 + 1 + 3L * entries + 2 + 1 + 4;
}

}  // namespace cvr30::test
