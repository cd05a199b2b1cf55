#pragma once

#include <json/json.h>

#include <string>

// The login account history, config/AccountHis.json below the program folder, held in memory
// for the life of the object. A missing or unparsable file gives an empty history.
class AccountHistory {
public:
    AccountHistory();
    ~AccountHistory();

    // The most recently used login account ("Recent"); empty when unknown.
    void GetRecent(std::string& out) const;

private:
    Json::Value root_;
};
