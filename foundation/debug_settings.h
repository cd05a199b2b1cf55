#pragma once

#include <string>

// The developer switches of DebugSettings.json in the program folder (a JSON object in GBK).
// Without the file, or with one that is not a JSON object, every switch keeps its default and
// the terminal behaves as shipped; a key the file does not name keeps its default too. A flag
// is false for false, 0, 0.0, an empty text, an empty array or object and null, else true (so
// the text "0" is true).
//
// What no file can change: the login dialog always runs (the key OpenLoader is not read), so the
// terminal never starts on the built-in pre-login account; and the automatic login's password
// never comes from the file (the key AutoLoginPwd is not read) nor from the environment (which
// /proc/PID/environ shows for the life of the process) but from the first line of the file that
// the variable kAutoLoginPasswordFileVariable names, one that only this user may read or write;
// the variable is taken out of the environment, so the programs the terminal starts (a restart
// by the roll-back) ask for the password.
class DebugSettings {
public:
    // The process-wide instance, read on the first call (during start-up, on the main thread)
    // and only read afterwards.
    static const DebugSettings& Instance();

    // Sets the defaults, then reads the file.
    DebugSettings();
    ~DebugSettings();
    DebugSettings(const DebugSettings&) = delete;
    DebugSettings& operator=(const DebugSettings&) = delete;

    bool openUpdater = true;           // the update check runs
    bool openLoader = true;            // the login dialog runs (always)
    bool openServerLogin = false;      // handed to the login and logout reports
    bool openDeveloperVersion = false; // updates from the developer channel
    bool openOnlineRequestLog = false; // read, used by nothing
    bool openAutoLogin = false;        // the login dialog fills in the account below
    bool openTestNotehub = false;      // read, the message centre reads its own copy
    bool openTestUpdate = false;       // updates from the test channel
    std::string autoLoginId;           // account of the automatic login

    // Password of the automatic login. Secret: never logged or shown; wiped on destruction.
    const std::string& AutoLoginPwd() const { return autoLoginPwd_; }

private:
    std::string autoLoginPwd_;
};

inline constexpr const char* kDebugSettingsFileName = "DebugSettings.json";
inline constexpr const char* kAutoLoginPasswordFileVariable = "ZEPHDESK_AUTOLOGIN_PWD_FILE";
// The password itself in the environment: never read, and dropped so no child inherits it.
inline constexpr const char* kAutoLoginPasswordVariable = "ZEPHDESK_AUTOLOGIN_PWD";
