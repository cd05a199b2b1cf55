#pragma once

#include <vector>

#include "trading/orders/auto_trade_model.h"
#include "ui/dialog.h"

class EvaluationStore;

// The name dialog of "保存配置" (8350): saves the desk's strategy list under a new name and ends
// with OK; a refused name leaves it open after its message.
class CInputConfigNameDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8350;
    enum : int { kIdName = 8351, kIdConfirm = 8360 };

    CInputConfigNameDlg(EvaluationStore& store, std::vector<trading::AutoTradeModel> settings,
                        ui::Wnd* parent = nullptr);

protected:
    // Enter saves as 确定 does; it never ends the dialog with nothing saved.
    void OnOK() override { OnConfirm(); }

private:
    void OnConfirm();

    EvaluationStore& store_;
    std::vector<trading::AutoTradeModel> settings_;
};
