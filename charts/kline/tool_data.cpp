/*
 * Keeps the tool records of a chart in memory and moves them to and from JSON files. ToolData_Load
 * asks the keeper first; on a miss it adds an empty record and lets Read fill it from the file, so
 * later loads of the pair never touch the disk. ToolData_Save goes the other way through Write.
 * Read and Write must agree on key names and value ranges, since each array name and field key is
 * spelled out separately in both. Pixel and saved-position fields do not reach the file.
 */
#include "charts/kline/tool_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/json_text.h"
#include "platform/text_codec.h"

namespace {

// Kinds from a file index drawing tables: keep them to the kinds there are.
int Kind(const Json::Value& item, int last) {
    // Out-of-range kinds move to the nearest end: with last 5, a stored 9 becomes 5 and a stored
    // -1 becomes 0.
    const Json::Value& v = item["type"];
    return std::clamp(Json_Int(v), 0, last);
}

double Real(const Json::Value& item, const char* key) {
    return Json_Double(item[key]);
}

// Anything but an array gives the shared empty one, so the loops in Read simply run zero times. It
// is static because the caller gets a reference that must outlive this call.
const Json::Value& Array(const Json::Value& root, const char* key) {
    static const Json::Value empty(Json::arrayValue);
    const Json::Value& v = root[key];
    return v.isArray() ? v : empty;
}

// A tool's pen beside its anchors, so that it comes back as drawn; a file without it keeps the
// tool box's default pen.
void ReadStyle(const Json::Value& item, ToolStyle& style) {
    // The field's present value is the fallback for a missing key, and the result is clamped
    // either way: a penWidth of 40 comes back as 16, a missing one stays at 1.
    const auto take = [&](const char* key, int& field, int last) {
        field = std::clamp(Json_IntClamped(item[key], field), 0, last);
    };
    take("color", style.color, 0xFFFFFF);
    take("penWidth", style.penWidth, 16);
    take("penStyle", style.penStyle, 4);
}

// Font and frame of the style are not stored, so a tool that is read back has their defaults.
void WriteStyle(const ToolStyle& style, Json::Value& item) {
    item["color"] = style.color;
    item["penWidth"] = style.penWidth;
    item["penStyle"] = style.penStyle;
}

// Appends to the vectors without clearing them, so the record must be empty beforehand;
// ToolData_Load calls it just once, right after creating one. Array entries that are not objects
// are skipped and the rest still load.
void Read(const Json::Value& root, ToolData& data) {
    if (root["code"].isString()) data.code = root["code"].asString();
    data.cycleUnit = Json_Int(root["nCycleUnit"], data.cycleUnit);
    data.cycleValue = Json_Int(root["nCycleVal"], data.cycleValue);
    for (const Json::Value& item : Array(root, "arrySignal")) {
        if (!item.isObject()) continue;
        SignalMark s;
        s.time = Real(item, "time");
        s.price = Real(item, "price");
        s.kind = Kind(item, 5);
        data.signals.push_back(s);
    }
    for (const Json::Value& item : Array(root, "arryTra")) {
        if (!item.isObject()) continue;
        ThreePointTool t;
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k + 1);
            t.time[k] = Real(item, ("time" + n).c_str());
            t.price[k] = Real(item, ("price" + n).c_str());
        }
        t.kind = Kind(item, 2);
        ReadStyle(item, t.style);
        data.threePointTools.push_back(t);
    }
    for (const Json::Value& item : Array(root, "arryLine")) {
        if (!item.isObject()) continue;
        TwoPointTool t;
        t.time1 = Real(item, "time1");
        t.price1 = Real(item, "price1");
        t.time2 = Real(item, "time2");
        t.price2 = Real(item, "price2");
        t.kind = Kind(item, 14);
        ReadStyle(item, t.style);
        data.twoPointTools.push_back(t);
    }
    for (const Json::Value& item : Array(root, "arryPoint")) {
        if (!item.isObject()) continue;
        PointTool t;
        t.time = Real(item, "time1");
        t.price = Real(item, "price1");
        t.kind = Kind(item, 2);
        t.labelTime = 0; // as a read record: every field but anchor, kind and pen zero
        ReadStyle(item, t.style);
        data.pointTools.push_back(t);
    }
}

Json::Value Write(const ToolData& data) {
    Json::Value root(Json::objectValue);
    root["code"] = data.code;
    // Negative values become 0 before the unsigned cast, which would turn -1 into 4294967295.
    root["nCycleUnit"] = static_cast<Json::UInt>(std::max(data.cycleUnit, 0));
    root["nCycleVal"] = static_cast<Json::UInt>(std::max(data.cycleValue, 0));
    for (const SignalMark& s : data.signals) {
        Json::Value item;
        item["time"] = s.time;
        item["price"] = s.price;
        item["type"] = s.kind;
        // The array comes into being with its first append, so an empty list leaves no key at all;
        // Array reads that back as empty.
        root["arrySignal"].append(item);
    }
    for (const ThreePointTool& t : data.threePointTools) {
        Json::Value item;
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k + 1);
            item["time" + n] = t.time[k];
            item["price" + n] = t.price[k];
        }
        item["type"] = t.kind;
        WriteStyle(t.style, item);
        root["arryTra"].append(item);
    }
    for (const TwoPointTool& t : data.twoPointTools) {
        Json::Value item;
        item["time1"] = t.time1;
        item["price1"] = t.price1;
        item["time2"] = t.time2;
        item["price2"] = t.price2;
        item["type"] = t.kind;
        WriteStyle(t.style, item);
        root["arryLine"].append(item);
    }
    for (const PointTool& t : data.pointTools) {
        Json::Value item;
        item["time1"] = t.time;
        item["price1"] = t.price;
        item["type"] = t.kind;
        WriteStyle(t.style, item);
        root["arryPoint"].append(item);
    }
    return root;
}

// An empty folder stays empty, which keeps the built path relative ("user/...") instead of
// starting at the root.
std::string Slash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

} // namespace

CToolDataMng& CToolDataMng::Instance() {
    static CToolDataMng instance;
    return instance;
}

// Compares the product of cycle value and unit, not the two parts: a record of 5 x 60 and one of 1
// x 300 are the same entry. The pointer survives later additions, because the vector holds owning
// pointers and not the records themselves, but not Clear.
ToolData* CToolDataMng::Find(const std::string& code, int period) {
    for (const auto& record : records_)
        if (record->code == code && record->Period() == period) return record.get();
    return nullptr;
}

// Takes ownership in every case: a record refused as null or duplicate is destroyed on return, so
// the caller must not keep a raw pointer to it.
void CToolDataMng::Add(std::unique_ptr<ToolData> record) {
    if (record == nullptr || Find(record->code, record->Period()) != nullptr) return;
    records_.push_back(std::move(record));
}

ToolData* CToolDataMng::GetOrCreate(const std::string& code, int period) {
    if (ToolData* found = Find(code, period)) return found;
    auto record = std::make_unique<ToolData>();
    record->code = code;
    // The whole period goes into the unit with value 1, so Period() gives back exactly the number
    // that was searched for.
    record->cycleUnit = period;
    record->cycleValue = 1;
    ToolData* made = record.get();
    records_.push_back(std::move(record));
    return made;
}

// The user id and code come in GBK and are converted here, so callers pass them unconverted. For
// example folder "app", user "u1", code "X1" and period 300 give
// "app/user/u1/ToolData/X1_300.json".
std::string ToolData_FilePath(const std::string& programDir, const std::string& userId,
                              const std::string& code, int period) {
    return Slash(programDir) + "user/" + platform::GbkToUtf8(userId) + "/ToolData/" +
           platform::GbkToUtf8(code) + "_" + std::to_string(period) + ".json";
}

ToolData& ToolData_Load(const std::string& programDir, const std::string& userId, int period,
                        const std::string& code) {
    CToolDataMng& keeper = CToolDataMng::Instance();
    if (ToolData* found = keeper.Find(code, period)) return *found;
    // The record joins the keeper before the file is opened, so a missing or broken file is not
    // tried again: the next call finds the empty record.
    ToolData& record = *keeper.GetOrCreate(code, period);
    std::ifstream in(ToolData_FilePath(programDir, userId, code, period), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value root;
    if (in.is_open() && Json_Parse(text, root) && root.isObject()) Read(root, record);
    return record;
}

bool ToolData_Save(const std::string& programDir, const std::string& userId, const ToolData& data) {
    namespace fs = std::filesystem;
    const std::string path = ToolData_FilePath(programDir, userId, data.code, data.Period());
    std::error_code error;
    // Without the user folder nothing is created; the check comes before create_directories, which
    // would otherwise make that folder too.
    if (!fs::is_directory(Slash(programDir) + "user", error)) return false;
    // A failure here is not tested by itself; it shows when the file below cannot be opened.
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << Json_WriteStyled(Write(data));
    // Flushing before the test brings out errors of buffered writes, which the stream's destructor
    // would swallow.
    return static_cast<bool>(out.flush());
}
