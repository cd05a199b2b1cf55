/*
 * Starts the generator, runs its modal window and takes the services down again. InitInstance
 * checks the argument and claims the single instance before it starts any service, so a refused
 * start has little to undo. ExitInstance releases whatever was started and may be called
 * repeatedly, as both main and the destructor call it.
 */
#include "generator/app/stratsmith_app.h"

#include "foundation/edition.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/text_helpers.h"
#include "generator/app/stratsmith_dlg.h"
#include "generator/preview/strategy_preview.h"
#include "marketstore/kline_store.h"
#include "refdata/instrument_info.h"
#include "strategy/policy_engine.h"
#include "trading/books/trading_core.h"
#include "ui/seam.h"

namespace {

constexpr const char* kTag = "CStratsmithApp::InitInstance";
constexpr const char* kLogFile = "system/error/stratsmith.txt";
constexpr const char* kVersion = "1.88";

} // namespace

CStratsmithApp::CStratsmithApp() = default;

CStratsmithApp::~CStratsmithApp() {
    ExitInstance();
}

std::string CStratsmithApp::InstanceName() {
    return Fun_UnicodeToGbk(Sys_GetStratsmithExeName());
}

bool CStratsmithApp::InitInstance() {
    const std::string argument = File_GetCommandVar();
    if (argument.empty()) {
        ui::MessageBox(QStringLiteral("请登录雀弓操盘手！"), QStringLiteral("Stratsmith"), ui::MB_OK, nullptr);
        return false;
    }
    File_AttachProgramFiles();
    SideProgramArgs args;
    if (!SideProgram_AcceptArgument(argument, kVersion, args)) return false;
    // Only the generator that stays prepares the log: a refused start leaves the running one's.
    if (!instance_.Acquire(InstanceName(), args.userId)) return false;
    SideProgram_PrepareLog(kLogFile);
    File_Log(kTag, "====%s", argument.c_str());
    SideProgram_InstallMessageBoxHook();
    Kline_InitStore();
    Pm_Init("eval");
    Trade_Init();
    frameworkStarted_ = true;
    // The catalogue loads beside the window, so the start does not wait for it. ExitInstance must
    // join this thread, as destroying a joinable std::thread ends the process.
    catalogue_ = std::thread([] { CFuturesInstrumentInfo::Goods_Data_Init(); });

    CStratsmithDlg dialog(args.userId);
    // Declared after the dialog, so it is destroyed before the window and engine it draws from.
    GeneratorPreview preview;
    dialog.SetPreviewHandler([&preview](CStratsmithDlg& window, const std::string& name, bool rebuilt) {
        preview.Show(name, window.Engine().GetUsedIndicators(), rebuilt, &window);
    });
    dialog.SetWindowReady([this, &dialog](ui::Hwnd window) {
        // The raise request is posted, so whoever asks does not wait for the window to handle it.
        // The handle is captured by value.
        instance_.SetRaise([window] { ui::PostMessage(window, kGeneratorRaise); });
        if (windowHook_) windowHook_(dialog);
    });
    ui::Dialog_SetMainWindow(&dialog);
    dialog.DoModal();
    preview.Close(); // its entries go before the engine, its window before its owner
    ui::Dialog_SetMainWindow(nullptr);
    // The window is gone: no later start can raise it, and a new generator may start.
    instance_.Release();
    return false;
}

int CStratsmithApp::ExitInstance() {
    instance_.Release();
    // The joinable test and the flag below make a second call harmless, and also a call after a
    // refused start.
    if (catalogue_.joinable()) catalogue_.join(); // before the services it uses go
    if (frameworkStarted_) {
        // The services go in the reverse of their starting order.
        Trade_Release();
        Pm_Release();
        Kline_Release();
        frameworkStarted_ = false;
    }
    return 0;
}
