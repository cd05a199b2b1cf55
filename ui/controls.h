#pragma once

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <ctime>
#include <utility>

#include "ui/color.h"
#include "ui/wnd.h"

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The standard controls of the dialogs, each on its Qt widget, with the calls of their MFC
// classes. Each reports to its parent as its Windows control does: WM_COMMAND codes (BN_, EN_,
// CBN_, LBN_, STN_) through OnCommand, WM_NOTIFY codes through OnNotify. Changes made by calls
// are not reported, only those a person makes (EN_CHANGE excepted, which Windows sends for both).

namespace ui {

// Edit (CEdit): one line, or several with ES_MULTILINE; ES_NUMBER takes digits only,
// ES_PASSWORD hides the text, ES_READONLY.
class Edit : public Wnd {
public:
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override;
    void SetReadOnly(bool readOnly = true);
    bool IsReadOnly() const;
    void SetLimitText(int maxChars);
    // -1 end: to the end of the text; -1 start: no selection, the caret at the end of the last one.
    void SetSel(int start, int end);
    std::pair<int, int> GetSel() const;
    void ReplaceSel(const QString& text);

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
};

// Static text (CStatic): SS_CENTER, SS_RIGHT; SS_NOTIFY reports STN_CLICKED and STN_DBLCLK.
class Static : public Wnd {
public:
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    bool OnLButtonDown(const MouseEvent& e) override;
    bool OnLButtonDblClk(const MouseEvent& e) override;
    QLabel* Label() const { return label_; }

private:
    QLabel* label_ = nullptr;
};

// Picture (a static with SS_BITMAP): shows a picture, by resource id or as given.
class Picture : public Static {
public:
    bool SetBitmap(int resourceId);
    void SetBitmap(const QPixmap& picture);
    QPixmap GetBitmap() const;
};

// The state an owner-drawn control paints: its client rectangle and ODS_* flags.
struct DrawItemInfo {
    QRect rect;
    unsigned state = 0;
};

// Button (CButton): push buttons, BS_DEFPUSHBUTTON, check boxes (BS_AUTOCHECKBOX, BS_AUTO3STATE),
// radio buttons (BS_AUTORADIOBUTTON), group boxes (BS_GROUPBOX). With owner draw (BS_OWNERDRAW)
// DrawItem paints the face.
class Button : public Wnd {
public:
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override;
    int GetCheck() const; // BST_*
    void SetCheck(int state);
    void SetIcon(const QPixmap& picture);
    void SetOwnerDraw(bool ownerDraw);
    bool IsOwnerDraw() const { return IsOwnerPaint(); }
    bool IsPressed() const;
    void Click(); // as a press and release by the user

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnPaint(QPainter& dc) override;
    virtual void DrawItem(QPainter& dc, const DrawItemInfo& item);

private:
    QAbstractButton* button_ = nullptr;
};

// Combo box (CComboBox): CBS_DROPDOWNLIST (choose only, the default) or CBS_DROPDOWN (with an
// edit field); CBS_SORT keeps the items sorted. Reports CBN_SELCHANGE and CBN_EDITCHANGE.
class ComboBox : public Wnd {
public:
    int AddString(const QString& text);
    int InsertString(int index, const QString& text); // -1: at the end
    int DeleteString(int index);                      // the count left, or -1
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index); // -1 clears; the index, or -1 when it is out of range
    QString GetLBText(int index) const;
    int FindString(int start, const QString& prefix) const;
    int SelectString(int start, const QString& prefix);
    void SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    QComboBox* combo_ = nullptr;
};

// List box (CListBox): LBS_SORT, LBS_MULTIPLESEL. Reports LBN_SELCHANGE and LBN_DBLCLK.
class ListBox : public Wnd {
public:
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    bool GetSel(int index) const;
    void SetSel(int index, bool select = true);
    int GetSelCount() const;
    QString GetText(int index) const;
    int FindString(int start, const QString& prefix) const;
    int SelectString(int start, const QString& prefix);
    void SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;
    int GetTopIndex() const;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    QListWidget* list_ = nullptr;
};

// UDN_DELTAPOS data: the position before the step and the step (+1 the up arrow, -1 the down
// arrow, in the direction of the range). A parent that answers non-zero refuses the step.
struct SpinDelta {
    int pos = 0;
    int delta = 0;
};

inline constexpr Notification<UDN_DELTAPOS, SpinDelta> kUdnDeltaPos;

// Up-down control styles.
inline constexpr unsigned UDS_SETBUDDYINT = 0x0002; // the position is written into the buddy
inline constexpr unsigned UDS_ALIGNRIGHT = 0x0004;  // sits at the buddy's right edge
inline constexpr unsigned UDS_AUTOBUDDY = 0x0010;   // the buddy is the control before it
inline constexpr unsigned UDS_ARROWKEYS = 0x0020;   // Up and Down in the buddy step too

// Spin (CSpinButtonCtrl): the up-down arrows that stand beside a buddy edit of their own id. Each
// arrow click (auto-repeating while held) asks the parent with UDN_DELTAPOS; unless refused, the
// position moves by one within the range and, with UDS_SETBUDDYINT, the buddy shows it. The
// arrows stay usable at either end of the range, so a parent that steps a decimal price in the
// buddy itself (UDN_DELTAPOS answered 0, no UDS_SETBUDDYINT) always gets its notification.
class SpinButton : public Wnd {
public:
    void SetBuddy(Wnd* buddy);
    Wnd* GetBuddy() const;
    void SetRange(int lower, int upper); // lower may exceed upper: the up arrow then counts down
    std::pair<int, int> GetRange() const;
    void SetPos(int pos);
    int GetPos() const; // with UDS_SETBUDDYINT read from the buddy's text
    // One arrow step as a click gives it: +1 the up arrow, -1 the down arrow.
    void Step(int arrow);

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;

private:
    void PlaceBesideBuddy();
    QPointer<QWidget> buddy_;
    QObject* buddyWatch_ = nullptr;
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};

inline constexpr Notification<DTN_DATETIMECHANGE, std::time_t> kDtnDateTimeChange;
inline constexpr Notification<DTN_DROPDOWN> kDtnDropDown;
inline constexpr Notification<DTN_CLOSEUP> kDtnCloseUp;

// Date and time picker (CDateTimeCtrl): a short date with a drop-down calendar, a long date
// (DTS_LONGDATEFORMAT), or a time "H:mm:ss" (DTS_TIMEFORMAT). Reports DTN_DATETIMECHANGE, and
// DTN_DROPDOWN and DTN_CLOSEUP when the calendar opens and closes.
class DateTimeCtrl : public Wnd {
public:
    void SetTime(std::time_t localSeconds);
    std::time_t GetTime() const;
    void SetDateTime(const QDateTime& value);
    QDateTime GetDateTime() const;
    void SetRange(const QDateTime& min, const QDateTime& max);
    void SetFormat(const QString& format); // Qt's date-time format
    void SetWindowText(const QString& text) override;
    QString GetWindowText() const override;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    QDateTimeEdit* edit_ = nullptr;
};

// Scroll-bar requests, as WM_VSCROLL and WM_HSCROLL give them.
enum ScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
};
struct ScrollRequest {
    int code = SB_LINEUP;
    int trackPos = 0; // the dragged thumb's position (SB_THUMBTRACK, SB_THUMBPOSITION)
};
inline constexpr int SBN_SCROLL = -1900; // the layer's own notification code
inline constexpr Notification<SBN_SCROLL, ScrollRequest> kSbnScroll;
inline constexpr unsigned SBS_VERT = 0x0001;

// A scroll bar control (SBS_VERT for a vertical one). It moves only when its owner sets the
// position: every arrow, page or thumb action is asked of the parent with kSbnScroll.
class ScrollBar : public Wnd {
public:
    // The range min..max of the content with a page of `page` (max - page + 1 the last position).
    void SetScrollInfo(int min, int max, int page, int pos);
    int GetScrollPos() const;
    int GetPage() const;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    int pos_ = 0;
    int page_ = 0;
};

} // namespace ui
