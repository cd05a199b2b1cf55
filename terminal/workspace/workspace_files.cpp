/*
 * Turns workspace pages and the list of pages into JSON and back, works out where they lie on
 * disk, and keeps the colour-scheme choice. Saving goes from a struct through a ToJson function to
 * WorkSpace_WriteJson; loading runs WorkSpace_ReadJson and then a FromJson function, which drops
 * or defaults entries it cannot use instead of failing the whole file. Names are GBK inside the
 * JSON, and those read from a list must pass Page_IsFileName because they become file names. Paths
 * are built anew on each call, so they follow a change of user.
 */
#include "terminal/workspace/workspace_files.h"

#include <QStringView>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "charts/kline/graph_colors.h"
#include "foundation/app_paths.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/json_text.h"
#include "platform/profile.h"
#include "terminal/quotes/quotation_colours.h"
#include "ui/text.h"

// ASCII is judged by what is allowed, so a space, '.', '/' and '\' all fail; beyond ASCII only the
// characters in kMarks fail. "页面2" passes, "a.b" and "页面！" do not.
bool Page_IsValidName(const QString& name) {
    static const QString kMarks = QString::fromUtf16(u"￥…—（）！；：’“、《，。》？【】");
    for (const QChar c : name) {
        if (c.unicode() <= 127) {
            const char a = static_cast<char>(c.unicode());
            const bool alnum = (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9');
            if (!alnum) return false;
        } else if (kMarks.contains(c)) {
            return false;
        }
    }
    return true;
}

bool Page_IsFileName(const QString& name) {
    return !name.isEmpty() && Page_IsValidName(name);
}

QString Page_NewName(const std::vector<QString>& names) {
    const QString prefix = QString::fromUtf16(kNewPageName);
    // -1 means that no name has the prefix, while a bare prefix or one followed by a non-digit
    // counts as 0. So "新建页面" and "新建页面3" together give "新建页面4", and "新建页面" alone gives "新建页面1".
    long long largest = -1;
    for (const QString& name : names) {
        if (!name.startsWith(prefix)) continue;
        long long number = 0;
        for (const QChar c : QStringView(name).mid(prefix.size())) {
            // isDigit also accepts digits of other scripts, whose code minus '0' is not their
            // value, so those end the number.
            if (!c.isDigit() || c.unicode() > 127) break;
            number = number * 10 + (c.unicode() - '0');
            // Stops a long run of digits before it can overflow: the value is at most 1000000000
            // before each multiplication.
            if (number > 1000000000) break;
        }
        largest = std::max(largest, number);
    }
    return largest < 0 ? prefix : prefix + QString::number(largest + 1);
}

namespace {

void AppendNames(const std::vector<QString>& names, Json::Value& root, const char* key) {
    // An empty list leaves its key out, which ReadNames turns back into an empty list.
    if (names.empty()) return;
    Json::Value& array = root[key] = Json::Value(Json::arrayValue);
    for (const QString& name : names)
        array.append(ui::Text_ToGbk(name));
}

std::vector<QString> ReadNames(const Json::Value& root, const char* key) {
    std::vector<QString> names;
    const Json::Value& array = root[key];
    if (!array.isArray()) return names;
    for (const Json::Value& item : array) {
        if (!item.isString()) continue;
        const QString name = ui::Text_FromGbk(item.asString());
        if (Page_IsFileName(name)) names.push_back(name);
    }
    return names;
}

Json::Value IntArray(std::initializer_list<int> values) {
    Json::Value array(Json::arrayValue);
    for (const int v : values)
        array.append(v);
    return array;
}

bool IntAt(const Json::Value& array, Json::ArrayIndex i, int& out) {
    // Anything but an array of ints (an object, 2^31) leaves the default.
    if (!array.isArray() || i >= array.size() || !array[i].isInt()) return false;
    out = Json_Int(array[i]);
    return true;
}

} // namespace

Json::Value WorkSpaceList_ToJson(const WorkSpaceList& list) {
    Json::Value root(Json::objectValue);
    AppendNames(list.all, root, "all_workSpace");
    AppendNames(list.shown, root, "show_workSpace");
    root["showingSpace"] = ui::Text_ToGbk(list.showing);
    return root;
}

WorkSpaceList WorkSpaceList_FromJson(const Json::Value& root) {
    WorkSpaceList list;
    // JsonCpp treats a lookup by key in an array or a plain value as an error, so such a root ends
    // here with an empty list.
    if (!root.isObject()) return list;
    list.all = ReadNames(root, "all_workSpace");
    list.shown = ReadNames(root, "show_workSpace");
    if (root["showingSpace"].isString()) {
        const QString showing = ui::Text_FromGbk(root["showingSpace"].asString());
        if (Page_IsFileName(showing)) list.showing = showing;
    }
    return list;
}

// Contents runs parallel to page.panes and may be shorter. The focus, the history and the view of
// a pane are not written.
Json::Value Page_ToJson(const WorkSpace& page, const std::vector<Json::Value>& contents) {
    Json::Value root(Json::objectValue);
    root["version_number"] = 1;
    root["space_name"] = ui::Text_ToGbk(page.name);
    if (!page.lines.empty()) {
        Json::Value& lines = root["arryLinePoint"] = Json::Value(Json::arrayValue);
        for (const LinePoint& l : page.lines) {
            Json::Value item(Json::objectValue);
            item["linePoint"] = IntArray({l.x1, l.y1, l.x2, l.y2});
            lines.append(item);
        }
    }
    if (!page.panes.empty()) {
        Json::Value& panes = root["arryRectLine"] = Json::Value(Json::arrayValue);
        for (std::size_t i = 0; i < page.panes.size(); ++i) {
            const RectLine& p = page.panes[i];
            // The file's order is left, top, right, bottom.
            Json::Value rect = IntArray({p.left, p.top, p.right, p.bottom, p.kind});
            // A pane without content gets five elements only, and Page_FromJson then reads it back
            // as empty whatever its kind says.
            if (p.kind != kPaneEmpty && i < contents.size() && !contents[i].isNull())
                rect.append(contents[i]);
            Json::Value item(Json::objectValue);
            item["rectLine"] = rect;
            panes.append(item);
        }
    }
    return root;
}

// Appends to page and contents without clearing them. Pass both empty: the indices in the file
// count from its own first line. The page name is not read from the file, so the caller has to set
// it.
bool Page_FromJson(const Json::Value& root, WorkSpace& page, std::vector<Json::Value>& contents) {
    if (!root.isObject()) return false;
    for (const Json::Value& item : root["arryLinePoint"]) {
        const Json::Value& p = item.isObject() ? item["linePoint"] : Json::Value::nullSingleton();
        LinePoint line;
        if (IntAt(p, 0, line.x1) && IntAt(p, 1, line.y1) && IntAt(p, 2, line.x2) && IntAt(p, 3, line.y2))
            page.lines.push_back(line);
    }
    // Taken after all lines are read, because the panes' indices are checked against it. With 2
    // lines, -1, 0 and 1 are valid and 2 becomes -1.
    const int lineCount = static_cast<int>(page.lines.size());
    const auto validIndex = [lineCount](int i) { return i >= -1 && i < lineCount; };
    for (const Json::Value& item : root["arryRectLine"]) {
        const Json::Value& r = item.isObject() ? item["rectLine"] : Json::Value::nullSingleton();
        RectLine pane;
        int kind = 0;
        // A pane lacking one of its five ints is skipped before anything is pushed, so panes and
        // contents keep the same length.
        if (!IntAt(r, 0, pane.left) || !IntAt(r, 1, pane.top) || !IntAt(r, 2, pane.right) ||
            !IntAt(r, 3, pane.bottom) || !IntAt(r, 4, kind))
            continue;
        // An index past the line list would read outside it: that edge lies on the border.
        for (std::int32_t* index : {&pane.left, &pane.top, &pane.right, &pane.bottom})
            if (!validIndex(*index)) *index = -1;
        const Json::Value content = r.size() > 5 ? r[5] : Json::Value();
        // An unknown kind, or a chart or list whose content is no object, becomes an empty pane;
        // its place in the layout stays.
        pane.kind = (kind == kPaneChart || kind == kPaneList) && content.isObject()
                        ? static_cast<PaneKind>(kind)
                        : kPaneEmpty;
        pane.focus = page.panes.empty();
        page.panes.push_back(std::move(pane));
        // Moving the pane only copies its kind, so the value is still there to read.
        contents.push_back(pane.kind == kPaneEmpty ? Json::Value() : content);
    }
    return true;
}

std::string WorkSpace_Folder() {
    return UI_UserDirPath(File_GetAppPath()) + UserIdentity::GetUserId() + "/workSpace/";
}

std::string WorkSpace_ListPath() {
    return WorkSpace_Folder() + "workSpaceList.jn";
}

// The name is joined in unchecked, so it has to satisfy Page_IsFileName first to stay a plain file
// in the folder.
std::string WorkSpace_PagePath(const QString& name) {
    return WorkSpace_Folder() + name.toStdString() + ".json";
}

bool WorkSpace_ReadJson(const std::string& path, Json::Value& root) {
    return JsonDocFile::Load(path, root);
}

bool WorkSpace_WriteJson(const std::string& path, const Json::Value& root) {
    std::error_code ec;
    // The error code keeps a failure here from throwing; it is not looked at, and the result comes
    // from Save alone.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return JsonDocFile::Save(path, root);
}

namespace {
std::string SchemeTypePath() {
    return File_GetAppPath() + "config/schemeType.ini";
}
} // namespace

std::string ColourScheme_File(int type) {
    return File_GetAppPath() + (type == 1 ? "config/colorScheme2.ini" : "config/colorScheme1.ini");
}

void ColourScheme_SaveType(int type) {
    platform::ProfileWriteString(SchemeTypePath(), "SchemeType", "type", type == 1 ? "1" : "0");
}

// A stored value other than 1 counts as 0, matching ColourScheme_File, where each type but 1
// selects the first scheme.
int ColourScheme_SavedType() {
    return platform::ProfileGetInt(SchemeTypePath(), "SchemeType", "type", 0) == 1 ? 1 : 0;
}

// Both readers get the same file, so charts and lists stay in one scheme. The choice is not stored
// here; that takes ColourScheme_SaveType.
void ColourScheme_Apply(int type) {
    const std::string file = ColourScheme_File(type);
    StockGraph_ReadColorScheme(file);
    UI_LoadQuotationColours(file);
}
