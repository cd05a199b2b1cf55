/*
 * Turns editor scripts into C++ sources under the program's system/formula/ folder and clears them
 * away again. Script_TranslateToFolder converts UTF-8 text to GBK, runs the translator through
 * Script_Translate and hands the resulting header and source to Script_WriteBuildSources, which
 * fills one folder per class. Script_WriteFunctionSources instead keeps user functions as marked
 * sections of a shared header and source. Class names become paths and marker lines, so they must
 * pass the identifier check before a file is touched. The debug switch is process-wide state that
 * Script_RemoveBuildFolder consults.
 */
#include "editor/store/script_build.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "editor/store/script_catalogue.h"
#include "foundation/file_helpers.h"
#include "foundation/message_box_hook.h"
#include "foundation/text_helpers.h"
#include "translator/cpp_text.h"
#include "translator/scriptweld.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormulaDir = "system/formula/";
constexpr const char* kEngineVersion = "V1.1";
constexpr const char* kImportMarker = "strImportIndicator9527";
constexpr const char* kFormulaInit = "FORMULA_INIT";

bool& DebugSwitch() {
    static bool on = false;
    return on;
}

// The build folder of a class: program folder + system/formula/ + class + "/"; empty for a
// name that could leave the formula folder or empty it.
std::string BuildFolder(const std::string& className) {
    if (!translator::CppText_IsIdentifier(className)) return {};
    return File_GetAppPath() + kFormulaDir + className + "/";
}

bool WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends as given, "\r\n" included. A failed open leaves the stream
    // failed, so the write does nothing and the answer is false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// Works on its own connection to the system catalogue, not the shared one. The row is read first
// and written back with just the flag changed; a catalogue that does not open or a name without a
// row is passed over silently.
void MarkNotCompiled(const std::wstring& displayName) {
    ScriptDB system;
    if (!system.OpenSystemDb()) return;
    ScriptFuncInfo info;
    if (system.GetFuncInfoByName(displayName, info)) {
        info.compiled = 0;
        system.UpdateFuncInfo(info.displayname, info);
    }
}

} // namespace

void Script_SetDebugSwitch(bool on) {
    DebugSwitch() = on;
}

bool Script_GetDebugSwitch() {
    return DebugSwitch();
}

int Script_Translate(const std::string& gbkText, const std::string& className, const std::string& displayName,
                     int kind, int returnType, KWsyntax_OutParam& out) {
    KWsyntax_InParam in;
    in.m_strScript = gbkText;
    in.m_strClassName = className;
    in.m_strFormulaName = className;
    in.m_strDisplayName = displayName;
    in.m_nKind = kind;
    in.m_nReturnType = returnType;
    in.m_strEngineVer = kEngineVersion;
    return KWSyntaxCompile(in, out);
}

int Script_TranslateToFolder(const std::string& scriptText, const std::string& className,
                             const std::wstring& displayName, int returnType, int /*type*/) {
    // An empty text or refused name ends here, before the translator runs, so the catalogue's
    // compiled flag stays as it was.
    if (scriptText.empty()) return 0;
    const std::string folder = BuildFolder(className);
    if (folder.empty()) return 0;
    KWsyntax_OutParam out;
    if (Script_Translate(Fun_Utf8ToGbk(scriptText), className, Fun_UnicodeToGbk(displayName), 0, returnType,
                         out) != 0) {
        MarkNotCompiled(displayName);
        for (auto error = out.m_vecErrors.rbegin(); error != out.m_vecErrors.rend(); ++error) {
            char number[16];
            // Code 7 is shown as "007"; 16 bytes hold any 32-bit number with sign and terminator.
            std::snprintf(number, sizeof number, "%03d", error->m_nCode);
            Sys_ShowMessageBox(number);
        }
        return 0;
    }
    return Script_WriteBuildSources(className, out.m_strHeader, out.m_strSource, {}) ? 1 : 0;
}

bool Script_WriteBuildSources(const std::string& className, const std::string& header,
                              const std::string& source, const std::string& importInit) {
    const std::string folder = BuildFolder(className);
    if (folder.empty()) return false;
    std::string text = header;
    if (text.find(kImportMarker) != std::string::npos) {
        // The inserted text itself starts with FORMULA_INIT, so the search must resume behind it
        // or it would find the same spot forever. With a 10-byte importInit the insert is 12 + 2 +
        // 10 = 24 bytes: a match at 100 continues at 124.
        const std::string inserted = std::string(kFormulaInit) + "\r\n" + importInit;
        for (std::size_t at = text.find(kFormulaInit); at != std::string::npos;
             at = text.find(kFormulaInit, at + inserted.size())) {
            text.replace(at, std::strlen(kFormulaInit), inserted);
        }
    }
    // The error is not looked at here: without the folder the files cannot be opened, and
    // WriteText answers false.
    std::error_code ec;
    fs::create_directories(folder, ec);
    return WriteText(folder + className + ".h", text) && WriteText(folder + className + ".cpp", source);
}

bool Script_WriteFunctionSources(const std::string& className, const std::string& header,
                                 const std::string& source) {
    if (!translator::CppText_IsIdentifier(className)) return false;
    const std::string formula = File_GetAppPath() + kFormulaDir;
    // The blank after the name keeps the sections of MA and MA5 apart, since an identifier cannot
    // contain one.
    const std::string begin = "// ---- " + className + " begin\n";
    const std::string end = "// ---- " + className + " end\n";
    // The function's section is replaced, or added at the end.
    auto put = [&](const std::string& path, const std::string& body) {
        std::string text;
        File_ReadWhole(path, text);
        const std::size_t from = text.find(begin);
        // The end marker is searched from the begin marker on, so the two belong to one section.
        const std::size_t to = from == std::string::npos ? from : text.find(end, from);
        // The added newline puts the end marker on a line of its own even when the body lacks a
        // final one.
        const std::string section = begin + body + (body.empty() || body.back() == '\n' ? "" : "\n") + end;
        // The replaced range includes both marker lines: with begin at 100, end at 400 and a
        // 16-byte end marker, 400 + 16 - 100 = 316 bytes go.
        if (from != std::string::npos && to != std::string::npos)
            text.replace(from, to + end.size() - from, section);
        else
            text += section;
        return File_WriteWholeAtomic(path, text);
    };
    std::error_code ec;
    fs::create_directories(formula + "functions", ec);
    fs::create_directories(formula + "include", ec);
    return put(formula + "include/userformula.h", header) &&
           put(formula + "functions/userformula.cpp", source);
}

void Script_RemoveBuildFolder(const std::string& className) {
    if (Script_GetDebugSwitch()) return;
    const std::string folder = BuildFolder(className);
    if (!folder.empty()) Script_DeleteDirectory(folder);
}

bool Script_DeleteDirectory(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    // The answer comes from looking again, not from remove_all, so a folder that was never there
    // also counts as gone.
    return !fs::exists(folder, ec);
}
