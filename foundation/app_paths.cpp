/*
 * Builds the paths by plain concatenation: "/opt/app/" gives "/opt/app/update/Update.json".
 */
#include "foundation/app_paths.h"

std::string UI_UpdateDir(const std::string& folder) {
    return folder + "update/";
}

std::string UI_UpdateJsonPath(const std::string& folder) {
    return UI_UpdateDir(folder) + "Update.json";
}

std::string UI_UserDirPath(const std::string& folder) {
    return folder + "user/";
}
