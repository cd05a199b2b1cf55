/*
 * Gives Qt widgets the styles, return values and notifications of Windows controls. Each class
 * follows one path: CreateWidget turns style bits into a widget, AcceptsWidget checks an existing
 * one, and OnAttached keeps a typed pointer and connects Qt's signals to CommandParent or
 * NotifyParent. The combo, list and date classes and the scroll bar block Qt's signals while code
 * changes their content or selection, so the owner does not hear of its own changes; the edit does
 * report them. The combo, list and date methods use their pointer unchecked and so need an
 * attached widget.
 */
#include "ui/controls.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "ui/gdi.h"
#include "ui/item_view.h"
#include "ui/resource.h"
#include "ui/text.h"
#include "ui/wnd_internal.h"

namespace ui {

namespace {

// The two masks are parameters because edits and statics use different style constants. Centre
// wins when both bits are set, and with neither the text is left-aligned.
Qt::Alignment TextAlignment(unsigned style, unsigned centre, unsigned right) {
    if ((style & centre) != 0) return Qt::AlignHCenter | Qt::AlignVCenter;
    if ((style & right) != 0) return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Index where a sorted list takes `text`.
int SortedIndex(const QStringList& items, const QString& text) {
    // Expects the items to be sorted already. upper_bound puts a text behind its equals, so
    // additions keep their order: "pear" added to {"apple", "Pear"} gets index 2.
    return static_cast<int>(std::upper_bound(items.begin(), items.end(), text,
                                             [](const QString& a, const QString& b) {
                                                 return a.compare(b, Qt::CaseInsensitive) < 0;
                                             }) -
                            items.begin());
}

} // namespace

// ---- Edit ----

QWidget* Edit::CreateWidget(QWidget* parent, unsigned style) {
    // Returns before the password, digits and alignment styles are looked at, so those apply to
    // single-line edits only.
    if ((style & ES_MULTILINE) != 0) return new QPlainTextEdit(parent);
    auto* line = new QLineEdit(parent);
    if ((style & ES_PASSWORD) != 0) line->setEchoMode(QLineEdit::Password);
    // The pattern also matches the empty text, so a number field can be cleared.
    if ((style & ES_NUMBER) != 0)
        line->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
    line->setAlignment(TextAlignment(style, ES_CENTER, ES_RIGHT));
    return line;
}

bool Edit::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QPlainTextEdit*>(widget) != nullptr;
}

// Exactly one of line_ and multi_ is set afterwards, because AcceptsWidget admits only these two
// widget kinds. The other methods test the pointers to choose the kind, and before attaching both
// tests fail.
void Edit::OnAttached() {
    line_ = qobject_cast<QLineEdit*>(GetWidget());
    multi_ = qobject_cast<QPlainTextEdit*>(GetWidget());
    if (line_ != nullptr) {
        // textChanged also fires when code sets the text, so SetWindowText can reach the parent as
        // EN_CHANGE, unlike the blocked setters of the combo box.
        QObject::connect(line_, &QLineEdit::textChanged, SignalContext(),
                         [this] { CommandParent(EN_CHANGE); });
        if ((GetStyle() & ES_READONLY) != 0) line_->setReadOnly(true);
    } else {
        // In a scrolling text widget the viewport receives the mouse, not the outer widget.
        AddInputWidget(multi_->viewport());
        QObject::connect(multi_, &QPlainTextEdit::textChanged, SignalContext(),
                         [this] { CommandParent(EN_CHANGE); });
        if ((GetStyle() & ES_READONLY) != 0) multi_->setReadOnly(true);
    }
}

void Edit::OnSetFocus() {
    CommandParent(EN_SETFOCUS);
}

void Edit::OnKillFocus() {
    CommandParent(EN_KILLFOCUS);
}

void Edit::SetWindowText(const QString& text) {
    if (line_ != nullptr) line_->setText(text);
    if (multi_ != nullptr) multi_->setPlainText(text);
}

QString Edit::GetWindowText() const {
    if (line_ != nullptr) return line_->text();
    if (multi_ != nullptr) return multi_->toPlainText();
    return {};
}

void Edit::SetReadOnly(bool readOnly) {
    if (line_ != nullptr) line_->setReadOnly(readOnly);
    if (multi_ != nullptr) multi_->setReadOnly(readOnly);
}

bool Edit::IsReadOnly() const {
    return line_ != nullptr ? line_->isReadOnly() : multi_ != nullptr && multi_->isReadOnly();
}

void Edit::SetLimitText(int maxChars) {
    // Zero or less restores 32767, QLineEdit's own default. A multi-line edit takes no limit.
    if (line_ != nullptr) line_->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

void Edit::SetSel(int start, int end) {
    // A start of -1 only takes the selection away: the caret stays where it ends, so typing goes
    // on behind text just set instead of replacing it.
    if (start < 0) {
        // The end of the selection is the larger position: with 2 to 5 selected the caret goes to
        // 5. It is not negative, so the nested call does not come back here.
        const int caret = GetSel().second;
        SetSel(caret, caret);
        return;
    }
    const int length = static_cast<int>(GetWindowText().size());
    const int from = std::clamp(start, 0, length);
    // A negative end means up to the end of the text: (0, -1) on "abcdef" selects all six
    // characters. Positions past the end are cut to the length. An end before the start selects
    // backwards, as the length passed on is then negative.
    const int to = end < 0 ? length : std::clamp(end, 0, length);
    if (line_ != nullptr) line_->setSelection(from, to - from);
    if (multi_ != nullptr) {
        QTextCursor cursor = multi_->textCursor();
        // The first setPosition moves both anchor and caret; the second keeps the anchor and moves
        // the caret alone, which makes the selection.
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        multi_->setTextCursor(cursor);
    }
}

std::pair<int, int> Edit::GetSel() const {
    if (line_ != nullptr) {
        // Without a selection QLineEdit reports a start of -1, so the caret position is given as
        // both ends instead.
        if (!line_->hasSelectedText()) return {line_->cursorPosition(), line_->cursorPosition()};
        return {line_->selectionStart(), line_->selectionEnd()};
    }
    if (multi_ != nullptr) {
        const QTextCursor cursor = multi_->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    return {0, 0};
}

// Both Qt calls replace the selected text, or insert at the caret when nothing is selected.
void Edit::ReplaceSel(const QString& text) {
    if (line_ != nullptr) line_->insert(text);
    if (multi_ != nullptr) multi_->insertPlainText(text);
}

// ---- Static and Picture ----

QWidget* Static::CreateWidget(QWidget* parent, unsigned style) {
    auto* label = new QLabel(parent);
    label->setAlignment(TextAlignment(style, SS_CENTER, SS_RIGHT));
    // Only left-aligned statics wrap; centred and right-aligned ones stay on one line.
    label->setWordWrap((style & (SS_CENTER | SS_RIGHT)) == 0);
    return label;
}

bool Static::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QLabel*>(widget) != nullptr;
}

void Static::OnAttached() {
    label_ = qobject_cast<QLabel*>(GetWidget());
}

void Static::SetWindowText(const QString& text) {
    if (label_ != nullptr) label_->setText(text);
}

QString Static::GetWindowText() const {
    return label_ != nullptr ? label_->text() : QString();
}

// A static without SS_NOTIFY lets clicks through to its parent, as in Windows.
bool Static::OnLButtonDown(const MouseEvent& /*e*/) {
    if ((GetStyle() & SS_NOTIFY) == 0) return false;
    CommandParent(STN_CLICKED);
    return true;
}

bool Static::OnLButtonDblClk(const MouseEvent& /*e*/) {
    if ((GetStyle() & SS_NOTIFY) == 0) return false;
    CommandParent(STN_DBLCLK);
    return true;
}

// An id without a picture returns false and leaves the picture shown so far in place.
bool Picture::SetBitmap(int resourceId) {
    const QPixmap picture = Resource_Pixmap(resourceId);
    if (picture.isNull()) return false;
    SetBitmap(picture);
    return true;
}

void Picture::SetBitmap(const QPixmap& picture) {
    if (Label() != nullptr) Label()->setPixmap(picture);
}

QPixmap Picture::GetBitmap() const {
    return Label() != nullptr ? Label()->pixmap() : QPixmap();
}

// ---- Button ----

QWidget* Button::CreateWidget(QWidget* parent, unsigned style) {
    // Only the type bits are compared, since the style carries other flags as well. Types not
    // listed, BS_OWNERDRAW among them, become push buttons.
    switch (style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
        return new QCheckBox(parent);
    case BS_AUTO3STATE: {
        auto* box = new QCheckBox(parent);
        box->setTristate(true);
        return box;
    }
    case BS_AUTORADIOBUTTON:
        return new QRadioButton(parent);
    case BS_GROUPBOX: {
        // As in Windows a group box takes no clicks: the controls inside it get them.
        auto* group = new QGroupBox(parent);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    default:
        return new QPushButton(parent);
    }
}

bool Button::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QGroupBox*>(widget) != nullptr;
}

void Button::OnAttached() {
    // A group box is not a QAbstractButton, so button_ stays null for it. The text methods then
    // fall back to the group's title, and the check, icon and click methods do nothing.
    button_ = qobject_cast<QAbstractButton*>(GetWidget());
    if (button_ == nullptr) return; // a group box reports nothing
    if (auto* push = qobject_cast<QPushButton*>(button_)) {
        // Enter and Escape are the dialog's to route, as in Windows.
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    // clicked comes from the user and from Click(), but not from SetCheck, so setting a state in
    // code sends no BN_CLICKED.
    QObject::connect(button_, &QAbstractButton::clicked, SignalContext(),
                     [this] { CommandParent(BN_CLICKED); });
    if ((GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW) SetOwnerDraw(true);
}

void Button::SetWindowText(const QString& text) {
    if (button_ != nullptr) button_->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(GetWidget())) group->setTitle(text);
}

QString Button::GetWindowText() const {
    if (button_ != nullptr) return button_->text();
    if (auto* group = qobject_cast<QGroupBox*>(GetWidget())) return group->title();
    return {};
}

// Check boxes are read through checkState, because isChecked cannot tell the third state from a
// plain check. Radio buttons have only two states and use isChecked.
int Button::GetCheck() const {
    if (auto* box = qobject_cast<QCheckBox*>(button_)) {
        switch (box->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    }
    return button_ != nullptr && button_->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void Button::SetCheck(int state) {
    if (auto* box = qobject_cast<QCheckBox*>(button_)) {
        // Any value other than the two named ones clears the box.
        box->setCheckState(state == BST_CHECKED         ? Qt::Checked
                           : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
        return;
    }
    // A push button is not checkable here, so a check state set on it is ignored.
    if (button_ == nullptr || !button_->isCheckable()) return;
    button_->setChecked(state == BST_CHECKED);
}

void Button::SetIcon(const QPixmap& picture) {
    if (button_ == nullptr) return;
    button_->setIcon(QIcon(picture));
    // Without this the icon would be drawn at the style's default size and a larger picture scaled
    // down.
    button_->setIconSize(picture.size());
}

void Button::SetOwnerDraw(bool ownerDraw) {
    SetOwnerPaint(ownerDraw);
}

bool Button::IsPressed() const {
    return button_ != nullptr && button_->isDown();
}

void Button::Click() {
    if (button_ != nullptr) button_->click();
}

// Collects the button's present state into ODS flags and hands it to DrawItem. The flags add up: a
// disabled button that is held down has both ODS_SELECTED and ODS_DISABLED.
void Button::OnPaint(QPainter& dc) {
    DrawItemInfo item;
    item.rect = GetClientRect();
    if (IsPressed()) item.state |= ODS_SELECTED;
    if (!IsWindowEnabled()) item.state |= ODS_DISABLED;
    if (HasFocus()) item.state |= ODS_FOCUS;
    DrawItem(dc, item);
}

void Button::DrawItem(QPainter& /*dc*/, const DrawItemInfo& /*item*/) {}

// ---- ComboBox ----

QWidget* ComboBox::CreateWidget(QWidget* parent, unsigned style) {
    auto* combo = new QComboBox(parent);
    // The low two bits hold the combo's type, so they are compared as a number. Only CBS_DROPDOWN
    // gets a text field.
    combo->setEditable((style & 0x3) == CBS_DROPDOWN);
    // Otherwise Qt would add a typed text to the list when Enter is pressed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    return combo;
}

bool ComboBox::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QComboBox*>(widget) != nullptr;
}

void ComboBox::OnAttached() {
    combo_ = qobject_cast<QComboBox*>(GetWidget());
    // activated is sent for a choice by the user, even of the item already selected, and not for a
    // change of index made in code.
    QObject::connect(combo_, &QComboBox::activated, SignalContext(),
                     [this] { CommandParent(CBN_SELCHANGE); });
    QObject::connect(combo_, &QComboBox::editTextChanged, SignalContext(), [this] {
        // The text also changes when an item is chosen or code sets it; the focus test limits the
        // message to times when the user is in the field.
        if (combo_->lineEdit() != nullptr && combo_->lineEdit()->hasFocus()) CommandParent(CBN_EDITCHANGE);
    });
}

namespace {

QStringList ComboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

int ComboBox::AddString(const QString& text) {
    // The place is worked out before the insertion, from a copy of the texts. With CBS_SORT the
    // result is the sorted position and not the last index, so callers should use the returned
    // value for SetItemData.
    const int index = (GetStyle() & CBS_SORT) != 0 ? SortedIndex(ComboTexts(combo_), text) : combo_->count();
    const QSignalBlocker blocker(combo_);
    combo_->insertItem(index, text);
    // Qt selects the first item put into an empty list by itself; a Windows combo stays without a
    // selection until one is set.
    if (combo_->count() == 1 && !combo_->isEditable()) combo_->setCurrentIndex(-1);
    return index;
}

int ComboBox::InsertString(int index, const QString& text) {
    // -1 or an index past the end appends; the index actually used is returned.
    const int at = index < 0 || index > combo_->count() ? combo_->count() : index;
    const QSignalBlocker blocker(combo_);
    const int current = combo_->currentIndex();
    combo_->insertItem(at, text);
    // Undoes Qt's automatic selection when nothing was selected before. An existing selection
    // needs no care, since Qt moves it along with its item.
    if (current < 0) combo_->setCurrentIndex(-1);
    return at;
}

// Returns the number of items left, or -1 for an index outside the list.
int ComboBox::DeleteString(int index) {
    if (index < 0 || index >= combo_->count()) return -1;
    const QSignalBlocker blocker(combo_);
    combo_->removeItem(index);
    return combo_->count();
}

void ComboBox::ResetContent() {
    const QSignalBlocker blocker(combo_);
    combo_->clear();
}

int ComboBox::GetCount() const {
    return combo_->count();
}

int ComboBox::GetCurSel() const {
    return combo_->currentIndex();
}

// An index out of range, such as -1, clears the selection and returns -1.
int ComboBox::SetCurSel(int index) {
    const QSignalBlocker blocker(combo_);
    if (index < 0 || index >= combo_->count()) {
        combo_->setCurrentIndex(-1);
        return -1;
    }
    combo_->setCurrentIndex(index);
    return index;
}

QString ComboBox::GetLBText(int index) const {
    return combo_->itemText(index);
}

int ComboBox::FindString(int start, const QString& prefix) const {
    return Text_FindPrefix(ComboTexts(combo_), start, prefix);
}

// When nothing matches, the present selection stays as it is.
int ComboBox::SelectString(int start, const QString& prefix) {
    const int index = FindString(start, prefix);
    if (index >= 0) SetCurSel(index);
    return index;
}

void ComboBox::SetItemData(int index, std::intptr_t data) {
    // Stored as a 64-bit integer, which QVariant knows as a type of its own and which holds a
    // pointer-sized value whole. An item without data reads back as 0.
    combo_->setItemData(index, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t ComboBox::GetItemData(int index) const {
    return static_cast<std::intptr_t>(combo_->itemData(index).toLongLong());
}

void ComboBox::SetWindowText(const QString& text) {
    const QSignalBlocker blocker(combo_);
    // In a list without a text field the text can only select an item; an unknown one gives -1
    // from findText and so clears the selection.
    if (combo_->isEditable())
        combo_->setEditText(text);
    else
        combo_->setCurrentIndex(combo_->findText(text));
}

QString ComboBox::GetWindowText() const {
    return combo_->currentText();
}

// ---- ListBox ----

QWidget* ListBox::CreateWidget(QWidget* parent, unsigned style) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode((style & LBS_MULTIPLESEL) != 0 ? QAbstractItemView::MultiSelection
                                                          : QAbstractItemView::SingleSelection);
    return list;
}

bool ListBox::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QListWidget*>(widget) != nullptr;
}

void ListBox::OnAttached() {
    list_ = qobject_cast<QListWidget*>(GetWidget());
    AddInputWidget(list_->viewport());
    detail::InstallItemDelegate(*list_);
    QObject::connect(list_, &QListWidget::itemSelectionChanged, SignalContext(),
                     [this] { CommandParent(LBN_SELCHANGE); });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, SignalContext(),
                     [this] { CommandParent(LBN_DBLCLK); });
}

int ListBox::AddString(const QString& text) {
    const int index = (GetStyle() & LBS_SORT) != 0 ? SortedIndex(ListTexts(list_), text) : list_->count();
    const QSignalBlocker blocker(list_);
    list_->insertItem(index, text);
    return index;
}

int ListBox::InsertString(int index, const QString& text) {
    const int at = index < 0 || index > list_->count() ? list_->count() : index;
    const QSignalBlocker blocker(list_);
    list_->insertItem(at, text);
    return at;
}

int ListBox::DeleteString(int index) {
    if (index < 0 || index >= list_->count()) return -1;
    const QSignalBlocker blocker(list_);
    // takeItem hands the item over to the caller, so the unique_ptr is what frees it.
    std::unique_ptr<QListWidgetItem> removed(list_->takeItem(index));
    return list_->count();
}

void ListBox::ResetContent() {
    const QSignalBlocker blocker(list_);
    list_->clear();
}

int ListBox::GetCount() const {
    return list_->count();
}

// Answers from the selected items and not from Qt's current row, which can exist without being
// selected. With several selected it is the first one Qt lists.
int ListBox::GetCurSel() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.front());
}

int ListBox::SetCurSel(int index) {
    const QSignalBlocker blocker(list_);
    // Cleared before the range check, so an invalid index leaves nothing selected.
    list_->clearSelection();
    if (index < 0 || index >= list_->count()) return -1;
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

bool ListBox::GetSel(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr && item->isSelected();
}

void ListBox::SetSel(int index, bool select) {
    const QSignalBlocker blocker(list_);
    // A negative index addresses every row: SetSel(-1, false) clears the whole selection. An index
    // past the end does nothing.
    if (index < 0) {
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setSelected(select);
    } else if (QListWidgetItem* item = list_->item(index)) {
        item->setSelected(select);
    }
}

int ListBox::GetSelCount() const {
    return static_cast<int>(list_->selectedItems().size());
}

QString ListBox::GetText(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr ? item->text() : QString();
}

int ListBox::FindString(int start, const QString& prefix) const {
    return Text_FindPrefix(ListTexts(list_), start, prefix);
}

int ListBox::SelectString(int start, const QString& prefix) {
    const int index = FindString(start, prefix);
    if (index >= 0) SetCurSel(index);
    return index;
}

// Kept under the user role, apart from the shown text. A row that does not exist is ignored here
// and reads back as 0, the same as a row whose data was never set.
void ListBox::SetItemData(int index, std::intptr_t data) {
    if (QListWidgetItem* item = list_->item(index))
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t ListBox::GetItemData(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr ? static_cast<std::intptr_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}

int ListBox::GetTopIndex() const {
    // Asks for the row just inside the top left corner of the view. An empty list has none there
    // and gives 0.
    const QModelIndex top = list_->indexAt(QPoint(2, 2));
    return top.isValid() ? top.row() : 0;
}

// ---- SpinButton ----

namespace {

constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 80;

// The two arrows, one above the other, painted in the palette's button colours so that they
// show in dark windows too. A press steps at once and repeats while held; the arrows never grey
// out at the ends of the range.
class UpDownWidget : public QWidget {
public:
    explicit UpDownWidget(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::NoFocus);
        repeat_.setSingleShot(false);
        // The first wait is the long one; its timeout shortens the interval for the rest. Held for
        // one second, the arrow steps at 0, 400, 480 and so on to 960 ms, nine steps in all.
        QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
            repeat_.setInterval(kRepeatMs);
            StepHeld();
        });
    }
    QSize sizeHint() const override { return {16, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter dc(this);
        const QPalette& colours = palette();
        const int half = height() / 2;
        for (const int arrow : {1, -1}) {
            // The lower face takes the odd pixel: at a height of 23 the upper one gets 11 and the
            // lower 12, so no gap is left.
            const QRect face =
                arrow > 0 ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
            dc.fillRect(face, colours.color(held_ == arrow ? QPalette::Mid : QPalette::Button));
            Gdi_Frame(dc, face, colours.color(QPalette::Mid));
            const int cx = face.left() + face.width() / 2;
            // The arrow being held is drawn one pixel lower, as if pressed in.
            const int cy = face.top() + face.height() / 2 + (held_ == arrow ? 1 : 0);
            const QPoint up[] = {{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}};
            const QPoint down[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
            dc.setPen(Qt::NoPen);
            dc.setBrush(colours.color(QPalette::ButtonText));
            dc.drawPolygon(arrow > 0 ? up : down, 3);
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // Set before StepHeld, which reads the direction from it: 1 for the upper half, -1 for the
        // lower.
        held_ = e->position().y() < height() / 2 ? 1 : -1;
        update();
        StepHeld();
        repeat_.start(kFirstRepeatMs);
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        held_ = 0;
        repeat_.stop();
        update();
    }

private:
    void StepHeld() {
        // Through the widget: a dialog's spin may be taken over by another window class.
        if (auto* owner = dynamic_cast<SpinButton*>(Wnd_FromWidget(this)); owner != nullptr && held_ != 0)
            owner->Step(held_);
    }
    QTimer repeat_;
    int held_ = 0;
};

constexpr int kSpinWidth = 16;

} // namespace

QWidget* SpinButton::CreateWidget(QWidget* parent, unsigned /*style*/) {
    return new UpDownWidget(parent);
}

bool SpinButton::AcceptsWidget(QWidget* widget) const {
    return dynamic_cast<UpDownWidget*>(widget) != nullptr;
}

// The old watcher goes first, so the former buddy's arrow keys no longer step this control. A null
// buddy only detaches. The final SetPos writes the present position into the new buddy when
// UDS_SETBUDDYINT is set.
void SpinButton::SetBuddy(Wnd* buddy) {
    delete buddyWatch_;
    buddyWatch_ = nullptr;
    buddy_ = buddy != nullptr ? buddy->GetWidget() : nullptr;
    if (buddy_ == nullptr) return;
    if ((GetStyle() & UDS_ARROWKEYS) != 0) {
        buddyWatch_ = new detail::EventWatcher(buddy_, SignalContext(), [this](QObject*, QEvent* e) {
            if (e->type() != QEvent::KeyPress) return false;
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        });
    }
    if ((GetStyle() & UDS_ALIGNRIGHT) != 0) PlaceBesideBuddy();
    SetPos(pos_);
}

Wnd* SpinButton::GetBuddy() const {
    // Through the widget: a dialog's control may be taken over by another window class later.
    return Wnd_FromWidget(buddy_);
}

// Cuts the spin's width off the right of the buddy. A field at x 10 and 100 wide becomes 84 wide
// and ends at 93, and the spin covers 94 to 109. Both must have the same parent, because geometry
// is relative to it; a field of 16 pixels or less is left alone.
void SpinButton::PlaceBesideBuddy() {
    if (GetWidget() == nullptr || buddy_->parentWidget() != GetWidget()->parentWidget()) return;
    QRect field = buddy_->geometry();
    if (field.width() <= kSpinWidth) return;
    field.setWidth(field.width() - kSpinWidth);
    buddy_->setGeometry(field);
    GetWidget()->setGeometry(field.right() + 1, field.top(), kSpinWidth, field.height());
}

// The bounds may be given in reverse; Step then turns the direction round. The position is set
// again so that it falls inside the new range.
void SpinButton::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    SetPos(pos_);
}

std::pair<int, int> SpinButton::GetRange() const {
    return {lower_, upper_};
}

void SpinButton::SetPos(int pos) {
    // std::clamp needs its bounds in order, hence the min and max: with the range 10 to 0, a
    // position of 12 becomes 10.
    pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
    if (Wnd* buddy = GetBuddy(); buddy != nullptr && (GetStyle() & UDS_SETBUDDYINT) != 0)
        buddy->SetWindowText(QString::number(pos_));
}

// The buddy's text comes first, so a number the user typed counts. Text without a leading number
// falls back to the last position set. The typed value is not limited here: in the range 0 to 10 a
// typed 50 is returned as 50, and a step up then ends at 10 through SetPos.
int SpinButton::GetPos() const {
    if (Wnd* buddy = GetBuddy(); buddy != nullptr && (GetStyle() & UDS_SETBUDDYINT) != 0) {
        if (const auto value = Text_LeadingInt(buddy->GetWindowText())) return static_cast<int>(*value);
    }
    return pos_;
}

void SpinButton::Step(int arrow) {
    // The upper arrow moves towards the upper bound: with the range 100 to 0 it gives -1.
    const int delta = lower_ <= upper_ ? arrow : -arrow;
    const int from = GetPos();
    // The parent is asked before anything changes, and any answer but 0 cancels the step.
    if (NotifyParent(kUdnDeltaPos, SpinDelta{from, delta}) != 0) return;
    SetPos(from + delta);
}

// ---- DateTimeCtrl ----

QWidget* DateTimeCtrl::CreateWidget(QWidget* parent, unsigned style) {
    auto* edit = new QDateTimeEdit(parent);
    // The time format consists of more than one bit and shares one with the up-down style, so all
    // its bits must be present.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
        edit->setDisplayFormat(QStringLiteral("H:mm:ss"));
    } else {
        edit->setDisplayFormat((style & DTS_LONGDATEFORMAT) != 0 ? QString::fromUtf16(u"yyyy'年'M'月'd'日'")
                                                                 : QStringLiteral("yyyy/M/d"));
        // Only date fields without the up-down style open a calendar; time fields keep Qt's
        // arrows.
        edit->setCalendarPopup((style & DTS_UPDOWN) == 0);
    }
    return edit;
}

bool DateTimeCtrl::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QDateTimeEdit*>(widget) != nullptr;
}

void DateTimeCtrl::OnAttached() {
    edit_ = qobject_cast<QDateTimeEdit*>(GetWidget());
    QObject::connect(edit_, &QDateTimeEdit::dateTimeChanged, SignalContext(),
                     [this] { NotifyParent(kDtnDateTimeChange, GetTime()); });
    // Only a field with a calendar popup has something to drop down, so the others need no
    // watcher.
    if (!edit_->calendarPopup()) return;
    // The popup window around the calendar is watched, as its showing and hiding mark the opening
    // and closing of the list. The false answer leaves the event to Qt.
    new detail::EventWatcher(edit_->calendarWidget()->window(), SignalContext(),
                             [this](QObject*, QEvent* event) {
                                 if (event->type() == QEvent::Show) NotifyParent(kDtnDropDown);
                                 if (event->type() == QEvent::Hide) NotifyParent(kDtnCloseUp);
                                 return false;
                             });
}

void DateTimeCtrl::SetTime(std::time_t localSeconds) {
    const QSignalBlocker blocker(edit_);
    edit_->setDateTime(QDateTime::fromSecsSinceEpoch(localSeconds));
}

std::time_t DateTimeCtrl::GetTime() const {
    return static_cast<std::time_t>(edit_->dateTime().toSecsSinceEpoch());
}

void DateTimeCtrl::SetDateTime(const QDateTime& value) {
    const QSignalBlocker blocker(edit_);
    edit_->setDateTime(value);
}

QDateTime DateTimeCtrl::GetDateTime() const {
    return edit_->dateTime();
}

void DateTimeCtrl::SetRange(const QDateTime& min, const QDateTime& max) {
    // Qt moves a value outside the new limits into them; blocked, this sends the parent no change.
    const QSignalBlocker blocker(edit_);
    edit_->setDateTimeRange(min, max);
}

void DateTimeCtrl::SetFormat(const QString& format) {
    edit_->setDisplayFormat(format);
}

void DateTimeCtrl::SetWindowText(const QString& text) {
    // The text must fit the present display format; one that does not parse leaves the value
    // unchanged.
    const QDateTime value = QDateTime::fromString(text, edit_->displayFormat());
    if (value.isValid()) SetDateTime(value);
}

QString DateTimeCtrl::GetWindowText() const {
    return edit_->text();
}

// ---- ScrollBar ----

QWidget* ScrollBar::CreateWidget(QWidget* parent, unsigned style) {
    return new QScrollBar((style & SBS_VERT) != 0 ? Qt::Vertical : Qt::Horizontal, parent);
}

bool ScrollBar::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QScrollBar*>(widget) != nullptr;
}

void ScrollBar::OnAttached() {
    auto* bar = qobject_cast<QScrollBar*>(GetWidget());
    // Turns Qt's slider actions into Windows scroll codes. The bar only asks here: the owner works
    // out the new position and sets it through SetScrollInfo.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, SignalContext(), [this, bar](int action) {
        int code = SB_LINEUP;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        default:
            return; // a dragged thumb reports through sliderMoved
        }
        // The bar stays where the owner last put it until the owner answers.
        bar->setSliderPosition(pos_);
        NotifyParent(kSbnScroll, ScrollRequest{code, 0});
    });
    // Sends the place the thumb was dragged to, while pos_ stays until the owner calls
    // SetScrollInfo.
    QObject::connect(bar, &QAbstractSlider::sliderMoved, SignalContext(), [this](int value) {
        NotifyParent(kSbnScroll, ScrollRequest{SB_THUMBTRACK, value});
    });
}

void ScrollBar::SetScrollInfo(int min, int max, int page, int pos) {
    auto* bar = qobject_cast<QScrollBar*>(GetWidget());
    const QSignalBlocker blocker(bar);
    page_ = page;
    pos_ = pos;
    // In Windows the maximum includes the last page, while Qt's is the last position. For 0 to 99
    // with a page of 10 that is 99 - 10 + 1 = 90. A page larger than the content, such as 10 for 0
    // to 4, would give -5 and is raised to the minimum. A page of 0 counts as 1, so the full range
    // stays reachable.
    bar->setRange(min, std::max(min, max - std::max(page, 1) + 1));
    bar->setPageStep(std::max(page, 1));
    bar->setValue(pos);
}

int ScrollBar::GetScrollPos() const {
    return pos_;
}

int ScrollBar::GetPage() const {
    return page_;
}

} // namespace ui
