#pragma once

// "跟单设置": after how many seconds an unfilled copy order is to be cancelled, whether it is
// sent again at the newest opponent price and how often at most; kept in DtarySetCfg.json and
// the copy database's Setting row (the engine does not act on them).

#include "ui/dialog.h"

class CDtarySetDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 3101;
    enum : int {
        kIdSet = 3102,
        kIdClose = 3103,
        kIdCancelSeconds = 3104,
        kIdCancelSpin = 3105,
        kIdRepeat = 3106,
        kIdRepeatNum = 3107,
        kIdRepeatSpin = 3108,
    };

    explicit CDtarySetDlg(ui::Wnd* parent = nullptr);
    void OnSet();

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnSet(); }
};
