#pragma once

// The callers' side of Panekit.so: the module is loaded by its full path in the program folder at
// each use (once loaded it stays loaded) and one export is bound by name.

#include "terminal/quotes/panekit_exports.h"

namespace ui {
class Wnd;
}

// How a caller words the two failures: the terminal's windows without the closing "！", the
// editor and the evaluation desk with it.
enum class PanekitWording { kPlain, kExclaimed };

// The export `name`; nullptr after "Panekit.so 加载失败" (no module in the program folder) or
// "获取 Panekit.so 导出函数失败" (a module without the export), each in a warning box.
void* Panekit_EntryPoint(const char* name, PanekitWording wording, ui::Wnd* owner);

template <class Function> Function Panekit_Bind(const char* name, PanekitWording wording, ui::Wnd* owner) {
    return reinterpret_cast<Function>(Panekit_EntryPoint(name, wording, owner));
}

// The contract picker (ShowDlg) over the catalogue's tables and the user's SelectedContract.json:
// true with the chosen contract; false when the module failed (after its message), the picker
// was closed or it chose nothing.
bool Panekit_PickContract(PanekitWording wording, ui::Wnd* owner, ContractChoice& chosen);
