/*
 * Implements the simpler pages of the settings window: program information, a mail list, an error
 * report, clearing of history data, the playback capital and the order sounds. They are built from
 * control tables, whose ids the handlers use to reach the fields. The mail, report and clearing
 * pages act through buttons of their own, while the capital and sound pages wait for the settings
 * window to call Save or SaveSounds. Those two write a JSON record and also pass the new values to
 * the running program. The sound page works by position: event numbers and combo indexes point
 * into the tables here.
 */
#include "dialogs/settings_pages.h"

#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <thread>

#include "foundation/app_paths.h"
#include "foundation/config_modify.h"
#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/json_files.h"
#include "foundation/log_writer.h"
#include "foundation/order_sound.h"
#include "foundation/process_helpers.h"
#include "foundation/server_table.h"
#include "foundation/user_databases.h"
#include "foundation/user_settings.h"
#include "terminal/app/error_upload.h"
#include "terminal/account/playback_capital.h"
#include "ui/controls.h"
#include "ui/resource.h"
#include "ui/seam.h"
#include "ui/sound.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::Place;

// Captions share IDC_STATIC because no code here addresses them; the empty statics have ids of
// their own for OnInitDialog to fill. SS_NOTIFY makes the link static report clicks, without which
// its STN_CLICKED handler would not run.
const ControlSpec kAboutControls[] = {
    {ui::IDC_STATIC, ControlKind::Group, u"帐号信息", {}, QRect(120, 8, 360, 96)},
    {ui::IDC_STATIC, ControlKind::Static, u"当前账号：", {}, QRect(136, 30, 80, 20)},
    {CDlgAboutSystem::kIdAccount, ControlKind::Static, u"", {}, QRect(220, 30, 240, 20)},
    {ui::IDC_STATIC, ControlKind::Static, u"市场类型：", {}, QRect(136, 54, 80, 20)},
    {CDlgAboutSystem::kIdMarket, ControlKind::Static, u"", {}, QRect(220, 54, 240, 20)},
    {ui::IDC_STATIC, ControlKind::Static, u"当前版本：", {}, QRect(136, 78, 80, 20)},
    {CDlgAboutSystem::kIdVersion, ControlKind::Static, u"", {}, QRect(220, 78, 240, 20)},
    {ui::IDC_STATIC, ControlKind::Group, u"支持信息", {}, QRect(120, 112, 360, 120)},
    {ui::IDC_STATIC, ControlKind::Static, u"编译时间：", {}, QRect(136, 134, 80, 20)},
    {CDlgAboutSystem::kIdCompiled, ControlKind::Static, u"", {}, QRect(220, 134, 240, 20)},
    {ui::IDC_STATIC, ControlKind::Static, u"启动时间：", {}, QRect(136, 158, 80, 20)},
    {CDlgAboutSystem::kIdStarted, ControlKind::Static, u"", {}, QRect(220, 158, 240, 20)},
    {ui::IDC_STATIC, ControlKind::Static, u"雀弓操盘手 期货交易终端", {}, QRect(136, 182, 320, 20)},
    {CDlgAboutSystem::kIdLink,
     ControlKind::Static,
     u"访问产品主页",
     {},
     QRect(136, 206, 200, 20),
     ui::SS_NOTIFY},
};
const ui::DialogTemplate kAboutTemplate{CDlgAboutSystem::kIdd, u"关于", QSize(492, 240), kAboutControls};

const ControlSpec kMailControls[] = {
    {ui::IDC_STATIC,
     ControlKind::Static,
     u"可输入多个邮箱地址，用\";\"隔开，例如：a@example.com;b@example.com",
     {},
     QRect(16, 12, 460, 20)},
    {CDlgSendEmail::kIdList,
     ControlKind::Edit,
     u"",
     {},
     QRect(16, 38, 460, 150),
     ui::ES_MULTILINE | ui::WS_BORDER},
    {CDlgSendEmail::kIdSave, ControlKind::Button, u"保存邮件列表", {}, QRect(356, 198, 120, 28)},
};
const ui::DialogTemplate kMailTemplate{CDlgSendEmail::kIdd, u"邮件监控", QSize(492, 240), kMailControls};

const ControlSpec kReportControls[] = {
    {CDlgSendErrInfo::kIdSend, ControlKind::Button, u"发送错误报告", {}, QRect(16, 16, 130, 28)},
    {ui::IDC_STATIC,
     ControlKind::Static,
     u"如果程序运行出现异常，可以在这里手动发送报告",
     {},
     QRect(16, 56, 460, 20)},
};
const ui::DialogTemplate kReportTemplate{CDlgSendErrInfo::kIdd, u"发送报告", QSize(492, 240),
                                         kReportControls};

const ControlSpec kClearControls[] = {
    {CDlgClearHisData::kIdClear, ControlKind::Button, u"清理数据", {}, QRect(16, 16, 120, 28)},
    {ui::IDC_STATIC, ControlKind::Group, u"帮助", {}, QRect(16, 60, 460, 80)},
    {ui::IDC_STATIC,
     ControlKind::Static,
     u"当发现数据异常，或者数据有延迟的时候，可以清除一下数据，让系统数据恢复初始值。",
     {},
     QRect(30, 84, 436, 40)},
};
const ui::DialogTemplate kClearTemplate{CDlgClearHisData::kIdd, u"历史数据清理", QSize(492, 240),
                                        kClearControls};

const ControlSpec kCapitalControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"回放初始资金", {}, QRect(16, 20, 100, 22)},
    {CCapitalManageDlg::kIdCapital, ControlKind::Edit, u"", {}, QRect(120, 18, 160, 24), ui::WS_BORDER},
};
const ui::DialogTemplate kCapitalTemplate{CCapitalManageDlg::kIdd, u"资金管理", QSize(492, 240),
                                          kCapitalControls};

constexpr int kLogoBitmap = 330;

// The order events and the sound choices of the sound page.
constexpr const char16_t* kEventNames[CLikeSetDlg::kEvents] = {u"下单", u"错误", u"挂单", u"成交", u"止损",
                                                               u"止盈", u"开多", u"开空", u"平多", u"平空",
                                                               u"反多", u"反空", u"警告"};
// file serves twice: it is the text stored for an event and the name of the sound played as a
// sample. Renaming one breaks the match with settings already stored.
struct SoundChoice {
    const char16_t* name;
    const char16_t* file;
};
// Positions count: 0 to 9 line up with the events of the same meaning. After that the lists part:
// event 12 is 警告, while choice 12 is 做多 and 警告 is choice 14.
constexpr SoundChoice kSoundChoices[CLikeSetDlg::kChoices] = {
    {u"下单", u"下单声音.wav"}, {u"下单错误", u"下单错误.wav"}, {u"挂单", u"挂单声音.wav"},
    {u"成交", u"成交声音.wav"}, {u"止损", u"止损.wav"},         {u"止盈", u"止盈.wav"},
    {u"开多", u"开多.wav"},     {u"开空", u"开空.wav"},         {u"平多", u"平多.wav"},
    {u"平空", u"平空.wav"},     {u"反手男", u"反手男.wav"},     {u"反手女", u"反手.wav"},
    {u"做多", u"做多.wav"},     {u"做空", u"做空.wav"},         {u"警告", u"警告.wav"},
};
// What an event shows when its stored file is empty: the choice at its own position, but 警告
// for the last event.
QString DisplayDefault(int event) {
    return QString::fromUtf16(
        kSoundChoices[event == CLikeSetDlg::kEvents - 1 ? CLikeSetDlg::kChoices - 1 : event].file);
}

std::vector<ControlSpec> SoundControls() {
    std::vector<ControlSpec> controls;
    for (int n = 0; n < CLikeSetDlg::kEvents; ++n) {
        // Seven events to a column: n = 9 gives column 1, row 2, hence x 256 and y 84. Adding n to
        // kFirstCombo and kFirstCheck lets the other methods find an event's controls without a
        // table.
        const int column = n / 7;
        const int row = n % 7;
        const int x = 20 + column * 236;
        const int y = 12 + row * 36;
        controls.push_back(
            {ui::IDC_STATIC, ControlKind::Static, kEventNames[n], {}, QRect(x, y + 3, 40, 20)});
        controls.push_back(
            {CLikeSetDlg::kFirstCombo + n, ControlKind::Combo, u"", {}, QRect(x + 44, y, 110, 24)});
        controls.push_back(
            {CLikeSetDlg::kFirstCheck + n, ControlKind::Check, u"开启", {}, QRect(x + 160, y + 2, 60, 20)});
    }
    return controls;
}
const std::vector<ControlSpec>& SoundControlTable() {
    static const std::vector<ControlSpec> controls = SoundControls();
    return controls;
}

// Both ends are allowed. The parameter is long long so that Save can test the entered value before
// narrowing it to 32 bits.
bool InCapitalRange(long long value) {
    return value >= CCapitalManageDlg::kMinCapital && value <= CCapitalManageDlg::kMaxCapital;
}

} // namespace

// path must begin with a slash, as it follows the port directly. With an empty host the call does
// nothing.
void Settings_OpenServicePage(const std::string& path) {
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServer);
    if (host.empty()) return;
    const std::string url = "http://" + host + ":" + std::to_string(port) + path;
    // The waiting call gets a thread of its own so that the window is not held up. url is captured
    // by value, since the detached thread can outlive this function's locals.
    std::thread([url] { Sys_RunProgramAndWait(url, ""); }).detach();
}

// ---- about ----

CDlgAboutSystem::CDlgAboutSystem(ui::Wnd* parent) : Dialog(kAboutTemplate, parent) {
    SetOwnerPaint(true);
    MapCommand(kIdLink, ui::STN_CLICKED, [] { Settings_OpenServicePage("/"); });
}

bool CDlgAboutSystem::OnInitDialog() {
    SetDlgItemText(kIdAccount, ui::Text_FromGbk(UserIdentity::GetUserId()));
    SetDlgItemText(kIdVersion, ui::Text_FromGbk(UserIdentity::GetSoftVersion()));
    SetDlgItemText(kIdCompiled, ui::Text_FromGbk(UserIdentity::GetCompileTime()));
    SetDlgItemText(kIdStarted, ui::Text_FromGbk(File_GetSysStartTime()));
    SetDlgItemText(kIdMarket, QString::fromUtf16(Sys_IsSpEdition() ? u"国外期货" : u"国内期货"));
    return true;
}

void CDlgAboutSystem::OnPaint(QPainter& dc) {
    // The background is filled first so that the logo lies on top. Its 70 by 70 square ends at x
    // 100, left of the groups that start at x 120; if the bitmap is null the place stays empty.
    dc.fillRect(GetClientRect(), GetWidget()->palette().window());
    const QPixmap logo = ui::Resource_Pixmap(kLogoBitmap);
    if (!logo.isNull()) dc.drawPixmap(QRect(30, 0, 70, 70), logo);
}

// ---- mail list ----

CDlgSendEmail::CDlgSendEmail(ui::Wnd* parent) : Dialog(kMailTemplate, parent) {
    MapCommand(kIdSave, ui::BN_CLICKED, [this] { OnSave(); });
}

// Shared by loading and saving so that both use the same file. The user id picks the folder and is
// also the key inside the file.
std::string CDlgSendEmail::ListPath() {
    return UI_UserDirPath(File_GetAppPath()) + UserIdentity::GetUserId() + "/NotehubNotifyList.json";
}

bool CDlgSendEmail::OnInitDialog() {
    JsonDocFile file;
    file.Open(ListPath());
    std::string addresses;
    file.GetValue(UserIdentity::GetUserId(), addresses);
    SetDlgItemText(kIdList, ui::Text_FromGbk(addresses));
    return true;
}

void CDlgSendEmail::OnSave() {
    JsonDocFile file;
    file.Open(ListPath());
    // The whole field is stored as one GBK string, semicolons included; it is not split here.
    file.SetValue(UserIdentity::GetUserId(), ui::Text_ToGbk(GetDlgItemText(kIdList)));
}

// ---- error report ----

CDlgSendErrInfo::CDlgSendErrInfo(ui::Wnd* parent) : Dialog(kReportTemplate, parent) {
    MapCommand(kIdSend, ui::BN_CLICKED, [this] { OnSend(); });
}

void CDlgSendErrInfo::OnSend() {
    const bool sent = UI_SendErrorInfo();
    ui::MessageBox(QString::fromUtf16(sent ? u"发送成功！" : u"发送失败！"),
                   QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
}

// ---- history data ----

CDlgClearHisData::CDlgClearHisData(ui::Wnd* parent) : Dialog(kClearTemplate, parent) {
    MapCommand(kIdClear, ui::BN_CLICKED, [this] { OnClear(); });
}

void CDlgClearHisData::OnClear() {
    // The list is fixed: nine paths under hisdata, one letter each, and update/code. A new history
    // path has to be added here to be cleared too.
    File_DeleteListedPaths({"hisdata/d", "hisdata/f", "hisdata/h", "hisdata/m", "hisdata/q", "hisdata/s",
                            "hisdata/t", "hisdata/w", "hisdata/y", "update/code"});
    ui::MessageBox(QString::fromUtf16(u"历史数据已清理。"), QString::fromUtf16(ui::kMessageCaption),
                   ui::MB_OK, this);
}

// ---- playback capital ----

CCapitalManageDlg::CCapitalManageDlg(ui::Wnd* parent) : Dialog(kCapitalTemplate, parent) {}

bool CCapitalManageDlg::OnInitDialog() {
    std::int32_t capital = 0;
    CCapitalManageFileToJson().Load(capital);
    // A stored sum outside the range is replaced by 100000000 in the field alone; the file is left
    // as it is until Save.
    SetDlgItemInt(kIdCapital, InCapitalRange(capital) ? capital : 100000000);
    return true;
}

// Returns false after the warning so that the settings dialog's OnOK can stay open; neither the
// file nor the global has been changed by then.
bool CCapitalManageDlg::Save() {
    const long long value = GetDlgItemInt(kIdCapital);
    if (!InCapitalRange(value)) {
        char text[128];
        std::snprintf(text, sizeof text, "回放初始资金设置范围（%d - %d）!", kMinCapital, kMaxCapital);
        ui::MessageBox(ui::Text_FromGbk(text), QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK | ui::MB_ICONWARNING, this);
        return false;
    }
    CCapitalManageFileToJson file;
    std::int32_t stored = 0;
    file.Load(stored); // the file object writes back the record it was loaded into
    stored = static_cast<std::int32_t>(value);
    file.Update();
    // The playback panel builds its settings dialog with this global, so the new capital reaches
    // the next one without a restart.
    g_playbackInitCapital = stored;
    File_SetConfigModify(UserIdentity::GetUserId(), "CapitalManage");
    return true;
}

// ---- order sounds ----

CLikeSetDlg::CLikeSetDlg(ui::Wnd* parent)
    : Dialog(ui::DialogTemplate{kIdd, u"声音设置", QSize(640, 350), SoundControlTable()}, parent) {}

bool CLikeSetDlg::OnInitDialog() {
    OrderSoundSetting stored;
    CSetOrderSoundFileToJson().Load(stored);
    const QFont font = ui::Font_Point(90, QString::fromUtf16(u"宋体"));
    for (int i = 0; i < kChoices; ++i) {
        // The sample buttons get the ids 1 to kChoices, which OnCommand turns back into an index.
        // Eight fit in a row: i = 14 goes to the second row at x 484, y 315.
        ui::Wnd* button = AddControl({i + 1,
                                      ControlKind::Button,
                                      kSoundChoices[i].name,
                                      {},
                                      QRect(40 + 74 * (i % 8), 285 + (i < 8 ? 0 : 30), 60, 21)});
        if (button != nullptr) button->SetFont(font);
    }
    for (int n = 0; n < kEvents; ++n) {
        QString current = ui::Text_FromGbk(stored.texts[static_cast<std::size_t>(n)]);
        if (current.isEmpty()) current = DisplayDefault(n);
        // Starts at the event's own position and keeps it if no choice has the stored file. Event
        // 12 with an empty text becomes 警告.wav, which differs from choice 12, 做多.wav, so the scan
        // runs and selects 14.
        int position = n;
        if (current != QString::fromUtf16(kSoundChoices[n].file))
            for (int i = 0; i < kChoices; ++i)
                if (current == QString::fromUtf16(kSoundChoices[i].file)) {
                    position = i;
                    break;
                }
        if (auto* combo = GetItem<ui::ComboBox>(kFirstCombo + n)) {
            combo->ResetContent();
            // Inserted at explicit positions so that the combo index equals the choice index,
            // which SaveSounds relies on.
            for (int i = 0; i < kChoices; ++i)
                combo->InsertString(i, QString::fromUtf16(kSoundChoices[i].name));
            combo->SetCurSel(position);
        }
        CheckDlgButton(kFirstCheck + n, current.isEmpty() ? ui::BST_UNCHECKED : ui::BST_CHECKED);
    }
    return true;
}

bool CLikeSetDlg::OnCommand(int id, int code) {
    // The range is tested before the base class gets the command, because in Win32 numbering 1 and
    // 2 are also IDOK and IDCANCEL and those two sample buttons could be taken for them.
    if (code != ui::BN_CLICKED || id < 1 || id > kChoices) return Dialog::OnCommand(id, code);
    ui::Sound_PlayFile(ui::Resource_SoundPath(QString::fromUtf16(kSoundChoices[id - 1].file)));
    return true;
}

// Works in two passes: the first hands the names to UI_SetOrderSoundName, the second copies every
// event's name back through UI_GetOrderSoundName into the record, so the file holds what the
// program uses.
void CLikeSetDlg::SaveSounds() {
    CSetOrderSoundFileToJson file;
    OrderSoundSetting stored;
    file.Load(stored); // the file object writes back the record it was loaded into
    for (int n = 0; n < kEvents; ++n) {
        if (IsDlgButtonChecked(kFirstCheck + n) != ui::BST_CHECKED) {
            UI_SetOrderSoundName(n, "");
            continue;
        }
        const auto* combo = GetItem<ui::ComboBox>(kFirstCombo + n);
        // A missing combo gives -1, which fails the test below like an empty selection does; the
        // event then keeps the name it had.
        const int chosen = combo ? combo->GetCurSel() : -1;
        if (chosen >= 0 && chosen < kChoices)
            UI_SetOrderSoundName(n, ui::Text_ToGbk(QString::fromUtf16(kSoundChoices[chosen].file)));
    }
    for (int n = 0; n < kEvents; ++n)
        stored.texts[static_cast<std::size_t>(n)] = UI_GetOrderSoundName(n);
    file.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), "SetOrderSound");
}
