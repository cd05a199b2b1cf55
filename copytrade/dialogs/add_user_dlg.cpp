/*
 * Runs the form that adds a followed account or changes an existing one. OnInitDialog loads the
 * contract tables and fills the fields, either from the stored user or from the saved presets.
 * OnConfirm reads the fields back, checks them, saves the presets and only then calls the copy
 * engine, so a refused input changes nothing outside the form. The contract list lives twice, in
 * items_ and in the list box, and both must keep the same order. Texts are GBK in the records and
 * are converted on the way to and from the controls.
 */
#include "copytrade/dialogs/add_user_dlg.h"

#include <algorithm>

#include "copytrade/copy_engine.h"
#include "copytrade/dialogs/company_picker_dlg.h"
#include "copytrade/dialogs/copy_texts.h"
#include "copytrade/dtary_set_file.h"
#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"
#include "foundation/user_settings.h"
#include "refdata/instrument_info.h"
#include "terminal/quotes/panekit_call.h"
#include "ui/controls.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

using Dlg = CAddUserDlg;
using ui::ControlKind;

// UDS_AUTOBUDDY ties a spin to the control created just before it, so each spin in kControls must
// directly follow its edit field.
constexpr unsigned kSpinStyle = ui::UDS_AUTOBUDDY | ui::UDS_ALIGNRIGHT | ui::UDS_SETBUDDYINT | ui::UDS_ARROWKEYS;
constexpr unsigned kCentredEdit = ui::ES_CENTER | ui::WS_BORDER;

// Rows are 34 pixels apart. Row 3 puts a label at y 122 and its field at 118; the label is 16 high
// and the field 24, so both centre on 130.
constexpr QRect Label(int row) {
    return QRect(16, 20 + row * 34, 64, 16);
}
constexpr QRect Field(int row, int width = 200) {
    return QRect(84, 16 + row * 34, width, 24);
}

const ui::ControlSpec kControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"期货公司", {}, Label(0)},
    {Dlg::kIdCompany, ControlKind::Edit, u"", {}, Field(0, 168), kCentredEdit | ui::ES_READONLY},
    {Dlg::kIdCompanyPicker, ControlKind::Button, u"...", {}, QRect(256, 16, 28, 24)},
    {ui::IDC_STATIC, ControlKind::Static, u"账号", {}, Label(1)},
    {Dlg::kIdAccount, ControlKind::Edit, u"", {}, Field(1), kCentredEdit},
    {ui::IDC_STATIC, ControlKind::Static, u"交易密码", {}, Label(2)},
    {Dlg::kIdPassword, ControlKind::Edit, u"", {}, Field(2), kCentredEdit | ui::ES_PASSWORD},
    {ui::IDC_STATIC, ControlKind::Static, u"跟单方向", {}, Label(3)},
    {Dlg::kIdDirection, ControlKind::Combo, u"", {}, Field(3)},
    {ui::IDC_STATIC, ControlKind::Static, u"跟单操作", {}, Label(4)},
    {Dlg::kIdOperate, ControlKind::Combo, u"", {}, Field(4)},
    {ui::IDC_STATIC, ControlKind::Static, u"跟单价格", {}, Label(5)},
    {Dlg::kIdPrice, ControlKind::Combo, u"", {}, Field(5)},
    {ui::IDC_STATIC, ControlKind::Static, u"追价", {}, Label(6)},
    {Dlg::kIdJump, ControlKind::Edit, u"", {}, QRect(100, 220, 68, 24), kCentredEdit | ui::ES_NUMBER},
    {Dlg::kIdJumpSpin, ControlKind::Spin, u"", {}, QRect(168, 220, 16, 24), kSpinStyle},
    {ui::IDC_STATIC, ControlKind::Static, u"跳", {}, QRect(192, 224, 30, 16)},
    // The two radio buttons of one group stand together in the table.
    {Dlg::kIdFixed, ControlKind::Radio, u"固定手数", {}, QRect(16, 254, 80, 24), ui::WS_GROUP},
    {Dlg::kIdTimes, ControlKind::Radio, u"倍数手数", {}, QRect(16, 288, 80, 24)},
    {Dlg::kIdHandnum, ControlKind::Edit, u"", {}, QRect(100, 254, 68, 24), kCentredEdit | ui::ES_NUMBER},
    {Dlg::kIdHandnumSpin, ControlKind::Spin, u"", {}, QRect(168, 254, 16, 24), kSpinStyle},
    {ui::IDC_STATIC, ControlKind::Static, u"手", {}, QRect(192, 258, 30, 16)},
    {Dlg::kIdTimesHandnum, ControlKind::Edit, u"", {}, QRect(100, 288, 68, 24), kCentredEdit | ui::ES_NUMBER},
    {Dlg::kIdTimesSpin, ControlKind::Spin, u"", {}, QRect(168, 288, 16, 24), kSpinStyle},
    {ui::IDC_STATIC, ControlKind::Static, u"倍", {}, QRect(192, 292, 30, 16)},
    {ui::IDC_STATIC, ControlKind::Static, u"跟单合约", {}, QRect(304, 20, 120, 16)},
    {Dlg::kIdContracts, ControlKind::List, u"", {}, QRect(304, 40, 180, 204)},
    {Dlg::kIdAllContracts, ControlKind::Button, u"跟所有合约", {}, QRect(304, 254, 86, 26)},
    {Dlg::kIdPickContract, ControlKind::Button, u"选择跟单合约", {}, QRect(396, 254, 88, 26)},
    {Dlg::kIdDeleteContract, ControlKind::Button, u"删除合约", {}, QRect(304, 288, 86, 26)},
    {Dlg::kIdConfirm, ControlKind::Button, u"添加", {}, QRect(130, 334, 90, 28), ui::BS_DEFPUSHBUTTON},
    {Dlg::kIdClose, ControlKind::Button, u"关闭", {}, QRect(280, 334, 90, 28)},
};

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"添加用户", QSize(500, 380), kControls};

struct Choice {
    const char16_t* text;
    std::int32_t value;
};
// ShowPresets gets the list index by subtracting kDtaryOpenOnly from the stored value, so these
// entries must stay in the numeric order of their constants.
constexpr Choice kDirections[] = {{u"只跟开仓", kDtaryOpenOnly}, {u"只跟平仓", kDtaryCloseOnly}, {u"开平全跟", kDtaryOpenClose}};
constexpr Choice kOperates[] = {{u"顺跟", kDtarySameSide}, {u"反跟", kDtaryOppositeSide}};
// The positions 0, 1 and 2 are written out in ShowPresets; reordering this table means changing
// them there too.
constexpr Choice kPrices[] = {{u"对手价", kDtaryOpponentPrice}, {u"现价", kDtaryLastPrice}, {u"涨停价", kDtaryLimitPrice}};

// Selects the first entry, so a combo has a valid choice even before ShowPresets runs.
template <std::size_t N> void Fill(ui::ComboBox& combo, const Choice (&choices)[N]) {
    combo.ResetContent();
    for (const Choice& c : choices)
        combo.AddString(QString::fromUtf16(c.text));
    combo.SetCurSel(0);
}

// Inverse of Fill: the row number indexes the same table. With nothing selected GetCurSel is
// negative, and the clamp turns it into 0, the first choice; for the two entries of kOperates the
// result stays within 0 to 1.
template <std::size_t N> std::int32_t ValueOf(const ui::ComboBox& combo, const Choice (&choices)[N]) {
    const int sel = std::clamp(combo.GetCurSel(), 0, static_cast<int>(N) - 1);
    return choices[sel].value;
}

// Carries over just the seven fields ShowPresets reads, so one display routine serves both presets
// and stored users. The cancel and resend settings are left out because this form has no controls
// for them.
DtaryUserInfo FromSetting(const DtarySetting& s) {
    DtaryUserInfo u;
    u.emDirection = s.emDirection;
    u.emOperate = s.emOperate;
    u.emDtaryPrice = s.emDtaryPrice;
    u.emType = s.emType;
    u.nHandnum = s.nHandnum;
    u.nTimesHandnum = s.nTimesHandnum;
    u.nJump = s.nJump;
    return u;
}

} // namespace

CAddUserDlg::CAddUserDlg(ui::Wnd* parent) : ui::Dialog(kTemplate, parent) {
    MapCommand(kIdConfirm, ui::BN_CLICKED, [this] { OnConfirm(); });
    MapCommand(kIdClose, ui::BN_CLICKED, [this] { EndDialog(ui::IDCANCEL); });
    MapCommand(kIdCompanyPicker, ui::BN_CLICKED, [this] { OnPickCompany(); });
    MapCommand(kIdPickContract, ui::BN_CLICKED, [this] { OnPickContract(); });
    MapCommand(kIdDeleteContract, ui::BN_CLICKED, [this] { OnDeleteContract(); });
    // An empty list already follows every contract.
    MapCommand(kIdAllContracts, ui::BN_CLICKED, [] {});
}

// Only remembers the key. The lookup waits for OnInitDialog, which falls back to add mode when the
// key finds no user.
void CAddUserDlg::SetModifyMode(const std::string& key) {
    modify_ = true;
    key_ = key;
}

// The combos must be filled before ShowPresets, which selects by index.
bool CAddUserDlg::OnInitDialog() {
    EnableKeyPreview(true);
    // These copies stay in members because OnPickContract later hands their addresses to the
    // contract picker.
    CFuturesInstrumentInfo::CopyGoodsTables(goods_, products_, contracts_);
    historyPath_ = File_GetFullPath(File_GetUserSetFilePath(kUserFileSelectedContract));
    Fill(*GetItem<ui::ComboBox>(kIdDirection), kDirections);
    Fill(*GetItem<ui::ComboBox>(kIdOperate), kOperates);
    Fill(*GetItem<ui::ComboBox>(kIdPrice), kPrices);
    CheckRadioButton(kIdFixed, kIdTimes, kIdFixed);
    GetItem<ui::SpinButton>(kIdJumpSpin)->SetRange(0, 10000);
    // The volumes start at 1, matching the minimum OnConfirm enforces, while the jump may be 0.
    GetItem<ui::SpinButton>(kIdHandnumSpin)->SetRange(1, 10000);
    GetItem<ui::SpinButton>(kIdTimesSpin)->SetRange(1, 10000);
    SetDlgItemInt(kIdHandnum, 1);
    SetDlgItemInt(kIdTimesHandnum, 1);

    // The lookup runs only in change mode, and its result in user_ later serves OnConfirm as the
    // base record and the source of the kept password.
    if (modify_ && Qry_GetUserInfo(key_, user_)) {
        SetWindowText(u"修改数据"_s);
        SetDlgItemText(kIdConfirm, u"修改"_s);
        SetDlgItemText(kIdCompany, ui::Text_FromGbk(user_.strFutCom));
        SetDlgItemText(kIdAccount, ui::Text_FromGbk(user_.strId));
        // The stored password is never shown: an empty field keeps it.
        for (int id : {kIdCompany, kIdCompanyPicker, kIdAccount})
            EnableItem(id, false);
        // OnConfirm joins the items with "|", so the stored list is split at the same sign.
        // Skipping empty parts keeps an empty list from showing a blank row.
        std::vector<std::string> parts;
        Fun_SplitString(user_.strCodeList, "|", parts);
        for (const std::string& part : parts)
            if (!part.empty()) AddContractItem(part);
        ShowPresets(user_);
    } else {
        // An unknown key turns the form into an add, so OnConfirm starts from a fresh record and
        // demands a password.
        modify_ = false;
        DtarySetting s;
        CDtarySetFileToJson().Load(s);
        ShowPresets(FromSetting(s));
    }
    return true;
}

// Unknown values still give a selection: direction and price fall back to the first entry, while
// an operation other than kDtarySameSide shows the second and a type other than kDtaryFixedVolume
// shows the multiple. Volumes below 1 are raised, so a stored 0 appears as 1.
void CAddUserDlg::ShowPresets(const DtaryUserInfo& s) {
    GetItem<ui::ComboBox>(kIdDirection)
        ->SetCurSel(s.emDirection >= kDtaryOpenOnly && s.emDirection <= kDtaryOpenClose ? s.emDirection - kDtaryOpenOnly
                                                                                         : 0);
    GetItem<ui::ComboBox>(kIdOperate)->SetCurSel(s.emOperate == kDtarySameSide ? 0 : 1);
    GetItem<ui::ComboBox>(kIdPrice)->SetCurSel(s.emDtaryPrice == kDtaryLastPrice    ? 1
                                               : s.emDtaryPrice == kDtaryLimitPrice ? 2
                                                                                    : 0);
    CheckRadioButton(kIdFixed, kIdTimes, s.emType == kDtaryFixedVolume ? kIdFixed : kIdTimes);
    SetDlgItemInt(kIdHandnum, std::max(s.nHandnum, 1));
    SetDlgItemInt(kIdTimesHandnum, std::max(s.nTimesHandnum, 1));
    SetDlgItemInt(kIdJump, s.nJump);
}

// Each failed check warns and returns with the form still open, so the user can correct the input.
void CAddUserDlg::OnConfirm() {
    const std::string company = ui::Text_ToGbk(GetDlgItemText(kIdCompany));
    const std::string account = ui::Text_ToGbk(GetDlgItemText(kIdAccount));
    std::string password = ui::Text_ToGbk(GetDlgItemText(kIdPassword));
    // Must come before the empty check below, or a change that leaves the field blank would be
    // refused.
    if (modify_ && password.empty()) password = user_.strPwd;
    if (company.empty()) return Copy_Warn(u"请选择期货公司", this);
    if (account.empty()) return Copy_Warn(u"请输入账号", this);
    if (account == CFuturesInstrumentInfo::GetUserId()) return Copy_Warn(u"不能添加主账户", this);
    if (password.empty()) return Copy_Warn(u"请输入交易密码", this);

    // Starting from user_ keeps the fields of the stored record that this form does not show.
    DtaryUserInfo u = modify_ ? user_ : DtaryUserInfo{};
    u.strFutCom = company;
    u.strId = account;
    u.strPwd = password;
    u.emDirection = ValueOf(*GetItem<ui::ComboBox>(kIdDirection), kDirections);
    u.emOperate = ValueOf(*GetItem<ui::ComboBox>(kIdOperate), kOperates);
    u.emDtaryPrice = ValueOf(*GetItem<ui::ComboBox>(kIdPrice), kPrices);
    u.nJump = static_cast<std::int32_t>(GetDlgItemInt(kIdJump));
    u.emType = IsDlgButtonChecked(kIdFixed) == ui::BST_CHECKED ? kDtaryFixedVolume : kDtaryTimesVolume;
    u.nHandnum = static_cast<std::int32_t>(GetDlgItemInt(kIdHandnum));
    u.nTimesHandnum = static_cast<std::int32_t>(GetDlgItemInt(kIdTimesHandnum));
    // Both volumes are checked whichever radio button is set, so a 0 in the unused field also
    // blocks the confirmation.
    if (u.nHandnum < 1 || u.nTimesHandnum < 1) return Copy_Warn(u"固定手数和倍数手数最少为1", this);
    u.strCodeList.clear();
    // The sign goes before every item but the first: "A" and "B" become "A|B", and no items give
    // an empty text.
    for (std::size_t i = 0; i < items_.size(); ++i)
        u.strCodeList += (i ? "|" : "") + items_[i];

    CDtarySetFileToJson file;
    DtarySetting s;
    // Loading first preserves the cancel and resend settings, which belong to the other settings
    // dialog. Update takes no record and writes the one given to Load, so s must outlive that
    // call.
    file.Load(s);
    s.emDirection = u.emDirection;
    s.emOperate = u.emOperate;
    s.emDtaryPrice = u.emDtaryPrice;
    s.emType = u.emType;
    s.nHandnum = u.nHandnum;
    s.nTimesHandnum = u.nTimesHandnum;
    s.nJump = u.nJump;
    // The presets are saved before the engine is asked, so they persist even when the add below is
    // refused.
    file.Update();

    if (modify_) {
        Qry_ModifyUser(u);
    } else if (!Qry_LoginUser(u, true)) {
        return Copy_Tell(u"账号已经添加!", this);
    }
    // Set only once the engine call has gone through, so after IDOK User() returns the confirmed
    // data.
    user_ = u;
    EndDialog(ui::IDOK);
}

// The company field is read-only, so in add mode this picker is how it gets its text. Leaving the
// picker without IDOK keeps the earlier name.
void CAddUserDlg::OnPickCompany() {
    CAddDlg picker(this);
    if (picker.DoModal() != ui::IDOK) return;
    SetDlgItemText(kIdCompany, ui::Text_FromGbk(picker.GetCompany()));
}

// The contract picker is reached by function name at run time; when it cannot be bound, the list
// stays as it is.
void CAddUserDlg::OnPickContract() {
    const auto show = Panekit_Bind<ShowDlgFn>("ShowDlg", PanekitWording::kPlain, this);
    if (show == nullptr) return;
    ContractChoice choice;
    if (show(&choice, &goods_, &products_, &contracts_, historyPath_) != ui::IDOK) return;
    // Two spaces are added to the code, so "ab12" is listed and stored as "ab12  ". Duplicates are
    // found by comparing the whole text, spaces included.
    if (!choice.code.empty()) AddContractItem(choice.code + "  ");
}

// Adds to both lists at the end, so row i of the list box stays items_[i], which OnDeleteContract
// relies on.
void CAddUserDlg::AddContractItem(const std::string& item) {
    if (std::find(items_.begin(), items_.end(), item) != items_.end()) return;
    items_.push_back(item);
    GetItem<ui::ListBox>(kIdContracts)->AddString(ui::Text_FromGbk(item));
}

void CAddUserDlg::OnDeleteContract() {
    auto* list = GetItem<ui::ListBox>(kIdContracts);
    const int sel = list->GetCurSel();
    // Without a selection the index is negative, and nothing is deleted.
    if (sel < 0 || sel >= static_cast<int>(items_.size())) return;
    list->DeleteString(sel);
    // Removing the same index from both lists keeps them aligned: after row 1 of three goes, the
    // old row 2 is row 1 in each.
    items_.erase(items_.begin() + sel);
}

// Returning true consumes the key. Enter confirms directly, and Escape is swallowed without action
// so it cannot discard the input; other keys pass on.
bool CAddUserDlg::PreTranslateKey(const ui::KeyEvent& e) {
    if (e.virtualKey == ui::VK_RETURN) {
        OnConfirm();
        return true;
    }
    return e.virtualKey == ui::VK_ESCAPE;
}
