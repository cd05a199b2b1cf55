/*
 * Creates, opens, saves, checks, compiles and password-protects script documents. The view holds
 * UTF-8 text, the translator takes GBK, and the catalogue uses wide names, so conversions happen
 * at each border. A check saves, translates the view's text and records the outcome in the
 * catalogue. A compile saves, translates the text the save returned, writes the sources, runs the
 * build and then moves the plug-in into place. Both show the translation's outcome in the window's
 * compiled flag, the status bar and the build list.
 */
#include "editor/app/script_document.h"

#include "ui/qsci_base.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "editor/app/main_frame.h"
#include "editor/app/output_wnd.h"
#include "editor/store/build_runner.h"
#include "editor/store/import_block.h"
#include "editor/store/script_build.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "editor/store/script_store.h"
#include "editor/tools/name_dlg.h"
#include "editor/tools/password_dlg.h"
#include "editor/views/script_view.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "translator/scriptweld.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;
using Sci = QsciScintillaBase;
namespace fs = std::filesystem;

namespace {

// The same number as kStrategyType but a separate value: this one is only passed to the translator
// as the return type, while the other two are script types.
constexpr int kReturnType = 4;
constexpr int kIndicatorType = 3;
constexpr int kStrategyType = 4;
constexpr std::size_t kTemplateMax = 4999;

// Titles and translator messages are GBK strings, so they pass through here before they reach a Qt
// text.
QString Q(const std::string& gbk) {
    return QString::fromStdWString(Fun_GbkToUnicode(gbk));
}

std::string Gbk(const std::wstring& wide) {
    return Fun_UnicodeToGbk(wide);
}

void Tell(CMainFrame& frame, const QString& text) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, &frame);
}

// Scintilla compares the document with its last save point, so undoing back to that point also
// counts as unmodified.
bool IsModified(const ScriptWindow& window) {
    return window.view->SendScintilla(Sci::SCI_GETMODIFY) != 0;
}

void SetUnmodified(ScriptWindow& window) {
    window.view->SendScintilla(Sci::SCI_SETSAVEPOINT);
}

// The flag and the status bar are changed together here, so the bar cannot keep showing the state
// from before the translation.
void SetCompiled(CMainFrame& frame, ScriptWindow& window, int compiled) {
    window.compiled = compiled;
    Editor_UpdateFrameState(frame, window);
}

// The catalogue that holds the script: the user's for a user script, the system's otherwise;
// null when neither knows it. Checks never add a user script to the system catalogue.
ScriptDB* CatalogueOf(const std::wstring& name, ScriptLocation& location) {
    if (!Script_GetFuncInfo(name, location)) return nullptr;
    return &Script_GetScriptDB(location.user ? kUserScriptSubType : 0);
}

void ListErrors(CMainFrame& frame, const KWsyntax_OutParam& out, const std::string& name, int type) {
    // Added from the last to the first; each goes on top, so they read in the translator's order.
    for (auto error = out.m_vecErrors.rbegin(); error != out.m_vecErrors.rend(); ++error) {
        // Sixteen bytes hold any int with its sign and the terminator. Code 7 becomes "007".
        char number[16];
        std::snprintf(number, sizeof number, "%03d", error->m_nCode);
        frame.OutputPane().AddBuildError(
            {Q(error->m_strText), QString::fromLatin1(number), error->m_nLine, Q(name), type});
    }
}

// The old relations go first, so a call removed from the script does not linger in the catalogue.
// Call this only after a successful translation, as its callers do; a failed one would wipe the
// relations without a full list to replace them.
void ReplaceCallRelations(ScriptDB& db, const std::wstring& script, const KWsyntax_OutParam& out) {
    db.DeleteCallRelation(script);
    for (const std::string& called : out.m_vecFunTypes)
        db.AddCallRelation(Fun_GbkToUnicode(called), script);
}

std::vector<ScriptFuncParam> ParamsOf(const KWsyntax_OutParam& out) {
    std::vector<ScriptFuncParam> params;
    for (const translator::ParamInfo& param : out.m_vecParams)
        params.push_back({param.m_nType, Fun_GbkToUnicode(param.m_strName)});
    return params;
}

// Inserts `text` right after the marker (or the second marker when the first is missing),
// `skip` bytes after the marker's start; false when neither is there.
bool InsertAfter(std::string& tpl, const std::string& marker, const std::string& second, std::size_t skip,
                 const std::string& text) {
    // `skip` counts bytes from the start of whichever marker was found, so both markers must suit
    // the same number. "Name: " has 6 bytes, so a skip of 6 puts the text directly behind it. The
    // min keeps the position inside the text when the marker stands at its very end.
    std::size_t at = tpl.find(marker);
    if (at == std::string::npos) at = tpl.find(second);
    if (at == std::string::npos) return false;
    tpl.insert(std::min(at + skip, tpl.size()), text);
    return true;
}

// Type 3 takes the formula template and every other type the strategy one. A template that cannot
// be read gives an empty text, so the new window starts blank. A marker that is missing is no
// error: the name or the time is then simply left out.
std::string TemplateText(int type, const std::string& name) {
    std::string tpl;
    if (!File_ReadWhole(
            File_GetFullPath(type == kIndicatorType ? "template/formula.tpl" : "template/strategy.tpl"), tpl))
        return {};
    // The limit applies to the template as read; the name and the time stamp come on top of it.
    if (tpl.size() > kTemplateMax) tpl.resize(kTemplateMax);
    InsertAfter(tpl, "名称: ", "Name: ", 6, name);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80]; // room for any int in each field
    // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as 2024-01.
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    InsertAfter(tpl, "用户版本\t", "Datetime", 9, stamp);
    return Fun_GbkToUtf8(tpl);
}

// Each build replaces the script's previous log. Failures to create the folder or open the file
// are ignored, so a missing log does not change the result of the compile.
void WriteBuildLog(const std::string& output, bool library, const std::wstring& displayName) {
    const std::string folder = File_GetAppPath() + "system/formula/log/";
    const std::string name = Gbk(displayName);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The name becomes a file name: a slash in it would lead into another folder. Such a name, an
    // empty one or ".." gets no log.
    if (name.empty() || name.find('/') != std::string::npos || name == "..") return;
    std::ofstream log(folder + name + ".log", std::ios::binary | std::ios::trunc);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char head[256];
    std::snprintf(head, sizeof head, "-----type:%s----name:%s--time:%d-%2d-%2d %02d:%02d:%02d-----\n",
                  library ? "Lib" : "Dll", name.c_str(), local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    log << head << output;
}

// The translation of a compile: sources into the build folder and the row of the user catalogue.
int CompileScript(CMainFrame& frame, ScriptWindow& window, const std::string& utf8Text,
                  const std::string& className, const std::wstring& displayName, int type) {
    // An empty text is what a failed save returns, so the compile stops here before it touches the
    // catalogue or the window.
    if (utf8Text.empty()) return 0;
    const int kind = Editor_CompileKind(type);
    KWsyntax_OutParam out;
    ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
    ScriptFuncInfo row;
    const bool hasRow = user.IsOpen() && user.GetFuncInfoByName(displayName, row);
    if (Script_Translate(Fun_Utf8ToGbk(utf8Text), className, Gbk(displayName), kind, kReturnType, out) != 0) {
        // The row loses its compiled mark as well, otherwise the catalogue would still list the
        // script as compiled after its source stopped translating.
        if (hasRow) {
            row.compiled = 0;
            user.UpdateFuncInfo(row.displayname, row);
        }
        SetCompiled(frame, window, 0);
        ListErrors(frame, out, Gbk(displayName), type);
        return 0;
    }
    if (kind == 1)
        frame.OutputPane().AddBuildError({u"编译成功"_s, {}, 0, QString::fromStdWString(displayName), type});
    SetCompiled(frame, window, 1);
    // Kind 1 is a function and has its own writer; the other kinds also need the import
    // initialisation text in their sources.
    const bool written = kind == 1 ? Script_WriteFunctionSources(className, out.m_strHeader, out.m_strSource)
                                   : Script_WriteBuildSources(className, out.m_strHeader, out.m_strSource,
                                                              Script_GetImportInitText());
    if (!written) return 0;
    // The row is updated only once the sources are written, so it does not take on parameters and
    // calls of a translation that left no files.
    if (hasRow) {
        row.returnType = out.m_nReturnType;
        row.compiled = 1;
        row.params = ParamsOf(out);
        user.UpdateFuncInfo(row.displayname, row);
        ReplaceCallRelations(user, row.displayname, out);
    }
    return 1;
}

// The Policy row of a strategy that checked: made on the first check (with the next free id),
// marked compiled on the later ones.
void RecordPolicy(CMainFrame& frame, ScriptDB& db, const ScriptWindow& window, const KWsyntax_OutParam& out) {
    const std::wstring title = Fun_GbkToUnicode(window.title);
    std::vector<ScriptPolicyInfo> found;
    if (db.GetPolicyInfoByName(title, kStrategyType, found) && !found.empty()) {
        ScriptPolicyInfo& policy = found.front();
        policy.compiled = 1;
        db.UpdatePolicyInfo(policy.id, policy);
    } else {
        std::vector<ScriptPolicyInfo> all;
        db.GetAllPolicyInfo(all, 8);
        int id = 0;
        // One above the highest id in use: ids 0, 2 and 5 give 6, and an empty table gives 0. Gaps
        // are not filled.
        for (const ScriptPolicyInfo& policy : all)
            id = std::max(id, policy.id + 1);
        ScriptPolicyInfo policy;
        policy.id = id;
        policy.name = title;
        policy.scriptPath = title + L".zep";
        policy.compiled = 1;
        policy.dllPath = title + L".dll";
        policy.indiCfg = title;
        policy.displayname = window.displayName;
        policy.type = window.type;
        policy.dataSource = 1;
        if (!db.AddPolicyInfo(policy)) Tell(frame, QString::fromStdWString(db.GetLastErrorText()));
    }
    ReplaceCallRelations(db, title, out);
}

} // namespace

// Maps a script type to the translator's kind: types 2 and 3 give 0, type 4 gives 2, and
// everything else, such as 0 and 1, gives 1.
int Editor_CompileKind(int scriptType) {
    return scriptType == 2 || scriptType == 3 ? 0 : scriptType == 4 ? 2 : 1;
}

int Editor_CheckKind(int scriptType) {
    // The check translates only type 0 as a function.
    const int kind = Editor_CompileKind(scriptType);
    // Type 1 shows the difference: it compiles as kind 1 but is checked as kind 0. Type 0 stays 1
    // and type 4 stays 2.
    return kind == 1 && scriptType != 0 ? 0 : kind;
}

void Editor_UpdateFrameState(CMainFrame& frame, const ScriptWindow& window) {
    frame.ShowCompiledState(window.compiled);
    // A formula of the user's own reads as a user formula, as the open-script dialog lists it.
    const bool userFormula =
        window.type == kIndicatorType && !Script_IsSystemScript(Fun_GbkToUnicode(window.title));
    frame.ShowScriptKind(userFormula ? 2 : window.type);
}

// Fills the window from the name dialog and the template. False on cancel or when the name is
// already taken in either catalogue; the caller then drops the window, so the fields set before
// that test do no harm. No script file is written here, only the information record.
bool Editor_NewDocument(CMainFrame& frame, ScriptWindow& window) {
    NameDlg dialog(&frame);
    if (dialog.DoModal() != ui::IDOK) return false;
    window.displayName = dialog.GetName().toStdWString();
    window.type = dialog.GetScriptType();
    ScriptLocation known;
    if (Script_GetFuncInfo(window.displayName, known)) {
        Tell(frame, u"策略指标已经存在!"_s);
        return false;
    }
    window.title = Gbk(window.displayName);
    Script_SetImportScriptName(window.title);
    window.view->SetText(TemplateText(window.type, window.title));
    // Clears the undo history, so that undo cannot take the template text away again.
    window.view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);

    ScriptInfoRecord record;
    record.displayName = window.displayName;
    record.type = window.type;
    record.displayCaption = dialog.GetDisplayText().toStdWString();
    Script_SaveIndicatorInfo(record);
    frame.InfoPane().ScriptInfo().ShowScript(window.displayName);
    Editor_UpdateFrameState(frame, window);
    return true;
}

// Loads a script into a fresh window. The window's password, title and text are set only after the
// file was read and the password matched, so a refused open leaves them alone.
bool Editor_OpenDocument(CMainFrame& frame, ScriptWindow& window, const std::string& nameOrPath) {
    const std::wstring name = Fun_GbkToUnicode(nameOrPath);
    std::string textPath, settingsPath;
    const std::string path = Script_GetScriptFilePaths(name, textPath, settingsPath);
    if (path.empty()) return false;
    std::string password;
    std::string text;
    std::error_code ec;
    // A known path without a file is no failure: the script opens empty, as one does that was
    // created but never saved.
    if (fs::exists(path, ec)) {
        bool read = false;
        text = Script_ReadScriptText(path, nameOrPath, &password, true, &read);
        // A damaged file opened as an empty script would be overwritten by the next save.
        if (!read) {
            Tell(frame, u"脚本文件已损坏，无法打开！"_s);
            return false;
        }
    }
    if (!password.empty()) {
        PasswordDlg dialog(&frame);
        dialog.SetTitleSuffix(Q(nameOrPath));
        if (dialog.DoModal() != ui::IDOK) {
            // Cancelling takes the script off the list of open files, so the next start does not
            // ask for its password again.
            frame.OpenedFiles().Remove(nameOrPath);
            return false;
        }
        if (Gbk(dialog.GetPassword().toStdWString()) != password) {
            Tell(frame, u"密码错误。"_s);
            return false;
        }
    }
    window.password = Fun_GbkToUnicode(password);
    Script_SetImportScriptName(nameOrPath);
    window.view->SetText(text);
    window.view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    window.title = nameOrPath;
    ScriptInfoRecord record;
    record.displayName = name;
    if (Script_GetIndicatorInfo(record)) {
        // The document's kind decides how the check translates it.
        window.type = record.type;
        // System indicators open read-only. This has to come after SetText, because Scintilla
        // refuses changes to a read-only document, including the loading of its text.
        if (record.type == kIndicatorType && record.subType < kUserScriptSubType)
            window.view->SendScintilla(Sci::SCI_SETREADONLY, 1);
    }
    SetUnmodified(window);
    Editor_UpdateFrameState(frame, window);
    return true;
}

// Returns the text as written, with the import block in it, or an empty string when nothing was
// written. The block goes into this copy and not into the view, so a compile must use the returned
// text.
std::string Editor_SaveScriptFile(CMainFrame& frame, ScriptWindow& window) {
    const std::wstring title = Fun_GbkToUnicode(window.title);
    if (Script_IsSystemScript(title)) return {};
    std::string text = window.view->GetText();
    // Opening or creating another document sets this name to that document's title, so it is set
    // again for the script being saved.
    Script_SetImportScriptName(window.title);
    ImportIndicatorStore::Instance().InsertBlock(text);
    std::string textPath, settingsPath;
    const std::string path = Script_GetScriptFilePaths(title, textPath, settingsPath);
    File_Log("CScriptEditorDemoDoc::SaveScriptFile", "加密文件:%s 长度:%d", path.c_str(),
             static_cast<int>(path.size()));
    if (path.empty() || Formula_WriteScriptFile(text, path, Gbk(window.password)) != 0) {
        // The change stays marked, so the close still asks and nothing is compiled from it.
        Tell(frame, u"保存失败"_s);
        return {};
    }
    // Comes only after a successful write, because the close question relies on this mark.
    SetUnmodified(window);
    frame.InfoPane().ScriptInfo().SaveFields();
    return text;
}

bool Editor_CanCloseDocument(CMainFrame& frame, ScriptWindow& window) {
    if (!IsModified(window)) return true;
    const int answer = ui::MessageBox(u"是否保存更改?"_s, QString::fromUtf16(ui::kMessageCaption),
                                      ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, &frame);
    if (answer == ui::IDCANCEL) return false;
    // The save also returns an empty string for a system script, which it does not write. Those
    // are let through, or answering yes would keep their window open forever.
    if (answer == ui::IDYES && Editor_SaveScriptFile(frame, window).empty() &&
        !Script_IsSystemScript(Fun_GbkToUnicode(window.title)))
        return false; // not written: the window stays
    return true;
}

// Returns 1 when the script translates and 0 otherwise. A script that is in no catalogue is still
// checked, but the result is then shown only in the frame.
int Editor_SyntaxCheck(CMainFrame& frame, ScriptWindow& window) {
    Editor_SaveScriptFile(frame, window);
    // Read from the view and not from the save's result, which is empty for a system script; such
    // a script can be checked too.
    const std::string text = window.view->GetText();
    if (text.empty()) return 0;
    const std::wstring title = Fun_GbkToUnicode(window.title);
    ScriptLocation location;
    ScriptDB* db = CatalogueOf(title, location);
    // The translator needs an identifier for the class; the row's function name is one.
    const std::string className = db != nullptr ? Gbk(location.info.funcname) : std::string("SyntaxCheck");
    frame.OutputPane().ClearBuildList();
    KWsyntax_OutParam out;
    const int kind = Editor_CheckKind(window.type);
    if (Script_Translate(Fun_Utf8ToGbk(text), className, Gbk(window.displayName), kind, kReturnType, out) !=
        0) {
        // Strategies keep their state in the Policy table and other types in the function row. A
        // strategy without a Policy row needs no change, since the row is first made by a
        // successful check.
        if (db != nullptr && window.type == kStrategyType) {
            std::vector<ScriptPolicyInfo> found;
            if (db->GetPolicyInfoByName(title, kStrategyType, found) && !found.empty()) {
                found.front().compiled = 0;
                db->UpdatePolicyInfo(found.front().id, found.front());
            }
        } else if (db != nullptr) {
            location.info.compiled = 0;
            db->UpdateFuncInfo(location.info.displayname, location.info);
        }
        SetCompiled(frame, window, 0);
        ListErrors(frame, out, window.title, window.type);
        return 0;
    }
    frame.OutputPane().AddBuildError({u"编译检查成功"_s, {}, 0, Q(window.title), window.type});
    SetCompiled(frame, window, 1);
    if (db == nullptr) return 1;
    if (window.type == kStrategyType) {
        RecordPolicy(frame, *db, window, out);
    } else {
        location.info.returnType = out.m_nReturnType;
        location.info.compiled = 1;
        location.info.params = ParamsOf(out);
        db->UpdateFuncInfo(location.info.displayname, location.info);
        ReplaceCallRelations(*db, location.info.displayname, out);
    }
    return 1;
}

// Runs the whole chain from save to finished plug-in and returns true only when the plug-in was
// built and moved. It stops early for a system script, a missing information record or a failed
// translation; from the build onward the log and the notification follow in either case.
bool Editor_CompileAll(CMainFrame& frame, ScriptWindow& window) {
    constexpr const char* kTag = "CScriptEditorDemoDoc::CompileAll";
    frame.OutputPane().ClearBuildList();
    const std::wstring title = Fun_GbkToUnicode(window.title);
    if (Script_IsSystemScript(title)) {
        Tell(frame, u"系统指标不允许编译"_s);
        return false;
    }
    const std::string saved = Editor_SaveScriptFile(frame, window);
    ScriptInfoRecord info;
    info.displayName = title;
    if (!Script_GetIndicatorInfo(info)) {
        File_Log(kTag, "公式名称 %s", window.title.c_str());
        Tell(frame, u"公式信息不全!!!"_s);
        return false;
    }
    const std::string className = Gbk(info.funcname);
    if (CompileScript(frame, window, saved, className, info.displayName, info.type) == 0) return false;

    std::string output;
    int exitCode = -1;
    const int ran = Formula_MakeByRelay(Fun_GbkToUnicode(Script_GetBuildPath(info.funcname)), output,
                                        kBuildDll, className, &exitCode);
    // A build that never ran, failed or left no plug-in is no success, whatever it printed.
    const bool built =
        ran == kBuildRan && !Formula_BuildFailed(output, exitCode) && Script_MoveDllToUserDir(className);
    if (!built) {
        ScriptDB& user = Script_GetScriptDB(kUserScriptSubType);
        ScriptFuncInfo row;
        // The translation already marked the row compiled, so a failed build has to take that mark
        // back.
        if (user.GetFuncInfoByName(title, row)) {
            row.compiled = 0;
            user.UpdateFuncInfo(row.displayname, row);
        }
        // Without a run there is no build output, so this line gives the log the relay's result
        // code instead.
        if (ran != kBuildRan) output = "build did not run (" + std::to_string(ran) + ")\n";
        frame.OutputPane().AddBuildError({u"生成DLL失败"_s, {}, 0, Q(window.title), info.type});
    } else {
        frame.OutputPane().AddBuildError({u"编译成功"_s, {}, 0, Q(window.title), info.type});
        // The folder is removed only after success; after a failure its sources stay for a look at
        // the build errors.
        Script_RemoveBuildFolder(className);
    }
    WriteBuildLog(output, false, info.displayName);
    const std::string settings = File_GetFormulaJsonPath(window.title);
    std::error_code ec;
    if (!settings.empty()) fs::remove(File_GetFullPath(settings), ec);
    Script_NotifyUpdatePolicy();
    if (built) Tell(frame, u"编译成功!"_s);
    return built;
}

// A script without a password gets one directly; otherwise the old one must be entered correctly
// first. Cancelling or a wrong old password leaves everything as it was.
void Editor_SetPassword(CMainFrame& frame, ScriptWindow& window) {
    if (window.password.empty()) {
        PasswordDlg dialog(&frame);
        if (dialog.DoModal() != ui::IDOK) return;
        window.password = dialog.GetPassword().toStdWString();
    } else {
        ChangePasswordDlg dialog(&frame);
        if (dialog.DoModal() != ui::IDOK) return;
        if (dialog.GetOldPassword().toStdWString() != window.password) {
            Tell(frame, u"密码错误"_s);
            return;
        }
        window.password = dialog.GetNewPassword().toStdWString();
    }
    // The password is stored with the script file, so without this save the change would exist
    // only in the open window.
    Editor_SaveScriptFile(frame, window);
}
