#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The crash list system/error/crash.txt (accounts, each followed by ";", appended by the crash
// handlers of the suite) and the address lists user/<account>/NotehubNotifyList.json that the
// message centre mails to.

// Takes the list by renaming it aside (a crash handler appending meanwhile starts a new list),
// reads it, removes the taken copy and leaves an empty list in place. A list longer than
// `maxBytes` is read up to its last whole account within that size; the rest is logged and
// dropped. A copy left by an earlier run is taken first. No list: no accounts.
std::vector<std::string> Notehub_ReadCrashFile(std::size_t maxBytes);

// The addresses ("a@x;b@y;") kept for the account; empty for an empty account, for one that is
// no plain name (logged) and when the file has none. A missing file is created holding "{}".
std::string Notehub_ReadNotifyList(const std::string& account);

// Mails the crash alert of the account to the list.
void Notehub_MailCrashAlert(const std::string& addressList, const std::string& account);
