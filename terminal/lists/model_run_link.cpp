/*
 * Adapts CModelRunDlg to the ModelRunWindow interface, so the panel can own a run window without
 * knowing the dialog's class. The factory installs EditParams as the parameter editor and then
 * builds the window, which shows itself on construction.
 */
#include "terminal/lists/model_run_link.h"

#include <optional>

#include "terminal/account/model_run_dlg.h"
#include "terminal/trading/auto_trade_dlg.h"

namespace {

class ModelRunDlgWindow final : public ModelRunWindow {
public:
    ModelRunDlgWindow(ui::Wnd& owner, std::size_t index, const trading::AutoTradeModel& param, int row,
                      const QString& title)
        : dialog_(static_cast<std::int32_t>(index), param, QString::number(row), title, &owner) {
        dialog_.ShowAgain();
    }
    // The panel keeps the row; the window shows nothing of it.
    void SetRow(int /*row*/) override {}
    void ShowAgain() override { dialog_.ShowAgain(); }

private:
    // Held by value, so the dialog ends together with the wrapper the panel owns.
    CModelRunDlg dialog_;
};

std::optional<trading::AutoTradeModel> EditParams(ui::Wnd* owner, const trading::AutoTradeModel& params,
                                                  std::int32_t modelIndex) {
    CAutoTradeDlg dialog(owner);
    dialog.SetModifyMode(static_cast<std::size_t>(modelIndex), params);
    // An empty result tells the caller that the user cancelled, which differs from confirming
    // unchanged parameters.
    if (dialog.DoModal() != ui::IDOK) return std::nullopt;
    return dialog.GetAutoTradeParam();
}

} // namespace

ModelRunWindowFactory NoteList_ModelRunDlgFactory() {
    return [](ui::Wnd& owner, std::size_t index, const trading::AutoTradeModel& param, int row,
              const QString& title) -> std::unique_ptr<ModelRunWindow> {
        // The editor is set on the class and not on one window, so it has to be in place before
        // the dialog is built; later calls pass the same function again.
        CModelRunDlg::SetParamsEditor(EditParams);
        return std::make_unique<ModelRunDlgWindow>(owner, index, param, row, title);
    };
}
