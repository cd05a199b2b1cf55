#pragma once

// The logic behind the main window: the reference-data preparation of the login, the start of
// the market data adapter and the workers, and the release in its logged order.

#include <cstdint>
#include <functional>
#include <string>

#include "terminal/app/workers.h"

// Progress text of the preparation and the data the caller passed with it.
using LoginProgress = void (*)(const std::wstring& text, void* data);

// Prepares reference data, user databases, the trading core, the tick and K-line stores and the
// strategy engine. Without a progress callback it first logs in with the pre-login account (no
// login dialog ran). Always true.
bool LoginPreInit(LoginProgress progress, void* data);

// What the logic asks of the window that owns it.
struct LogicHost {
    std::function<void(const std::string& gbkText)> tell; // a message box
    std::int32_t quoteOwner = 0;                          // owner of the order synchronisation's quotes
    std::function<void()> pump; // runs the window's messages while a playback stop waits
};

class TerminalLogic {
public:
    TerminalLogic() = default;
    ~TerminalLogic(); // releases when nobody did
    TerminalLogic(const TerminalLogic&) = delete;
    TerminalLogic& operator=(const TerminalLogic&) = delete;

    // Loads the adapter and, when it started, sets the simulation environment, starts the
    // workers, reads the formula list, starts the message centre and its table. False (after
    // telling) when the adapter failed: then nothing runs.
    bool LogicInit(const LogicHost& host);
    // Stops the tick intake, clears the run flags and waits for every worker; logs the close line.
    void StopWorkers();
    // The release, each step logged: playback and workers when still running, models, engine,
    // stores, catalogue, trading core, adapter, replay database. Always true.
    bool LogicRelease();

    bool AdapterLoaded() const;
    std::size_t WorkerCount() const { return workers_.Count(); }

private:
    MainWindowWorkers workers_;
    bool released_ = false;
};

// Loads Quoteport.so from the program folder, binds its four entry points (the subscription
// ones go to the tick store) and starts it with the terminal's callbacks. False when the
// library does not load, lacks an entry point (then it counts as not loaded) or does not start.
bool HqAdapter_Init(const std::string& host, std::int32_t port);
// Stops a loaded adapter (Hq_Delete) and forgets it.
void HqAdapter_Release();

// Starts the message centre from the program folder, minimised; false (after telling) when it
// is missing or does not start.
bool StartNotehub(const std::function<void(const std::string& gbkText)>& tell);
