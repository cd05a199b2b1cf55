#pragma once

// The periodic reconnection check of the real account, run by the terminal's network thread:
// reconnects after a disconnection inside the trading windows, forces fresh logins at fixed
// instants of the trading day, retries unconfirmed reconnections and gives up with a warning,
// resubscribes the running strategies' quotes and warns of their contracts' delivery.

#include <cstdint>
#include <string>

namespace trading {

class ReloginCheck {
public:
    // One check (about every 2 ms from the network thread).
    void Run();

private:
    // True when at least 300001 ms passed since the gate last opened; the first call only arms it.
    bool PassGate();

    std::string m_lastTime; // hhmmss of the previous check in the real environment
    bool m_gateArmed = false;
    std::uint32_t m_gateTick = 0;
};

} // namespace trading

// The terminal's check (one process-wide ReloginCheck).
void Trade_ReLogin();
