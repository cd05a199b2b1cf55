/*
 * Moves settings between JSON files and plain records, with a text map in between. A key table
 * lists a setting's keys with their default texts and ends with a kSetFileKeyEnd row; records with
 * mixed members also have a field list that ties each key to a member. A Load method hands the key
 * table, a path and the address of the record to SetFileToJson, while ReadFromMap and WriteToMap
 * convert between the map and the record. The record travels as void*, so a class must be given
 * exactly the record type it casts to.
 */
#include "foundation/user_settings.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "foundation/identity.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"

namespace {

// How one record field is kept as text.
template <typename Record> struct Field {
    // The key must be spelled as in the key table, since DefaultText finds the default by
    // comparing names. The type of the member pointer, not the type column of the table, decides
    // how the text is converted.
    const char* key;
    std::variant<std::int32_t Record::*, double Record::*, std::int64_t Record::*, bool Record::*,
                 std::string Record::*>
        member;
};

// Gives the text kept under a key for reading or writing. A key that the map lacks gets an entry
// with an empty text, and its name is filled in so that the entry is complete; a longer key is cut
// to the size of the name field.
std::string& TextOf(SetFileToJson::TextMap& map, const char* key) {
    SetFileKeyItem& item = map[key];
    if (item.name[0] == '\0') std::snprintf(item.name, sizeof item.name, "%s", key);
    return item.value;
}

// Walks the table up to its kSetFileKeyEnd row, so a table without that row would be read past its
// end. For kMarketPlaybackKeys and "nSpeed" it gives "1"; an unknown key gives an empty text.
const std::string& DefaultText(const SetFileKeyItem* table, const char* key) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    for (const SetFileKeyItem* item = table; item->type != kSetFileKeyEnd; ++item)
        if (std::strcmp(item->name, key) == 0) return item->value;
    return none;
}

// The number of a settings text. One that is no number of the field's type (1e300 or 1e14 for
// an int, "Infinity3", nan) takes the key table's default, and the log says so.
template <typename Number>
Number ReadNumber(const std::string& text, const SetFileKeyItem* table, const char* key) {
    // The conversion is chosen by the number type at compile time, and an empty optional means
    // that the text does not fit that type. The same reader serves the stored text and the
    // default, so both obey the same limits.
    const auto read = [](const std::string& from) -> std::optional<Number> {
        const Json::Value value(from);
        if constexpr (std::is_same_v<Number, double>)
            return Json_TryDouble(value);
        else if constexpr (std::is_same_v<Number, std::int64_t>)
            return Json_TryInt64(value);
        else
            return Json_TryInt(value);
    };
    if (const std::optional<Number> number = read(text)) return *number;
    const std::string& fallback = DefaultText(table, key);
    File_Log("SetFileToJson::ReadFromMap", "%s=%s 不是范围内的数值,取默认值%s", key, text.c_str(),
             fallback.c_str());
    // A stored "1e300" for nSpeed fails as an int and gives the default "1", thus 1. Zero is the
    // last resort, when the default itself cannot be read as a number.
    return read(fallback).value_or(Number{});
}

// Fills the record from the map, one listed field after the other. A member that is not in the
// field list keeps the value it had, so a new setting needs both a row in the key table and an
// entry in the field list.
template <typename Record>
void ReadFields(SetFileToJson::TextMap& map, Record& record, const std::vector<Field<Record>>& fields,
                const SetFileKeyItem* table) {
    for (const Field<Record>& field : fields) {
        const std::string& text = TextOf(map, field.key);
        // visit calls the lambda with the member pointer the field holds, and the type of that
        // member selects one of the three branches at compile time.
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(record.*member)>;
                // A text is taken as it stands. A bool is read as a real number and is true for
                // anything but zero, so "2" gives true and a later save writes it as "1".
                if constexpr (std::is_same_v<Value, std::string>)
                    record.*member = text;
                else if constexpr (std::is_same_v<Value, bool>)
                    record.*member = ReadNumber<double>(text, table, field.key) != 0;
                else
                    record.*member = ReadNumber<Value>(text, table, field.key);
            },
            field.member);
    }
}

// The reverse of ReadFields: each listed member is turned into text and replaces the text under
// its key. Keys of the map that are not in the list are left alone.
template <typename Record>
void WriteFields(SetFileToJson::TextMap& map, const Record& record,
                 const std::vector<Field<Record>>& fields) {
    for (const Field<Record>& field : fields) {
        std::string& text = TextOf(map, field.key);
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(record.*member)>;
                // Only the number branches use the buffer; the text branch assigns directly and
                // returns, so the length of a text is not bounded by it.
                char buffer[100];
                if constexpr (std::is_same_v<Value, std::string>) {
                    text = record.*member;
                    return;
                } else if constexpr (std::is_same_v<Value, double>) {
                    // Six decimals are kept: 100000000 becomes "100000000.000000", the form of the
                    // dInitMoney default, and 0.1234567 is rounded to "0.123457", so finer values
                    // do not survive a save and a load.
                    std::snprintf(buffer, sizeof buffer, "%lf", record.*member);
                } else if constexpr (std::is_same_v<Value, std::int64_t>) {
                    // std::int64_t is long on some platforms and long long on others; the cast
                    // makes the argument match "%lld" on both.
                    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(record.*member));
                } else if constexpr (std::is_same_v<Value, bool>) {
                    std::snprintf(buffer, sizeof buffer, "%d", record.*member ? 1 : 0);
                } else {
                    std::snprintf(buffer, sizeof buffer, "%d", record.*member);
                }
                text = buffer;
            },
            field.member);
    }
}

constexpr int kInt = kSetFileKeyInteger;
constexpr int kReal = kSetFileKeyReal;
constexpr int kText = kSetFileKeyText;

const SetFileKeyItem kSelectedContractKeys[] = {
    {"strName", kText, ""}, {"strCode", kText, ""}, {"", kSetFileKeyEnd, ""}};

// The playback speed starts at 1 while the two times start at 0; ReadNumber also falls back to
// these texts when a stored value cannot be used.
const SetFileKeyItem kMarketPlaybackKeys[] = {{"strCode", kText, ""},
                                              {"dStartTime", kReal, "0"},
                                              {"dEndTime", kReal, "0"},
                                              {"nSpeed", kInt, "1"},
                                              {"", kSetFileKeyEnd, ""}};

// The position of a name is the index of its text in OrderSoundSetting::texts, for reading and for
// writing alike. Moving a name here changes which sound every index stands for.
const char* const kOrderSoundKeyNames[kOrderSoundKeyCount] = {
    "strOrder",      "strOrderErr",  "strGuaDan",    "strTransaction", "strStopLoss",
    "strStopProfit", "strOpenLong",  "strOpenShort", "strPingLong",    "strPingShort",
    "strBackLong",   "strBackShort", "strWaring"};

// Holds the same thirteen keys as kOrderSoundKeyNames, here with the default sound file of each; a
// key added to one list has to be added to the other.
const SetFileKeyItem kOrderSoundKeys[] = {
    {"strOrder", kText, "下单.wav"},      {"strOrderErr", kText, "下单错误.wav"},
    {"strGuaDan", kText, "挂单声音.wav"}, {"strTransaction", kText, "成交声音.wav"},
    {"strStopLoss", kText, "止损.wav"},   {"strStopProfit", kText, "止盈.wav"},
    {"strOpenLong", kText, "开多.wav"},   {"strOpenShort", kText, "开空.wav"},
    {"strPingLong", kText, "平多.wav"},   {"strPingShort", kText, "平空.wav"},
    {"strBackLong", kText, "反手男.wav"}, {"strBackShort", kText, "反手.wav"},
    {"strWaring", kText, "警告.wav"},     {"", kSetFileKeyEnd, ""}};

const SetFileKeyItem kCycleKeys[] = {{"strCycle", kText, ""}, {"", kSetFileKeyEnd, ""}};

const SetFileKeyItem kCapitalManageKeys[] = {{"nPlaybackInitCapital", kInt, "0"}, {"", kSetFileKeyEnd, ""}};

// Every number, choice and switch of the record starts at "0". The switches are kept as integers
// in the file, the form in which WriteFields writes a bool.
const SetFileKeyItem kAutoTradeKeys[] = {
    {"emTradeMode", kInt, "0"},      {"emBuyType", kInt, "0"},
    {"nBuyNum", kInt, "0"},          {"dAddPrice", kReal, "0"},
    {"addJump", kReal, "0"},         {"nCancelOrder", kInt, "0"},
    {"emRepeat", kInt, "0"},         {"nRepeatNum", kInt, "0"},
    {"nMaxPosition", kInt, "0"},     {"nSameDirectionPosition", kInt, "0"},
    {"startTime", kInt, "0"},        {"nDevPriceRatio", kInt, "0"},
    {"tradeDate1", kInt, "0"},       {"tradeDate2", kInt, "0"},
    {"tradeTime1", kInt, "0"},       {"tradeTime2", kInt, "0"},
    {"filterTime1", kInt, "0"},      {"filterTime2", kInt, "0"},
    {"filterTime3", kInt, "0"},      {"filterTime4", kInt, "0"},
    {"filterTime5", kInt, "0"},      {"filterTime6", kInt, "0"},
    {"sellTime", kInt, "0"},         {"emSellMode", kInt, "0"},
    {"isSetData", kInt, "0"},        {"isSetTradeTime", kInt, "0"},
    {"isSetFilterTime1", kInt, "0"}, {"isSetFilterTime2", kInt, "0"},
    {"isSetFilterTime3", kInt, "0"}, {"isCloseEveryDay", kInt, "0"},
    {"isCloseEndDay", kInt, "0"},    {"endCloseTime", kInt, "0"},
    {"", kSetFileKeyEnd, ""}};

// The defaults equal the record's constructor values, so a first load does not zero them.
const SetFileKeyItem kPreviewKlineKeys[] = {
    {"strTestDate1", kText, ""},   {"strTestDate2", kText, ""},
    {"strTradeTime1", kText, ""},  {"strTradeTime2", kText, ""},
    {"strFilterTime1", kText, ""}, {"strFilterTime2", kText, ""},
    {"strFilterTime3", kText, ""}, {"strFilterTime4", kText, ""},
    {"strFilterTime5", kText, ""}, {"strFilterTime6", kText, ""},
    {"strSellTime1", kText, ""},   {"strSellTime2", kText, ""},
    {"strCode", kText, ""},        {"strCodeName", kText, ""},
    {"nCycle", kInt, "1"},         {"emCycleType", kInt, "60"},
    {"strParam", kText, ""},       {"ttEndTime", kInt, "0"},
    {"ttStartTime", kInt, "0"},    {"dInitMoney", kReal, "100000000.000000"},
    {"", kSetFileKeyEnd, ""}};

// A plain pair of literals; QuotationKeyTable turns it into the SetFileKeyItem rows that
// SetFileToJson works with.
struct QuotationKey {
    const char* key;
    const char* value;
};

// The position of a row is the index of its text in QuotationSetting::texts and the argument of
// Settings_QuotationKeyName, so rows must not be reordered without their users. The file stores
// the key texts themselves, so rewording a key loses the value saved under the old wording. There
// must be kQuotationKeyCount rows: a missing one would leave a null key and value.
const QuotationKey kQuotationKeys[kQuotationKeyCount] = {
    {"纵坐标显示位置", "右边"},
    {"主图坐标的纵向范围", "只考虑K线图"},
    {"双击报价，在当前窗口", "调用K线图"},
    {"双击K线图或分时图", "调用十字光标"},
    {"鼠标滚轮", "缩放K线图显示比例"},
    {"鼠标拖动", "平移K线"},
    {"保存页面时窗口大小", "按窗口大小保存"},
    {"最大合约窗口", "6图（3×2）"},
    {"Tick图数据更新", "图形平移"},
    {"窗口大小改变", "保持原来的K线间距"},
    {"坐标方式", "线性关键点坐标"},
    {"坐标线颜色", "网格颜色"},
    {"指标数值显示", "显示数值和涨跌小箭头"},
    {"K线分钟_10_30_60_180", "交易时间机制"},
    {"自然时间小时图", "国内3所每天4根"},
    {"调整坐标线间距", ""},
    {"K线图显示密度", "自动使用上一次的密度"},
    {"K线图右侧空留宽度", "默认"},
    {"书签工具条", "下方"},
    {"页面自动保存", "修改提示"},
    {"拼音字头查找合约", "只查找股票"},
    {"每根自适应宽度（像素）", "8"},
    {"宽度（像素）", "8"},
    {"波段高低价比较范围", "5"},
    {"走势线加粗", "0"},
    {"显示多空能量红绿柱", "0"},
    {"坐标刻度值用红绿指示涨跌", "0"},
    {"成交量线用红绿指示涨跌", "0"},
    {"国内3所20秒高频分时图", "0"},
    {"K线图显示波段高低价", "0"},
    {"图表窗口显示横坐标线", "0"},
    {"图表窗口显示纵坐标线", "0"},
    {"显示K线走完剩余时间", "0"},
    {"启用自定义周期", "0"},
    {"显示历史K线时缩放以左边为中心", "0"},
    {"十字光标空心显示", "0"},
    {"今天_昨天分割线", "0"},
    {"分钟K线的日期分割线", "0"},
    {"点指标线选中指标", "0"},
    {"指标数值自动换行显示", "0"},
    {"点击弹出详细的指标数值框", "0"},
    {"打开画线工具才可以对画线操作", "0"},
};

const std::vector<SetFileKeyItem>& QuotationKeyTable() {
    // Built once, at the first call, and never changed afterwards. The pointer that
    // Settings_QuotationKeys takes from it therefore stays valid for the rest of the run.
    static const std::vector<SetFileKeyItem> table = [] {
        std::vector<SetFileKeyItem> items;
        for (const QuotationKey& key : kQuotationKeys) {
            SetFileKeyItem item{};
            // The copy is bounded by the name field. A key longer than that would be cut in the
            // table but not in kQuotationKeys, and the two would no longer match.
            std::snprintf(item.name, sizeof item.name, "%s", key.key);
            item.type = kText;
            item.value = key.value;
            items.push_back(item);
        }
        // The closing row lets this table be walked like the constant ones, without a count.
        items.push_back(SetFileKeyItem{"", kSetFileKeyEnd, ""});
        return items;
    }();
    return table;
}

// The defaults of a new followed account (only opens, same side, opponent price, one fixed
// hand, no resend, cancel after 3 s): a zero would offer the opposite side.
const SetFileKeyItem kDtarySetKeys[] = {
    {"emDirection", kInt, "16"},  {"emOperate", kInt, "10"}, {"emDtaryPrice", kInt, "12"},
    {"emType", kInt, "5"},        {"emRepeat", kInt, "4"},   {"nHandnum", kInt, "1"},
    {"nTimesHandnum", kInt, "1"}, {"nCancel", kInt, "3"},    {"nJump", kInt, "0"},
    {"nRepeatNum", kInt, "0"},    {"", kSetFileKeyEnd, ""}};

// The position of a name is its file number, counted from 0: SelectedContract.json is 0 and
// DtarySetCfg.json is 10. New names belong at the end, or the kUserFile constants must move with
// them.
const char* const kUserFileNames[] = {
    "SelectedContract.json", "MarketPlayback.json",        "SetOrderSound.json", "CustomCycle.json",
    "TradeAccount.json",     "AutoTradeGlobalConfig.json", "AssaydeskATGC.json", "CapitalManage.json",
    "EvaluationConfig.json", "PreviewKlineCfg.json",       "DtarySetCfg.json"};

// The list is made at the first call and shared by reading and writing, so both directions always
// cover the same keys.
const std::vector<Field<SelectedContractList>>& SelectedContractFields() {
    static const std::vector<Field<SelectedContractList>> fields = {
        {"strName", &SelectedContractList::strName}, {"strCode", &SelectedContractList::strCode}};
    return fields;
}

// The key names repeat those of kMarketPlaybackKeys; one spelled differently would find no default
// in that table.
const std::vector<Field<MarketPlaybackSetting>>& MarketPlaybackFields() {
    static const std::vector<Field<MarketPlaybackSetting>> fields = {
        {"strCode", &MarketPlaybackSetting::strCode},
        {"dStartTime", &MarketPlaybackSetting::dStartTime},
        {"dEndTime", &MarketPlaybackSetting::dEndTime},
        {"nSpeed", &MarketPlaybackSetting::nSpeed}};
    return fields;
}

// Ties all keys of kAutoTradeKeys to their members. The order has no effect on the result, since
// each entry carries its own key; it follows the table only to make the two easy to compare.
const std::vector<Field<AutoTradeParam>>& AutoTradeFields() {
    using P = AutoTradeParam;
    static const std::vector<Field<P>> fields = {
        {"emTradeMode", &P::emTradeMode},
        {"emBuyType", &P::emBuyType},
        {"nBuyNum", &P::nBuyNum},
        {"dAddPrice", &P::dAddPrice},
        {"addJump", &P::addJump}, // an integer also read when written by hand as a real
        {"nCancelOrder", &P::nCancelOrder},
        {"emRepeat", &P::emRepeat},
        {"nRepeatNum", &P::nRepeatNum},
        {"nMaxPosition", &P::nMaxPosition},
        {"nSameDirectionPosition", &P::nSameDirectionPosition},
        // Written whole ("%lld"): a low half alone would break after 2038; old files still read.
        {"startTime", &P::startTime},
        {"nDevPriceRatio", &P::nDevPriceRatio},
        {"tradeDate1", &P::tradeDate1},
        {"tradeDate2", &P::tradeDate2},
        {"tradeTime1", &P::tradeTime1},
        {"tradeTime2", &P::tradeTime2},
        {"filterTime1", &P::filterTime1},
        {"filterTime2", &P::filterTime2},
        {"filterTime3", &P::filterTime3},
        {"filterTime4", &P::filterTime4},
        {"filterTime5", &P::filterTime5},
        {"filterTime6", &P::filterTime6},
        {"sellTime", &P::sellTime},
        {"emSellMode", &P::emSellMode},
        {"isSetData", &P::isSetData},
        {"isSetTradeTime", &P::isSetTradeTime},
        {"isSetFilterTime1", &P::isSetFilterTime1},
        {"isSetFilterTime2", &P::isSetFilterTime2},
        {"isSetFilterTime3", &P::isSetFilterTime3},
        {"isCloseEveryDay", &P::isCloseEveryDay},
        {"isCloseEndDay", &P::isCloseEndDay},
        {"endCloseTime", &P::endCloseTime}};
    return fields;
}

// Ties the keys of kPreviewKlineKeys to their members. A number that cannot be read takes the
// default of that table, for example 60 for emCycleType and 100000000 for dInitMoney, and not the
// value the record had before.
const std::vector<Field<PreviewKlineParam>>& PreviewKlineFields() {
    using P = PreviewKlineParam;
    static const std::vector<Field<P>> fields = {{"strTestDate1", &P::strTestDate1},
                                                 {"strTestDate2", &P::strTestDate2},
                                                 {"strTradeTime1", &P::strTradeTime1},
                                                 {"strTradeTime2", &P::strTradeTime2},
                                                 {"strFilterTime1", &P::strFilterTime1},
                                                 {"strFilterTime2", &P::strFilterTime2},
                                                 {"strFilterTime3", &P::strFilterTime3},
                                                 {"strFilterTime4", &P::strFilterTime4},
                                                 {"strFilterTime5", &P::strFilterTime5},
                                                 {"strFilterTime6", &P::strFilterTime6},
                                                 {"strSellTime1", &P::strSellTime1},
                                                 {"strSellTime2", &P::strSellTime2},
                                                 {"strCode", &P::strCode},
                                                 {"strCodeName", &P::strCodeName},
                                                 {"nCycle", &P::nCycle},
                                                 {"emCycleType", &P::emCycleType},
                                                 {"strParam", &P::strParam},
                                                 {"ttEndTime", &P::ttEndTime},
                                                 {"ttStartTime", &P::ttStartTime},
                                                 {"dInitMoney", &P::dInitMoney}};
    return fields;
}

} // namespace

// The path is relative and depends on the user logged in at the time of the call, so a path kept
// from before a change of user points to the former user's file.
std::string File_GetUserSetFilePath(int fileNo) {
    // The numbers 0 to 10 are valid; -1 or 11 gives an empty path rather than a read outside the
    // array.
    if (fileNo < 0 || fileNo >= static_cast<int>(std::size(kUserFileNames))) return {};
    return "user/" + UserIdentity::GetUserId() + "/" + kUserFileNames[fileNo];
}

// Lies under system/user/, whereas File_GetUserSetFilePath gives the file of the same name under
// user/. The two are different files, and CAutoTradeFileToJson::Load without a file name uses this
// one.
std::string File_GetAutoTradeGlobalConfigPath() {
    return "system/user/" + UserIdentity::GetUserId() + "/AutoTradeGlobalConfig.json";
}

// Also under system/user/; only the file name is shared with the numbered list, not the folder.
std::string File_GetAssaydeskAtgcPath() {
    return "system/user/" + UserIdentity::GetUserId() + "/" + kUserFileNames[kUserFileAssaydeskAtgc];
}

const SetFileKeyItem* Settings_SelectedContractKeys() {
    return kSelectedContractKeys;
}
const SetFileKeyItem* Settings_MarketPlaybackKeys() {
    return kMarketPlaybackKeys;
}
const SetFileKeyItem* Settings_OrderSoundKeys() {
    return kOrderSoundKeys;
}
const SetFileKeyItem* Settings_CycleKeys() {
    return kCycleKeys;
}
const SetFileKeyItem* Settings_CapitalManageKeys() {
    return kCapitalManageKeys;
}
const SetFileKeyItem* Settings_AutoTradeKeys() {
    return kAutoTradeKeys;
}
const SetFileKeyItem* Settings_PreviewKlineKeys() {
    return kPreviewKlineKeys;
}
// The only table made at run time; the pointer leads into the static vector and ends with a
// closing row like the others.
const SetFileKeyItem* Settings_QuotationKeys() {
    return QuotationKeyTable().data();
}
const SetFileKeyItem* Settings_DtarySetKeys() {
    return kDtarySetKeys;
}

// An index outside the list gives an empty text and never null, so the result can be used as a
// string without a test.
const char* Settings_QuotationKeyName(int index) {
    return index >= 0 && index < kQuotationKeyCount ? kQuotationKeys[index].key : "";
}

OrderSoundSetting::OrderSoundSetting() = default;
OrderSoundSetting::~OrderSoundSetting() = default;
PreviewKlineParam::PreviewKlineParam() = default;

// Reads the current user's own file, whose path is worked out anew at each call.
bool CSelectedContractFileToJson::Load(SelectedContractList& record) {
    return SetFileToJson::Load(kSelectedContractKeys, File_GetUserSetFilePath(kUserFileSelectedContract),
                               &record);
}
// The same keys and record for a file named by its full path, through SetFileToJson::LoadFile
// instead of Load.
bool CSelectedContractFileToJson::LoadFile(const std::string& fullPath, SelectedContractList& record) {
    return SetFileToJson::LoadFile(kSelectedContractKeys, fullPath, &record);
}
// `record` must point to a SelectedContractList: the cast from void* is not checked, and another
// type would be overwritten as if it were one.
bool CSelectedContractFileToJson::ReadFromMap(TextMap& map, void* record) {
    ReadFields(map, *static_cast<SelectedContractList*>(record), SelectedContractFields(),
               kSelectedContractKeys);
    return true;
}
bool CSelectedContractFileToJson::WriteToMap(TextMap& map, void* record) {
    WriteFields(map, *static_cast<SelectedContractList*>(record), SelectedContractFields());
    return true;
}

// The record's address goes through SetFileToJson as void* and is cast back in the two methods
// below, so the three must agree on MarketPlaybackSetting.
bool MarketSetFileToJson::Load(MarketPlaybackSetting& record) {
    return SetFileToJson::Load(kMarketPlaybackKeys, File_GetUserSetFilePath(kUserFileMarketPlayback),
                               &record);
}
// The two times and the speed pass through ReadNumber, so an unusable text is logged and replaced
// by "0" or "1" from the table; the contract code is copied unchanged.
bool MarketSetFileToJson::ReadFromMap(TextMap& map, void* record) {
    ReadFields(map, *static_cast<MarketPlaybackSetting*>(record), MarketPlaybackFields(),
               kMarketPlaybackKeys);
    return true;
}
bool MarketSetFileToJson::WriteToMap(TextMap& map, void* record) {
    WriteFields(map, *static_cast<MarketPlaybackSetting*>(record), MarketPlaybackFields());
    return true;
}

bool CSetOrderSoundFileToJson::Load(OrderSoundSetting& record) {
    return SetFileToJson::Load(kOrderSoundKeys, File_GetUserSetFilePath(kUserFileOrderSound), &record);
}
// The record is an array of texts, so no field list is needed: the text of kOrderSoundKeyNames[i]
// goes to texts[i]. An empty text is taken over as it is; no default is put in at this step.
bool CSetOrderSoundFileToJson::ReadFromMap(TextMap& map, void* record) {
    auto& texts = static_cast<OrderSoundSetting*>(record)->texts;
    for (int i = 0; i < kOrderSoundKeyCount; ++i)
        texts[i] = TextOf(map, kOrderSoundKeyNames[i]);
    return true;
}
// Uses the same name list as the reading, so texts[0] returns to "strOrder", the key it came from.
bool CSetOrderSoundFileToJson::WriteToMap(TextMap& map, void* record) {
    const auto& texts = static_cast<OrderSoundSetting*>(record)->texts;
    for (int i = 0; i < kOrderSoundKeyCount; ++i)
        TextOf(map, kOrderSoundKeyNames[i]) = texts[i];
    return true;
}

// The record is a bare std::string holding the whole value of "strCycle"; it is neither split nor
// checked here.
bool CCycleFileToJson::Load(std::string& cycles) {
    return SetFileToJson::Load(kCycleKeys, File_GetUserSetFilePath(kUserFileCustomCycle), &cycles);
}
bool CCycleFileToJson::ReadFromMap(TextMap& map, void* record) {
    *static_cast<std::string*>(record) = TextOf(map, "strCycle");
    return true;
}
// The text replaces the one in the map even when it is empty, so an emptied list of cycles is
// saved as empty.
bool CCycleFileToJson::WriteToMap(TextMap& map, void* record) {
    TextOf(map, "strCycle") = *static_cast<std::string*>(record);
    return true;
}

// The record is a single 32-bit integer, so the address of the caller's variable itself is passed
// and written to by ReadFromMap.
bool CCapitalManageFileToJson::Load(std::int32_t& initCapital) {
    return SetFileToJson::Load(kCapitalManageKeys, File_GetUserSetFilePath(kUserFileCapitalManage),
                               &initCapital);
}
// Calls ReadNumber directly, as there is one key only. A text beyond the range of a 32-bit
// integer, such as "1e14", is logged and gives the default 0.
bool CCapitalManageFileToJson::ReadFromMap(TextMap& map, void* record) {
    *static_cast<std::int32_t*>(record) = ReadNumber<std::int32_t>(
        TextOf(map, "nPlaybackInitCapital"), kCapitalManageKeys, "nPlaybackInitCapital");
    return true;
}
bool CCapitalManageFileToJson::WriteToMap(TextMap& map, void* record) {
    TextOf(map, "nPlaybackInitCapital") = std::to_string(*static_cast<std::int32_t*>(record));
    return true;
}

// Without a file name the current user's global file under system/user/ is read.
bool CAutoTradeFileToJson::Load(AutoTradeParam& record) {
    return SetFileToJson::Load(kAutoTradeKeys, File_GetAutoTradeGlobalConfigPath(), &record);
}
// For a set of parameters kept in another file; keys, defaults and record are those of the global
// file, so the two kinds of file are interchangeable.
bool CAutoTradeFileToJson::Load(const std::string& fileName, AutoTradeParam& record) {
    return SetFileToJson::Load(kAutoTradeKeys, fileName, &record);
}
// Each number is checked on its own: one bad value falls back to its default and the remaining
// fields still come from the file.
bool CAutoTradeFileToJson::ReadFromMap(TextMap& map, void* record) {
    ReadFields(map, *static_cast<AutoTradeParam*>(record), AutoTradeFields(), kAutoTradeKeys);
    return true;
}
// Writes all listed fields, including those still at their defaults, so the map afterwards holds a
// text for each of them.
bool CAutoTradeFileToJson::WriteToMap(TextMap& map, void* record) {
    WriteFields(map, *static_cast<AutoTradeParam*>(record), AutoTradeFields());
    return true;
}

// The caller names the file, so previews can keep their parameters apart; no user folder is added
// here.
bool CPreviewKlineFileToJson::Load(const std::string& jsonPath, PreviewKlineParam& record) {
    return SetFileToJson::Load(kPreviewKlineKeys, jsonPath, &record);
}
// The dates and times are texts and are not checked for their form at this step; only the numeric
// members go through ReadNumber.
bool CPreviewKlineFileToJson::ReadFromMap(TextMap& map, void* record) {
    ReadFields(map, *static_cast<PreviewKlineParam*>(record), PreviewKlineFields(), kPreviewKlineKeys);
    return true;
}
// nCycle is written as a whole number and dInitMoney with six decimals, both forms that
// ReadFromMap takes back.
bool CPreviewKlineFileToJson::WriteToMap(TextMap& map, void* record) {
    WriteFields(map, *static_cast<PreviewKlineParam*>(record), PreviewKlineFields());
    return true;
}

// The path holds no user name, so all accounts of an installation share these settings.
bool SettingQuotationToJson::Load(QuotationSetting& record) {
    return SetFileToJson::Load(Settings_QuotationKeys(), "config/SettingQuotation.json", &record);
}
// texts[i] belongs to the key in row i of kQuotationKeys. The values stay texts, even those that
// look like numbers ("8", "5") or switches ("0"), so whoever uses them converts them.
bool SettingQuotationToJson::ReadFromMap(TextMap& map, void* record) {
    auto& texts = static_cast<QuotationSetting*>(record)->texts;
    for (int i = 0; i < kQuotationKeyCount; ++i)
        texts[i] = TextOf(map, kQuotationKeys[i].key);
    return true;
}
// Goes through the same rows as the reading, so a value returns to the key it was read from
// whatever the order of the keys in the file.
bool SettingQuotationToJson::WriteToMap(TextMap& map, void* record) {
    const auto& texts = static_cast<QuotationSetting*>(record)->texts;
    for (int i = 0; i < kQuotationKeyCount; ++i)
        TextOf(map, kQuotationKeys[i].key) = texts[i];
    return true;
}
