#pragma once

#include <string>

#include "ui/dialog.h"

// The small pages of the settings dialog, each a child dialog of its page area.

// "关于": account, edition, version, compile and start times, and the home page link.
class CDlgAboutSystem : public ui::Dialog {
public:
    static constexpr int kIdd = 330;
    enum : int { kIdLink = 1141, kIdAccount = 1142, kIdMarket = 1143, kIdVersion = 1144, kIdCompiled = 1145,
                 kIdStarted = 1146 };
    explicit CDlgAboutSystem(ui::Wnd* parent);

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter& dc) override;
};

// "邮件监控": the current account's mail addresses in user/<account>/NotehubNotifyList.json, one
// key per account; the other accounts' keys are kept.
class CDlgSendEmail : public ui::Dialog {
public:
    static constexpr int kIdd = 328;
    enum : int { kIdSave = 1156, kIdList = 1157 };
    explicit CDlgSendEmail(ui::Wnd* parent);
    static std::string ListPath();

protected:
    bool OnInitDialog() override;

private:
    void OnSave();
};

// "发送报告": sends the error reports to the service on request.
class CDlgSendErrInfo : public ui::Dialog {
public:
    static constexpr int kIdd = 8681;
    enum : int { kIdSend = 1140 };
    explicit CDlgSendErrInfo(ui::Wnd* parent);

private:
    void OnSend();
};

// "历史数据清理": empties the downloaded history folders.
class CDlgClearHisData : public ui::Dialog {
public:
    static constexpr int kIdd = 335;
    enum : int { kIdClear = 1153 };
    explicit CDlgClearHisData(ui::Wnd* parent);

private:
    void OnClear();
};

// "资金管理": the starting capital of market playback, saved by the settings dialog's OK.
class CCapitalManageDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8350;
    enum : int { kIdCapital = 8351 };
    static constexpr int kMinCapital = 100000;
    static constexpr int kMaxCapital = 1000000000;
    explicit CCapitalManageDlg(ui::Wnd* parent);
    // False after the range message: the settings dialog stays open.
    bool Save();

protected:
    bool OnInitDialog() override;
};

// A page of the service's web site (the business server of config.ini) opened in the desktop's
// browser on a worker of its own, so the dialog never waits for it.
void Settings_OpenServicePage(const std::string& path);

// "声音设置": the sound file of each of the 13 order events (SetOrderSound.json of the user),
// applied to the terminal's order-sound table when the settings dialog's OK saves it.
class CLikeSetDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7200;
    static constexpr int kEvents = 13;
    static constexpr int kChoices = 15;
    static constexpr int kFirstCombo = 7201;
    static constexpr int kFirstCheck = 7214;
    explicit CLikeSetDlg(ui::Wnd* parent);

    void SaveSounds();
    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    // A page never ends by itself (ids 1 and 2 are preview buttons here).
    void OnOK() override {}
    void OnCancel() override {}
};
