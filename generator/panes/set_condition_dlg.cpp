/*
 * Builds a scrollable form on which the user composes conditions, and forwards its commands to the
 * target window. FillOperands loads the comparator row, and BuildQuickSelections replaces the
 * check boxes with those of the given texts. The window that gets a command reads the choices back
 * through the text getters and the GetChecked methods. Scrolling moves the child windows
 * themselves, so code that places controls later has to allow for the current scroll position.
 */
#include "generator/panes/set_condition_dlg.h"

#include <algorithm>

#include "generator/app/generator_command.h"
#include "generator/app/policy_controls.h"
#include "ui/font.h"

using namespace ui;

namespace {

// The control ids are the command ids, so OnCommand forwards them without translation. A button
// added here must also join the id list in the scroll callback, or it stays put while the rest
// moves.
constexpr ControlSpec kControls[] = {
    {kCmdNewPolicy, ControlKind::Button, u"新建策略", {}, {10, 6, 92, 26}},
    {kCmdSave, ControlKind::Button, u"保存策略", {}, {107, 6, 92, 26}},
    {kCmdSaveCompile, ControlKind::Button, u"保存并编译策略", {}, {204, 6, 110, 26}},
    {kCmdPreview, ControlKind::Button, u"预览策略", {}, {319, 6, 92, 26}},
    {kCmdBacktest, ControlKind::Button, u"回测评估", {}, {416, 6, 92, 26}},
    {kCmdRecords, ControlKind::Button, u"评测记录", {}, {513, 6, 92, 26}},
    {kCmdAbout, ControlKind::Button, u"关于", {}, {610, 6, 60, 26}},
};
constexpr DialogTemplate kTemplate{CDlgSetPolicyCondition::kIdd, u"", {775, 380}, kControls};

constexpr int kBoxWidth = 150, kBoxHeight = 20, kPerRow = 5;
constexpr int kContentWidth = 200, kContentHeight = 600;

// These words, up and down, describe the left operand alone, so the right one is switched off for
// them.
bool IsOneOperandWord(const QString& word) {
    return word == QStringLiteral("向上") || word == QStringLiteral("向下");
}

} // namespace

CDlgSetPolicyCondition::CDlgSetPolicyCondition(Wnd* parent, Wnd* target)
    : Dialog(kTemplate, parent), target_(target), font_(Font_Point(88, QString::fromUtf16(u"宋体"))) {
    // Both bars share one handler; the flag is true for the vertical bar.
    MapNotify(ParamScrollHelper::kVBarId, kSbnScroll, [this](const ScrollRequest& r) { scroll_.OnScroll(true, r); });
    MapNotify(ParamScrollHelper::kHBarId, kSbnScroll, [this](const ScrollRequest& r) { scroll_.OnScroll(false, r); });
    Generator_CreatePane(*this);
}

CDlgSetPolicyCondition::~CDlgSetPolicyCondition() {
    // The quick buttons go before their parent window. If OnDestroy calls ClearQuick again, it
    // finds empty lists.
    ClearQuick();
    if (IsWindow()) DestroyWindow();
}

// The caller must keep the returned pointer, since it owns the button. The rectangle is in the
// pane's current, already scrolled coordinates.
std::unique_ptr<Button> CDlgSetPolicyCondition::MakeButton(const QString& text, unsigned style, const QRect& rect, int id) {
    auto button = std::make_unique<Button>();
    button->Create(text, WS_VISIBLE | style, rect, this, id);
    button->SetFont(font_);
    return button;
}

bool CDlgSetPolicyCondition::OnInitDialog() {
    const auto add = [this](const char16_t* text, unsigned style, QRect rect, int id) {
        rowControls_.emplace_back(MakeButton(QString::fromUtf16(text), style, rect, id));
    };
    // Rectangles in this row are given by two corners, and QRect counts both: 10 to 730 by 40 to
    // 95 is 721 wide and 56 high.
    add(u"组合选择", BS_GROUPBOX, QRect(QPoint(10, 40), QPoint(730, 95)), kIdRowGroup);
    condition1_.Create({}, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, QRect(QPoint(20, 60), QPoint(130, 85)), this,
                       kIdCondition1);
    operator_.Create({}, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, QRect(QPoint(140, 60), QPoint(190, 85)), this,
                     kIdOperator);
    // CBS_DROPDOWN, unlike the other two boxes, lets the user type a value that is not in the
    // list.
    condition2_.Create({}, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, QRect(QPoint(200, 60), QPoint(310, 85)), this,
                       kIdCondition2);
    for (ComboBox* box : {&condition1_, &operator_, &condition2_})
        box->SetFont(font_);
    add(u"加入开多条件", BS_PUSHBUTTON, QRect(QPoint(320, 60), QPoint(410, 85)), kCmdAddOpenLong);
    add(u"加入平多条件", BS_PUSHBUTTON, QRect(QPoint(420, 60), QPoint(510, 85)), kCmdAddCloseLong);
    add(u"加入开空条件", BS_PUSHBUTTON, QRect(QPoint(520, 60), QPoint(610, 85)), kCmdAddOpenShort);
    add(u"加入平空条件", BS_PUSHBUTTON, QRect(QPoint(620, 60), QPoint(710, 85)), kCmdAddCloseShort);
    scroll_.AttachWnd(this, [this](int dx, int dy) {
        // Gathered afresh on every scroll, because BuildQuickSelections destroys and recreates the
        // quick controls. A control left out of this list would not move with the page.
        std::vector<Wnd*> content{&condition1_, &operator_, &condition2_};
        for (const auto* list : {&rowControls_, &longSide_, &shortSide_, &others_})
            for (const auto& w : *list)
                content.push_back(w.get());
        for (int id : {kCmdNewPolicy, kCmdSave, kCmdSaveCompile, kCmdPreview, kCmdBacktest, kCmdRecords, kCmdAbout})
            content.push_back(GetDlgItem(id));
        // GetDlgItem may find nothing, so null and windowless entries are passed over.
        for (Wnd* w : content)
            if (w != nullptr && w->IsWindow()) w->MoveWindow(w->GetRectInParent().translated(dx, dy));
    });
    scroll_.SetDisplaySize(kContentWidth, kContentHeight);
    return true;
}

void CDlgSetPolicyCondition::FillOperands(const QStringList& left, const QStringList& right,
                                          const QStringList& operators) {
    for (ComboBox* box : {&condition1_, &operator_, &condition2_})
        box->ResetContent();
    // This box is editable, so its text is cleared apart from its items.
    condition2_.SetWindowText({});
    // One empty list leaves all three boxes empty, and the enabled state of condition 2 stays as
    // it was.
    if (left.isEmpty() || right.isEmpty() || operators.isEmpty()) return;
    for (const QString& text : left)
        condition1_.AddString(text);
    for (const QString& text : right)
        condition2_.AddString(text);
    for (const QString& text : operators)
        operator_.AddString(text);
    for (ComboBox* box : {&condition1_, &operator_, &condition2_})
        box->SetCurSel(0);
    // In Win32, selecting from code raises no CBN_SELCHANGE, so the first operator's effect on
    // condition 2 is applied by hand.
    OperatorChanged();
}

void CDlgSetPolicyCondition::ClearQuick() {
    for (auto* list : {&longSide_, &shortSide_, &others_}) {
        for (auto& w : *list)
            if (w->IsWindow()) w->DestroyWindow();
        list->clear();
    }
}

int CDlgSetPolicyCondition::BuildGroup(const QStringList& texts, int top, const QString& caption, int firstButton,
                                       const QString& firstText, int secondButton, const QString& secondText,
                                       int belowButtons, std::vector<std::unique_ptr<Button>>& boxes) {
    // `top` is a page position; subtracting the scroll offset gives where it lies in the window
    // now.
    const int originY = top - scroll_.ScrollPos().y();
    // Starting with a full row makes the first non-empty text open one, so y begins one row too
    // high. With top 120 and no scroll, y starts at 120 and the first row lands at 145. Six texts
    // fill x = 20, 175, 330, 485 and 640, then wrap to y = 170.
    int x = 20, y = originY + 25 - (kBoxHeight + 5), right = 10, inRow = kPerRow;
    for (const QString& text : texts) {
        if (text.isEmpty()) continue;
        if (inRow == kPerRow) {
            x = 20;
            y += kBoxHeight + 5;
            inRow = 0;
        }
        boxes.emplace_back(MakeButton(text, BS_AUTOCHECKBOX, QRect(x, y, kBoxWidth, kBoxHeight), nextId_++));
        right = std::max(right, x + kBoxWidth);
        x += kBoxWidth + 5;
        ++inRow;
    }
    // `boxes` must come in empty, because its emptiness tells whether this group made any check
    // box. For the six texts above, the buttons start at 170 + 20 + 10 = 200.
    const int buttonsTop = (boxes.empty() ? originY + 25 : y + kBoxHeight) + 10;
    if (!boxes.empty()) {
        others_.emplace_back(MakeButton(firstText, BS_PUSHBUTTON, QRect(20, buttonsTop, 80, 25), firstButton));
        others_.emplace_back(MakeButton(secondText, BS_PUSHBUTTON, QRect(110, buttonsTop, 80, 25), secondButton));
        // The second button ends at 110 + 80 = 190, beyond a single check box, which ends at 170.
        right = std::max(right, 190);
    }
    // The button height is counted even without buttons. Six texts and 20 below give 200 + 25 + 20
    // = 245; no texts give 155 + 25 + 20 = 200.
    const int bottom = buttonsTop + 25 + belowButtons;
    // Made last, because its size is known only after the rows are laid out.
    others_.emplace_back(MakeButton(caption, BS_GROUPBOX, QRect(QPoint(10, originY), QPoint(right + 10, bottom)),
                                    nextId_++));
    // Back to a page position, so the caller can place the next group from it.
    return bottom + scroll_.ScrollPos().y();
}

void CDlgSetPolicyCondition::BuildQuickSelections(const QStringList& longSide, const QStringList& shortSide) {
    // The page goes back to the top before the old controls are removed and new ones laid out.
    scroll_.OnScroll(true, {SB_THUMBTRACK, 0});
    ClearQuick();
    // The ids can start over because ClearQuick has just destroyed the windows that used them.
    nextId_ = kFirstQuickId;
    const int first = BuildGroup(longSide, kQuickTop, QStringLiteral("开多平空条件快捷选择"), kCmdQuickOpenLong,
                                 QStringLiteral("加入开多条件"), kCmdQuickCloseShort, QStringLiteral("加入平空条件"), 20,
                                 longSide_);
    // The second group starts 10 below the first: at 255 when the first ends at 245.
    BuildGroup(shortSide, first + 10, QStringLiteral("开空平多条件快捷选择"), kCmdQuickOpenShort,
               QStringLiteral("加入开空条件"), kCmdQuickCloseLong, QStringLiteral("加入平多条件"), 15, shortSide_);
}

// The caption of a check box is the condition itself. The result replaces what `out` held and
// keeps the order in which the boxes were built.
void CDlgSetPolicyCondition::GetCheckedLongSide(QStringList& out) const {
    out.clear();
    for (const auto& box : longSide_)
        if (box->GetCheck() == BST_CHECKED) out << box->GetWindowText();
}

void CDlgSetPolicyCondition::GetCheckedShortSide(QStringList& out) const {
    out.clear();
    for (const auto& box : shortSide_)
        if (box->GetCheck() == BST_CHECKED) out << box->GetWindowText();
}

QString CDlgSetPolicyCondition::Condition1() const {
    return condition1_.GetWindowText();
}
QString CDlgSetPolicyCondition::Operator() const {
    return operator_.GetWindowText();
}
QString CDlgSetPolicyCondition::Condition2() const {
    return condition2_.GetWindowText();
}
bool CDlgSetPolicyCondition::IsCondition2Enabled() const {
    return condition2_.IsWindowEnabled();
}

void CDlgSetPolicyCondition::OperatorChanged() {
    if (IsOneOperandWord(operator_.GetWindowText())) {
        // Both the selection and any typed text go, so Condition2() does not return a stale
        // operand. Switching back to a two-operand word enables the box but leaves it blank.
        condition2_.SetCurSel(-1);
        condition2_.SetWindowText({});
        condition2_.EnableWindow(false);
    } else {
        condition2_.EnableWindow(true);
    }
}

bool CDlgSetPolicyCondition::OnCommand(int id, int code) {
    // Runs before the message is posted, so the receiver finds condition 2 already adjusted to the
    // new operator.
    if (id == kIdOperator && code == CBN_SELCHANGE) OperatorChanged();
    // Posted, not sent, so the click finishes before the receiver acts; a receiver that rebuilds
    // the quick controls does not destroy a button still handling its click. Check box clicks and
    // combo box notifications are forwarded too, with their code packed beside the id.
    if (target_ != nullptr) PostMessage(target_->GetSafeHwnd(), kGeneratorCommand, MakeWParam(id, code), QString());
    return Dialog::OnCommand(id, code);
}

void CDlgSetPolicyCondition::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    // The scroll helper needs each new client size to fit its bars and range.
    scroll_.OnSize(cx, cy);
}

bool CDlgSetPolicyCondition::OnMouseWheel(const MouseEvent& e) {
    scroll_.OnMouseWheel(e.wheelDelta);
    return true;
}

bool CDlgSetPolicyCondition::OnLButtonDown(const MouseEvent& e) {
    SetFocus(); // so that the wheel scrolls the page
    return Dialog::OnLButtonDown(e);
}

void CDlgSetPolicyCondition::OnDestroy() {
    ClearQuick();
    // The helper's callback uses this pane and its children, so it is detached before the base
    // class finishes the teardown.
    scroll_.DetachWnd();
    Dialog::OnDestroy();
}
