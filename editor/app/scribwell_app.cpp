#include "editor/app/scribwell_app.h"

#include "editor/app/document_commands.h"
#include "editor/app/editor_startup.h"
#include "editor/app/main_frame.h"
#include "editor/app/side_program.h"
#include "editor/backtest/preview_command.h"
#include "editor/store/script_build.h"
#include "editor/store/script_catalogue.h"
#include "foundation/debug_print.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/program_files.h"
#include "foundation/static_startup.h"
#include "foundation/text_helpers.h"
#include "ui/application.h"
#include "ui/resource.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kTag = "CScriptEditorDemoApp::InitInstance";
constexpr const char* kLogFile = "system/error/script.txt";
constexpr const char* kVersion = "1.88";

} // namespace

CScriptEditorDemoApp::CScriptEditorDemoApp() = default;

CScriptEditorDemoApp::~CScriptEditorDemoApp() = default;

bool CScriptEditorDemoApp::InitInstance() {
    std::string argument = File_GetCommandVar();
    SideProgram_PrepareLog(kLogFile);
    File_Log(kTag, "====%s", argument.c_str());
    File_AttachProgramFiles();
    Script_SetDebugSwitch(File_GetSysSetValue("ScriptDebug") == "1");
    // A developer's start without the terminal: the argument of the setting "ScriptDebugArg".
    if (argument.empty() && Script_GetDebugSwitch()) argument = File_GetSysSetValue("ScriptDebugArg");
    if (argument.empty()) return false;

    SideProgramArgs args;
    if (!SideProgram_AcceptArgument(argument, kVersion, args)) return false;
    userId_ = args.userId;
    openFileName_ = args.extra;
    if (!openFileName_.empty()) {
        Editor_WriteHandOver(userId_, openFileName_);
        File_Log(kTag, "g_strOpenFileName=%s", openFileName_.c_str());
    }

    // A second start names its user: only the editor of that user comes to the front.
    if (!instance_.Acquire(Editor_InstanceName(), userId_)) {
        File_Log(kTag, "scribwell 存在,置顶");
        File_Log(kTag, "scribwell 存在,请关闭在打开");
        return false;
    }

    SideProgram_InstallMessageBoxHook();
    Editor_StartFramework();
    frameworkStarted_ = true;
    if (!Script_OpenDatabases()) return false;
    preLoader_ = std::thread(PreLoaderThread);

    ui::Resource_SetProgram(u"Scribwell"_s);
    Editor_RegisterDocumentCommands();
    Editor_PreviewHook() = [](CMainFrame& frame, const std::string& title) {
        Preview_ShowForStrategy(title, &frame);
    };
    frame_ = std::make_unique<CMainFrame>(userId_);
    if (!frame_->CreateFrame()) return false;
    // The frame closed for good ends the program: the loop returns and the exit frees the lock.
    frame_->SetClosedHandler([] { ui::Application::Quit(0); });
    // From here a second start's request reaches the frame; one that came earlier is handed on.
    instance_.SetRaise([window = frame_->GetSafeHwnd()] { ui::PostMessage(window, kSecondStart); });

    // The scripts open at the last close, then the one of the argument, whose hand-over file
    // has then served.
    for (const std::string& name : frame_->OpenedFiles().GetList())
        frame_->OpenScript(name);
    Sys_DebugPrint("initinstance sOpen:%s\n", openFileName_.c_str());
    if (!openFileName_.empty()) {
        Editor_TakeHandOver(userId_);
        frame_->OpenScript(openFileName_);
    }
    frame_->ShowWindow(ui::SW_SHOW);
    return true;
}

int CScriptEditorDemoApp::ExitInstance() {
    instance_.Release(); // no more requests for the frame; a new editor may start
    frame_.reset();
    if (preLoader_.joinable()) preLoader_.join();
    Script_CloseDatabases();
    if (frameworkStarted_) Editor_ReleaseFramework();
    return 0;
}
