#include "editor/app/scribwell_app.h"

#include "editor/app/editor_startup.h"
#include "editor/app/main_frame.h"
#include "editor/store/script_build.h"
#include "editor/store/script_catalogue.h"
#include "editor/views/keyword_lists.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/program_files.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

namespace {

constexpr const char* kTag = "CScriptEditorDemoApp::InitInstance";
constexpr const char* kLogFile = "system/error/script.txt";
constexpr const char* kVersion = "1.88";

} // namespace

CScriptEditorDemoApp::CScriptEditorDemoApp() = default;

CScriptEditorDemoApp::~CScriptEditorDemoApp() = default;

bool CScriptEditorDemoApp::InitInstance() {
    std::string argument = File_GetCommandVar();
    File_CreateLogFile(kLogFile);
    File_SetLogFileName(kLogFile);
    File_Log(kTag, "====%s", argument.c_str());
    File_AttachProgramFiles();
    Script_SetDebugSwitch(File_GetSysSetValue("ScriptDebug") == "1");
    // A developer's start without the terminal: the argument of the setting "ScriptDebugArg".
    if (argument.empty() && Script_GetDebugSwitch()) argument = File_GetSysSetValue("ScriptDebugArg");
    if (argument.empty()) return false;

    SideProgramArgs args;
    if (!File_AcceptSideProgramArgs(argument, kVersion, args)) return false;
    userId_ = args.userId;
    if (!args.extra.empty()) {
        Editor_WriteHandOver(userId_, args.extra);
        File_Log(kTag, "g_strOpenFileName=%s", args.extra.c_str());
    }

    lock_ = platform::InstanceLock::Acquire(Editor_InstanceName(), [this](const std::string&) {
        if (const ui::Hwnd window = frameWindow_.load()) ui::PostMessage(window, kHandOverArrived);
    });
    if (!lock_) {
        platform::InstanceLock::SendToRunningInstance(Editor_InstanceName(), userId_);
        File_Log(kTag, "scribwell 存在,置顶");
        File_Log(kTag, "scribwell 存在,请关闭在打开");
        return false;
    }

    Sys_SetMessageBoxHook([](const std::string& text) {
        ui::MessageBox(QString::fromStdWString(Fun_GbkToUnicode(text)),
                       QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, nullptr);
    });
    if (!Script_OpenDatabases()) return false;
    Script_FillKeywordTables(Script_KeywordTables());

    frame_ = std::make_unique<CMainFrame>(userId_);
    if (!frame_->CreateFrame()) return false;
    // From here a second start's message reaches the frame; a file written earlier is read now.
    frameWindow_ = frame_->GetSafeHwnd();
    frame_->CheckHandOver();
    return true;
}

int CScriptEditorDemoApp::ExitInstance() {
    lock_.reset(); // no more messages for the frame
    frameWindow_ = 0;
    frame_.reset();
    Script_CloseDatabases();
    return 0;
}
