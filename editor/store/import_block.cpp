/*
 * Moves the imported indicators of a script between two forms: a marked text block in the script
 * and a list of records in the store. ExtractBlock takes the block out and fills the list;
 * InsertBlock builds the block anew from the list of `currentScript` and keeps a literal of the
 * same items for the generated header. InsertBlock does not look for a block already in the text,
 * so extraction has to come first. The functions that read or replace the current list depend on
 * `currentScript`, so the name must be set before them. The last functions convert between
 * parameter values and the panel's edit text.
 */
#include "editor/store/import_block.h"

#include <cctype>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "foundation/text_helpers.h"
#include "translator/cpp_text.h"

namespace {

constexpr const char* kStartMarker = "//******导入指标 import by zep";
constexpr const char* kLineEnd = "\r\n";
// The line break is part of the marker, so cutting the block also takes the end of its last line.
constexpr const char* kEndMarker = "//******导入指标结束 import by zep\r\n";
constexpr const char* kNoParams = "无参数";
constexpr const char* kNoParamsEdit = "指标无输入的参数";
constexpr const char* kCallError = "错误";
constexpr const char* kChineseBegin = "编写开始";
constexpr const char* kChineseVars = "策略逻辑变量声明";

std::vector<std::string> Split(const std::string& text, std::string_view separator) {
    std::vector<std::string> pieces;
    Fun_SplitString(text, separator, pieces);
    return pieces;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsWordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The position of the first begin keyword of the UTF-8 script text, outside "//" and "/* */"
// comments and string literals; npos when there is none.
std::size_t FindBeginKeyword(const std::string& text) {
    const std::string chineseBegin = Fun_GbkToUtf8(kChineseBegin);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t close = text.find("*/", i + 2);
            i = close == std::string::npos ? close : close + 2;
        } else if (text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            i = close == std::string::npos ? close : close + 1;
        } else if (IsWordByte(text[i])) {
            // The whole word is read before it is compared, so "beginning" or "my_begin" is
            // stepped over and not matched in part.
            std::size_t end = i;
            while (end < text.size() && IsWordByte(text[end]))
                ++end;
            if (Lower(text.substr(i, end - i)) == "begin") return i;
            i = end;
        } else if (text.compare(i, chineseBegin.size(), chineseBegin) == 0) {
            return i;
        } else {
            ++i;
        }
    }
    return std::string::npos;
}

// Whether a line of the UTF-8 text holds the variables keyword alone.
bool HasVarsLine(const std::string& text) {
    const std::string chineseVars = Fun_GbkToUtf8(kChineseVars);
    for (std::string line : Split(text, "\n")) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (Lower(line) == "vars" || line == chineseVars) return true;
    }
    return false;
}

std::string WithoutParens(std::string text) {
    Fun_ReplaceAll(text, "(", "");
    Fun_ReplaceAll(text, ")", "");
    return text;
}

// One item is name|period|refName|values, and "@" joins the items: MA, 300, ma5 and "(5,10)" give
// MA|300|ma5|5,10. ExtractBlock splits at the same signs, so the two must change together.
std::string ItemText(const std::vector<ImportIndicatorRecord>& list) {
    std::string items;
    for (const ImportIndicatorRecord& record : list) {
        if (!items.empty()) items += "@";
        const std::string values =
            record.inputParams == kNoParams ? std::string() : WithoutParens(record.inputParams);
        items += record.name + "|" + std::to_string(record.period) + "|" + record.refName + "|" + values;
    }
    return items;
}

} // namespace

// Created on the first call and shared by the whole process. The members have no lock, so calls
// that change them must not overlap with others.
ImportIndicatorStore& ImportIndicatorStore::Instance() {
    static ImportIndicatorStore store;
    return store;
}

// Keeps `paramSource`, so indicator parameters can be asked for again afterwards.
void ImportIndicatorStore::Reset() {
    currentScript.clear();
    lists.clear();
    blockText.clear();
    initText.clear();
    paramCache.clear();
}

const std::pair<std::vector<IndicatorParam>, std::vector<std::string>>&
ImportIndicatorStore::IndicatorInfo(const std::string& name) {
    auto it = paramCache.find(name);
    if (it == paramCache.end()) {
        std::pair<std::vector<IndicatorParam>, std::vector<std::string>> info;
        // The source's result is not looked at: what it filled in is cached, even two empty lists,
        // and stays until the cache is cleared.
        if (paramSource) paramSource(name, info.first, info.second);
        it = paramCache.emplace(name, std::move(info)).first;
    }
    // A map leaves its elements in place when others are added, so the reference holds until the
    // cache is cleared.
    return it->second;
}

void ImportIndicatorStore::ExtractBlock(const std::string& scriptName, std::string& text) {
    const std::string start = Fun_GbkToUtf8(kStartMarker);
    const std::string end = Fun_GbkToUtf8(kEndMarker);
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return;
    const std::size_t endAt = text.find(end, at);
    const std::size_t stop = endAt == std::string::npos ? text.size() : endAt + end.size();
    const std::string block = text.substr(at, stop - at);
    // Identical copies of the block go too. The search resumes at `pos` because the erase has
    // drawn the following text up to there.
    for (std::size_t pos = text.find(block); pos != std::string::npos; pos = text.find(block, pos))
        text.erase(pos, block.size());

    const std::string gbk = Fun_Utf8ToGbk(block);
    const std::size_t open = gbk.find('<');
    const std::size_t close = open == std::string::npos ? open : gbk.find('>', open);
    if (close == std::string::npos) return;
    // Fetched only once the items text is found, because operator[] creates an empty entry for a
    // script that has none.
    std::vector<ImportIndicatorRecord>& list = lists[scriptName];
    list.clear();
    for (const std::string& item : Split(gbk.substr(open + 1, close - open - 1), "@")) {
        const std::vector<std::string> fields = Split(item, "|");
        if (fields.size() < 3) continue; // damaged
        ImportIndicatorRecord record;
        record.name = fields[0];
        record.period = std::atoi(fields[1].c_str());
        record.refName = fields[2];
        // An empty fourth field becomes the "无参数" text, which ItemText turns back into an empty
        // field; "5,10" becomes "(5,10)". With only three fields `inputParams` stays empty.
        if (fields.size() == 4) record.inputParams = fields[3].empty() ? kNoParams : "(" + fields[3] + ")";
        list.push_back(std::move(record));
    }
}

bool ImportIndicatorStore::InsertBlock(std::string& text) {
    const auto it = lists.find(currentScript);
    if (it == lists.end() || it->second.empty()) {
        // Nothing imported: a compile must not see the indicators of an earlier build.
        blockText.clear();
        initText.clear();
        return false;
    }
    std::string declarations;
    for (const ImportIndicatorRecord& record : it->second)
        declarations += "Indicator " + record.refName + ";\r\n";
    const std::string items = ItemText(it->second);
    // Both texts are stored before the begin keyword is looked for, so they match the list even
    // when the script has no such keyword and the call returns false.
    blockText = std::string(kStartMarker) + kLineEnd + declarations + "String  strImportIndicator9527(\"<" +
                items + ">\");\r\n" + kEndMarker;
    // The items become a C++ literal of the generated header: escaped, so no name ends it.
    initText = "m_strImportIndicator =\"" + translator::CppText_EscapeContent(items) + "\";";

    const std::size_t begin = FindBeginKeyword(text);
    if (begin == std::string::npos) return false;
    // An added "Vars" line lies outside the markers and stays in the text when ExtractBlock cuts
    // the block; the next insertion finds it and adds no second one.
    const std::string vars = HasVarsLine(text) ? "" : "\r\nVars\r\n";
    text.insert(begin, vars + Fun_GbkToUtf8(blockText));
    return true;
}

void Script_SetImportScriptName(const std::string& name) {
    ImportIndicatorStore::Instance().currentScript = name;
}

std::string Script_GetImportScriptName() {
    return ImportIndicatorStore::Instance().currentScript;
}

void Script_SetImportIndicators(const std::vector<ImportIndicatorRecord>& list) {
    ImportIndicatorStore& store = ImportIndicatorStore::Instance();
    // An empty list is stored as well; Script_GetImportIndicators treats it like a missing entry.
    store.lists[store.currentScript] = list;
}

bool Script_GetImportIndicators(std::vector<ImportIndicatorRecord>& list) {
    const ImportIndicatorStore& store = ImportIndicatorStore::Instance();
    const auto it = store.lists.find(store.currentScript);
    // On this path the caller's `list` keeps its old content.
    if (it == store.lists.end() || it->second.empty()) return false;
    list = it->second;
    return true;
}

bool Script_HasImportIndicators() {
    std::vector<ImportIndicatorRecord> list;
    return Script_GetImportIndicators(list);
}

bool Script_ParseImportBlock(const std::string& scriptName, std::string& text) {
    ImportIndicatorStore::Instance().ExtractBlock(scriptName, text);
    return true;
}

std::string Script_GetImportInitText() {
    return ImportIndicatorStore::Instance().initText;
}

void Script_SetIndicatorParamSource(IndicatorParamSource source) {
    ImportIndicatorStore& store = ImportIndicatorStore::Instance();
    store.paramSource = std::move(source);
    // Answers of the former source must not outlive it. References obtained from IndicatorInfo end
    // here.
    store.paramCache.clear();
}

bool Script_IsNumberText(const std::string& text) {
    std::istringstream in(text);
    // Fixes "." as the decimal point, whatever the global locale is.
    in.imbue(std::locale::classic());
    double value = 0;
    if (!(in >> value)) return false;
    in >> std::ws;
    // "5" and "5 " have reached the end here, while "5x" still holds the x and is refused.
    return in.eof();
}

std::string Script_GetImportIndicatorCall(const std::string& indicatorName, const std::string& editText) {
    if (editText == kNoParamsEdit) return kNoParams;
    std::string text = editText;
    Fun_ReplaceAll(text, " ", "");
    Fun_ReplaceAll(text, "\r\n", "@");
    // Script_GetImportIndicatorUsage ends each parameter line with a line break, so its text would
    // otherwise bring an empty piece after the last value.
    while (!text.empty() && text.back() == '@')
        text.pop_back();
    const std::vector<std::string> lines = text.empty() ? std::vector<std::string>() : Split(text, "@");
    const std::vector<IndicatorParam>& params =
        ImportIndicatorStore::Instance().IndicatorInfo(indicatorName).first;
    // The counts must agree before the loop, which uses one index for both lists.
    if (lines.size() != params.size()) return kCallError;
    if (params.empty()) return {};
    std::string call = "(";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string value = lines[i];
        // Lines match parameters by position. With N first, "N=5" becomes 5 and a bare "5" passes
        // too, but "M=10" on the first line keeps its name and is refused as no number.
        Fun_ReplaceAll(value, params[i].name + "=", "");
        if (!Script_IsNumberText(value)) return kCallError;
        call += (i > 0 ? "," : "") + value;
    }
    return call + ")";
}

void Script_GetImportIndicatorUsage(const std::string& indicatorName, const std::string& refName,
                                    std::string& paramText, std::string& usageText) {
    ImportIndicatorStore& store = ImportIndicatorStore::Instance();
    const auto& [params, outputs] = store.IndicatorInfo(indicatorName);

    paramText.clear();
    if (params.empty()) {
        paramText = kNoParamsEdit;
    } else {
        std::vector<std::string> stored;
        std::vector<ImportIndicatorRecord> list;
        if (Script_GetImportIndicators(list))
            for (const ImportIndicatorRecord& record : list)
                if (record.name == indicatorName) {
                    // The first record of that name supplies the values, even if the script
                    // imports the indicator under several reference names.
                    stored = Split(WithoutParens(record.inputParams), ",");
                    break;
                }
        // Stored values are used only as a full set: with two values stored and three parameters
        // known, all three lines show defaults.
        const bool useStored = stored.size() == params.size();
        for (std::size_t i = 0; i < params.size(); ++i)
            paramText += params[i].name + "=" +
                         (useStored ? stored[i] : std::to_string(static_cast<int>(params[i].defaultValue))) +
                         "\r\n";
    }

    // The example at the end reads outputs[0], so an indicator without outputs has to leave here;
    // `paramText` is already filled by then.
    if (outputs.empty()) {
        usageText = "指标无输出值,无法使用.";
        return;
    }
    usageText =
        indicatorName + "指标用法:\r\n\r\n" + "引用名.输出参数[索引值]\r\n\r\n" + "如取当前值方法:\r\n";
    for (const std::string& output : outputs)
        usageText += refName + "." + output + "\r\n";
    usageText += "\r\n如取前面值方法:\r\n";
    for (const std::string& output : outputs)
        usageText += refName + "." + output + "[1]\r\n";
    usageText += std::string("\r\n引用例子:\r\n") + "Numeric testNum;\r\n" + "testNum=" + refName + "." +
                 outputs[0] + ";\r\n" + "\r\n注意:指标引用是大小写敏感的,请不要修改以上代码,直接使用即可.";
}
