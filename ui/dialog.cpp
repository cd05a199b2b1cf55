/*
 * Builds a window from a table of control specs, runs it modally or modelessly, and moves values
 * between its controls and variables. The constructor hands each entry to AddControl, which keeps
 * the wrapper in wrappers_ and maps the id to its widget in widgets_; the accessors by id start
 * from that map. The close box, keys and id-only clicks meet in OnCommand, which leads to OnOK or
 * OnCancel and, by default, to EndDialog. Both kinds of run call RunInit before showing, so a
 * dialog ended during OnInitDialog is never shown. DataExchange works through the same accessors
 * and stops at its first failure.
 */
#include "ui/dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/metrics.h"
#include "ui/seam.h"
#include "ui/tab_ctrl.h"
#include "ui/text.h"
#include "ui/tree_ctrl.h"
#include "ui/wnd_internal.h"

namespace ui {

// The dialog's widget: the close box and Escape become IDCANCEL, as in Windows.
class DialogHost : public QDialog {
public:
    DialogHost(Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {}
    // The base reject() is not called, so the window closes only if OnCancel ends or hides the
    // dialog.
    void reject() override { dialog_.OnCommand(IDCANCEL, BN_CLICKED); }

private:
    Dialog& dialog_;
};

namespace {

// Four kinds share Button; the type bits set by KindStyle tell them apart. AddControl handles
// Custom before calling this, so the null it gives is not dereferenced there.
std::unique_ptr<Wnd> MakeControl(ControlKind kind) {
    switch (kind) {
    case ControlKind::Edit:
        return std::make_unique<Edit>();
    case ControlKind::Static:
        return std::make_unique<Static>();
    case ControlKind::Picture:
        return std::make_unique<Picture>();
    case ControlKind::Button:
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::Group:
        return std::make_unique<Button>();
    case ControlKind::Combo:
        return std::make_unique<ComboBox>();
    case ControlKind::List:
        return std::make_unique<ListBox>();
    case ControlKind::ListCtrl:
        return std::make_unique<ListCtrl>();
    case ControlKind::Spin:
        return std::make_unique<SpinButton>();
    case ControlKind::Tab:
        return std::make_unique<TabCtrl>();
    case ControlKind::Tree:
        return std::make_unique<TreeCtrl>();
    case ControlKind::DateTime:
        return std::make_unique<DateTimeCtrl>();
    case ControlKind::Grid:
        return std::make_unique<GridCtrl>();
    case ControlKind::Custom:
        return nullptr;
    }
    return nullptr;
}

// The kind's button type when the table gives none.
unsigned KindStyle(ControlKind kind, unsigned style) {
    const unsigned type = style & BS_TYPEMASK;
    switch (kind) {
    case ControlKind::Check:
        // Only the type bits are replaced, so flags such as WS_GROUP survive.
        return type == BS_AUTO3STATE ? style : (style & ~BS_TYPEMASK) | BS_AUTOCHECKBOX;
    case ControlKind::Radio:
        return (style & ~BS_TYPEMASK) | BS_AUTORADIOBUTTON;
    case ControlKind::Group:
        return (style & ~BS_TYPEMASK) | BS_GROUPBOX;
    case ControlKind::Combo:
        // The low two bits hold the combo type: with the Win32 values a style of 0 becomes 3,
        // while CBS_DROPDOWN (2) passes unchanged.
        return (style & 0x3) == 0 ? style | CBS_DROPDOWNLIST : style;
    default:
        return style;
    }
}

} // namespace

Dialog::Dialog(const DialogTemplate& tpl, Wnd* parent) : templateId_(tpl.id), dialogUnits_(tpl.dialogUnits) {
    auto* host = new DialogHost(*this, parent != nullptr ? parent->GetWidget() : nullptr);
    // AddControl parents its widgets to GetWidget(), so the host must be attached before the table
    // is read.
    AttachWidget(host, true);
    SetWindowClassName(QStringLiteral("#32770"));
    host->setWindowTitle(QString::fromUtf16(tpl.caption));
    // A default QSize is -1 by -1 and fails this test, leaving the size to Qt.
    if (tpl.size.isValid() && !tpl.size.isEmpty())
        host->resize(dialogUnits_ ? QSize(Dlu_X(tpl.size.width()), Dlu_Y(tpl.size.height())) : tpl.size);
    // Table order matters beyond tabbing: radio groups, spin buddies and automatic rows all depend
    // on the entries that came before.
    for (const ControlSpec& item : tpl.controls)
        AddControl(item);
}

Dialog::~Dialog() {
    // The wrappers let go of their widgets before the dialog's widget deletes them.
    wrappers_.clear();
}

// Returns null for a Custom entry or a failed creation. The pointer belongs to wrappers_ and dies
// when SubclassDlgItem replaces that control.
Wnd* Dialog::AddControl(const ControlSpec& item) {
    QWidget* host = GetWidget();
    const unsigned style = KindStyle(item.kind, item.style);
    // A radio button with WS_GROUP, or after another kind of control, starts a new group.
    if (item.kind == ControlKind::Radio && ((style & WS_GROUP) != 0 || lastKind_ != ControlKind::Radio))
        radioGroup_ = nullptr;
    // Set before the Custom return, so a Custom entry between two radio buttons also splits their
    // group.
    lastKind_ = item.kind;
    if (item.kind == ControlKind::Custom) {
        // The copied spec still points at the caller's text, which must live until SubclassDlgItem
        // uses it.
        customPlaces_[item.id] = item;
        return nullptr;
    }
    std::unique_ptr<Wnd> control = MakeControl(item.kind);
    if (!control->CreateAndAttach(host, style, item.id, QString::fromUtf16(item.text), false)) return nullptr;
    QWidget* widget = control->GetWidget();
    if (item.kind == ControlKind::Radio) {
        if (radioGroup_ == nullptr) {
            // The host owns the group, so resetting radioGroup_ to null only starts a new one and
            // leaves earlier groups working.
            radioGroup_ = new QButtonGroup(host);
            radioGroup_->setExclusive(true);
        }
        radioGroup_->addButton(static_cast<QAbstractButton*>(widget));
    }
    // A spin at its buddy's right edge takes its place from the buddy.
    const bool besideBuddy = item.kind == ControlKind::Spin && (style & UDS_AUTOBUDDY) != 0 &&
                             (style & UDS_ALIGNRIGHT) != 0 && item.rect.isEmpty() && item.place.row < 0;
    if (!besideBuddy) PutInPlace(widget, item);
    // The spin is not in wrappers_ yet, so back() is the control made just before it. Pushing
    // first would make the spin its own buddy.
    if (item.kind == ControlKind::Spin && (style & UDS_AUTOBUDDY) != 0 && !wrappers_.empty())
        static_cast<SpinButton*>(control.get())->SetBuddy(wrappers_.back().get());
    widget->setVisible(item.visible);
    // IDC_STATIC is shared by many controls and cannot serve as a key. For any other repeated id
    // the last control wins.
    if (item.id != IDC_STATIC) widgets_[item.id] = widget;
    wrappers_.push_back(std::move(control));
    return wrappers_.back().get();
}

// A rectangle wins over a cell. The layout is made on first need, so a dialog placed wholly by
// rectangles has none to move its controls.
void Dialog::PutInPlace(QWidget* widget, const ControlSpec& item) {
    if (!item.rect.isEmpty()) {
        widget->setGeometry(dialogUnits_ ? Dlu_ToPixels(item.rect) : item.rect);
        return;
    }
    if (layout_ == nullptr) layout_ = new QGridLayout(GetWidget());
    const int row = item.place.row >= 0 ? item.place.row : nextRow_;
    layout_->addWidget(widget, row, item.place.col, item.place.rowSpan, item.place.colSpan);
    // After a control at row 3 spanning 2 rows, nextRow_ is 5; a later one placed at row 1 leaves
    // it at 5.
    nextRow_ = std::max(nextRow_, row + item.place.rowSpan);
}

// The wnd passed in is not added to wrappers_, so the caller keeps ownership of it.
bool Dialog::SubclassDlgItem(int id, Wnd& wnd) {
    const auto custom = customPlaces_.find(id);
    if (custom != customPlaces_.end()) {
        const ControlSpec item = custom->second;
        if (!wnd.CreateAndAttach(GetWidget(), item.style, id, QString::fromUtf16(item.text), true))
            return false;
        PutInPlace(wnd.GetWidget(), item);
        wnd.GetWidget()->setVisible(item.visible);
        widgets_[id] = wnd.GetWidget();
        // Erased only on success: a failed creation can be tried again, and a later call for this
        // id takes the replacement path below.
        customPlaces_.erase(custom);
        return true;
    }
    const auto found = widgets_.find(id);
    if (found == widgets_.end() || found->second == nullptr) return false;
    QWidget* widget = found->second;
    Wnd* current = Wnd_FromWidget(widget);
    // Asked before the old wrapper is dropped, so a refusal leaves the control as it was.
    if (!wnd.AcceptsWidget(widget)) return false;
    unsigned style = 0;
    if (current != nullptr) {
        // Read before the erase below destroys current. Carrying the style over keeps, for
        // example, BS_DEFPUSHBUTTON visible to DefaultButtonId.
        style = current->GetStyle();
        const auto own = std::find_if(wrappers_.begin(), wrappers_.end(),
                                      [current](const auto& w) { return w.get() == current; });
        if (own != wrappers_.end()) wrappers_.erase(own); // lets go of the widget, which stays
    }
    wnd.SetStyle(style);
    if (!wnd.AttachWidget(widget, false)) return false;
    wnd.SetDlgCtrlID(id);
    // Called last, when the widget, style and id are all in place.
    wnd.PreSubclassWindow();
    return true;
}

Wnd* Dialog::GetDlgItem(int id) const {
    const auto found = widgets_.find(id);
    return found == widgets_.end() ? nullptr : Wnd_FromWidget(found->second);
}

void Dialog::SetDlgItemText(int id, const QString& text) {
    if (Wnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

QString Dialog::GetDlgItemText(int id) const {
    const Wnd* item = GetDlgItem(id);
    return item != nullptr ? item->GetWindowText() : QString();
}

void Dialog::SetDlgItemInt(int id, long long value) {
    SetDlgItemText(id, QString::number(value));
}

long long Dialog::GetDlgItemInt(int id, bool* translated, bool isSigned) const {
    const auto value = Text_LeadingInt(GetDlgItemText(id), isSigned);
    if (translated != nullptr) *translated = value.has_value();
    return value.value_or(0);
}

void Dialog::CheckDlgButton(int id, int state) {
    if (auto* button = GetItem<Button>(id)) button->SetCheck(state);
}

int Dialog::IsDlgButtonChecked(int id) const {
    const auto* button = GetItem<Button>(id);
    return button != nullptr ? button->GetCheck() : BST_UNCHECKED;
}

// Ids in the range without a button are skipped. A checkId outside the range, such as the 0
// DataExchange::Radio passes for no choice, sends BST_UNCHECKED to every button.
void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int Dialog::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id) {
        // A third-state button does not count as checked. Since 0 means none, the range must not
        // include id 0.
        if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
    }
    return 0;
}

void Dialog::EnableItem(int id, bool enable) {
    if (Wnd* item = GetDlgItem(id)) item->EnableWindow(enable);
}

bool Dialog::IsItemEnabled(int id) const {
    const Wnd* item = GetDlgItem(id);
    return item != nullptr && item->IsWindowEnabled();
}

void Dialog::ShowItem(int id, bool show) {
    if (Wnd* item = GetDlgItem(id)) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool Dialog::IsItemVisible(int id) const {
    const auto found = widgets_.find(id);
    // isHidden() reflects the control's own setting; isVisible() would be false for every control
    // until the dialog itself is shown.
    return found != widgets_.end() && found->second != nullptr && !found->second->isHidden();
}

void Dialog::GotoDlgCtrl(int id) {
    if (Wnd* item = GetDlgItem(id)) item->SetFocus();
}

void Dialog::ClickButton(int id) {
    if (auto* button = GetItem<Button>(id)) {
        // A disabled button swallows the click; the command below is sent only when the id has no
        // button.
        if (button->IsWindowEnabled()) button->Click();
        return;
    }
    OnCommand(id, BN_CLICKED);
}

bool Dialog::OnCommand(int id, int code) {
    // The base class has first refusal. An override must pass on what it does not handle, or OK
    // and Cancel stop working.
    if (Wnd::OnCommand(id, code)) return true;
    if (code != BN_CLICKED) return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

int Dialog::DefaultButtonId() const {
    // The map is ordered, so the lowest id wins if several buttons carry the default style.
    for (const auto& [id, widget] : widgets_) {
        const Wnd* item = Wnd_FromWidget(widget);
        // The widget type is checked because the same low style bits mean other things on other
        // kinds of control.
        if (item != nullptr && qobject_cast<QPushButton*>(widget) != nullptr &&
            (item->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return id;
    }
    return IDOK;
}

bool Dialog::OnKeyDown(const KeyEvent& e) {
    if (e.virtualKey == VK_ESCAPE) {
        OnCommand(IDCANCEL, BN_CLICKED);
        return true;
    }
    if (e.virtualKey != VK_RETURN) return false;
    QWidget* focus = QApplication::focusWidget();
    // Enter stays with a multi-line editor, which needs it for a new line.
    if (qobject_cast<QPlainTextEdit*>(focus) != nullptr) return false;
    // A focused push button takes Enter ahead of the default button.
    if (qobject_cast<QPushButton*>(focus) != nullptr && Wnd_FromWidget(focus) != nullptr) {
        OnCommand(Wnd_FromWidget(focus)->GetDlgCtrlID(), BN_CLICKED);
        return true;
    }
    const int id = DefaultButtonId();
    // IDOK is sent even when no control has that id, where IsItemEnabled would answer false; any
    // other default must be enabled.
    if (id == IDOK || IsItemEnabled(id)) OnCommand(id, BN_CLICKED);
    return true;
}

void Dialog::RunInit() {
    // Reset before OnInitDialog, which may itself call EndDialog; resetting later would lose that
    // result. It also lets one object run again.
    ended_ = false;
    result_ = IDCANCEL;
    OnInitDialog();
    // Colours come after OnInitDialog, so they reach controls it has subclassed or added.
    RefreshCtlColors();
}

namespace {

QPointer<QWidget>& MainWindowWidget() {
    // QPointer turns null when the main window's widget is deleted, and later dialogs then stand
    // alone.
    static QPointer<QWidget> widget;
    return widget;
}

} // namespace

void Dialog_SetMainWindow(Wnd* window) {
    MainWindowWidget() = window != nullptr ? window->GetWidget() : nullptr;
}

void Dialog::TakeOwner() {
    QWidget* host = GetWidget();
    QWidget* owner = MainWindowWidget();
    if (host == nullptr || owner == nullptr || host->parentWidget() != nullptr) return;
    owner = owner->window();
    if (owner == host) return;
    // The flags are passed because setParent(owner) alone would clear the window flag and embed
    // the dialog in its owner. Reparenting also hides a widget, so this must come before show().
    host->setParent(owner, host->windowFlags());
}

void Dialog::PrepareModal() {
    modal_ = true;
    TakeOwner();
    RunInit();
    if (!ended_) GetWidget()->show();
}

int Dialog::ExecModal() {
    PrepareModal();
    if (ended_) return result_;
    auto* host = static_cast<QDialog*>(GetWidget());
    // Tells EndDialog that there is a loop to leave through done().
    inExec_ = true;
    // The return value is not needed: EndDialog has stored it in result_, which stays IDCANCEL
    // otherwise.
    host->exec();
    inExec_ = false;
    modal_ = false;
    return result_;
}

int Dialog::DoModal() {
    const int result = Seam_Current().RunModal(*this);
    // Cleared here too, since ExecModal returns early with modal_ still set when OnInitDialog ends
    // the dialog.
    modal_ = false;
    return result;
}

bool Dialog::CreateModeless(std::function<void()> onDestroyed) {
    modal_ = false;
    // Stored before RunInit, so a dialog that ends itself in OnInitDialog still reports its
    // destruction.
    onDestroyed_ = std::move(onDestroyed);
    TakeOwner();
    RunInit();
    if (ended_) return true;
    GetWidget()->show();
    GetWidget()->raise();
    return true;
}

// Inside exec() it leaves the loop; in a modal run without exec() it only hides, keeping the
// window and its controls for the seam; a modeless dialog is also queued for destruction.
void Dialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    auto* host = static_cast<QDialog*>(GetWidget());
    if (host == nullptr) return;
    if (inExec_) {
        host->done(result);
        return;
    }
    host->hide();
    if (modal_) return;
    // Destroyed after the handler that ended it has returned.
    QTimer::singleShot(0, SignalContext(), [this] {
        // EndDialog can queue this more than once; a later run that finds the window gone stops
        // here.
        if (!IsWindow()) return;
        DestroyWindow();
        // Must stay the last statement, as the callback may delete this object.
        PostNcDestroy();
    });
}

void Dialog::PostNcDestroy() {
    if (onDestroyed_) {
        // Moving the callback to a local keeps it alive while it runs, even if the dialog and its
        // member go, and it is not called twice.
        const auto call = std::move(onDestroyed_); // may delete the dialog
        call();
    }
}

// On a failed save, fields exchanged before the bad one already hold their new values.
bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

namespace {

// A derived class counts as its base here. Controls matching none of these are not passed to
// OnCtlColor and keep their colours.
std::optional<CtlColorKind> CtlColorKindOf(Wnd& control) {
    if (dynamic_cast<Static*>(&control) != nullptr) return CtlColorKind::Static;
    if (dynamic_cast<Edit*>(&control) != nullptr) return CtlColorKind::Edit;
    if (dynamic_cast<Button*>(&control) != nullptr) return CtlColorKind::Button;
    if (dynamic_cast<ComboBox*>(&control) != nullptr) return CtlColorKind::ComboBox;
    if (dynamic_cast<ListBox*>(&control) != nullptr) return CtlColorKind::ListBox;
    return std::nullopt;
}

void ApplyColors(Wnd& wnd, const CtlColors& colors) {
    // CLR_DEFAULT means no change, not a reset: a colour set by an earlier refresh stays until
    // another is given.
    if (colors.text != CLR_DEFAULT) wnd.SetTextColor(colors.text);
    if (colors.background != CLR_DEFAULT) wnd.SetBkColor(colors.background);
}

// The dialog's own answer colours its face and texts, not the fields and buttons inside it.
void ApplyDialogColors(QWidget& dialog, const CtlColors& colors) {
    QPalette palette = dialog.palette();
    // Only the WindowText and Window roles change; Qt draws fields with Text and Base, and buttons
    // with ButtonText and Button.
    if (colors.text != CLR_DEFAULT) palette.setColor(QPalette::WindowText, Color_FromRef(colors.text));
    if (colors.background != CLR_DEFAULT)
        palette.setColor(QPalette::Window, Color_FromRef(colors.background));
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

} // namespace

void Dialog::RefreshCtlColors() {
    if (GetWidget() == nullptr) return;
    const CtlColors own = OnCtlColor(*this, CtlColorKind::Dialog);
    if (own.text != CLR_DEFAULT || own.background != CLR_DEFAULT) ApplyDialogColors(*GetWidget(), own);
    // Going by widgets_ also reaches windows put in by SubclassDlgItem, which are not in
    // wrappers_.
    for (const auto& [id, widget] : widgets_) {
        Wnd* control = Wnd_FromWidget(widget);
        if (control == nullptr) continue;
        if (const auto kind = CtlColorKindOf(*control)) ApplyColors(*control, OnCtlColor(*control, *kind));
    }
    for (const auto& wrapper : wrappers_) { // statics without an id
        if (wrapper->GetDlgCtrlID() != IDC_STATIC) continue;
        if (const auto kind = CtlColorKindOf(*wrapper)) ApplyColors(*wrapper, OnCtlColor(*wrapper, *kind));
    }
}

// ---- DataExchange ----

void DataExchange::Fail(int id, const QString& message) {
    // Later exchange calls see this and return, so one bad entry gives one message and the focus
    // stays on it.
    failed_ = true;
    MessageBox(message, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, &dialog_);
    dialog_.GotoDlgCtrl(id);
}

void DataExchange::Text(int id, QString& value) {
    if (failed_) return;
    if (saving_)
        value = dialog_.GetDlgItemText(id);
    else
        dialog_.SetDlgItemText(id, value);
}

void DataExchange::Int(int id, int& value) {
    if (failed_) return;
    if (!saving_) {
        dialog_.SetDlgItemText(id, QString::number(value));
        return;
    }
    bool ok = false;
    // The whole text must convert: " 12 " gives 12, while "12a", an empty text or 3000000000, too
    // large for int, fails and leaves value untouched.
    const int parsed = dialog_.GetDlgItemText(id).trimmed().toInt(&ok);
    if (!ok) return Fail(id, QString::fromUtf16(u"请输入一个整数。"));
    value = parsed;
}

void DataExchange::Double(int id, double& value, int decimals) {
    if (failed_) return;
    if (!saving_) {
        // Showing rounds: 3.14159 with 2 decimals appears as "3.14", and a later save stores 3.14.
        dialog_.SetDlgItemText(id, QString::number(value, 'f', decimals));
        return;
    }
    bool ok = false;
    const double parsed = dialog_.GetDlgItemText(id).trimmed().toDouble(&ok);
    if (!ok) return Fail(id, QString::fromUtf16(u"请输入一个数字。"));
    value = parsed;
}

void DataExchange::Check(int id, int& state) {
    if (failed_) return;
    if (saving_)
        state = dialog_.IsDlgButtonChecked(id);
    else
        dialog_.CheckDlgButton(id, state);
}

void DataExchange::Radio(int firstId, int lastId, int& index) {
    if (failed_) return;
    if (saving_) {
        const int checked = dialog_.GetCheckedRadioButton(firstId, lastId);
        // With ids 1001 to 1003 and 1002 checked, index becomes 1; with none checked it becomes
        // -1.
        index = checked == 0 ? -1 : checked - firstId;
    } else {
        dialog_.CheckRadioButton(firstId, lastId, index < 0 ? 0 : firstId + index);
    }
}

void DataExchange::ComboIndex(int id, int& index) {
    if (failed_) return;
    auto* combo = dialog_.GetItem<ComboBox>(id);
    // Without such a combo the index keeps its value, whereas Text saves an empty string for a
    // missing control.
    if (combo == nullptr) return;
    if (saving_)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

} // namespace ui
