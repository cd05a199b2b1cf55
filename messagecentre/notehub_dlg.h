#pragma once

#include <QPixmap>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/message_table.h"
#include "messagecentre/msg_window.h"
#include "messagecentre/notehub_settings.h"
#include "messagecentre/notehub_workers.h"
#include "terminal/controls/list_grids.h"
#include "ui/dialog.h"
#include "ui/tab_ctrl.h"
#include "ui/tray.h"

class QMenuBar;

// What the message centre knows of a notice: its read state, its number and its account.
struct NoticeInfo {
    std::string status;
    std::string msgId;
    std::string userId;
};

// The message centre's only window, mostly hidden behind its tray icon: the stored rows in two
// lists ("系统消息" and "活动消息"), the unread counter of activity rows, the tray flash for new
// warning, important and activity rows, popups for important and activity rows and for network
// notices, notices turned into rows, and the four threads.
class CNotehubDlg : public ui::Dialog {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kIdActivityList = 1000;
    static constexpr int kIdSystemList = 1001;
    static constexpr int kIdClear = 1006;
    static constexpr int kIdAutoRefresh = 1008;
    static constexpr int kIdUnread = 1012;
    static constexpr int kIdTabs = 1;
    static constexpr int kIconId = 127;
    // Tray menu 131 and debug menu 133.
    static constexpr int kCmdShowHide = 32774;
    static constexpr int kCmdExit = 32776;
    static constexpr int kCmdFlashOn = 32782;
    static constexpr int kCmdFlashOff = 32783;
    static constexpr int kCmdTestPopup = 32784;
    static constexpr int kCmdAddWarning = 32785;
    static constexpr int kCmdAddImportant = 32786;
    static constexpr int kCmdForceNotice = 32788;

    explicit CNotehubDlg(NotehubSettings settings);
    ~CNotehubDlg() override;

    // Stops the threads, joins them, closes the store and removes the tray icon ("退出").
    void Quit();

    CCommonOperList& ActivityList() { return activityList_; }
    CCommonOperList& SystemList() { return systemList_; }
    ui::TabPages& Tabs() { return tabs_; }
    ui::TrayIcon& Tray() { return tray_; }
    int UnreadCount() const { return unread_; }
    CMsgWindow* Popup() const { return popup_.get(); }
    NotehubShared& Shared() { return shared_; }
    const NoticeInfo* FindNotice(const std::string& account, const std::string& msgId) const;
    bool FlashOn() const { return flashOn_; }
    bool Flashing() const { return flashing_; }

    // The handlers, also for tests: a tray mouse message, a popup text "title#body#link", a
    // notice reply, the drain, a double click on the clicked activity row.
    void OnTrayNotify(unsigned mouseMessage);
    int OnPopupText(const std::string& text);
    int OnNoticeJson(const std::string& json, const std::string& account);
    void DrainNewRows();
    void OnActivityDblClk();
    void ShowPopup(const QString& title, const QString& body, const QString& link);
    void ClearRecords();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnClose() override;
    void OnSize(int type, int cx, int cy) override;
    void OnTimer(int id) override;

private:
    using Cells = std::vector<QString>;

    void InitMessageCentre();
    void CreateTabs();
    void AttachDebugMenu();
    void AddUnread(int delta);
    void StartTrayFlash();
    void StopTrayFlash();
    void UpdateTrayIcon();
    void OnAutoRefresh();
    void OnNewRow(const MessageRow& row);
    void ShowRowPopup(const MessageRow& row);
    void CreatePopup(const QString& title, const QString& body, const QString& link);
    void NoteRow(const MessageRow& row);
    void HideToTray();
    void ShowFromTray();
    static Cells RowCells(const MessageRow& row);
    static void SetListColumns(CCommonOperList& list, int lastWidth, const std::vector<Cells>& rows);

    const NotehubSettings settings_;
    QPixmap icon_;
    std::string noticeHost_;
    CCommonOperList activityList_;
    CCommonOperList systemList_;
    ui::TrayIcon tray_;
    ui::TabPages tabs_;
    QMenuBar* debugMenu_ = nullptr;
    NotehubShared shared_;
    std::unique_ptr<NotehubWorkers> workers_;
    // Notices by (account, id); descriptions of stored rows to their notice, for popups.
    std::map<std::pair<std::string, std::string>, NoticeInfo> notices_;
    std::map<std::string, NoticeInfo> byDescription_;
    std::unique_ptr<CMsgWindow> popup_;
    int unread_ = 0;
    bool flashOn_ = false;
    bool flashing_ = false; // timer 1 runs
    bool quitting_ = false;
};
