#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// The imported indicators of a strategy script (indicators computed on another bar period) are
// kept outside the text the user edits: opening a script cuts its block out of the text and
// parses it into a list, saving builds the block again from the list and puts it in front of
// the script's begin keyword. The process-wide store holds the lists by script name. Texts are
// GBK except the script text, which is UTF-8.

struct ImportIndicatorRecord {
    std::string name;        // the indicator's name in the formula catalogue
    int period = 0;          // bar period in seconds
    std::string refName;     // the name under which the script uses it
    std::string inputParams; // "(" values joined by "," ")", or "无参数"
    bool operator==(const ImportIndicatorRecord&) const = default;
};

struct IndicatorParam {
    std::string name; // at most 56 bytes
    double defaultValue = 0;
};

// The parameters and output names of an indicator; false when it is not known. The strategy
// engine answers this in the program; tests give their own.
using IndicatorParamSource = std::function<bool(const std::string& name, std::vector<IndicatorParam>& params,
                                                std::vector<std::string>& outputs)>;

class ImportIndicatorStore {
public:
    static ImportIndicatorStore& Instance();

    // Cuts the block out of the UTF-8 text and stores its list under the script name. The
    // text and the lists stay as they are when the text has no block start; a block without
    // items text leaves the list as it was.
    void ExtractBlock(const std::string& scriptName, std::string& text);
    // Puts the block of the current script's list in front of the script's first begin
    // keyword ("Begin" in any letter case, or 编写开始, outside comments and strings), with a
    // "Vars" line first when the script has none. False, text unchanged, when the list is
    // empty or the script has no begin keyword.
    bool InsertBlock(std::string& text);

    std::string currentScript;
    std::map<std::string, std::vector<ImportIndicatorRecord>> lists;
    std::string blockText; // of the most recent build
    std::string initText;  // "m_strImportIndicator =\"<items>\";" of the most recent build
    std::map<std::string, std::pair<std::vector<IndicatorParam>, std::vector<std::string>>> paramCache;
    IndicatorParamSource paramSource;

    void Reset();
    // The cached parameters and outputs of an indicator, asked of the source on first use.
    const std::pair<std::vector<IndicatorParam>, std::vector<std::string>>&
    IndicatorInfo(const std::string& name);
};

void Script_SetImportScriptName(const std::string& name);
std::string Script_GetImportScriptName();
// Replaces the current script's list.
void Script_SetImportIndicators(const std::vector<ImportIndicatorRecord>& list);
// The current script's list; false when it has no entry or an empty one.
bool Script_GetImportIndicators(std::vector<ImportIndicatorRecord>& list);
bool Script_HasImportIndicators();
// ImportIndicatorStore::ExtractBlock; true.
bool Script_ParseImportBlock(const std::string& scriptName, std::string& text);
// The initialisation text of the most recent build, for the generated header.
std::string Script_GetImportInitText();
// Sets where indicator parameters come from and forgets the cached ones.
void Script_SetIndicatorParamSource(IndicatorParamSource source);

// The input-parameter text of a record from the panel's edit text ("N=5\r\nM=10" -> "(5,10)"):
// "无参数" for "指标无输入的参数", "错误" when the lines do not match the parameters or a value is
// no number, empty for an indicator without parameters and an empty text.
std::string Script_GetImportIndicatorCall(const std::string& indicatorName, const std::string& editText);
// The panel's two help texts for an indicator used under a reference name.
void Script_GetImportIndicatorUsage(const std::string& indicatorName, const std::string& refName,
                                    std::string& paramText, std::string& usageText);
// True when the whole text reads as one floating-point number (blanks around it allowed).
bool Script_IsNumberText(const std::string& text);
