// The condition model and the script generator.

#include "generator/engine/auto_creat_indicator.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "generator/engine/template_fill.h"
#include "generator/engine/trade_codes.h"

namespace generator {

namespace {

// Each of the four tags names the method that a File_Log line comes from.
constexpr const char* kQryTag = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::QryIndicatorData";
constexpr const char* kDataTag = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::MakeIndicatorData";
constexpr const char* kShowTag = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::ChangeStringToShowMap";
constexpr const char* kGenerateTag = "AUTO_CREAT_INDICATOR::AutoCreatIndicator::GeneratePolicy";
// The single placeholder takes the display name in GBK. It serves both the lookup of an
// indicator's call and the lookup of its quick conditions.
constexpr const char* kFunCallQuery = "select * from FunCall where DisplayName=?";
// This word has two special roles. In FunctionCallArea it marks where an indicator's own outputs
// end, and in ConditionLine it is read at the current bar whatever the previous-bar option says.
constexpr const char* kLastPrice = "现价";

// FunCall columns by position.
enum FunCallColumn : int {
    // These positions count the columns of a "select *", so they depend on the column order of the
    // FunCall table. A column put in before one of them shifts the rest.
    kTemplate = 2,
    kOutputs = 3,
    kLongConditions = 4,
    kShortConditions = 5,
    kExtras = 6
};

// The templates of the operator words, in the order of the words.
constexpr std::array<const char*, 9> kOperatorTemplates = {
    "CrossOver(%s,%s);", "CrossUnder(%s,%s);", " (%s>=%s);",    " (%s<=%s);",     " (%s==%s);",
    " (%s>%s);",         " (%s<%s);",          "TurnUp(%s,3);", "TurnDown(%s,3);"};

// The price words a main-chart indicator adds to its left operands, and the bar series they read.
struct PriceWord {
    // The word as it stands in a condition, in GBK like the other texts of the model.
    const char* word;
    // The script's name for the bar series, to which ConditionLine adds the bar index.
    const char* series;
};
// "现价" has to stay first: QryIndicatorData appends the words in this order and FunctionCallArea
// stops at that one. It and "收盘价" both read Close, but "收盘价" follows the previous-bar option.
constexpr PriceWord kPriceWords[] = {
    {"现价", "Close"}, {"收盘价", "Close"}, {"最高价", "High"}, {"最低价", "Low"}, {"开盘价", "Open"}};

std::vector<std::string> Split(const std::string& text, std::string_view separator) {
    std::vector<std::string> pieces;
    Fun_SplitString(text, separator, pieces);
    return pieces;
}

// The separator stands between pieces only, so an empty list gives an empty text and a single
// piece is returned bare.
std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += separator;
        text += pieces[i];
    }
    return text;
}

// The comparison is exact, byte for byte: a blank or a different case makes an operand unlisted.
bool Listed(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// A decimal number as a script may hold it: an optional minus, digits, optionally a point and
// digits.
bool IsPlainNumber(const std::string& text, bool integer) {
    // A leading minus is stepped over here and digitsFrom remembers where digits must begin, so
    // "-" alone, ".5" and the empty text all fail the next test for at least one digit.
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    const std::size_t digitsFrom = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    if (i == digitsFrom) return false;
    if (i == text.size()) return true;
    // The increment steps over the point as part of the test. "3." ends there and is refused,
    // "3.5" goes on to its last digits, and "1e5" fails because "e" is not a point.
    if (integer || text[i] != '.' || ++i == text.size()) return false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    return i == text.size();
}

// The catalogue's UTF-8 text in GBK; the quick conditions also lose their no-break blanks.
std::string CatalogueText(SQLite& db, int column, bool blanks) {
    std::string text;
    db.GetFieldString(column, text);
    // The blanks are replaced while the text is still UTF-8. The two bytes stand for a no-break
    // blank only in that encoding, so doing this after the conversion to GBK would miss them or
    // hit other characters.
    if (blanks) Fun_ReplaceAll(text, "\xC2\xA0", " ");
    return Fun_Utf8ToGbk(text);
}

// Pieces are added behind what the list already holds. An empty column adds nothing, not even a
// blank piece.
void AppendPieces(const std::string& text, std::vector<std::string>& list) {
    if (!text.empty()) Fun_SplitString(text, "|", list);
}

// The display name and the argument text of an indicator call text.
std::pair<std::string, std::string> SplitCall(const std::string& call) {
    // "MA(5,10)" gives "MA" and "5,10". Without an opening bracket the whole text is the name and
    // the arguments are empty, because substr with npos takes everything.
    const std::size_t open = call.find('(');
    std::string arguments = open == std::string::npos ? std::string() : call.substr(open + 1);
    std::erase(arguments, ')');
    return {call.substr(0, open), arguments};
}

// The leading slashes make the banner a comment line of the generated script.
std::string Banner(const char* title) {
    return "//" + std::string(27, '=') + title + std::string(25, '=') + "\r\n";
}

} // namespace

// The order of the groups matters: GeneratePolicy compares group 0 with 1 and group 2 with 3 as
// the opening and closing side of one direction.
AutoCreatIndicator::AutoCreatIndicator()
    : m_groups{{{kOpenLongGroup, {}}, {kCloseLongGroup, {}}, {kOpenShortGroup, {}}, {kCloseShortGroup, {}}}} {
    DbInit();
    ResetPolicy();
}

AutoCreatIndicator::~AutoCreatIndicator() {
    DbClose();
}

// Returns the model to the state without an open strategy. Both serials restart, so the next
// strategy numbers its variables and conditions from 1. The groups are emptied in place and keep
// their names and order. The options, the script path and the last script text are left as they
// are.
void AutoCreatIndicator::ResetPolicy() {
    m_variableSerial = 0;
    m_displaySerial = 0;
    m_compileRoot = "system/formula/";
    for (Group& group : m_groups)
        group.conditions.clear();
    m_generationGroups.clear();
    m_usedIndicators.clear();
    m_policyName.clear();
    m_compiled = 0;
}

std::wstring AutoCreatIndicator::GetCurPolicyName() const {
    return Fun_GbkToUnicode(m_policyName);
}

// Returns a pointer into m_groups, or null for a name that is none of the four. Callers have to
// test it, since group names reach the public methods as plain text.
ConditionMap* AutoCreatIndicator::FindGroup(const std::string& name) {
    for (Group& group : m_groups)
        if (name == group.name) return &group.conditions;
    return nullptr;
}

const ConditionMap* AutoCreatIndicator::GetConditions(const std::string& group) const {
    // The cast only lets the const method share the lookup. FindGroup changes nothing itself, and
    // the result is const again for the caller.
    return const_cast<AutoCreatIndicator*>(this)->FindGroup(group);
}

// Looks up either an operator word or an indicator's display name. The result is 1 when found, 0
// when the query fails or has no row, and -1 when the catalogue is not open. Operator words are
// answered first, without the catalogue, and fill nothing but the template.
int AutoCreatIndicator::QryIndicatorData(const std::string& word, IndicatorCallInfo& info) {
    for (std::size_t i = 0; i < kOperatorWords.size(); ++i) {
        if (word == kOperatorWords[i]) {
            // Word and template are paired by index, so kOperatorWords and kOperatorTemplates must
            // keep the same length and order.
            info.callTemplate = kOperatorTemplates[i];
            return 1;
        }
    }
    if (!m_system.IsOpen()) return -1;
    // The word is bound as a value and not written into the query text, so a quote in a name stays
    // part of the name.
    if (!m_system.ExcuteQuery(kFunCallQuery, {foundation::SqlValue::FromGbk(word)})) {
        File_Log(kQryTag, "读取FunCall数据库错误");
        return 0;
    }
    if (!m_system.HasRow()) {
        File_Log(kQryTag, "读取FunCall数据库没有'%s'记录", word.c_str());
        return 0;
    }
    info.callTemplate = CatalogueText(m_system, kTemplate, false);
    info.leftOperands = Split(CatalogueText(m_system, kOutputs, false), "|");
    const std::string extras = CatalogueText(m_system, kExtras, false);
    if (!extras.empty()) info.rightOperands = Split(extras, "|");
    // The columns needed from this row have been read by now; the function lookup that follows
    // uses the same m_system.
    m_system.Finalize();

    ScriptFuncInfo function;
    // The parameter names come from the function's own record. Without one the result is still 1
    // but paramNames stays empty, and MakeEntry then accepts the indicator only with empty
    // brackets.
    if (m_system.GetFuncInfoByName(Fun_GbkToUnicode(word), function)) {
        // The names are later split at commas and matched by position with the values of the call,
        // so their order here decides which value belongs to which name.
        info.paramNames = Fun_UnicodeToGbk(Script_JoinParamNames(function.params));
        if (function.isMain != 0)
            for (const PriceWord& price : kPriceWords)
                info.leftOperands.emplace_back(price.word);
    }
    return 1;
}

// Appends the quick conditions of an indicator to both lists without clearing them. The result is
// -1 when the catalogue is not open and 1 otherwise, also for a name without a row, so it does not
// tell whether anything was added.
int AutoCreatIndicator::MakeIndicatorData(const std::string& displayName,
                                          std::vector<std::string>& longConditions,
                                          std::vector<std::string>& shortConditions) {
    if (!m_system.IsOpen()) return -1;
    if (!m_system.ExcuteQuery(kFunCallQuery, {foundation::SqlValue::FromGbk(displayName)})) {
        File_Log(kDataTag, "读取FunCall数据库错误");
        return 1;
    }
    if (m_system.HasRow()) {
        AppendPieces(CatalogueText(m_system, kLongConditions, true), longConditions);
        AppendPieces(CatalogueText(m_system, kShortConditions, true), shortConditions);
        m_system.Finalize();
    }
    return 1;
}

// Builds the call text, "MA(5,10)" for the values 5 and 10, and fills the choices for composing a
// condition. The operand and quick-condition lists are appended to, while the operators are
// replaced. A name the catalogue lacks returns an empty text and leaves the lists alone. The
// number of values is not compared with the parameters here; MakeEntry does that when a condition
// is added.
std::string AutoCreatIndicator::MakeIndicatorCallText(
    const std::string& displayName, const std::vector<int>& values, std::vector<std::string>& leftOperands,
    std::vector<std::string>& rightOperands, std::vector<std::string>& operators,
    std::vector<std::string>& longConditions, std::vector<std::string>& shortConditions) {
    IndicatorCallInfo info;
    if (QryIndicatorData(displayName, info) == 0) return {};
    for (const std::string& output : info.leftOperands) {
        leftOperands.push_back(output);
        rightOperands.push_back(output);
    }
    // The extras are offered on the right side only, as MakeEntry accepts them only there.
    rightOperands.insert(rightOperands.end(), info.rightOperands.begin(), info.rightOperands.end());
    operators.assign(kOperatorWords.begin(), kOperatorWords.end());
    MakeIndicatorData(displayName, longConditions, shortConditions);
    std::vector<std::string> texts;
    for (int value : values)
        texts.push_back(std::to_string(value));
    return displayName + "(" + Join(texts, ",") + ")";
}

// The gate for both typed and stored conditions: AddCondition and ChangeStringToShowMap pass
// through it before anything enters a group. The entry is written only after the last test, so a
// refusal leaves it untouched. The caller still has to append the serial to strChangeOption.
bool AutoCreatIndicator::MakeEntry(const std::string& indicatorCall, const std::string& condition,
                                   IndicatorAndOptonData& entry) {
    // The call text: a catalogue indicator with one whole number per parameter.
    if (indicatorCall.empty() || indicatorCall.back() != ')' ||
        std::count(indicatorCall.begin(), indicatorCall.end(), '(') != 1 ||
        std::count(indicatorCall.begin(), indicatorCall.end(), ')') != 1)
        return false;
    // The tests above leave exactly one pair of brackets with the closing one last, so the split
    // drops no more than that final bracket.
    const auto [name, arguments] = SplitCall(indicatorCall);
    IndicatorCallInfo info;
    if (name.empty() || QryIndicatorData(name, info) != 1) return false;
    // Empty arguments are taken as no values rather than one blank value, so "X()" fits an
    // indicator without parameters.
    const std::vector<std::string> values =
        arguments.empty() ? std::vector<std::string>() : Split(arguments, ",");
    const std::vector<std::string> params =
        info.paramNames.empty() ? std::vector<std::string>() : Split(info.paramNames, ",");
    if (values.size() != params.size()) return false;
    // Whole numbers only: "-5" passes, while "5.5" and a value with a blank before it are refused.
    for (const std::string& value : values)
        if (!IsPlainNumber(value, true)) return false;

    // The condition: a listed left operand, the first operator word it holds and, for a
    // comparison of two, a number or a listed operand. Nothing else reaches the script.
    std::size_t at = std::string::npos;
    std::string_view word;
    // The list's order decides, not the place in the text. ">=" is tried before "=" and ">", so
    // "MA1>=20" splits into "MA1" and "20". Were ">" tried first, the right side would be "=20"
    // and the condition refused.
    for (std::string_view candidate : kOperatorWords) {
        at = condition.find(candidate);
        if (at != std::string::npos) {
            word = candidate;
            break;
        }
    }
    if (at == std::string::npos) return false;
    const std::string left = condition.substr(0, at);
    const std::string right = condition.substr(at + word.size());
    if (!Listed(info.leftOperands, left)) return false;
    // "MA1>=20.5" passes as a number with a fraction and "MA1上穿MA2" as a listed operand. For a
    // one-operand word such as "向上", any text after the word is refused.
    if (Trade_IsTwoOperandWord(word)) {
        if (!IsPlainNumber(right, false) && !Listed(info.leftOperands, right) &&
            !Listed(info.rightOperands, right))
            return false;
    } else if (!right.empty()) {
        return false;
    }
    // strKey identifies the condition within its group and is the form that gets stored, such as
    // "MA(5,10):MA1上穿MA2".
    entry.strKey = indicatorCall + ":" + condition;
    entry.strIndicator = indicatorCall;
    // The parts are parted by "#" for ConditionLine: "MA1#上穿#MA2", or "MA1#向上" when there is no
    // second operand.
    entry.strChangeOption = left + "#" + std::string(word) + (right.empty() ? "" : "#" + right);
    return true;
}

// A refused condition leaves out and the display serial unchanged. For one the group already
// holds, out is filled with a fresh serial while the group keeps its first entry.
int AutoCreatIndicator::AddCondition(const std::string& group, const std::string& indicatorCall,
                                     const std::string& condition, IndicatorAndOptonData& out) {
    ConditionMap* conditions = FindGroup(group);
    IndicatorAndOptonData entry;
    if (conditions == nullptr || !MakeEntry(indicatorCall, condition, entry)) return kConditionRefused;
    // The serial makes each display text unique. GeneratePolicy uses these texts as map keys, so
    // without it "MA1#上穿#MA2" of two different calls in one group would fall together and one
    // condition would be lost.
    entry.strChangeOption += "#" + std::to_string(++m_displaySerial);
    out = entry;
    if (conditions->count(entry.strKey) != 0) return kConditionHeld;
    conditions->emplace(entry.strKey, entry);
    // The built strategy no longer matches its conditions. A repeat returns earlier and leaves the
    // mark alone.
    m_compiled = 0;
    return kConditionAdded;
}

// Returns 1 only when an entry was erased. An empty key, an unknown group and a key the group does
// not hold all give 0.
int AutoCreatIndicator::DeleteCondition(const std::string& group, const std::string& key) {
    ConditionMap* conditions = FindGroup(group);
    if (key.empty() || conditions == nullptr) return 0;
    return conditions->erase(key) != 0 ? 1 : 0;
}

int AutoCreatIndicator::ClearConditions(const std::string& group) {
    if (ConditionMap* conditions = FindGroup(group)) conditions->clear();
    return 0;
}

// Reads back what JoinConditionMap writes, keys parted by "|". It stops at the first key that
// MakeEntry refuses and returns false; the entries loaded before it stay in the group.
bool AutoCreatIndicator::ChangeStringToShowMap(const std::string& groupText, const std::string& group) {
    ConditionMap* conditions = FindGroup(group);
    if (conditions == nullptr) return false;
    for (const std::string& key : Split(groupText, "|")) {
        const std::size_t colon = key.find(':');
        const std::string call = key.substr(0, colon);
        // A key without a colon gets an empty condition, which MakeEntry refuses because it holds
        // no operator word.
        const std::string condition = colon == std::string::npos ? std::string() : key.substr(colon + 1);
        const auto [name, arguments] = SplitCall(call);
        m_usedIndicators[call] = name + "|" + arguments;
        IndicatorAndOptonData entry;
        if (!MakeEntry(call, condition, entry)) return false;
        // Loaded entries take fresh serials from the same counter as added ones. A key that occurs
        // twice in the text replaces its earlier entry.
        entry.strChangeOption += "#" + std::to_string(++m_displaySerial);
        File_Log(kShowTag, "indicatorAndOptonData.strChangeOption=%s", entry.strChangeOption.c_str());
        (*conditions)[entry.strKey] = entry;
    }
    return true;
}

bool AutoCreatIndicator::ChangeOptionToShowMap(const ModalOptionInfo& record) {
    // Every stored group must load: one that does not would be saved back emptied.
    bool loaded = true;
    // In the record's names Buy stands for opening and Sell for closing in either direction, so
    // shortSellOption holds the conditions that close a short.
    const std::pair<const std::string*, const char*> texts[] = {{&record.longBuyOption, kOpenLongGroup},
                                                                {&record.longSellOption, kCloseLongGroup},
                                                                {&record.shortBuyOption, kOpenShortGroup},
                                                                {&record.shortSellOption, kCloseShortGroup}};
    // An empty text is a group without conditions and no failure. A group that fails does not keep
    // the later ones from loading.
    for (const auto& [text, group] : texts)
        if (!text->empty() && !ChangeStringToShowMap(*text, group)) loaded = false;
    return loaded;
}

// Writes the text that ChangeStringToShowMap reads. An unknown group gives the same empty text as
// an empty one.
std::string AutoCreatIndicator::JoinConditionMap(const std::string& group) const {
    const ConditionMap* conditions = GetConditions(group);
    std::vector<std::string> keys;
    if (conditions != nullptr)
        for (const auto& [key, entry] : *conditions)
            keys.push_back(key);
    return Join(keys, "|");
}

// Checks the groups, regroups their conditions for the generator, builds the script and writes it
// to m_scriptPath. No open strategy counts as failed, and no conditions at all has its own result.
// A script that fails to generate does not replace m_scriptText.
int AutoCreatIndicator::GeneratePolicy() {
    if (!IsPolicyOpen()) return kGenerateFailed;
    if (std::all_of(m_groups.begin(), m_groups.end(), [](const Group& g) { return g.conditions.empty(); }))
        return kGenerateEmpty;
    m_generationGroups.clear();
    m_distinctIndicators.clear();
    // Equal sizes and every key of the first found in the second make the two sets equal. Keys are
    // compared because the display texts carry serials and would differ. Two empty groups do not
    // count as the same.
    const auto same = [](const ConditionMap& first, const ConditionMap& second) {
        return !first.empty() && first.size() == second.size() &&
               std::all_of(first.begin(), first.end(),
                           [&](const auto& e) { return second.count(e.first) != 0; });
    };
    if (same(m_groups[0].conditions, m_groups[1].conditions) ||
        same(m_groups[2].conditions, m_groups[3].conditions))
        return kGenerateSameOpenClose;
    for (const Group& group : m_groups) {
        for (const auto& [key, entry] : group.conditions) {
            // Using the call text as key keeps each indicator call once, however many conditions
            // or groups use it, so the script computes it once.
            m_distinctIndicators[entry.strIndicator] = entry.strIndicator;
            // A group gets its place here only through a condition. Empty groups are therefore
            // absent from the script, and no order block ends up with an empty test.
            m_generationGroups[group.name][entry.strChangeOption] = entry.strIndicator;
        }
    }
    // Generation goes on after a problem and only clears this flag, so one run can log several
    // faulty calls and conditions before the text is dropped.
    bool ok = true;
    std::string text = GenerateScript(ok);
    if (!ok) return kGenerateFailed;
    m_scriptText = std::move(text);
    // The model works in GBK and the file is written in UTF-8. A missing path is treated like a
    // failed write.
    if (m_scriptPath.empty() || Formula_WriteScriptFile(Fun_GbkToUtf8(m_scriptText), m_scriptPath, "") != 0) {
        File_Log(kGenerateTag, "写策略脚本错误 %s", m_scriptPath.c_str());
        return kGenerateFailed;
    }
    return kGenerateWritten;
}

// Puts the script together from parts collected beforehand. Params and Vars come first in the
// text, yet their lines become known only while the calls and conditions are generated, so the
// text is joined at the end.
std::string AutoCreatIndicator::GenerateScript(bool& ok) {
    std::string params;
    std::vector<std::string> varLines;
    m_outputVariables.clear();
    // This must run before any ConditionLine: it fills m_outputVariables, in which the conditions
    // look up their operands.
    const std::string callBlocks = FunctionCallArea(m_distinctIndicators, params, varLines, ok);
    std::vector<std::string> conditionLines;
    std::vector<std::string> orderBlocks;
    for (const auto& [group, displays] : m_generationGroups) {
        // Conditions of one call are put side by side, while names gathers the variables of the
        // whole group for its single order block.
        std::map<std::string, std::vector<std::string>> perIndicator;
        for (const auto& [display, call] : displays)
            perIndicator[call].push_back(display);
        std::vector<std::string> names;
        for (const auto& [call, list] : perIndicator) {
            varLines.push_back("//" + group);
            conditionLines.push_back("//" + group);
            for (const std::string& display : list)
                conditionLines.push_back(ConditionLine(call, display, varLines, names, ok));
        }
        orderBlocks.push_back(OrderBlock(group, names));
    }

    std::string text = "Params\r\n" + params + "\r\nVars\r\n";
    for (const std::string& line : varLines)
        text += line + "\r\n";
    text += "\r\nBegin\r\n" + Banner("函数调用区域") + callBlocks + Banner("条件区域");
    for (const std::string& line : conditionLines)
        text += line + "\r\n";
    text += Banner("开平仓区域");
    for (const std::string& block : orderBlocks)
        text += block + "\r\n";
    return text + "\r\nEnd\r\n";
}

// Writes one call block per distinct indicator call and adds its parameters and variables to the
// declarations. It also records in m_outputVariables which series each output word of that call
// stands for.
std::string AutoCreatIndicator::FunctionCallArea(const std::map<std::string, std::string>& distinct,
                                                 std::string& params, std::vector<std::string>& varLines,
                                                 bool& ok) {
    m_usedIndicators.clear();
    std::string blocks;
    int position = 1;
    for (const auto& [call, unused] : distinct) {
        // The serial is shared with ConditionLine and runs on over repeated generations until
        // ResetPolicy. The position below starts at 1 in each run, so parameter names stay the
        // same when the same calls are generated again.
        const int serial = ++m_variableSerial;
        const auto [name, arguments] = SplitCall(call);
        m_usedIndicators[call] = name + "|" + arguments;
        IndicatorCallInfo info;
        QryIndicatorData(name, info);

        std::vector<std::string> paramVariables;
        if (!arguments.empty()) {
            const std::vector<std::string> values = Split(arguments, ",");
            const std::vector<std::string> names = Split(info.paramNames, ",");
            if (values.size() != names.size()) {
                File_Log(kGenerateTag, "%s 参数个数与指标不符", call.c_str());
                ok = false;
            }
            // The display name up to its first blank names the parameters of its call.
            const std::string prefix = name.substr(0, name.find(' '));
            // Both bounds are needed, since a differing count has only been logged and the loop
            // still runs.
            for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
                // For an indicator "MA" at position 1, a parameter "N" with the value 5 is
                // declared as "Numeric MA1_N(5);".
                const std::string variable = prefix + std::to_string(position) + "_" + names[i];
                params += "Numeric " + variable + "(" + values[i] + ");\r\n";
                paramVariables.push_back(variable);
            }
        }
        std::string assignments;
        std::vector<std::string> outputs;
        for (const std::string& output : info.leftOperands) {
            // The price words follow the indicator's own outputs in this list. They read bar
            // series that need no declaration, so the walk ends at the first of them.
            if (output == kLastPrice) break;
            const std::string variable = output + std::to_string(serial);
            varLines.push_back("Numeric " + variable + ";");
            varLines.push_back("NumericSeries " + variable + "Series;");
            // The call fills the plain variable and this line copies it into a series, which
            // ConditionLine can index by bar. With serial 3 the output "MA1" becomes "MA13" and
            // "MA13Series".
            assignments += variable + "Series=" + variable + ";\r\n";
            outputs.push_back(variable);
            m_outputVariables[call][output] = variable + "Series";
        }
        std::vector<std::string> values = {Join(outputs, ",")};
        // The template takes the parameters first and the outputs second. Without arguments the
        // outputs are its only value.
        if (!arguments.empty()) values.insert(values.begin(), Join(paramVariables, ","));
        const std::optional<std::string> line = Generator_FillTemplate(info.callTemplate, values);
        if (!line) {
            File_Log(kGenerateTag, "%s 调用模板'%s'与参数不符", call.c_str(), info.callTemplate.c_str());
            ok = false;
        }
        blocks += line.value_or("") + "\r\n" + assignments + "\r\n";
        // The price words are entered for every call. Whether an indicator may use them was
        // settled in MakeEntry, which goes by its listed operands.
        for (const PriceWord& price : kPriceWords)
            m_outputVariables[call][price.word] = price.series;
        ++position;
    }
    return blocks;
}

// Turns a display text into an assignment to a new Bool variable. If the call has serial 1 and
// this condition serial 2, "MA1#上穿#MA2#1" becomes
// "option2=CrossOver(MA11Series[0],MA21Series[0]);", with [1] in both places when the previous bar
// is used.
std::string AutoCreatIndicator::ConditionLine(const std::string& call, const std::string& display,
                                              std::vector<std::string>& varLines,
                                              std::vector<std::string>& names, bool& ok) {
    const int serial = ++m_variableSerial;
    const std::vector<std::string> pieces = Split(display, "#");
    const std::map<std::string, std::string>& outputs = m_outputVariables[call];
    const char* const previous = m_option.usePreBar == 1 ? "[1]" : "[0]";
    // Gives the indexed series of a word, or nothing when the word is neither an output of this
    // call nor a price word.
    const auto operand = [&](const std::string& word, bool lastPrice) -> std::optional<std::string> {
        const auto found = outputs.find(word);
        if (found == outputs.end()) return std::nullopt;
        return found->second + (lastPrice ? "[0]" : previous);
    };
    const std::string variable = "option" + std::to_string(serial);
    varLines.push_back("Bool " + variable + ";");
    names.push_back(variable);

    std::optional<std::string> expression;
    // The last piece is the serial: three pieces are a one-operand condition and four a comparison
    // of two.
    if (pieces.size() == 3 || pieces.size() == 4) {
        IndicatorCallInfo word;
        QryIndicatorData(pieces[1], word);
        std::vector<std::string> values;
        if (std::optional<std::string> left = operand(pieces[0], pieces[0] == kLastPrice))
            values.push_back(*left);
        // A right side without a series, such as a number or one of the catalogue's extras, goes
        // into the script as it stands.
        if (pieces.size() == 4)
            values.push_back(
                operand(pieces[2], pieces[2].find(kLastPrice) != std::string::npos).value_or(pieces[2]));
        // An unknown left operand adds no value, so the count falls short here and the condition
        // is reported as not generated.
        if (values.size() == pieces.size() - 2)
            expression = Generator_FillTemplate(word.callTemplate, values);
    }
    if (!expression) {
        File_Log(kGenerateTag, "条件'%s'无法生成", display.c_str());
        ok = false;
    }
    return variable + "=" + expression.value_or("");
}

// Writes the orders or marks of one group under the test of its conditions. For open long with 3
// lots, an offset of 2 and the market price, the order reads "Buy(3,Q_AskPrice(0)+2*OneJump() );
// ".
std::string AutoCreatIndicator::OrderBlock(const std::string& group,
                                           const std::vector<std::string>& names) const {
    const std::string lots = std::to_string(m_option.openCloseVol);
    const std::string offset = std::to_string(m_option.addPrice);
    // Closing a short is a buy as well, so it takes the ask price and adds the offset; the two
    // selling groups take the bid price and subtract it.
    const bool buying = group == kOpenLongGroup || group == kCloseShortGroup;
    const std::string price =
        m_option.marketPriceType == 1 ? (buying ? "Q_AskPrice(0)" : "Q_BidPrice(0)") : "Close()";
    const auto order = [&](const char* verb, const char* sign, const char* end) {
        return std::string(verb) + "(" + lots + "," + price + sign + offset + "*OneJump() )" + end;
    };
    std::string position, action, sound, mark;
    if (group == kOpenLongGroup) {
        position = "if(MarketPosition() == 0)";
        action = order("Buy", "+", "; ");
        sound = "Sound(\"开多\");";
        mark = "DrawIcon(Low()-OneJump(),\"开多\" ); ";
    } else if (group == kCloseLongGroup) {
        // With the flag set, the close also opens the opposite position with the same number of
        // lots. The open short block could not do so at that moment, since it asks for a position
        // of 0.
        const bool reverse = m_option.longSellSameFlag == 1;
        position = "if(MarketPosition() == 1)";
        action = order("Sell", "-", ";") + (reverse ? order("Sellshort", "-", ";") : "");
        sound = reverse ? "Sound(\"反手\");" : "Sound(\"平多\");";
        mark = reverse ? "DrawIcon(High()+OneJump(),\"反手做空\"  ); "
                       : "DrawIcon(High()+OneJump(),\"平多\" ); ";
    } else if (group == kOpenShortGroup) {
        position = "if(MarketPosition() == 0)";
        action = order("Sellshort", "-", ";");
        sound = "Sound(\"开空\");";
        mark = "DrawIcon(High()+OneJump(),\"开空\" ); ";
    } else {
        // The mirror of the close long case: the short is bought back and a long is opened at
        // once.
        const bool reverse = m_option.shortSellSameFlag == 1;
        position = "if(MarketPosition() == -1)";
        action = order("Buytocover", "+", ";") + (reverse ? order("Buy", "+", ";") : "");
        sound = reverse ? "Sound(\"反手\");" : "Sound(\"平空\");";
        mark =
            reverse ? "DrawIcon(Low()-OneJump(),\"反手做多\" ); " : "DrawIcon(Low()-OneJump(),\"平空\" ); ";
    }
    // A tip type of 2 draws a mark with a sound in place of the order, 1 places the order with a
    // sound, and other values place the order silently.
    std::string statement = m_option.tipType == 2 ? mark : action;
    if (m_option.tipType == 1 || m_option.tipType == 2) statement += sound;
    const std::string comment = "//" + group;
    // All conditions of the group must hold together, also across different indicators.
    const std::string test = Join(names, "&&");
    // Marks depend on the conditions alone. The order form below adds the position test, so an
    // entry needs a flat position and an exit the matching one.
    if (m_option.tipType == 2) return comment + "\r\nif(" + test + ")\r\n{\r\n\t" + statement + "\r\n}\r\n";
    return comment + "\r\nif(" + test + ")\r\n{\r\n" + position + "\r\n{\r\n" + statement + "\r\n}\r\n}\r\n";
}

} // namespace generator
