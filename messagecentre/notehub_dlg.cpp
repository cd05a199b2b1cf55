/*
 * Runs the message centre's main window: two message lists, an unread counter, a tray icon and a
 * popup. InitMessageCentre loads the newest stored rows and starts the workers from the last id
 * read; the drain timer then moves later rows from shared_ into the lists. Notice replies come in
 * as messages, and their new unread items go into the store, from where they reach the lists like
 * other rows. notices_, keyed by account and msgid, keeps a notice from being counted twice. Quit
 * undoes it all in a fixed order.
 */
#include "messagecentre/notehub_dlg.h"

#include <QAction>
#include <QMenuBar>
#include <QWidget>

#include "foundation/debug_settings.h"
#include "foundation/edition.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "messagecentre/message_store.h"
#include "messagecentre/msg_viewer.h"
#include "messagecentre/notice_reply.h"
#include "ui/menu.h"
#include "ui/resource.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kFlashTimer = 1;
constexpr int kDrainTimer = 2;
constexpr int kStartRows = 500;
constexpr int kTabsBottomRoom = 35;
constexpr int kActivityLevel = 3;
const std::string kRead = "1";
const std::string kUnread = "0";
constexpr const char* kNoticeEvent = "通知事件";
constexpr const char* kTestUserId = "test";

inline constexpr ui::Message<0x465, unsigned> kNotehubTray; // wParam: the icon id
inline constexpr ui::Message<ui::WM_USER + 0x467> kPopupGone;

const ui::ControlSpec kNotehubControls[] = {
    // A little wider than the template's places, so that the texts show whole in this font.
    {CNotehubDlg::kIdAutoRefresh, ui::ControlKind::Check, u"自动刷新消息", {}, QRect(200, 182, 70, 10)},
    {CNotehubDlg::kIdClear, ui::ControlKind::Button, u"清除记录", {}, QRect(274, 180, 39, 14)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"未读活动消息数：", {}, QRect(9, 185, 66, 8)},
    {CNotehubDlg::kIdUnread, ui::ControlKind::Static, u"0", {}, QRect(77, 185, 21, 8)},
};
const ui::DialogTemplate kNotehubTemplate{CNotehubDlg::kTemplateId, u"雀弓消息中心", QSize(320, 201),
                                          kNotehubControls, true};

const char16_t* const kCaptions[] = {u"事件", u"等级", u"描述", u"时间", u"用户", u"消息编号", u"已读"};
// Six widths for seven captions: SetListColumns adds the last one per list. The msgid column is 0
// wide, out of sight, but OnActivityDblClk needs its text.
const int kWidths[] = {60, 40, 300, 140, 80, 0};

QString Msg_LevelName(int level) {
    switch (level) {
    case 0: return u"普通"_s;
    case 1: return u"警告"_s;
    case 2: return u"重要"_s;
    case 3: return u"活动"_s;
    default: return {};
    }
}

QString ReadText(const std::string& status) {
    if (status == kRead) return u"已读"_s;
    if (status == kUnread) return u"未读"_s;
    // Another status, such as the empty one Msg_Add leaves, shows a blank cell and does not count
    // as unread.
    return {};
}

QString Gbk(const std::string& text) {
    return ui::Text_FromGbk(text);
}

} // namespace

CNotehubDlg::CNotehubDlg(NotehubSettings settings)
    : ui::Dialog(kNotehubTemplate), settings_(std::move(settings)), tray_(*this, kNotehubTray, kIconId) {
    MapMessage(kNotehubTray, [this](std::intptr_t id, unsigned mouse) {
        if (id == kIconId) OnTrayNotify(mouse);
        return 1;
    });
    MapMessage(kNotehubPopup, [this](std::intptr_t, const std::string& text) { return OnPopupText(text); });
    MapMessage(kNotehubNotice, [this](std::intptr_t, const NoticeReplyText& reply) {
        return OnNoticeJson(reply.json, reply.account);
    });
    MapMessage(kPopupGone, [this](std::intptr_t) {
        // The popup posts this from its own OnDestroy, so it is freed only after that has
        // returned. By then ShowPopup may have put a new popup in its place, which the window
        // check spares.
        if (popup_ != nullptr && !popup_->IsWindow()) popup_.reset();
    });
    MapCommand(kIdClear, ui::BN_CLICKED, [this] { ClearRecords(); });
    MapCommand(kIdAutoRefresh, ui::BN_CLICKED, [this] { OnAutoRefresh(); });
    tabs_.MapNotify(kIdActivityList, ui::kListDblClk, [this](const ui::ListItemActivate&) { OnActivityDblClk(); });
}

CNotehubDlg::~CNotehubDlg() {
    Quit();
}

bool CNotehubDlg::OnInitDialog() {
    icon_ = ui::Resource_Pixmap(kIconId);
    if (GetWidget() != nullptr) GetWidget()->setWindowIcon(QIcon(icon_));
    InitMessageCentre();
    return true;
}

CNotehubDlg::Cells CNotehubDlg::RowCells(const MessageRow& row) {
    return {Gbk(row.GetEvent()),  Msg_LevelName(row.GetLevel()), Gbk(row.GetDescription()),
            Gbk(row.GetTime()),   Gbk(row.GetUserId()),          Gbk(row.GetMsgId()),
            ReadText(row.GetMsgStatus())};
}

void CNotehubDlg::SetListColumns(CCommonOperList& list, int lastWidth, const std::vector<Cells>& rows) {
    list.ColumnWidths().assign(std::begin(kWidths), std::end(kWidths));
    list.ColumnWidths().push_back(lastWidth);
    std::vector<QString> captions;
    for (const char16_t* caption : kCaptions)
        captions.push_back(QString::fromUtf16(caption));
    list.SetColumns(captions, rows);
}

// What the window keeps of a row it shows: its account for the notice thread and, for a
// notice, its read state.
void CNotehubDlg::NoteRow(const MessageRow& row) {
    if (!row.GetUserId().empty()) shared_.AddAccount(row.GetUserId());
    // A row without a msgid is no notice and has no read state to remember.
    if (!row.GetMsgId().empty())
        notices_[{row.GetUserId(), row.GetMsgId()}] = {row.GetMsgStatus(), row.GetMsgId(), row.GetUserId()};
}

void CNotehubDlg::InitMessageCentre() {
    Msg_OpenStore({});
    Msg_Trim();
    // The newest rows, newest on top; every later row arrives through the message watch.
    std::vector<MessageRow> rows;
    // Stays 0 when the table is empty or the read fails, so the workers then start from the first
    // row.
    std::int64_t lastId = 0;
    // The limit covers both tabs together, and the unread count below takes in these rows alone.
    Msg_ReadNewest(kStartRows, rows, lastId);
    std::vector<Cells> activity;
    std::vector<Cells> system;
    int unread = 0;
    for (const MessageRow& row : rows) {
        if (row.GetMsgStatus() == kUnread) ++unread;
        // Done before the workers start, so a notice already stored is known when the first reply
        // names it.
        NoteRow(row);
        (row.GetLevel() == kActivityLevel ? activity : system).push_back(RowCells(row));
    }
    AddUnread(unread);
    CreateTabs();
    SetListColumns(activityList_, 40, activity);
    SetListColumns(systemList_, 0, system);
    CheckDlgButton(kIdAutoRefresh, ui::BST_CHECKED);
    tray_.Add(icon_, Sys_IsSpEdition() ? u"雀弓信息中心-外盘"_s : u"雀弓信息中心-内盘"_s);
    // Starts the drain timer through the handler, which reads the box just checked.
    OnAutoRefresh();
    // After CreateTabs, because the menu pushes the finished tabs down by its height.
    AttachDebugMenu();
    // Comes last: the lists are filled and the window handle exists, and lastId lets the workers
    // go on right behind the rows loaded above.
    workers_ = std::make_unique<NotehubWorkers>(shared_, settings_, GetSafeHwnd(), lastId);
    noticeHost_ = workers_->NoticeHost();
    workers_->Start();
}

void CNotehubDlg::CreateTabs() {
    QRect area = GetClientRect();
    if (debugMenu_ != nullptr) area.setTop(debugMenu_->sizeHint().height());
    area.setBottom(area.bottom() - kTabsBottomRoom);
    tabs_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, area, this, kIdTabs);
    for (CCommonOperList* list : {&systemList_, &activityList_}) {
        list->Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER, QRect(), &tabs_,
                     list == &systemList_ ? kIdSystemList : kIdActivityList);
        // This window shows the column captions, in dark text on the list's light ground.
        list->ModifyStyle(ui::LVS_NOCOLUMNHEADER, 0);
        list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
        list->SetTextColor(ui::Rgb(0, 0, 0));
    }
    tabs_.AddTab(systemList_, u"系统消息"_s);
    tabs_.AddTab(activityList_, u"活动消息"_s);
    tabs_.SetActiveTab(1);
}

void CNotehubDlg::AttachDebugMenu() {
    if (!DebugSettings::Instance().openTestNotehub || GetWidget() == nullptr) return;
    debugMenu_ = new QMenuBar(GetWidget());
    QMenu* menu = debugMenu_->addMenu(u"调试按钮"_s);
    const std::pair<int, const char16_t*> items[] = {
        {kCmdFlashOn, u"打开托盘闪烁"},       {kCmdFlashOff, u"关闭托盘闪烁"},
        {kCmdTestPopup, u"打开一个测试弹窗"}, {kCmdAddWarning, u"添加一条警告消息"},
        {kCmdAddImportant, u"添加一条重要消息"}, {kCmdForceNotice, u"强行读取服务器消息"}};
    for (const auto& [id, text] : items) {
        QAction* action = menu->addAction(QString::fromUtf16(text));
        // Routed through OnCommand, so the menu entries end in the MapCommand handlers below.
        QObject::connect(action, &QAction::triggered, [this, id = id] { OnCommand(id, 0); });
    }
    debugMenu_->adjustSize();
    debugMenu_->show();
    // Only the top edge moves, so the tabs get lower in height and their bottom stays where it
    // was.
    tabs_.MoveWindow(tabs_.GetRectInParent().adjusted(0, debugMenu_->height(), 0, 0));
    MapCommand(kCmdFlashOn, 0, [this] { StartTrayFlash(); });
    MapCommand(kCmdFlashOff, 0, [this] { StopTrayFlash(); });
    MapCommand(kCmdTestPopup, 0, [this] {
        ShowPopup(u"重要消息"_s, u"\n\n雀弓交易终端新版本发布(2026-12-01)\n\n\n              2026-12-01"_s,
                  u"https://www.example.com/notice"_s);
    });
    MapCommand(kCmdAddWarning, 0, [] { Msg_Add(kNoticeEvent, 3, "123", ""); });
    MapCommand(kCmdAddImportant, 0, [] {
        MessageRow row;
        row.SetEvent(kNoticeEvent);
        row.SetLevel(2);
        row.SetDescription("test");
        row.SetTime("content");
        row.SetUserId(kTestUserId);
        Msg_Insert(row);
    });
    MapCommand(kCmdForceNotice, 0, [this] { shared_.forceNotice = true; });
}

void CNotehubDlg::AddUnread(int delta) {
    if (delta == 0) return;
    unread_ += delta;
    // A count below zero is kept in unread_ but not shown.
    if (unread_ >= 0) SetDlgItemInt(kIdUnread, unread_);
}

void CNotehubDlg::UpdateTrayIcon() {
    // The empty pixmap is the dark half of the blinking; the tip is handed back so that it stays
    // the same.
    tray_.Modify(flashOn_ ? icon_ : QPixmap(), tray_.GetTip());
}

void CNotehubDlg::StartTrayFlash() {
    // Flips at once, so the change shows without waiting for the first timer tick.
    flashOn_ = !flashOn_;
    flashing_ = true;
    SetTimer(kFlashTimer, settings_.flashPeriodMs);
    UpdateTrayIcon();
}

void CNotehubDlg::StopTrayFlash() {
    // The flash may stop in its dark half, so the icon is put back whatever flashOn_ says.
    tray_.Modify(icon_, tray_.GetTip());
    KillTimer(kFlashTimer);
    flashing_ = false;
}

void CNotehubDlg::OnTimer(int id) {
    if (id == kFlashTimer) {
        flashOn_ = !flashOn_;
        UpdateTrayIcon();
    } else if (id == kDrainTimer) {
        DrainNewRows();
    }
}

void CNotehubDlg::OnAutoRefresh() {
    // Switches nothing but the drain timer: while the box is clear, OnNoticeJson still counts and
    // stores new notices. A state that is neither of the two leaves the timer as it is.
    const int state = IsDlgButtonChecked(kIdAutoRefresh);
    if (state == ui::BST_CHECKED)
        SetTimer(kDrainTimer, settings_.drainPeriodMs);
    else if (state == ui::BST_UNCHECKED)
        KillTimer(kDrainTimer);
}

void CNotehubDlg::DrainNewRows() {
    const std::vector<MessageRow> rows = shared_.TakeRows();
    if (rows.empty()) return;
    std::vector<Cells> activity;
    std::vector<Cells> system;
    for (const MessageRow& row : rows) {
        (row.GetLevel() == kActivityLevel ? activity : system).push_back(RowCells(row));
        // No unread count here: a notice that OnNoticeJson inserted was already counted there.
        NoteRow(row);
        OnNewRow(row);
    }
    // Each row goes above the one before it, so rows 7 and 8 taken in that order end with 8 on
    // top.
    for (const Cells& cells : system)
        systemList_.InsertTopRow(cells);
    for (const Cells& cells : activity)
        activityList_.InsertTopRow(cells);
}

void CNotehubDlg::OnNewRow(const MessageRow& row) {
    // Level 1 flashes the tray, levels 2 and 3 also open the popup, and other levels just join
    // their list.
    if (row.GetLevel() == 1) {
        StartTrayFlash();
    } else if (row.GetLevel() == 2 || row.GetLevel() == 3) {
        StartTrayFlash();
        ShowRowPopup(row);
    }
}

void CNotehubDlg::ShowRowPopup(const MessageRow& row) {
    // The popup starts a new line at each newline, so these set the vertical spacing; the leading
    // blanks push the time to the right.
    const QString body = u"\n\n"_s + Gbk(row.GetDescription()) + u"\n\n\n              "_s + Gbk(row.GetTime());
    // A notice links to its page; an event row of the terminal pops up without a link.
    QString link;
    if (!row.GetMsgId().empty() && !row.GetUserId().empty())
        link = QString::fromStdString(Notice_PageUrl(Notice_BusinessHost(), row.GetUserId(), row.GetMsgId()));
    ShowPopup(u"重要消息"_s, body, link);
}

void CNotehubDlg::ShowPopup(const QString& title, const QString& body, const QString& link) {
    if (popup_ != nullptr && popup_->IsWindow()) {
        // Open: the texts are replaced in place; closing: the new texts are dropped.
        if (popup_->Closing() == 0 && popup_->HasAreas()) {
            popup_->SetTitle(title);
            popup_->SetBody(body);
            popup_->SetLink(link);
            popup_->Redraw();
        }
        return;
    }
    // Also reached when popup_ still holds an object whose window is gone; CreatePopup then
    // replaces it.
    CreatePopup(title, body, link);
}

void CNotehubDlg::CreatePopup(const QString& title, const QString& body, const QString& link) {
    const ui::Hwnd self = GetSafeHwnd();
    // The callback holds the window handle and just posts, so the popup is not deleted in the
    // middle of its own OnDestroy.
    popup_ = std::make_unique<CMsgWindow>([self] { ui::PostMessage(self, kPopupGone); });
    const QImage bitmap = ui::Resource_Image(132);
    if (!popup_->Create(this)) {
        popup_.reset();
        return;
    }
    if (!bitmap.isNull()) popup_->SetBackground(bitmap);
    // Set before ShowAtCorner, since the popup draws this icon into its caption.
    if (popup_->GetWidget() != nullptr) popup_->GetWidget()->setWindowIcon(QIcon(icon_));
    popup_->m_bCloseOnLink = true;
    // The texts belong between Create, which resets the areas, and ShowAtCorner, which renders
    // them.
    popup_->SetTitle(title);
    popup_->SetBody(body);
    popup_->SetLink(link);
    popup_->ShowAtCorner();
}

int CNotehubDlg::OnPopupText(const std::string& text) {
    std::vector<std::string> parts;
    Fun_SplitString(text, "#", parts);
    // Up to three parts stand for title, body and link; missing ones become empty, so two parts
    // give a popup without a link. With four or more the text is ignored.
    if (parts.empty() || parts.size() > 3) return 1;
    parts.resize(3);
    ShowPopup(Gbk(parts[0]), Gbk(parts[1]), Gbk(parts[2]));
    return 1;
}

int CNotehubDlg::OnNoticeJson(const std::string& json, const std::string& account) {
    for (const NoticeItem& item : Notice_ParseReply(json)) {
        // Keyed with the account as well, so the same id under two accounts makes two notices.
        const auto key = std::make_pair(account, item.id);
        if (notices_.count(key) != 0) continue;
        // Noted before the status is looked at: a notice first seen as read is remembered, but
        // neither counted nor stored.
        notices_[key] = {item.status, item.id, account};
        if (item.status != kUnread) continue;
        AddUnread(+1);
        MessageRow row;
        row.SetEvent(kNoticeEvent);
        row.SetLevel(item.level);
        row.SetDescription(item.title);
        row.SetTime(item.createTime);
        row.SetUserId(account);
        row.SetMsgId(item.id);
        row.SetMsgStatus(item.status);
        // Not put into the lists here; the row comes back through the message watch and
        // DrainNewRows, which also raises the popup.
        Msg_Insert(row);
    }
    return 0;
}

const NoticeInfo* CNotehubDlg::FindNotice(const std::string& account, const std::string& msgId) const {
    const auto it = notices_.find({account, msgId});
    return it == notices_.end() ? nullptr : &it->second;
}

void CNotehubDlg::OnActivityDblClk() {
    // A copy: a click while the viewer is open changes the list's memory of the clicked row.
    const std::vector<QString> cells = activityList_.GetClickedTexts();
    // Cells 4 and 5, the user and the msgid, are read below.
    if (cells.size() < 6) return;
    // Back to GBK, the form in which notices_ and the store functions take these texts.
    const std::string account = ui::Text_ToGbk(cells[4]);
    const std::string msgId = ui::Text_ToGbk(cells[5]);
    if (msgId.empty() || account.empty()) return;
    CDlgMsgViewer viewer(this);
    viewer.SetPageUrl(QString::fromStdString(Notice_PageUrl(Notice_BusinessHost(), account, msgId)));
    viewer.DoModal();
    // Rows may have come in above it meanwhile: the row is found again by account and number.
    auto it = notices_.find({account, msgId});
    // A notice already marked read can be opened again, but must not lower the count a second
    // time.
    if (it == notices_.end() || it->second.status != kUnread) return;
    AddUnread(-1);
    it->second.status = kRead;
    // The loop does not stop at the first match, so a notice listed more than once changes in each
    // of its rows.
    for (int item = 0; item < activityList_.GetItemCount(); ++item)
        if (activityList_.GetItemText(item, 4) == cells[4] && activityList_.GetItemText(item, 5) == cells[5])
            activityList_.SetItemText(item, 6, u"已读"_s);
    Msg_MarkRead(account, msgId);
}

void CNotehubDlg::ClearRecords() {
    activityList_.DeleteAllItems();
    systemList_.DeleteAllItems();
    // notices_ keeps its entries, so a later reply naming the same notices does not insert them
    // again.
    Msg_DeleteAll();
}

void CNotehubDlg::HideToTray() {
    // Without a notification area the window stays reachable as a minimised window.
    if (ui::TrayIcon::IsAvailable())
        ShowWindow(ui::SW_HIDE);
    else if (!GetWidget()->isMinimized())
        ShowWindow(ui::SW_MINIMIZE);
}

void CNotehubDlg::ShowFromTray() {
    ShowWindow(ui::SW_SHOWNORMAL);
    SetForegroundWindow();
    BringWindowToTop();
}

void CNotehubDlg::OnTrayNotify(unsigned mouseMessage) {
    if (mouseMessage == ui::WM_LBUTTONDBLCLK) {
        StopTrayFlash();
        ShowFromTray();
    } else if (mouseMessage == ui::WM_RBUTTONDOWN) {
        ui::Menu menu;
        menu.AppendMenu(ui::MF_STRING, kCmdShowHide, u"显示/隐藏"_s);
        menu.AppendMenu(ui::MF_STRING, kCmdExit, u"退出"_s);
        SetForegroundWindow();
        const int command = menu.TrackPopupMenu(ui::TPM_RETURNCMD, QCursor::pos(), this);
        if (command == kCmdShowHide) {
            // A minimised window counts as hidden here and is restored rather than hidden.
            if (IsWindowVisible() && !GetWidget()->isMinimized())
                HideToTray();
            else
                ShowFromTray();
        } else if (command == kCmdExit) {
            // Before EndDialog, so the timers and threads have stopped while the window is still
            // there.
            Quit();
            EndDialog(ui::IDCANCEL);
        }
    }
}

void CNotehubDlg::OnOK() {
    // The base handler is not called, so confirming or cancelling the dialog hides the window and
    // the program runs on. OnCancel does the same.
    HideToTray();
}

void CNotehubDlg::OnCancel() {
    HideToTray();
}

bool CNotehubDlg::OnClose() {
    // Without a notification area nothing is left to reach the window by: the close box quits.
    if (ui::TrayIcon::IsAvailable()) {
        HideToTray();
    } else {
        Quit();
        EndDialog(ui::IDCANCEL);
    }
    return true;
}

void CNotehubDlg::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    if (type == ui::SIZE_MINIMIZED && ui::TrayIcon::IsAvailable()) ShowWindow(ui::SW_HIDE);
}

void CNotehubDlg::Quit() {
    // Reached from the tray menu, the close box, ExitInstance and the destructor; the flag makes
    // the later calls do nothing.
    if (quitting_) return;
    quitting_ = true;
    KillTimer(kFlashTimer);
    KillTimer(kDrainTimer);
    // Every thread ends before the store they use is closed.
    if (workers_ != nullptr) workers_->Stop();
    Msg_CloseStore();
    tray_.Delete();
    // Destroying the popup may still post kPopupGone, whose handler accepts an empty popup_.
    popup_.reset();
    File_Log("CNotehubDlg::Quit", "消息中心退出");
}
