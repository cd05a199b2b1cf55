#include "terminal/quotes/panekit_call.h"

#include <QString>

#include "foundation/file_helpers.h"
#include "platform/loaded_library.h"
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
