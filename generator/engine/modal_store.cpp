// The quick-strategy store user/<user>/AutoFormula.db and the life of a strategy.

#include <algorithm>
#include <array>
#include <filesystem>

#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "foundation/user_databases.h"
#include "generator/engine/auto_creat_indicator.h"
#include "generator/engine/password_hash.h"
#include "platform/clock.h"

namespace generator {

namespace {

// Keeps quick strategies in step across two databases: the store row with the settings, group
// texts and password hash, and the user catalogue row that registers the script. Creating, opening
// and deleting a strategy check both sides and touch them in a fixed order, resetting the open
// strategy when a create or open fails halfway. The members m_policyName and m_option carry the
// open strategy between calls, so saving needs a prior create or open. Statements bind their
// values, and texts pass between GBK in memory and UTF-8 in the columns. The remaining methods
// keep the starting settings and the per-indicator rows in the same store.
constexpr const char* kClass = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::";
constexpr const char* kStoreName = "AutoFormula.db";
constexpr int kStrategyType = 3;

// Builds the log prefix: "DbInit" gives "AUTO_CREAT_INDICATOR::AutoCreatIndicator::DbInit".
std::string Tag(const char* method) {
    return std::string(kClass) + method;
}

std::string ErrorText(const SQLite& db) {
    return Fun_UnicodeToGbk(db.GetLastErrorText());
}

// Columns count from 0. The column's UTF-8 is turned into GBK here, the reverse of what Gbk does
// for bound values.
std::string TextColumn(SQLite& db, int column) {
    std::string text;
    db.GetFieldString(column, text);
    return Fun_Utf8ToGbk(text);
}

// Starts from 0, so a column that the read leaves untouched counts as 0.
int IntColumn(SQLite& db, int column) {
    int value = 0;
    db.GetFieldValue(column, value);
    return value;
}

foundation::SqlValue Gbk(const std::string& text) {
    return foundation::SqlValue::FromGbk(text);
}

// {"5","10","20"} gives "5|10|20". An empty element keeps its place, as in "5||20", and an empty
// list gives an empty text.
std::string JoinTexts(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i > 0 ? "|" : "") + texts[i];
    return joined;
}

// A name the catalogue and the store may keep: not empty, no control character.
bool IsStorableName(const std::string& name) {
    // The cast matters for GBK: where char is signed, a byte such as 0xBF is -65 and would count
    // as below 0x20, so Chinese names would be refused.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

} // namespace

std::string AutoCreatIndicator::UserId() const {
    return UserIdentity::GetUserId();
}

// Hands out a reference to a catalogue obtained through the script store and not held as a member,
// so closing or changing it here acts on that same object.
ScriptDB& AutoCreatIndicator::UserCatalogue() {
    return Script_GetScriptDB(kUserScriptSubType);
}

bool AutoCreatIndicator::DbInit() {
    // Each database serves without the others: the store and the catalogue open also when the
    // system catalogue does not.
    bool open = true;
    if (!m_system.OpenSystemDb()) {
        File_Log(Tag("DbInit").c_str(), "组合策略系统数据库打开错误!");
        open = false;
    }
    if (!CheckDbValidate("")) {
        File_Log(Tag("DbInit").c_str(), "组合策略用户数据库打开错误!");
        open = false;
    }
    return open;
}

bool AutoCreatIndicator::CheckDbValidate(const std::string& folder) {
    const std::string tag = Tag("CheckDbValidate");
    const std::string user = UserId();
    // The script side comes first: it settles the user folder that is read just below, and without
    // its catalogue the store is not opened at all.
    if (!Script_CheckDbValidate(folder)) {
        File_Log(tag.c_str(), "组合策略打开userformula.db错误");
        return false;
    }
    m_userFolder = Script_GetUserDir();
    // This method can run again on an open store. Closing first also keeps this connection off the
    // file while the next step may replace it from the template.
    if (m_store.IsOpen()) m_store.Close();
    if (File_IsSafeNameComponent(user))
        File_RenewDamagedDbTold(kTemplateFolder, "user/" + user + "/", kStoreName);
    // The user id becomes a folder name in the path, so it must be a plain name component before
    // anything is opened under it.
    if (!File_CheckNameComponent(tag.c_str(), user) ||
        !m_store.Open(Fun_GbkToUnicode("user/" + user + "/" + kStoreName))) {
        File_Log(tag.c_str(), "组合策略打开autoformula.db错误");
        return false;
    }
    return true;
}

// Afterwards StoreOpen is false, so the store methods return their failure value until
// CheckDbValidate or DbInit opens the store again.
bool AutoCreatIndicator::DbClose() {
    UserCatalogue().Close();
    m_system.Close();
    m_store.Close();
    return true;
}

// The name checks run before ResetPolicy, so a refused or already registered name leaves the
// currently open strategy as it was. Once past them, the previous strategy is gone even when
// registration fails.
bool AutoCreatIndicator::CreatNewPolicy(const std::wstring& name) {
    const std::string tag = Tag("CreatNewPolicy");
    const std::string gbk = Fun_UnicodeToGbk(name);
    if (!IsStorableName(gbk)) return false;
    ScriptFuncInfo row;
    if (GetUserFuncInfo(name, row)) {
        File_Log(tag.c_str(), "策略指标已经存在!");
        return false;
    }
    ResetPolicy();
    // Set before the saves because SetModalOption refuses to run without an open strategy and
    // takes the row's name from this member, not from the record.
    m_policyName = gbk;
    AutoPolicyInfo info;
    info.displayname = gbk;
    info.type = kStrategyType;
    if (!SaveIndicatorInfo(info)) {
        ResetPolicy();
        return false;
    }
    SetPolicyPaths(name);
    ModalOptionInfo record;
    // The return value says nothing about success. Without stored settings the record keeps its
    // member defaults: 1, 1, 1, 1 and 0.
    GetUserVar(record);
    // The groups were emptied by the reset, so the new row starts with four empty group texts.
    SetModalOption(record);
    return true;
}

// Loads the store row into `out`, rebuilds the condition groups from its texts, then settles
// registration, paths and the compiled flag. Asking for the strategy that is already open returns
// early and leaves `out` unfilled.
int AutoCreatIndicator::OpenPolicy(const std::wstring& name, ModalOptionInfo& out) {
    const std::string gbk = Fun_UnicodeToGbk(name);
    if (IsPolicyOpen() && m_policyName == gbk) return kAlreadyOpen;
    // The reset must come before the groups are refilled: ChangeOptionToShowMap skips empty group
    // texts, so conditions of the previous strategy would otherwise stay in those groups.
    ResetPolicy();
    m_policyName = gbk;
    // A failed open leaves nothing open, so that no later save writes a half-read strategy.
    const auto fail = [this](int result) {
        ResetPolicy();
        return result;
    };
    bool stored = false;
    // The return value covers the query and `stored` covers the row, which keeps a store failure
    // (4) apart from an unknown name (3).
    if (!StoreOpen() || !GetModalOptionFromPolicyName(gbk, out, &stored)) return fail(kStoreError);
    ScriptFuncInfo row;
    const bool registered = GetUserFuncInfo(name, row);
    if (!stored && !registered) return fail(kMissing);
    // A group text that fails partway leaves its earlier pieces in the group; the reset inside
    // fail clears them.
    if (!ChangeOptionToShowMap(out)) return fail(kStoreError);
    m_option = out;
    if (!registered) {
        // The stored strategy lost its catalogue row: registered again, its settings and
        // conditions kept.
        AutoPolicyInfo info;
        info.displayname = gbk;
        info.type = kStrategyType;
        if (!SaveIndicatorInfo(info)) return fail(kStoreError);
    }
    SetPolicyPaths(name);
    if (m_scriptPath.empty()) return fail(kMissing);
    // A strategy registered again just above counts as not compiled, because `row` was not filled
    // for it.
    m_compiled = registered && row.compiled != 0 ? 1 : 0;
    return kOpened;
}

bool AutoCreatIndicator::DeletePolicy(const std::wstring& name) {
    const std::string tag = Tag("DeletePolicy");
    const std::string gbk = Fun_UnicodeToGbk(name);
    ScriptFuncInfo row;
    // Checked first: a strategy the generator did not make is left whole.
    if (!StoreOpen() || !GetUserFuncInfo(name, row) || row.subType != kUserScriptSubType) return false;
    std::string textPath, settingsPath, pluginPath;
    // The paths are taken while the catalogue row still exists; once it is deleted,
    // GetPolicyFilePath returns an empty path.
    const std::string scriptPath = GetPolicyFilePath(name, textPath, settingsPath, pluginPath);
    // The two rows go together: the store's delete is undone when the catalogue refuses.
    if (!m_store.ExecuteDML("begin")) return false;
    if (!DelModalOption(gbk)) {
        m_store.ExecuteDML("rollback");
        return false;
    }
    if (!UserCatalogue().DeleteFuncInfo(row.displayname)) {
        File_Log(tag.c_str(), "%s", ErrorText(UserCatalogue()).c_str());
        m_store.ExecuteDML("rollback");
        return false;
    }
    m_store.ExecuteDML("commit");
    std::error_code ec;
    // Files go last, after both rows. The error_code form of remove does not throw for a file that
    // is missing or locked, so one such file does not stop the others.
    for (const std::string* path :
         std::array<const std::string*, 4>{&scriptPath, &textPath, &settingsPath, &pluginPath})
        if (!path->empty()) std::filesystem::remove(*path, ec);
    NotifyUpdatePolicy();
    // If the deleted strategy were left open, the next SetModalOption would find no row and insert
    // it again.
    if (m_policyName == gbk) ResetPolicy();
    return true;
}

// The group texts in the record are overwritten from the conditions in memory, so edits made to
// those four fields by a caller are lost. An empty passWord leaves passWordHash as it came in: a
// caller that wants to keep the password must pass the record with its loaded hash.
bool AutoCreatIndicator::SetModalOption(ModalOptionInfo& record) {
    if (!IsPolicyOpen() || !StoreOpen()) return false;
    record.longBuyOption = JoinConditionMap(kOpenLongGroup);
    record.longSellOption = JoinConditionMap(kCloseLongGroup);
    record.shortBuyOption = JoinConditionMap(kOpenShortGroup);
    record.shortSellOption = JoinConditionMap(kCloseShortGroup);
    // A typed password is kept only as its hash, in the store and in memory.
    if (!record.passWord.empty()) {
        const std::optional<std::string> hash = Password_Hash(record.passWord);
        if (!hash) return false;
        record.passWordHash = *hash;
        record.passWord.clear();
    }
    // Placed after the hashing so that the copy kept in m_option holds no typed password. It also
    // makes these settings the next start, even when the write below fails.
    SetUserVar(record);
    // One list serves both statements, so its order must match both column lists. The name is last
    // because it fills the where clause of the update and the final column of the insert, 14
    // values either way.
    const SqlParams values = {record.openCloseVol,
                              record.addPrice,
                              record.marketPriceType,
                              record.usePreBar,
                              record.tipType,
                              Gbk(record.longBuyOption),
                              Gbk(record.longSellOption),
                              Gbk(record.shortBuyOption),
                              Gbk(record.shortSellOption),
                              record.passWordHash,
                              static_cast<int>(record.longSellSameFlag),
                              static_cast<int>(record.shortSellSameFlag),
                              Gbk(record.content),
                              Gbk(m_policyName)};
    const bool exists =
        JudgeValueExistFromDb("select 1 from ModalOption where modalName=?", {Gbk(m_policyName)}) == 1;
    const char* sql =
        exists
            ? "update ModalOption set openCloseVol=?, addPrice=?, marketPriceType=?, usePreBar=?, tipType=?, "
              "longBuyOption=?, longSellOption=?, shortBuyOption=?, shortSellOption=?, passWord=?, "
              "longSellSameFlag=?, shortSellSameFlag=?, content=? where modalName=?"
            : "insert into ModalOption (openCloseVol, addPrice, marketPriceType, usePreBar, tipType, "
              "longBuyOption, longSellOption, shortBuyOption, shortSellOption, passWord, longSellSameFlag, "
              "shortSellSameFlag, content, modalName) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    if (!m_store.ExecuteDML(sql, values)) {
        File_Log(Tag("SetModalOption").c_str(), "%s", ErrorText(m_store).c_str());
        return false;
    }
    return true;
}

// Fields are read by column position from "select *", columns 2 to 14, so a change in the table's
// column order would shift values into the wrong fields without an error. With no row the record
// stays untouched and the result is still true; `found` tells the two cases apart.
bool AutoCreatIndicator::GetModalOptionFromPolicyName(const std::string& name, ModalOptionInfo& record,
                                                      bool* found) {
    const std::string tag = Tag("GetModalOptionFromPolicyName");
    if (found != nullptr) *found = false;
    if (!StoreOpen()) return false;
    if (!m_store.ExcuteQuery("select * from ModalOption where modalName=?", {Gbk(name)})) {
        File_Log(tag.c_str(), "读取ModalOption错误%s", ErrorText(m_store).c_str());
        return false;
    }
    if (m_store.HasRow()) {
        if (found != nullptr) *found = true;
        record.modalName = name;
        record.openCloseVol = IntColumn(m_store, 2);
        record.addPrice = IntColumn(m_store, 3);
        record.marketPriceType = IntColumn(m_store, 4);
        record.usePreBar = IntColumn(m_store, 5);
        record.tipType = IntColumn(m_store, 6);
        record.longBuyOption = TextColumn(m_store, 7);
        record.longSellOption = TextColumn(m_store, 8);
        record.shortBuyOption = TextColumn(m_store, 9);
        record.shortSellOption = TextColumn(m_store, 10);
        std::string stored;
        m_store.GetFieldString(11, stored);
        record.longSellSameFlag = IntColumn(m_store, 12) != 0 ? 1 : 0;
        record.shortSellSameFlag = IntColumn(m_store, 13) != 0 ? 1 : 0;
        record.content = TextColumn(m_store, 14);
        // The result is released before the update below runs on the same connection; `stored` is
        // already a copy.
        m_store.Finalize();
        record.passWord.clear();
        record.passWordHash.clear();
        if (Password_IsHash(stored)) {
            record.passWordHash = stored;
        } else if (!stored.empty()) {
            // An older store kept the password in the script files' reversible scramble: it is
            // read once more and replaced by its hash.
            std::string clear;
            Formula_Deciphering(stored.data(), stored.size(), clear);
            if (const std::optional<std::string> hash = Password_Hash(clear)) {
                record.passWordHash = *hash;
                // If this write fails, the record still carries the hash for this session, and the
                // old form is converted again at the next read.
                if (!m_store.ExecuteDML("update ModalOption set passWord=? where modalName=?",
                                        {*hash, Gbk(name)}))
                    File_Log(tag.c_str(), "%s", ErrorText(m_store).c_str());
            }
        }
    }
    File_Log(tag.c_str(),
             " ModalOption %s  longBuyOption=%s longSellOption=%s shortBuyOption=%s  shortSellOption=%s",
             name.c_str(), record.longBuyOption.c_str(), record.longSellOption.c_str(),
             record.shortBuyOption.c_str(), record.shortSellOption.c_str());
    return true;
}

// Deleting a name that has no row succeeds too, so DeletePolicy can remove a strategy that has
// only its catalogue row.
bool AutoCreatIndicator::DelModalOption(const std::string& name) {
    if (!StoreOpen()) return false;
    if (!m_store.ExecuteDML("delete from ModalOption where modalName=?", {Gbk(name)})) {
        File_Log(Tag("DelModalOption").c_str(), "删除ModalOption错误%s=%s", ErrorText(m_store).c_str(),
                 name.c_str());
        return false;
    }
    return true;
}

int AutoCreatIndicator::GetModalList(std::vector<std::string>& list) {
    const std::string tag = Tag("GetModalList");
    if (!StoreOpen()) return 0;
    if (!m_store.ExcuteQuery("select modalName from ModalOption")) {
        File_Log(tag.c_str(), "读取ModalOption错误%s", ErrorText(m_store).c_str());
        return 0;
    }
    // Names are copied out first, so the store's result is read to its end before the catalogue
    // look-ups start.
    std::vector<std::string> names;
    for (; m_store.HasRow(); m_store.NextRecord())
        names.push_back(TextColumn(m_store, 0));
    for (const std::string& name : names) {
        ScriptFuncInfo row;
        // A stored name without a catalogue row is listed as not compiled. The suffix becomes part
        // of the item, so it must be cut off before the text is used as a strategy name.
        const bool compiled = GetUserFuncInfo(Fun_GbkToUnicode(name), row) && row.compiled != 0;
        const std::string item = name + (compiled ? "(已编译)" : "(未编译)");
        list.push_back(item);
        File_Log(tag.c_str(), "读取ModalOption %s", item.c_str());
    }
    return 1;
}

void AutoCreatIndicator::SetUserVar(const ModalOptionInfo& record) {
    // Taken over before the store check, so the settings apply to the open strategy even with the
    // store closed.
    m_option = record;
    if (!StoreOpen()) return;
    if (!m_store.ExecuteDML(
            "update UserSetting set openCloseVol=?, addPrice=?, marketPriceType=?, usePreBar=?, tipType=?",
            {record.openCloseVol, record.addPrice, record.marketPriceType, record.usePreBar, record.tipType}))
        File_Log(Tag("SetUserVar").c_str(), "更新UserSetting表格错误错误 %s!!!", ErrorText(m_store).c_str());
}

// Fills the same five settings as a ModalOption row, but here they sit in columns 0 to 4 instead
// of 2 to 6. Without a row the record keeps what the caller put in it.
bool AutoCreatIndicator::GetUserVar(ModalOptionInfo& record) {
    if (!StoreOpen()) return false;
    if (!m_store.ExcuteQuery("select * from UserSetting ")) {
        File_Log(Tag("GetUserVar").c_str(), "读取UserSetting表格错误 %s", ErrorText(m_store).c_str());
        return false;
    }
    if (m_store.HasRow()) {
        record.openCloseVol = IntColumn(m_store, 0);
        record.addPrice = IntColumn(m_store, 1);
        record.marketPriceType = IntColumn(m_store, 2);
        record.usePreBar = IntColumn(m_store, 3);
        record.tipType = IntColumn(m_store, 4);
        m_store.Finalize();
    }
    return false;
}

int AutoCreatIndicator::JudgeValueExistFromDb(const std::string& sql, const SqlParams& params) {
    if (!StoreOpen()) return 0;
    if (!m_store.ExcuteQuery(sql, params)) {
        File_Log(Tag("JudgeValueExistFromDb").c_str(), "读取%s错误%s", sql.c_str(),
                 ErrorText(m_store).c_str());
        return 0;
    }
    const bool row = m_store.HasRow();
    // Releases the result at once, since callers go on to write through the same connection.
    m_store.Finalize();
    return row ? 1 : 0;
}

// The values share one column: {"12","26","9"} is stored as "12|26|9", replacing what the
// indicator had before.
bool AutoCreatIndicator::SetIndicatorSetting(const std::string& indicatorName,
                                             const std::vector<std::string>& values) {
    return WriteIndicatorRow("IndicatorSetting", "varVec", Gbk(JoinTexts(values)), indicatorName,
                             "SetIndicatorSetting");
}

// Despite the column name, userFreq receives the current time in seconds, cut to its low 32 bits,
// and not a count. Each call overwrites it, which is what lets GetCommonIndicator sort by latest
// use.
bool AutoCreatIndicator::SeCommonIndicator(const std::string& indicatorName) {
    const std::int64_t now = static_cast<std::int64_t>(platform::NowSeconds()) & 0xffffffff;
    return WriteIndicatorRow("CommonIndicator", "userFreq", now, indicatorName, "SeCommonIndicator");
}

bool AutoCreatIndicator::WriteIndicatorRow(const std::string& table, const std::string& column,
                                           const foundation::SqlValue& value,
                                           const std::string& indicatorName, const char* method) {
    if (!StoreOpen()) return false;
    // The table and column names are the callers' constants; the values are bound.
    const bool exists =
        JudgeValueExistFromDb("select 1 from " + table + " where indicatorName=?", {Gbk(indicatorName)}) == 1;
    // Both statements take the value first and the name second, so a single parameter list fits
    // either.
    const std::string sql = exists ? "update " + table + " set " + column + "=? where indicatorName=?"
                                   : "insert into " + table + " (" + column + ", indicatorName) values (?,?)";
    if (!m_store.ExecuteDML(sql, {value, Gbk(indicatorName)})) {
        File_Log(Tag(method).c_str(), "%s", ErrorText(m_store).c_str());
        return false;
    }
    return true;
}

// The list is cleared before the store check, so a failure leaves it empty, unlike GetModalList,
// which appends. The indicator name is in column 1.
bool AutoCreatIndicator::GetCommonIndicator(std::vector<std::string>& list) {
    list.clear();
    if (!StoreOpen()) return false;
    if (!m_store.ExcuteQuery("select * from CommonIndicator order by userFreq Desc limit 10")) {
        File_Log(Tag("GetCommonIndicator").c_str(), "读取CommonIndicator错误%s", ErrorText(m_store).c_str());
        return false;
    }
    for (; m_store.HasRow(); m_store.NextRecord())
        list.push_back(TextColumn(m_store, 1));
    return true;
}

// A strategy without a hash accepts just an empty text: typing "abc" for it gives false.
bool AutoCreatIndicator::PasswordMatches(const ModalOptionInfo& record, const std::string& typed) {
    return record.passWordHash.empty() ? typed.empty() : Password_Matches(record.passWordHash, typed);
}

} // namespace generator
