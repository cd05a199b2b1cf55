#pragma once

#include <string>

// Folders of the installation below a given program folder (which ends with "/").
std::string UI_UpdateDir(const std::string& folder);      // folder + "update/"
std::string UI_UpdateJsonPath(const std::string& folder); // folder + "update/Update.json"
std::string UI_UserDirPath(const std::string& folder);    // folder + "user/"
