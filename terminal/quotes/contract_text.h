#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The contract texts of the catalogue's lists and of the pickers: the display name, four blanks
// and the code ("RB2405    rb2405").

// The name (the text before its four blanks, else its first blank-separated piece) and the code
// (the last blank-separated piece); a text without a blank gives itself twice.
std::string ContractText_Name(std::string_view text);
std::string ContractText_Code(std::string_view text);
std::string ContractText_Make(const std::string& name, const std::string& code);

// ASCII letters upper-cased, every other byte as it is (GBK double bytes stay whole).
std::string Text_UpperAscii(std::string_view text);
std::string Text_LowerAscii(std::string_view text);

// Whether `pattern` occurs in `text`, ASCII letter case ignored (a quick-search scan).
bool ContainsNoCase(std::string_view text, std::string_view pattern);

// Whether `list` holds exactly `text`.
bool List_Holds(const std::vector<std::string>& list, std::string_view text);

// The {name, code} pair every contract picker hands back: the display name first, the code second.
struct ContractCodeName {
    std::string name;
    std::string code;
    bool operator==(const ContractCodeName&) const = default;
};
