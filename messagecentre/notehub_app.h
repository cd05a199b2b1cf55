#pragma once

#include <memory>

#include "platform/instance_lock.h"

class CNotehubDlg;

// The message centre program, started by the terminal at login without an argument: its log,
// one instance per edition, the server addresses and the main window until "退出".
class CNotehubApp {
public:
    CNotehubApp();
    ~CNotehubApp();
    // False ends the program at once (another instance of the edition runs).
    bool InitInstance();
    int ExitInstance();

private:
    std::unique_ptr<platform::InstanceLock> lock_;
    std::unique_ptr<CNotehubDlg> dialog_;
};

inline constexpr const char* kNotehubCrashModuleTag = "NOTEHUB";
