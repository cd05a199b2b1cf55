#include "evaluation/desk/assaydesk_app.h"

#include "editor/evaluation/evaluation.h"
#include "evaluation/desk/assaydesk_dlg.h"
#include "evaluation/desk/desk_instance.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "marketstore/kline_store.h"
#include "refdata/instrument_info.h"
#include "strategy/policy_engine.h"
#include "trading/books/trading_core.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kTag = "CAssaydeskApp::InitInstance";
constexpr const char* kLogFile = "system/error/eval.txt";
constexpr const char* kVersion = "1.88";

std::atomic<bool> g_catalogueReady{false};

void Desk_CatalogueThread() {
    CFuturesInstrumentInfo::Goods_Data_Init();
    g_catalogueReady.store(true, std::memory_order_release);
}

} // namespace

CAssaydeskApp::CAssaydeskApp() = default;

CAssaydeskApp::~CAssaydeskApp() {
    ExitInstance();
}

bool CAssaydeskApp::CatalogueReady() {
    return g_catalogueReady.load(std::memory_order_acquire);
}

void CAssaydeskApp::AwaitCatalogue() {
    if (catalogue_.joinable()) catalogue_.join();
}

bool CAssaydeskApp::CheckSingleInstance(const std::string& userId) {
    return instance_.Acquire(Desk_InstanceName(), userId);
}

bool CAssaydeskApp::InitInstance() {
    const std::string argument = File_GetCommandVar();
    if (argument.empty()) {
        ui::MessageBox(u"请登录雀弓操盘手！"_s, u"Assaydesk"_s, ui::MB_OK, nullptr);
        return false;
    }
    File_AttachProgramFiles();
    SideProgramArgs args;
    if (!SideProgram_AcceptArgument(argument, kVersion, args)) return false;
    // Only the desk that stays prepares the log: a refused start leaves the running desk's.
    if (!CheckSingleInstance(args.userId)) return false;
    SideProgram_PrepareLog(kLogFile);
    File_Log(kTag, "====%s", argument.c_str());
    SideProgram_InstallMessageBoxHook();
    Kline_InitStore();
    Pm_Init("eval");
    Trade_Init();
    Evaluation_Init();
    frameworkStarted_ = true;
    catalogue_ = std::thread(Desk_CatalogueThread);

    CAssaydeskDlg dialog(args.userId);
    dialog.SetWindowReady([this](ui::Hwnd window) {
        // Runs on the lock's listener thread: a post to a window that is gone is dropped.
        instance_.SetRaise([window] { ui::PostMessage(window, kDeskRaise); });
    });
    dialog.SetShutdownWait([this] {
        AwaitCatalogue();
        instance_.Release();
    });
    ui::Dialog_SetMainWindow(&dialog);
    dialog.DoModal();
    ui::Dialog_SetMainWindow(nullptr);
    instance_.Release();
    return false;
}

int CAssaydeskApp::ExitInstance() {
    instance_.Release();
    AwaitCatalogue();
    if (frameworkStarted_) {
        Evaluation_Release();
        Trade_Release();
        Pm_Release();
        frameworkStarted_ = false;
    }
    return 0;
}
