/*
 * Holds one process-wide atomic flag, false until first set; callers need no lock.
 */
#include "foundation/broker_login_flag.h"

#include <atomic>

namespace {

std::atomic<bool> g_brokerLoggedIn{false};

} // namespace

void Trade_SetBrokerLoggedIn(bool loggedIn) {
    g_brokerLoggedIn.store(loggedIn);
}

bool Trade_IsBrokerLoggedIn() {
    return g_brokerLoggedIn.load();
}
