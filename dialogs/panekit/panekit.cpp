// Panekit.so: the shared dialogs every program loads by path. Each export is one modal dialog
// on the caller's user-interface thread; the module keeps nothing between calls and writes no
// log. It carries its own copies of the layers below, so it finds its files (pictures, the
// user folders) in the folder it was loaded from.

#include <QCoreApplication>
#include <utility>

#include "charts/dialogs/indicator_pick_dlgs.h"
#include "dialogs/panekit/evaluation_recode_dlg.h"
#include "platform/loaded_library.h"
#include "platform/program_dir.h"
#include "terminal/quotes/panekit_exports.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "ui/win_constants.h"

namespace {

constexpr int kNotCreated = -1;

void UseOwnFolder() {
    static const char here = 0;
    static const bool once = [] {
        const std::string folder = LoadedLibrary::FolderOf(&here);
        if (!folder.empty()) platform::SetProgramDir(folder);
        return true;
    }();
    (void)once;
}

// A dialog needs the caller's application object; no exception leaves the module.
template <class Run> int RunDialog(Run run) {
    if (QCoreApplication::instance() == nullptr) return kNotCreated;
    UseOwnFolder();
    try {
        return run();
    } catch (...) {
        return kNotCreated;
    }
}

} // namespace

extern "C" int ShowDlg(ContractChoice* choice, const GoodsMap* goods, const ExchangeProductList* products,
                       const ProductKindMap* contracts, std::string settingsPath) {
    if (choice == nullptr || goods == nullptr || products == nullptr || contracts == nullptr)
        return kNotCreated;
    return RunDialog([&] {
        CSelectContractDlg picker(*goods, *products, *contracts, SelectedContracts_FileAt(settingsPath));
        const int result = picker.DoModal();
        if (result == ui::IDOK) *choice = picker.GetSelectedContract();
        return result;
    });
}

extern "C" int ShowSelectIndexDlg(std::string* result, const std::vector<FormulaCategory>* groups) {
    if (result == nullptr || groups == nullptr) return kNotCreated;
    return RunDialog([&] {
        CSelectIndexDlg picker(*groups);
        const int end = picker.DoModal();
        if (end == ui::IDOK) *result = picker.GetResult();
        return end;
    });
}

extern "C" void ShowEvaluationDlg(std::string userId) {
    RunDialog([&] {
        CEvaluationRecodeDlg browser(userId);
        return browser.DoModal();
    });
}
