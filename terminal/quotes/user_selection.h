#pragma once

#include <string>
#include <vector>

// The user's own contracts (自选): an ordered list of contract codes kept in
// user/<user id>/userSel.json below the program folder. UI thread only.

extern std::vector<std::string> g_userSelCodes;

// Appends the code (a code already listed is listed again); does not save.
void UI_AddUserSel(const std::string& code);
// Removes the first entry equal to the code; does not save.
void UI_DelUserSel(const std::string& code);
// Reads the current user's file; a missing or broken file leaves the list as it is.
void UI_LoadUserSel();
// Writes the list whole ({"version_number": 1, "userSel": [{"EnCode": code}, ...]}, styled),
// creating the user's folder; false when it cannot be written.
bool UI_SaveUserSel();
// The file of the current user.
std::string UI_UserSelPath();
