#pragma once

#include <string>

// How the evaluation desk is found: one desk per edition on a machine, by its instance lock, and
// its main window by its title. The terminal's and the generator's commands use these to bring a
// running desk forward.

// "Assaydesk", with "_Sp" in the Devir Izedo edition. The name holds no user.
std::string Desk_InstanceName();
// "雀弓评测系统-" + user id (GBK).
std::string Desk_MainTitle(const std::string& userId);
// Asks a running desk to bring the user's window forward; false when no desk of this edition
// runs. A desk of another user answers too but raises nothing.
bool Desk_RaiseRunning(const std::string& userId);
