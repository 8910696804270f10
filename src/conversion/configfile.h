// The configuration text of a CVR30 device: its name, the keys that the conversion looks for,
// and the mask that stands for a password wherever a run shows one.
#pragma once

#include <string_view>

namespace cvr30 {

/// The name of the configuration file on the device, and of its local copy.
inline constexpr const char* ConfigFileName = "cfgtxtfile";

// Keys are found as plain substrings anywhere in a line, by their first occurrence, with exact
// case. A quoted value starts right after its key, whose last character is the opening quote.

/// On the first line: the model code's five characters follow it.
inline constexpr std::string_view ModelKey = "model=\"";
/// On the line that starts the phonebook (never the first line).
inline constexpr std::string_view PhonebookKey = "cmd=\"phonebook\"";
/// On the phonebook's line: the announced number of entries follows it.
inline constexpr std::string_view CountKey = "nentries=";
/// On the phonebook's last line.
inline constexpr std::string_view PhonebookEndKey = "@End=\"phonebook\"";

// The attributes of a phonebook entry. An entry is complete on the line with phoneextension.
inline constexpr std::string_view NameKey = "name=\"";
inline constexpr std::string_view PhonenumberKey = "phonenumber=\"";
inline constexpr std::string_view EmailaddressKey = "emailaddress=\"";
inline constexpr std::string_view UseridKey = "userid=\"";
inline constexpr std::string_view PasswordKey = "password=\"";
/// Followed by one character, not a quoted value: "1" makes an administrator.
inline constexpr std::string_view SecurityKey = "security=";
inline constexpr std::string_view PhoneextensionKey = "phoneextension=\"";

/// Shown in place of every password value, in the log and in the check's findings.
inline constexpr std::string_view PasswordMask = "********";

}  // namespace cvr30
