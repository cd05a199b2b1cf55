/*
 * Loads the shared dialogs module from the program folder, binds one export by name and runs its
 * contract picker. Panekit_PickContract reaches Panekit_EntryPoint through Panekit_Bind, and the
 * entry point shows the warning box itself, so callers need no second message on null.
 */
#include "terminal/quotes/panekit_call.h"

#include <QString>

#include "foundation/file_helpers.h"
#include "foundation/user_settings.h"
#include "platform/loaded_library.h"
#include "refdata/instrument_info.h"
#include "ui/seam.h"

void* Panekit_EntryPoint(const char* name, PanekitWording wording, ui::Wnd* owner) {
    const auto tell = [&](const char16_t* text) {
        QString message = QString::fromUtf16(text);
        if (wording == PanekitWording::kExclaimed) message += QString::fromUtf16(u"！");
        ui::MessageBox(message, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING,
                       owner);
    };
    const LoadedLibrary* panekit = LoadedLibrary::Load(File_GetAppPath() + "Panekit.so");
    if (panekit == nullptr) {
        tell(u"Panekit.so 加载失败");
        return nullptr;
    }
    void* entry = panekit->EntryPoint(name);
    if (entry == nullptr) tell(u"获取 Panekit.so 导出函数失败");
    return entry;
}

bool Panekit_PickContract(PanekitWording wording, ui::Wnd* owner, ContractChoice& chosen) {
    const auto show = Panekit_Bind<ShowDlgFn>("ShowDlg", wording, owner);
    if (show == nullptr) return false;
    GoodsMap goods;
    ExchangeProductList products;
    ProductKindMap contracts;
    // ShowDlg takes the three tables by address, so these local copies must live until the modal
    // call returns.
    CFuturesInstrumentInfo::CopyGoodsTables(goods, products, contracts);
    const std::string history = File_GetFullPath(File_GetUserSetFilePath(kUserFileSelectedContract));
    // A confirmed picker with an empty code counts as no choice, so true guarantees a non-empty
    // chosen.code.
    return show(&chosen, &goods, &products, &contracts, history) == ui::IDOK && !chosen.code.empty();
}
