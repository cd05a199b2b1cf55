/*
 * Brings the copy-trading program up and takes it down again. InitInstance checks the argument,
 * takes the user's instance lock, starts the catalogue thread and opens the window; ExitInstance
 * undoes this and also runs after a start that stopped halfway, so each of its steps must cope
 * with things that were never made.
 */
#include "copytrade/app/mirrordesk_app.h"

#include "copytrade/app/mirrordesk_dlg.h"
#include "copytrade/copy_engine.h"
#include "editor/app/side_program.h"
#include "foundation/edition.h"
#include "foundation/launcher.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/static_startup.h"
#include "refdata/instrument_info.h"
#include "trading/orders/trade_env.h"
#include "ui/application.h"
#include "ui/resource.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kTag = "CMirrordeskApp::InitInstance";
constexpr const char* kLogFile = "system/error/decumentary.txt";
constexpr const char* kVersion = "1.88";

} // namespace

std::string Mirrordesk_InstanceName(const std::string& userId) {
    // The edition names stand as they always did: the plain edition's lock ends in "_Sp".
    return std::string("Mirrordesk") + (Sys_IsSpEdition() ? "" : "_Sp") + "_" + userId;
}

CMirrordeskApp::CMirrordeskApp() = default;

CMirrordeskApp::~CMirrordeskApp() = default;

bool CMirrordeskApp::InitInstance() {
    const std::string argument = File_GetCommandVar();
    if (argument.empty()) {
        ui::MessageBox(u"请登录雀弓操盘手！"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, nullptr);
        return false;
    }
    File_AttachProgramFiles();
    SideProgramArgs args;
    if (!SideProgram_AcceptArgument(argument, kVersion, args)) return false;
    userId_ = args.userId;
    // Only the program that stays prepares the log: a refused start leaves the running one's.
    if (!instance_.Acquire(Mirrordesk_InstanceName(userId_), userId_)) return false;
    SideProgram_PrepareLog(kLogFile);
    File_Log(kTag, "====%s", argument.c_str());

    SideProgram_InstallMessageBoxHook();
    Trade_SoundNameMap();
    // The thread uses this object's members, so it has to be joined before the object goes.
    catalogue_ = std::thread([this] {
        CFuturesInstrumentInfo::Goods_Data_Init();
        catalogueDone_ = true;
    });

    ui::Resource_SetProgram(u"Mirrordesk"_s);
    window_ = std::make_unique<CMirrordeskDlg>(userId_);
    // Set before the window is created, because its OnInitDialog starts the engine; ExitInstance
    // then stops the engine even if creation reports failure.
    engineStarted_ = true;
    if (!window_->CreateModeless([] { ui::Application::Quit(0); })) return false;
    ui::Dialog_SetMainWindow(window_.get());
    // Captures the window handle and posts a message, so the raising itself is done by the
    // window's own handler.
    instance_.SetRaise([window = window_->GetSafeHwnd()] { ui::PostMessage(window, kMirrordeskSecondStart); });
    window_->ShowWindow(ui::SW_SHOW);
    return true;
}

int CMirrordeskApp::ExitInstance() {
    instance_.Release();
    // The copy workers end and every connection stops before the window's objects go.
    if (engineStarted_) Qry_ReleaseCopyEngine();
    ui::Dialog_SetMainWindow(nullptr);
    window_.reset();
    // Not joinable when the start ended before the thread was made; destroying a joinable
    // std::thread would terminate the process.
    if (catalogue_.joinable()) catalogue_.join();
    return 0;
}
