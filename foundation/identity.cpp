/*
 * Holds one process-wide record of the logged-in user behind a mutex, and sorts user ids into two
 * recording kinds. SetUserId replaces the whole record under one lock, while each getter locks
 * only for its own field, so two getters called in a row can straddle a new login.
 */
#include "foundation/identity.h"

#include <mutex>

#include "foundation/default_settings.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"

namespace {

// Set on the login paths, read from every thread.
struct Identity {
    std::mutex mutex;
    std::string userId;
    std::string password;
    std::string version;
    std::string compileTime;
    int quoteFrontIndex = 0;
};

Identity& Current() {
    static Identity identity;
    return identity;
}

// The member pointer picks the field, and the result is returned by value, so the copy is made
// while the lock is still held.
template <class T> T Read(T Identity::*field) {
    Identity& identity = Current();
    std::lock_guard lock(identity.mutex);
    return identity.*field;
}

} // namespace

void UserIdentity::SetUserId(const std::string& userId, const std::string& password,
                                         const std::string& version, int quoteFrontIndex,
                                         const std::string& compileTime) {
    constexpr const char* kTag = "CFuturesInstrumentInfo::SetUserId";
    if (!File_CheckNameComponent(kTag, userId)) return;
    File_Log(kTag, "%s用户登录了 雀弓操盘手 软件版本=%s 版本\r\n", userId.c_str(), version.c_str());
    const bool preLogin = userId == DefaultPreLoginAccount() && password.empty();
    Identity& identity = Current();
    std::lock_guard lock(identity.mutex);
    // Tested under the same lock that guards the store, so a login on another thread cannot slip
    // in between the test and the assignments.
    if (preLogin && !identity.userId.empty()) return;
    identity.userId = userId;
    identity.password = password;
    identity.version = version;
    identity.compileTime = compileTime;
    identity.quoteFrontIndex = quoteFrontIndex;
}

std::string UserIdentity::GetUserId() {
    return Read(&Identity::userId);
}
std::string UserIdentity::GetUserKey() {
    return Read(&Identity::password);
}
std::string UserIdentity::GetSoftVersion() {
    return Read(&Identity::version);
}
std::string UserIdentity::GetCompileTime() {
    return Read(&Identity::compileTime);
}
int UserIdentity::GetQuoteFrontIndex() {
    return Read(&Identity::quoteFrontIndex);
}

void UserIdentity::SetQuoteFrontIndex(int index) {
    std::lock_guard lock(Current().mutex);
    Current().quoteFrontIndex = index;
}

// For example "K7", "A1" (too short for a third character) and "A02" give 0, while "A01", "B5" and
// an empty id give 1.
int Sys_GetUserIdKind(const std::string& userId) {
    if (!userId.empty() && userId[0] == 'K') return 0;
    if (!userId.empty() && userId[0] == 'A' && (userId.size() < 3 || userId[2] != '1')) return 0;
    return 1;
}
