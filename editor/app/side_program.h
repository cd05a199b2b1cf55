#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QString>

#include "foundation/launcher.h"
#include "platform/instance_lock.h"
#include "ui/wnd.h"

// The start-up the suite's side programs share with the script editor: the argument, the log
// file, the settings of the caller's market edition, the argument's user and servers, one
// instance per name with the raising of a running program's window, and the message box of the
// layers below the windows.

// Prepares the log file (below the program folder) and makes it this program's log.
void SideProgram_PrepareLog(const char* logFile);

// The settings start-up of the argument's edition, then the argument itself: split, the user
// registered with `version` and the caller's servers taken. False when the argument is refused
// (fewer than five fields, a user id that cannot name a folder, a bad port or host).
bool SideProgram_AcceptArgument(const std::string& argument, const char* version, SideProgramArgs& args);

// Messages of the code below the window layer shown in the program's message box.
void SideProgram_InstallMessageBoxHook();

// The about box of a program: its name and version, captioned "关于 " and the name.
void SideProgram_ShowAbout(const QString& name, ui::Wnd* owner);

// One running program per instance name. A later start of the same user asks the running one to
// come forward: the raise given with the window runs on the lock's listener thread (it posts to
// the window), or, for a request before the window exists, as soon as it is given. A start of
// another user raises nothing.
class SideProgramInstance {
public:
    // False when another process holds the name; it has then been sent the user id.
    bool Acquire(const std::string& name, const std::string& userId);
    // What a second start of the user does from now on (post to the main window).
    void SetRaise(std::function<void()> raise);
    // Frees the name (a new start may take it) and forgets the window.
    void Release();
    bool Held() const { return lock_ != nullptr; }

private:
    void OnSecondStart(const std::string& user);

    std::string userId_;
    std::unique_ptr<platform::InstanceLock> lock_;
    std::mutex mutex_; // the window and a pending request, for the listener thread
    std::function<void()> raise_;
    bool pending_ = false;
};
