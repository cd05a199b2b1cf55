#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "ui/wnd.h"

class QButtonGroup;
class QGridLayout;

namespace ui {

// The kinds of control a dialog makes from its table.
enum class ControlKind {
    Edit,     // Edit
    Static,   // Static
    Picture,  // Picture
    Button,   // Button (push)
    Check,    // Button (BS_AUTOCHECKBOX unless the style says BS_AUTO3STATE)
    Radio,    // Button (BS_AUTORADIOBUTTON); WS_GROUP starts a new group
    Group,    // Button (BS_GROUPBOX)
    Combo,    // ComboBox (CBS_DROPDOWNLIST unless the style says CBS_DROPDOWN)
    List,     // ListBox
    ListCtrl, // ListCtrl
    Spin,     // SpinButton
    Tab,      // TabCtrl
    Tree,     // TreeCtrl
    DateTime, // DateTimeCtrl
    Grid,     // GridCtrl
    Custom,   // a window of the dialog's own class, put in place by SubclassDlgItem
};

// A cell of the dialog's grid layout.
struct Place {
    int row = -1; // -1: not in the layout
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
};

// One control of a dialog's table: the Part's id, its kind and caption, and where it goes: a cell
// of the grid layout, or a rectangle (pixels, or dialog units when the template says so). With
// neither it takes the next free row. Style: WS_DISABLED, WS_GROUP and the kind's own styles.
struct ControlSpec {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    const char16_t* text = u"";
    Place place = {};
    QRect rect = {};
    unsigned style = 0;
    bool visible = true;
};

// A dialog template: its id, caption, size and controls, in tab order.
struct DialogTemplate {
    int id = 0;
    const char16_t* caption = u"";
    QSize size = {};
    std::span<const ControlSpec> controls = {};
    bool dialogUnits = false; // sizes and rectangles in dialog units
};

class Dialog;

// UpdateData's exchange between controls and fields: DoDataExchange names each (control, field)
// pair once and serves both directions. Saving a text that is not a number shows "请输入一个整数。"
// or "请输入一个数字。", puts the focus on the control and ends the exchange as failed; the fields
// after it keep their values.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool IsSaving() const { return saving_; }
    bool Failed() const { return failed_; }

    void Text(int id, QString& value);                // DDX_Text of text
    void Int(int id, int& value);                     // DDX_Text of an integer
    void Double(int id, double& value, int decimals); // DDX_Text of a number shown with decimals
    void Check(int id, int& state);                   // DDX_Check: BST_*
    void Radio(int firstId, int lastId, int& index);  // DDX_Radio: 0-based in the group, -1 none
    void ComboIndex(int id, int& index);              // DDX_CBIndex
    void Fail(int id, const QString& message);

private:
    Dialog& dialog_;
    bool saving_;
    bool failed_ = false;
};

// The stand-in for CDialog: a window made from a template, its controls reached by id, with the
// MFC life cycle. OnInitDialog runs at the start of each modal run or modeless creation; the IDOK
// and IDCANCEL commands (buttons, Enter, Escape, the close box) call OnOK and OnCancel, whose
// defaults end the dialog. A derived dialog checks its input in OnOK and stays open by not calling
// EndDialog. Modal runs go through the dialog seam, so tests answer them.
//
// Modeless dialogs: ending one (EndDialog, the OnOK and OnCancel defaults, the close box) destroys
// its window once the handler that ended it returns, then calls PostNcDestroy, whose default
// runs the `onDestroyed` given to CreateModeless. The owner keeps the dialog object and lets it go
// there (the object may be deleted inside the call). A dialog that should only hide, such as a
// process-wide tool box, overrides OnCancel to hide itself.
//
// Colours: SetWindowPalette gives the dialog and its controls one palette (beige dialogs); the
// per-control answers of OnCtlColor are put on the controls after OnInitDialog, and again by
// RefreshCtlColors when what they depend on changes.
class Dialog : public Wnd {
public:
    explicit Dialog(const DialogTemplate& tpl, Wnd* parent = nullptr);
    ~Dialog() override;

    int DoModal(); // IDOK, IDCANCEL or the code given to EndDialog
    // Shows the dialog without waiting.
    bool CreateModeless(std::function<void()> onDestroyed = {});
    void EndDialog(int result);

    // UpdateData(TRUE) saves the controls into the fields; UpdateData(FALSE) shows the fields.
    // False when a control's text did not convert (the message was shown).
    bool UpdateData(bool saveAndValidate = true);

    void RefreshCtlColors();
    bool IsModal() const { return modal_; }
    bool HasEnded() const { return ended_; }
    int GetResult() const { return result_; }
    int GetTemplateId() const { return templateId_; }

    // The modal run itself, for the seams: PrepareModal initialises and shows the dialog;
    // ExecModal also waits in the dialog's own loop until it ends.
    void PrepareModal();
    int ExecModal();

    // Adds a control after the table's (pages built in code).
    Wnd* AddControl(const ControlSpec& item);

    // Controls by id.
    Wnd* GetDlgItem(int id) const;
    template <class T> T* GetItem(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // Puts a window of the dialog's own class on the control of that id: on a standard control it
    // takes the control's place (DDX_Control); on a Custom entry it creates the window there.
    bool SubclassDlgItem(int id, Wnd& wnd);

    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, long long value);
    // The leading integer of the text; 0 with *translated false when there is none.
    long long GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
    void CheckDlgButton(int id, int state);
    int IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const; // 0 when none
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    void ShowItem(int id, bool show);
    bool IsItemVisible(int id) const;
    void GotoDlgCtrl(int id);
    // Presses the control as a person would; for an id without a button, sends its BN_CLICKED.
    void ClickButton(int id);

    bool OnCommand(int id, int code) override;

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void DoDataExchange(DataExchange& /*dx*/) {}
    virtual CtlColors OnCtlColor(Wnd& /*control*/, CtlColorKind /*kind*/) { return {}; }
    virtual void PostNcDestroy();
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    bool OnKeyDown(const KeyEvent& e) override;

private:
    friend class DialogHost;
    void RunInit();
    void TakeOwner();
    void PutInPlace(QWidget* widget, const ControlSpec& item);
    int DefaultButtonId() const;

    int templateId_ = 0;
    bool dialogUnits_ = false;
    bool modal_ = false;
    bool ended_ = false;
    bool inExec_ = false;
    std::function<void()> onDestroyed_;
    int result_ = IDCANCEL;
    int nextRow_ = 0;
    QGridLayout* layout_ = nullptr;
    QButtonGroup* radioGroup_ = nullptr;
    ControlKind lastKind_ = ControlKind::Static;
    std::map<int, QPointer<QWidget>> widgets_;
    std::map<int, ControlSpec> customPlaces_;
    std::vector<std::unique_ptr<Wnd>> wrappers_;
};

// The program's main window, as AfxGetMainWnd gives it. A dialog made without a parent is owned by
// it when it is shown: a window of its own that stays above the main window, minimises with it and
// is never buried by a click on it. Without a main window (tests, the login) dialogs stand alone.
void Dialog_SetMainWindow(Wnd* window);

} // namespace ui
