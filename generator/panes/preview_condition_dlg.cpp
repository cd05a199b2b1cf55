/*
 * Shows the open and close conditions for both directions in four lists, and lets each close list
 * mirror the open list of the opposite direction. Entries arrive through the Add methods, which
 * copy an open entry to the close list when its box is checked. The check boxes themselves hold
 * the follow state, and a read-only lock on the close list goes with it. A user's tick runs
 * OnSameChecked, which replaces the existing rows, while the setters change just the box and the
 * lock.
 */
#include "generator/panes/preview_condition_dlg.h"

#include <QCursor>

#include "generator/engine/modal_option.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;

namespace {

using P = CDlgPreviewCondition;
// The four lists are not in this table; OnInitDialog creates them inside the group boxes. The
// upper lists end at 46 + 130 = 176, within the upper box's bottom at 4 + 180 = 184. Moving a box
// here means moving its lists there.
constexpr ControlSpec kControls[] = {
    {IDC_STATIC, ControlKind::Group, u"开多平多条件", {}, {6, 4, 766, 180}},
    {IDC_STATIC, ControlKind::Static, u"开多条件", {}, {16, 24, 100, 18}},
    {IDC_STATIC, ControlKind::Static, u"平多条件", {}, {396, 24, 100, 18}},
    {P::kIdCloseLongSame, ControlKind::Check, u"和开空条件一致", {}, {600, 22, 160, 20}},
    {IDC_STATIC, ControlKind::Group, u"开空平空条件", {}, {6, 190, 766, 180}},
    {IDC_STATIC, ControlKind::Static, u"开空条件", {}, {16, 210, 100, 18}},
    {IDC_STATIC, ControlKind::Static, u"平空条件", {}, {396, 210, 100, 18}},
    {P::kIdCloseShortSame, ControlKind::Check, u"和开多条件一致", {}, {600, 208, 160, 20}},
};
constexpr DialogTemplate kTemplate{CDlgPreviewCondition::kIdd, u"", {775, 375}, kControls};

} // namespace

CDlgPreviewCondition::CDlgPreviewCondition(Wnd* parent, Wnd* target) : Dialog(kTemplate, parent), target_(target) {
    MapCommand(kIdCloseLongSame, BN_CLICKED, [this] { OnSameChecked(kIdCloseLongSame); });
    MapCommand(kIdCloseShortSame, BN_CLICKED, [this] { OnSameChecked(kIdCloseShortSame); });
    const std::pair<int, CListCtrlPopupMenu*> lists[] = {
        {kIdOpenLong, &openLong_}, {kIdCloseLong, &closeLong_}, {kIdOpenShort, &openShort_}, {kIdCloseShort, &closeShort_}};
    // The init capture copies the pointer, so the handler does not depend on the local array. It
    // points at a member of this pane and is valid only as long as the pane is.
    for (const auto& [id, list] : lists)
        MapNotify(id, kListRClick, [this, list = list](const ListItemActivate& hit) {
            // The hit point is relative to the list, while the menu is placed in screen
            // coordinates.
            list->OnRightClick(hit.item, list->ClientToScreen(hit.point));
        });
    Generator_CreatePane(*this);
}

CDlgPreviewCondition::~CDlgPreviewCondition() {
    // Done in this body because the list members are destroyed right after it.
    if (IsWindow()) DestroyWindow();
}

bool CDlgPreviewCondition::OnInitDialog() {
    const struct {
        CListCtrlPopupMenu* list;
        int id;
        const char* kind;
        QRect rect;
    } lists[] = {{&openLong_, kIdOpenLong, generator::kOpenLongGroup, {16, 46, 370, 130}},
                 {&closeLong_, kIdCloseLong, generator::kCloseLongGroup, {396, 46, 370, 130}},
                 {&openShort_, kIdOpenShort, generator::kOpenShortGroup, {16, 232, 370, 130}},
                 {&closeShort_, kIdCloseShort, generator::kCloseShortGroup, {396, 232, 370, 130}}};
    for (const auto& l : lists) {
        l.list->Create({}, WS_VISIBLE | WS_BORDER | WS_TABSTOP, l.rect, this, l.id);
        l.list->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        // The kind is the group name converted from GBK; OnSameChecked later hands it to the
        // follow handler to say which close list changed.
        l.list->SetKind(ui::Text_FromGbk(l.kind));
        l.list->SetTarget(target_);
        l.list->InsertColumn(0, QStringLiteral("序号"), LVCFMT_CENTER, 50);
        l.list->InsertColumn(1, QStringLiteral("条件"), LVCFMT_CENTER, 300);
    }
    return true;
}

void CDlgPreviewCondition::AddOpenLong(const QString& text) {
    if (text.isEmpty()) return;
    openLong_.AddEntry(text);
    // The pairs cross over: closing a short can share the conditions that open a long.
    if (GetCloseShortSame()) closeShort_.AddEntry(text);
}

void CDlgPreviewCondition::AddCloseLong(const QString& text) {
    // No list follows a close list, so the entry goes nowhere else.
    if (!text.isEmpty()) closeLong_.AddEntry(text);
}

void CDlgPreviewCondition::AddOpenShort(const QString& text) {
    if (text.isEmpty()) return;
    openShort_.AddEntry(text);
    // The counterpart of AddOpenLong: close long takes what open short gets.
    if (GetCloseLongSame()) closeLong_.AddEntry(text);
}

void CDlgPreviewCondition::AddCloseShort(const QString& text) {
    if (!text.isEmpty()) closeShort_.AddEntry(text);
}

// Sets the state without asking, copying rows or calling onFollow_. Entries open short already
// holds are not brought over; later ones come through AddOpenShort.
void CDlgPreviewCondition::SetCloseLongSame(bool same) {
    CheckDlgButton(kIdCloseLongSame, same ? BST_CHECKED : BST_UNCHECKED);
    closeLong_.SetReadOnly(same);
}

bool CDlgPreviewCondition::GetCloseLongSame() const {
    return IsDlgButtonChecked(kIdCloseLongSame) == BST_CHECKED;
}

// Works as SetCloseLongSame does, with open long as the source.
void CDlgPreviewCondition::SetCloseShortSame(bool same) {
    CheckDlgButton(kIdCloseShortSame, same ? BST_CHECKED : BST_UNCHECKED);
    closeShort_.SetReadOnly(same);
}

bool CDlgPreviewCondition::GetCloseShortSame() const {
    return IsDlgButtonChecked(kIdCloseShortSame) == BST_CHECKED;
}

// The boxes and read-only locks keep their state, so a following list goes on following after
// this.
void CDlgPreviewCondition::ClearAllLists() {
    for (CListCtrlPopupMenu* list : {&openLong_, &closeLong_, &openShort_, &closeShort_})
        list->DeleteAll();
}

// Any id other than kIdCloseLongSame selects the close short pair.
CDlgPreviewCondition::Follow CDlgPreviewCondition::FollowOf(int boxId) {
    if (boxId == kIdCloseLongSame) return {&closeLong_, &openShort_, u"此操作将清除所有平多条件，是否要继续操作？"};
    return {&closeShort_, &openLong_, u"此操作将清除所有平空条件，是否要继续操作？"};
}

void CDlgPreviewCondition::OnSameChecked(int boxId) {
    const Follow follow = FollowOf(boxId);
    // The box has to hold its new state by now, since that state decides between following and
    // letting go.
    if (IsDlgButtonChecked(boxId) != BST_CHECKED) {
        follow.target->SetReadOnly(false); // the rows stay
        return;
    }
    // Asked even when the close list is empty. Anything but OK takes the tick back and leaves the
    // rows alone.
    if (MessageBox(QString::fromUtf16(follow.question), QStringLiteral("提示"), MB_OKCANCEL, this) != IDOK) {
        CheckDlgButton(boxId, BST_UNCHECKED);
        follow.target->SetReadOnly(false);
        return;
    }
    // Taken before DeleteAll, so one snapshot serves both the copy and the handler below.
    const QStringList texts = follow.source->Entries();
    follow.target->DeleteAll(); // empties the close group of the model too
    for (const QString& text : texts)
        follow.target->AddEntry(text);
    follow.target->SetReadOnly(true);
    // With open short holding A and B, ticking its box leaves close long with exactly A and B,
    // locked, and the handler gets the close long kind with {A, B}. An empty source still clears
    // and locks the list, but the handler is not called.
    if (onFollow_ && !texts.isEmpty()) onFollow_(follow.target->Kind(), texts);
}
