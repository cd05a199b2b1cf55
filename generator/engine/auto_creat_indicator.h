#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "foundation/formula_db.h"
#include "foundation/sqlite_db.h"
#include "generator/engine/modal_option.h"

// The strategy generator's engine: the quick strategy that is open (its name, order settings and
// four condition groups), the script written from it, the quick-strategy store
// user/<user>/AutoFormula.db, the registration in the user catalogue and the build into a
// plug-in. Texts are GBK unless a name says otherwise; runs on the window thread.

namespace generator {

// A group's conditions by key, in byte order of the keys.
using ConditionMap = std::map<std::string, IndicatorAndOptonData>;

class AutoCreatIndicator {
public:
    // AddCondition's answers besides 1 added and 6 already held.
    static constexpr int kConditionRefused = 0;
    static constexpr int kConditionAdded = 1;
    static constexpr int kConditionHeld = 6;
    // GeneratePolicy's answers.
    static constexpr int kGenerateFailed = 0;
    static constexpr int kGenerateWritten = 1;
    static constexpr int kGenerateEmpty = 5;
    static constexpr int kGenerateSameOpenClose = 7;
    // OpenPolicy's answers.
    static constexpr int kOpened = 1;
    static constexpr int kAlreadyOpen = 2;
    static constexpr int kMissing = 3;
    static constexpr int kStoreError = 4;

    // Opens the three databases (DbInit) and resets.
    AutoCreatIndicator();
    ~AutoCreatIndicator();
    AutoCreatIndicator(const AutoCreatIndicator&) = delete;
    AutoCreatIndicator& operator=(const AutoCreatIndicator&) = delete;

    // ---- The open strategy and its conditions.

    // No strategy open, no conditions, both serials 0, not compiled.
    void ResetPolicy();
    bool IsPolicyOpen() const { return !m_policyName.empty(); }
    std::wstring GetCurPolicyName() const;
    bool IsCompiled() const { return m_compiled != 0; }

    // The indicator call text ("%s(%s)" of the display name and the values, "%s()" without
    // values), empty when formula.db has no FunCall row for it; fills the five lists (emptied by
    // the caller): left and right operands, the operator words, the quick conditions of each side.
    std::string MakeIndicatorCallText(const std::string& displayName, const std::vector<int>& values,
                                      std::vector<std::string>& leftOperands,
                                      std::vector<std::string>& rightOperands,
                                      std::vector<std::string>& operators,
                                      std::vector<std::string>& longConditions,
                                      std::vector<std::string>& shortConditions);
    // Appends the quick conditions of each side; -1 when formula.db is not open, else 1.
    int MakeIndicatorData(const std::string& displayName, std::vector<std::string>& longConditions,
                          std::vector<std::string>& shortConditions);
    // An operator word's template, or an indicator's look-up: 1 found, 0 not found or the query
    // failed, -1 formula.db not open.
    int QryIndicatorData(const std::string& word, IndicatorCallInfo& info);

    // Adds the condition to the group: 1 added, 6 the group holds its key already (a display serial
    // is used up either way), 0 refused: an unknown group, an indicator call text that is not the
    // call of a catalogue indicator with its parameter count, or a condition that is not a listed
    // left operand, an operator word and (for a two-operand word) a number or a listed operand.
    int AddCondition(const std::string& group, const std::string& indicatorCall, const std::string& condition,
                     IndicatorAndOptonData& out);
    // 1 removed; 0 for an empty key, an unknown group or a key the group does not hold.
    int DeleteCondition(const std::string& group, const std::string& key);
    // Empties the group; 0.
    int ClearConditions(const std::string& group);
    const ConditionMap* GetConditions(const std::string& group) const;
    // Refills the group from a stored group text; false when a piece names an indicator the
    // catalogue does not hold or does not pass AddCondition's checks (pieces before it stay).
    bool ChangeStringToShowMap(const std::string& groupText, const std::string& group);
    // ChangeStringToShowMap for each non-empty group text of the record, in group order; the
    // last one's result, true when none ran.
    bool ChangeOptionToShowMap(const ModalOptionInfo& record);
    // The group's keys joined by "|".
    std::string JoinConditionMap(const std::string& group) const;
    // Writes the script of the open strategy into its script file: 1 written; 0 no strategy
    // open, a catalogue template that does not fit its indicator, or the file not written; 5 no
    // condition in any group; 7 equal open and close conditions.
    int GeneratePolicy();
    // The script text GeneratePolicy writes last (GBK).
    const std::string& GetScriptText() const { return m_scriptText; }
    // Call text -> display name, "|" and argument text of every indicator of the strategy.
    const std::map<std::string, std::string>& GetUsedIndicators() const { return m_usedIndicators; }

    // ---- The quick-strategy store (AutoFormula.db) and the life of a strategy.

    // Opens formula.db, the user catalogue and the store; true when all three are open.
    bool DbInit();
    // Sets the user folder (from the user id when `folder` is empty), copies the user catalogue
    // template when missing and opens it and the store: true when both are open.
    bool CheckDbValidate(const std::string& folder);
    bool DbClose();
    // Creates the strategy (catalogue row, files' paths, ModalOption row with the starting
    // settings); false when the name is empty, holds a control character or has a catalogue row.
    bool CreatNewPolicy(const std::wstring& name);
    // 1 opened, 2 already open, 3 no such strategy, 4 store closed or settings unreadable; on
    // 3 and 4 no strategy is open. A stored strategy without its catalogue row is registered
    // again and keeps its settings and conditions.
    int OpenPolicy(const std::wstring& name, ModalOptionInfo& out);
    // Deletes a strategy made by the generator: its ModalOption row, its catalogue row and its
    // files, then marks the catalogue changed. False, nothing deleted, when the store or the user
    // catalogue is closed or the name has no catalogue row of sub_type 5.
    bool DeletePolicy(const std::wstring& name);
    // Stores the record under the open strategy's name, with the four group texts and the hash of
    // a typed password (which the record then holds in place of the password); true when written.
    bool SetModalOption(ModalOptionInfo& record);
    // Reads the row of the name into the record (left as it was without a row); true when the
    // query ran. A password kept by an older store in its reversible scramble is rewritten as a
    // hash. `found`, when given, says whether a row was there.
    bool GetModalOptionFromPolicyName(const std::string& name, ModalOptionInfo& record,
                                      bool* found = nullptr);
    bool DelModalOption(const std::string& name);
    // Appends every stored name followed by "(已编译)" or "(未编译)": 1, or 0 when the store is
    // closed or the query failed.
    int GetModalList(std::vector<std::string>& list);
    // Takes the record as the order settings and stores its five settings as the next start.
    void SetUserVar(const ModalOptionInfo& record);
    // Fills the record's five settings from the stored start; always false.
    bool GetUserVar(ModalOptionInfo& record);
    // 1 when the query with its bound values yields a row; 0 none, failure or store closed.
    int JudgeValueExistFromDb(const std::string& sql, const SqlParams& params);
    bool SetIndicatorSetting(const std::string& indicatorName, const std::vector<std::string>& values);
    bool SeCommonIndicator(const std::string& indicatorName);
    // The ten indicators used last, newest first.
    bool GetCommonIndicator(std::vector<std::string>& list);
    // Whether the typed text is the password the record holds the hash of.
    static bool PasswordMatches(const ModalOptionInfo& record, const std::string& typed);

    // ---- Registration and build.

    bool SaveIndicatorInfo(const AutoPolicyInfo& info);
    bool GetUserFuncInfo(const std::wstring& name, ScriptFuncInfo& info);
    bool GetPolicyInfo(AutoPolicyInfo& info);
    // The script path, with the description, settings and plug-in paths; empty (outputs
    // unchanged) when the name has no catalogue row.
    std::string GetPolicyFilePath(const std::wstring& name, std::string& textPath, std::string& settingsPath,
                                  std::string& pluginPath);
    // The script text of the file (UTF-8), empty when it cannot be read; its password goes to
    // `password`.
    std::string ReadPolicyScript(const std::string& path, std::string& password);
    // Translates the UTF-8 script, updates the catalogue row and writes the build sources.
    bool TranslatePolicy(const std::string& scriptText, const std::string& funcname,
                         const std::string& displayname);
    // Translates and builds the open strategy into system/user/<user>/<funcname>.so. True only
    // when the build ran, ended with status 0 without "error" and the plug-in is in the user
    // folder; otherwise its catalogue row is marked not compiled.
    bool CompilePolicy();
    bool DeleteFolder(const std::string& folder);
    // Sets system/user/<user>/UpdatePolicy to "1", so that the hosts reload their catalogue (this
    // program's own catalogue is reloaded at once).
    void NotifyUpdatePolicy();

private:
    struct Group {
        const char* name;
        ConditionMap conditions;
    };
    ConditionMap* FindGroup(const std::string& name);
    // The checked key and display text of a condition, or false.
    bool MakeEntry(const std::string& indicatorCall, const std::string& condition,
                   IndicatorAndOptonData& entry);
    std::string GenerateScript(bool& ok);
    std::string FunctionCallArea(const std::map<std::string, std::string>& distinct, std::string& params,
                                 std::vector<std::string>& varLines, bool& ok);
    std::string ConditionLine(const std::string& call, const std::string& display,
                              std::vector<std::string>& varLines, std::vector<std::string>& names, bool& ok);
    std::string OrderBlock(const std::string& group, const std::vector<std::string>& names) const;
    void SetPolicyPaths(const std::wstring& name);
    // Sets the column of the indicator's row in the table, inserting the row when there is none.
    bool WriteIndicatorRow(const std::string& table, const std::string& column,
                           const foundation::SqlValue& value, const std::string& indicatorName,
                           const char* method);
    bool StoreOpen() const { return m_store.IsOpen(); }
    ScriptDB& UserCatalogue();
    std::string UserId() const;

    int m_variableSerial = 0;
    int m_displaySerial = 0;
    ModalOptionInfo m_option;
    std::array<Group, 4> m_groups;
    std::map<std::string, std::map<std::string, std::string>> m_generationGroups;
    std::map<std::string, std::string> m_usedIndicators;
    std::map<std::string, std::string> m_distinctIndicators;
    std::map<std::string, std::map<std::string, std::string>> m_outputVariables;
    ScriptDB m_system;
    SQLite m_store;
    std::string m_userFolder;
    std::string m_policyName;
    std::string m_scriptPath;
    std::string m_compileRoot;
    std::string m_scriptText;
    std::uint8_t m_compiled = 0;
};

} // namespace generator
