#pragma once

#include <string>

// The identity of the logged-in user: every request naming the user carries it, and every
// per-user folder (user/<id>/, system/user/<id>/) is named after the user id. Process-wide;
// the reference-data catalogue derives from this class, so its members are also reached as
// CFuturesInstrumentInfo::SetUserId and so on.
class UserIdentity {
public:
    // Logs the login (never the password) and stores the five values. Nothing is stored when
    // `userId` is the pre-login account with an empty password while a user is already stored
    // (a real login stays), nor when `userId` cannot name a folder (refused with a log line).
    static void SetUserId(const std::string& userId, const std::string& password, const std::string& version,
                          int quoteFrontIndex, const std::string& compileTime);

    static std::string GetUserId();
    static std::string GetUserKey(); // the password
    static std::string GetSoftVersion();
    static std::string GetCompileTime();
    static int GetQuoteFrontIndex();
    static void SetQuoteFrontIndex(int index);
};

// Recording kind of a user id: 0 for ids that begin with 'K', and for ids that begin with 'A'
// whose third character is not '1'; 1 for every other id.
int Sys_GetUserIdKind(const std::string& userId);
