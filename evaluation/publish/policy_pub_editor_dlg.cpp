/*
 * Runs the form in which a user describes a strategy and publishes it. OnInitDialog loads the
 * tables that the two pickers hand to dialogs bound by name at run time. OnPublish copies the
 * fields into an offer and starts a worker thread, which posts its outcome back as kPublishDone.
 * OnPublishDone then joins the thread, restores the buttons and reports. A joinable publishing_ is
 * what marks a publishing as under way.
 */
#include "evaluation/publish/policy_pub_editor_dlg.h"

#include "foundation/default_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/user_settings.h"
#include "terminal/quotes/panekit_call.h"
#include "ui/controls.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CDlgPolicyPubEditor;

// CBS_SORT orders the entries by their text, so a position in a list need not match the arrays
// below. The form reads the chosen texts and not their positions.
constexpr unsigned kList = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL;
// The publish button starts disabled to match the agreement box, which starts unchecked.
constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Static, u"策略名称", {}, QRect(10, 14, 80, 20)},
    {D::kIdName, ControlKind::Edit, u"", {}, QRect(95, 10, 290, 24)},
    {D::kIdPickStrategy, ControlKind::Button, u"...", {}, QRect(390, 10, 40, 24)},
    {IDC_STATIC, ControlKind::Static, u"适合品种", {}, QRect(10, 46, 80, 20)},
    {D::kIdContract, ControlKind::Edit, u"", {}, QRect(95, 42, 290, 24)},
    {D::kIdPickContract, ControlKind::Button, u"...", {}, QRect(390, 42, 40, 24)},
    {IDC_STATIC, ControlKind::Static, u"持仓类型", {}, QRect(10, 78, 80, 20)},
    {D::kIdHolding, ControlKind::Combo, u"", {}, QRect(95, 74, 120, 24), kList},
    {IDC_STATIC, ControlKind::Static, u"风格类型", {}, QRect(230, 78, 70, 20)},
    {D::kIdStyle, ControlKind::Combo, u"", {}, QRect(310, 74, 120, 24), kList},
    {IDC_STATIC, ControlKind::Static, u"租售", {}, QRect(10, 110, 80, 20)},
    {D::kIdRentOrSale, ControlKind::Combo, u"", {}, QRect(95, 106, 120, 24), kList},
    {IDC_STATIC, ControlKind::Static, u"优惠价", {}, QRect(10, 142, 80, 20)},
    {D::kIdDiscount, ControlKind::Edit, u"", {}, QRect(95, 138, 96, 24)},
    {IDC_STATIC, ControlKind::Static, u"元", {}, QRect(196, 142, 20, 20)},
    {IDC_STATIC, ControlKind::Static, u"市场价", {}, QRect(230, 142, 70, 20)},
    {D::kIdMarket, ControlKind::Edit, u"", {}, QRect(310, 138, 96, 24)},
    {IDC_STATIC, ControlKind::Static, u"元", {}, QRect(411, 142, 20, 20)},
    {IDC_STATIC, ControlKind::Static, u"策略详细描述", {}, QRect(10, 174, 120, 20)},
    {D::kIdDescription, ControlKind::Edit, u"", {}, QRect(10, 196, 420, 110), ES_MULTILINE | WS_VSCROLL},
    {D::kIdRules, ControlKind::Edit, u"", {}, QRect(10, 314, 420, 150), ES_MULTILINE | ES_READONLY | WS_VSCROLL},
    {D::kIdAgree, ControlKind::Check, u"同意策略协议", {}, QRect(10, 478, 140, 24)},
    {D::kIdPublish, ControlKind::Button, u"发布到官网", {}, QRect(220, 474, 100, 30), BS_DEFPUSHBUTTON | WS_DISABLED},
    {IDCANCEL, ControlKind::Button, u"取消", {}, QRect(330, 474, 100, 30)},
};
// The size leaves a margin of 10 around the controls: the cancel button ends at 330 + 100 = 430
// across and 474 + 30 = 504 down.
constexpr DialogTemplate kTemplate{D::kIdd, u"编辑策略商品信息", {440, 514}, kControls};

constexpr const char16_t* kHoldings[] = {u"日内", u"隔夜"};
constexpr const char16_t* kStyles[] = {u"趋势", u"波段", u"盘整", u"短线", u"高频", u"组合"};
constexpr const char16_t* kRentOrSale[] = {u"出租", u"出售"};

// An application message box, captioned as every box of the suite.
void Tell(const QString& text, Wnd* owner) {
    MessageBox(text, QString::fromUtf16(kMessageCaption), MB_OK, owner);
}

// The count is deduced from the array, so an added entry needs no other change.
template <std::size_t N> void Fill(ComboBox& combo, const char16_t* const (&items)[N]) {
    for (const char16_t* item : items)
        combo.AddString(QString::fromUtf16(item));
    combo.SetCurSel(-1); // every text starts empty
}

} // namespace

CDlgPolicyPubEditor::CDlgPolicyPubEditor(std::string userId, Wnd* parent)
    : Dialog(kTemplate, parent), userId_(std::move(userId)) {
    MapCommand(kIdPublish, BN_CLICKED, [this] { OnPublish(); });
    MapCommand(kIdPickStrategy, BN_CLICKED, [this] { OnPickStrategy(); });
    MapCommand(kIdPickContract, BN_CLICKED, [this] { OnPickContract(); });
    // Follows the box both ways: clearing it locks the publish button again.
    MapCommand(kIdAgree, BN_CLICKED, [this] { EnableItem(kIdPublish, IsDlgButtonChecked(kIdAgree) == BST_CHECKED); });
    // The worker sends the enum as an integer in the message's first parameter, and it is cast
    // back here.
    MapMessage(kPublishDone, [this](std::intptr_t outcome) { OnPublishDone(static_cast<PublishOutcome>(outcome)); });
}

// Waits for a worker that is still running. Destroying a joinable std::thread would end the
// process.
CDlgPolicyPubEditor::~CDlgPolicyPubEditor() {
    if (publishing_.joinable()) publishing_.join();
}

// Closing is ignored while the worker runs, whichever way it was asked for; otherwise the
// destructor could block the window's thread until the server had answered.
void CDlgPolicyPubEditor::OnCancel() {
    if (!IsPublishing()) Dialog::OnCancel();
}

QString CDlgPolicyPubEditor::PublisherRules() {
    const QString phone = Text_FromGbk(SupervisionPhone());
    // The literals up to the suffix are joined into a single QString before the phone number is
    // appended.
    return u"1.发布者务必真实描述发布的策略，适合那些期货品种，那些合约，包括测试的合约，周期，时间，收益和风险情况。\r\n"
           u" 2.发布者不能吹嘘，夸大其策略的功效，不能发布保证盈利等承诺的言词，更不能向投资者承诺稳定收益等。\r\n"
           u" 3.发布者发布的策略，需要通过雀弓远帆雀弓评测系统两年左右的TIＣＫ数据，TICK评测达标后，才能上市销售。\r\n"
           u" 4.发布者的策略成功销售后，出租策略免费3天，出售策略免费7天，发布者所得100%，只需缴纳10%的服务费。\r\n"
           u" 5.投资有风险，入市需谨慎，雀弓发布的策略，只对用户提供参考，不保证稳定盈利，其风险用户自行承担。\r\n"
           u"6.凡是浮夸欺诈，违规对用户承诺保证收益等（请拨打监督电话"_s +
           phone + u"）举报。"_s;
}

bool CDlgPolicyPubEditor::OnInitDialog() {
    Dialog::OnInitDialog();
    Fill(*GetItem<ComboBox>(kIdHolding), kHoldings);
    Fill(*GetItem<ComboBox>(kIdStyle), kStyles);
    Fill(*GetItem<ComboBox>(kIdRentOrSale), kRentOrSale);
    CFuturesInstrumentInfo::CopyGoodsTables(goods_, products_, contracts_);
    // A failed load may leave part of a list, so it is emptied and the strategy picker gets no
    // entries instead of some.
    if (!File_LoadFormulaList(formulas_, userId_)) formulas_.clear();
    SetDlgItemText(kIdRules, PublisherRules());
    return true;
}

// The name field changes only when the picker returns IDOK; a function that cannot be bound ends
// the command without touching the form.
void CDlgPolicyPubEditor::OnPickStrategy() {
    const auto show = Panekit_Bind<ShowSelectIndexDlgFn>("ShowSelectIndexDlg", PanekitWording::kExclaimed, this);
    if (show == nullptr) return;
    std::string name;
    if (show(&name, &formulas_) == IDOK) SetDlgItemText(kIdName, Text_FromGbk(name));
}

void CDlgPolicyPubEditor::OnPickContract() {
    const auto show = Panekit_Bind<ShowDlgFn>("ShowDlg", PanekitWording::kExclaimed, this);
    if (show == nullptr) return;
    ContractChoice choice;
    // The picker also gets the path of the user's file of selected contracts.
    const std::string history = File_GetFullPath(File_GetUserSetFilePath(kUserFileSelectedContract));
    if (show(&choice, &goods_, &products_, &contracts_, history) == IDOK)
        SetDlgItemText(kIdContract, Text_FromGbk(choice.name));
}

void CDlgPolicyPubEditor::OnPublish() {
    // Checks the agreement again at the moment of publishing, so the rule does not rest on the
    // button's state alone.
    if (IsDlgButtonChecked(kIdAgree) != BST_CHECKED) {
        Tell(u"您尚未同意策略协议!"_s, this);
        return;
    }
    const auto text = [this](int id) { return GetDlgItemText(id).toStdWString(); };
    PolicyOffer offer;
    offer.name = text(kIdName);
    offer.contract = text(kIdContract);
    offer.holding = text(kIdHolding);
    offer.style = text(kIdStyle);
    offer.rentOrSale = text(kIdRentOrSale);
    offer.discountPrice = text(kIdDiscount);
    offer.marketPrice = text(kIdMarket);
    offer.description = text(kIdDescription);
    // Assigning to a publishing_ that is still joinable would end the process, so a second press
    // has to stop here.
    if (IsPublishing()) return;
    // Both buttons stay locked until OnPublishDone, which runs for every outcome.
    EnableItem(kIdPublish, false);
    EnableItem(IDCANCEL, false);
    const Hwnd self = GetSafeHwnd();
    // The worker gets copies of the offer and the user id and a plain window handle, so it never
    // reads the dialog's members. Posting the result moves all further work on controls and
    // message boxes back to the window's thread.
    publishing_ = std::thread([offer, user = userId_, self] {
        PostMessage(self, kPublishDone, static_cast<std::intptr_t>(Policy_Publish(offer, user)));
    });
}

void CDlgPolicyPubEditor::OnPublishDone(PublishOutcome outcome) {
    // Joined before the message boxes and EndDialog: until then IsPublishing stays true and
    // OnCancel refuses to close. The wait is short, since posting is the last thing the worker
    // does.
    if (publishing_.joinable()) publishing_.join();
    // The box is read afresh because it stays usable during the publishing and may have been
    // cleared meanwhile.
    EnableItem(kIdPublish, IsDlgButtonChecked(kIdAgree) == BST_CHECKED);
    EnableItem(IDCANCEL, true);
    switch (outcome) {
    case PublishOutcome::Published:
        Tell(u"策略发布成功。"_s, this);
        EndDialog(IDOK);
        return;
    case PublishOutcome::FieldRefused:
        Tell(u"策略信息中不能含有字符“|”！"_s, this);
        return;
    // The packing step has already shown its own message, so a second box would repeat it. The
    // form stays open for another try.
    case PublishOutcome::Refused:
        return;
    case PublishOutcome::NotPacked:
    case PublishOutcome::NotUploaded:
    case PublishOutcome::NotConfirmed:
        Tell(u"策略发布失败。"_s, this);
        return;
    }
}
