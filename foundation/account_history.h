#pragma once

#include <string>

// The login account history, config/AccountHis.json below the program folder: an object with
// "AccountHis" (every remembered account joined with "|", in the order of their first login) and
// "Recent" (the last one). The file is the only state; an object is made for each use. A missing
// or unparsable file gives an empty history.
class AccountHistory {
public:
    // Creates the file with both keys empty when it is missing.
    AccountHistory();
    ~AccountHistory();

    // Adds the account once (an account already listed keeps its place) and makes it the recent
    // one; other members of the file stay.
    void Add(const std::string& account);
    void GetHistory(std::string& out) const;
    // The most recently used login account ("Recent"); empty when unknown.
    void GetRecent(std::string& out) const;
    // Deletes the file and creates it empty at once.
    void Clear();

private:
    void EnsureFile() const;
    std::string path_;
};
