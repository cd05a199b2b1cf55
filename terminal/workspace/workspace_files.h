#pragma once

// The files of a user's workspace pages: user/<user id>/workSpace/workSpaceList.jn (all pages,
// shown pages, the current page) and one <page name>.json per page, GBK JSON, styled; the page
// names, the name of a new page and the colour-scheme choice.

#include <json/json.h>

#include <QString>
#include <string>
#include <vector>

#include "terminal/workspace/workspace_layout.h"

inline constexpr char16_t kPlaybackPageName[] = u"历史回放";
inline constexpr char16_t kNewPageName[] = u"新建页面";
// At most this many pages are shown as tabs.
inline constexpr int kMaxShownPages = 20;

// The name rule of the page dialog: ASCII letters and digits, and characters outside ASCII but
// the full-width marks; an empty name passes.
bool Page_IsValidName(const QString& name);
// A name that may name a page file: not empty and following the rule (no separators, no dots).
bool Page_IsFileName(const QString& name);
// "新建页面" when no name starts with it, else it followed by the largest number after it + 1.
QString Page_NewName(const std::vector<QString>& names);

struct WorkSpaceList {
    std::vector<QString> all;
    std::vector<QString> shown;
    QString showing;
};
Json::Value WorkSpaceList_ToJson(const WorkSpaceList& list);
// The names of a parsed list file; names that cannot name a file are left out.
WorkSpaceList WorkSpaceList_FromJson(const Json::Value& root);

// The page object; `contents[i]` is the sixth element of pane i (null: none).
Json::Value Page_ToJson(const WorkSpace& page, const std::vector<Json::Value>& contents);
// Lines and panes of a parsed page file into `page` (the first pane focused), each pane's
// content object into `contents`; false when the object is not a page file.
bool Page_FromJson(const Json::Value& root, WorkSpace& page, std::vector<Json::Value>& contents);

// The folder of the current user's pages below the program folder, ending in "/".
std::string WorkSpace_Folder();
std::string WorkSpace_ListPath();
std::string WorkSpace_PagePath(const QString& name);
// Reads and parses a GBK JSON file; false when it is missing or does not parse.
bool WorkSpace_ReadJson(const std::string& path, Json::Value& root);
// Writes the styled text, creating the folders; false when it cannot be written.
bool WorkSpace_WriteJson(const std::string& path, const Json::Value& root);

// Colour schemes: 0 black (colorScheme1.ini), 1 white (colorScheme2.ini), in config/.
std::string ColourScheme_File(int type);
// Writes the type into config/schemeType.ini ("SchemeType", "type").
void ColourScheme_SaveType(int type);
// The type kept there; 0 when it holds none.
int ColourScheme_SavedType();
// The charts' and the quotes lists' colours read from the scheme's file.
void ColourScheme_Apply(int type);
