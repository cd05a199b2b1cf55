#pragma once

// The login until the login dialog proper is built: account and password, then the reference
// data prepared with the progress shown, as the login dialog's loading thread will do it. It
// checks nothing with the business server. With the developer's automatic login the account is
// filled in and the login pressed a second later.

#include "ui/dialog.h"

class CZEPLoaderDlg : public ui::Dialog {
public:
    static constexpr int kTemplateId = 129;
    static constexpr int kAccountId = 1001;
    static constexpr int kPasswordId = 1002;
    static constexpr int kProgressId = 1003;
    static constexpr int kAutoLoginTimer = 1;

    CZEPLoaderDlg();

    // 1 once the preparation finished.
    int successFlag = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnTimer(int id) override;
};
