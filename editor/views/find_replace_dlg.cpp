/*
 * Searches and replaces text in a Scintilla view, through free functions and a modeless dialog
 * built on them. At most one dialog is current, held in g_dialog; Show reuses it or replaces it
 * when the view or the mode differs. Each dialog command first copies the fields into g_last,
 * which RepeatLast uses later without a dialog. The searches work on Scintilla's target range, so
 * a match must be read from the target before the next search moves it.
 */
#include "editor/views/find_replace_dlg.h"

#include "ui/qsci_base.h"

#include <memory>

#include "ui/seam.h"

using namespace Qt::StringLiterals;
using Sci = QsciScintillaBase;

namespace {

// Place gives row and column, then the rows and columns spanned: the edit at {0, 1, 1, 2} fills
// columns 1 and 2, and the button follows in column 3.
const ui::ControlSpec kFindControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"查找内容(&N):", ui::Place{0, 0}},
    {CFindReplaceDlg::kIdFindText, ui::ControlKind::Edit, u"", ui::Place{0, 1, 1, 2}},
    {ui::IDOK, ui::ControlKind::Button, u"查找下一个(&F)", ui::Place{0, 3}},
    {CFindReplaceDlg::kIdWholeWord, ui::ControlKind::Check, u"全字匹配(&W)", ui::Place{1, 0, 1, 2}},
    {CFindReplaceDlg::kIdUp, ui::ControlKind::Radio, u"向上(&U)", ui::Place{1, 2}, {}, ui::WS_GROUP},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", ui::Place{1, 3}},
    {CFindReplaceDlg::kIdMatchCase, ui::ControlKind::Check, u"区分大小写(&C)", ui::Place{2, 0, 1, 2}},
    {CFindReplaceDlg::kIdDown, ui::ControlKind::Radio, u"向下(&D)", ui::Place{2, 2}},
};

const ui::ControlSpec kReplaceControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"查找内容(&N):", ui::Place{0, 0}},
    {CFindReplaceDlg::kIdFindText, ui::ControlKind::Edit, u"", ui::Place{0, 1}},
    {ui::IDOK, ui::ControlKind::Button, u"查找下一个(&F)", ui::Place{0, 2}},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"替换为(&P):", ui::Place{1, 0}},
    {CFindReplaceDlg::kIdReplaceText, ui::ControlKind::Edit, u"", ui::Place{1, 1}},
    {CFindReplaceDlg::kIdReplace, ui::ControlKind::Button, u"替换(&R)", ui::Place{1, 2}},
    {CFindReplaceDlg::kIdWholeWord, ui::ControlKind::Check, u"全字匹配(&W)", ui::Place{2, 0, 1, 2}},
    {CFindReplaceDlg::kIdReplaceAll, ui::ControlKind::Button, u"全部替换(&A)", ui::Place{2, 2}},
    {CFindReplaceDlg::kIdMatchCase, ui::ControlKind::Check, u"区分大小写(&C)", ui::Place{3, 0, 1, 2}},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", ui::Place{3, 2}},
};

const ui::DialogTemplate kFindTemplate{30001, u"查找", QSize(400, 110), kFindControls};
const ui::DialogTemplate kReplaceTemplate{30002, u"替换", QSize(400, 140), kReplaceControls};

std::unique_ptr<CFindReplaceDlg> g_dialog;

// The last search, for F3.
struct LastSearch {
    std::string text;
    int flags = 0;
    bool down = true;
};
// Starts with an empty text, for which Scintilla_FindNext returns false, so a repeat before the
// first search does nothing.
LastSearch g_last;

// Searches backwards when `from` is greater than `to`. On success the target is the match itself,
// which the callers then select or replace. The search flags must be set beforehand.
bool SearchIn(ui::ScintillaCtrl& ctrl, const std::string& text, std::intptr_t from, std::intptr_t to) {
    ctrl.SendScintilla(Sci::SCI_SETTARGETSTART, from);
    ctrl.SendScintilla(Sci::SCI_SETTARGETEND, to);
    return ctrl.SendScintilla(Sci::SCI_SEARCHINTARGET, text.size(), text.c_str()) >= 0;
}

} // namespace

bool Scintilla_FindNext(ui::ScintillaCtrl& ctrl, const std::string& text, int searchFlags, bool down) {
    if (text.empty()) return false;
    ctrl.SendScintilla(Sci::SCI_SETSEARCHFLAGS, searchFlags);
    const std::intptr_t length = ctrl.SendScintilla(Sci::SCI_GETLENGTH);
    // Going down starts at the selection's end and going up at its start, so the match selected
    // now is not found again at once.
    const std::intptr_t from =
        ctrl.SendScintilla(down ? Sci::SCI_GETSELECTIONEND : Sci::SCI_GETSELECTIONSTART);
    // The second search wraps round. With length 100 and selection 40 to 43, down covers 43 to
    // 100, then 0 to 43; up covers 40 to 0, then 100 to 40. A sole match that is already selected
    // is found again by the wrap and counts as found.
    const bool found = down ? SearchIn(ctrl, text, from, length) || SearchIn(ctrl, text, 0, from)
                            : SearchIn(ctrl, text, from, 0) || SearchIn(ctrl, text, length, from);
    if (!found) return false;
    ctrl.SendScintilla(Sci::SCI_SETSEL, ctrl.SendScintilla(Sci::SCI_GETTARGETSTART),
                       ctrl.SendScintilla(Sci::SCI_GETTARGETEND));
    ctrl.SendScintilla(Sci::SCI_SCROLLCARET);
    return true;
}

int Scintilla_ReplaceAll(ui::ScintillaCtrl& ctrl, const std::string& text, const std::string& replacement,
                         int searchFlags) {
    if (text.empty()) return 0;
    ctrl.SendScintilla(Sci::SCI_SETSEARCHFLAGS, searchFlags);
    int count = 0;
    std::intptr_t from = 0;
    // Groups the replacements so that one undo takes them all back.
    ctrl.SendScintilla(Sci::SCI_BEGINUNDOACTION);
    // The length is read anew each round, since every replacement can change it.
    while (SearchIn(ctrl, text, from, ctrl.SendScintilla(Sci::SCI_GETLENGTH))) {
        const std::intptr_t start = ctrl.SendScintilla(Sci::SCI_GETTARGETSTART);
        // Goes on behind the inserted text, so a replacement containing the search text cannot
        // loop. Replacing "a" by "aa" in "aba" goes on at 2, then at 5, and ends with "aabaa" and
        // a count of 2.
        from = start + ctrl.SendScintilla(Sci::SCI_REPLACETARGET, replacement.size(), replacement.c_str());
        ++count;
    }
    ctrl.SendScintilla(Sci::SCI_ENDUNDOACTION);
    return count;
}

CFindReplaceDlg::CFindReplaceDlg(ui::ScintillaCtrl& view, bool replace)
    : Dialog(replace ? kReplaceTemplate : kFindTemplate, &view), view_(&view), replace_(replace) {
    // The find template has neither of these buttons.
    if (replace_) {
        MapCommand(kIdReplace, ui::BN_CLICKED, [this] { Replace(); });
        MapCommand(kIdReplaceAll, ui::BN_CLICKED, [this] { ReplaceAll(); });
    }
}

CFindReplaceDlg& CFindReplaceDlg::Show(ui::ScintillaCtrl& view, bool replace) {
    if (g_dialog != nullptr &&
        (g_dialog->HasEnded() || g_dialog->replace_ != replace || g_dialog->view_ != &view)) {
        // The old dialog goes once its window is destroyed.
        CFindReplaceDlg* old = g_dialog.release();
        if (!old->HasEnded()) old->EndDialog(ui::IDCANCEL);
    }
    if (g_dialog == nullptr) {
        g_dialog.reset(new CFindReplaceDlg(view, replace));
        CFindReplaceDlg* self = g_dialog.get();
        // A dialog still held by g_dialog is freed through it; one that Show has released has no
        // other owner and deletes itself. Comparing the pointers keeps an old dialog's end from
        // freeing its successor.
        g_dialog->CreateModeless([self] {
            if (g_dialog.get() == self)
                g_dialog.reset();
            else
                delete self;
        });
    }
    const std::intptr_t start = view.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const std::intptr_t end = view.SendScintilla(Sci::SCI_GETSELECTIONEND);
    // A selection within one line becomes the search text. An empty one, or one over several
    // lines, leaves the field as it is.
    if (start != end && view.SendScintilla(Sci::SCI_LINEFROMPOSITION, start) ==
                            view.SendScintilla(Sci::SCI_LINEFROMPOSITION, end))
        g_dialog->SetDlgItemText(kIdFindText, QString::fromStdString(view.GetTextRange(start, end)));
    g_dialog->ShowWindow(ui::SW_SHOW);
    g_dialog->GotoDlgCtrl(kIdFindText);
    return *g_dialog;
}

CFindReplaceDlg* CFindReplaceDlg::Current() {
    // A dialog that has ended may still be held until its end callback runs, so it is not handed
    // out.
    return g_dialog != nullptr && !g_dialog->HasEnded() ? g_dialog.get() : nullptr;
}

// view_ is a plain pointer, so the dialog must go before its view does. A dialog on another view
// is left alone.
void CFindReplaceDlg::ViewGone(const ui::ScintillaCtrl& view) {
    if (g_dialog != nullptr && g_dialog->view_ == &view) g_dialog.reset();
}

bool CFindReplaceDlg::RepeatLast(ui::ScintillaCtrl& view) {
    return Scintilla_FindNext(view, g_last.text, g_last.flags, g_last.down);
}

bool CFindReplaceDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The direction buttons exist in the find template alone; down is the default.
    if (!replace_) CheckRadioButton(kIdUp, kIdDown, kIdDown);
    return true;
}

int CFindReplaceDlg::SearchFlags() const {
    return (IsDlgButtonChecked(kIdWholeWord) == ui::BST_CHECKED ? Sci::SCFIND_WHOLEWORD : 0) |
           (IsDlgButtonChecked(kIdMatchCase) == ui::BST_CHECKED ? Sci::SCFIND_MATCHCASE : 0);
}

void CFindReplaceDlg::RememberSearch() {
    g_last.text = GetDlgItemText(kIdFindText).toStdString();
    g_last.flags = SearchFlags();
    // Replacing always searches down. In the find dialog anything but a checked "up" counts as
    // down.
    g_last.down = replace_ || GetCheckedRadioButton(kIdUp, kIdDown) != kIdUp;
}

void CFindReplaceDlg::NotFound() {
    ui::MessageBox(u"找不到“%1”"_s.arg(GetDlgItemText(kIdFindText)), QString::fromUtf16(ui::kMessageCaption),
                   ui::MB_OK | ui::MB_ICONINFORMATION, this);
}

bool CFindReplaceDlg::FindNext() {
    // Runs before the checks, so searching with an empty field also clears what RepeatLast would
    // use. An empty text returns without a notice.
    RememberSearch();
    if (view_ == nullptr || g_last.text.empty()) return false;
    if (Scintilla_FindNext(*view_, g_last.text, g_last.flags, g_last.down)) return true;
    NotFound();
    return false;
}

// The find button carries IDOK; this override searches and leaves the dialog open for the next
// press.
void CFindReplaceDlg::OnOK() {
    FindNext();
}

void CFindReplaceDlg::Replace() {
    RememberSearch();
    if (view_ == nullptr || g_last.text.empty()) return;
    // The selection is replaced when it is a match itself; then the next match is selected.
    const std::intptr_t start = view_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const std::intptr_t end = view_->SendScintilla(Sci::SCI_GETSELECTIONEND);
    view_->SendScintilla(Sci::SCI_SETSEARCHFLAGS, g_last.flags);
    // The match must cover the selection exactly. With "foobar" selected at 10 to 16 and "foo"
    // sought, the target ends at 13, so nothing is replaced and the search just moves on.
    if (start != end && SearchIn(*view_, g_last.text, start, end) &&
        view_->SendScintilla(Sci::SCI_GETTARGETSTART) == start &&
        view_->SendScintilla(Sci::SCI_GETTARGETEND) == end) {
        const std::string replacement = GetDlgItemText(kIdReplaceText).toStdString();
        view_->SendScintilla(Sci::SCI_REPLACETARGET, replacement.size(), replacement.c_str());
        // Selects the new text so that the next search starts behind it: 5 bytes put in at 10 give
        // a selection of 10 to 15 and a search from 15.
        view_->SendScintilla(Sci::SCI_SETSEL, start, start + static_cast<std::intptr_t>(replacement.size()));
    }
    // The notice can also follow a replacement that succeeded, when no further match is left.
    if (!Scintilla_FindNext(*view_, g_last.text, g_last.flags, true)) NotFound();
}

int CFindReplaceDlg::ReplaceAll() {
    RememberSearch();
    if (view_ == nullptr) return 0;
    // Covers the whole document, whatever the selection.
    const int count =
        Scintilla_ReplaceAll(*view_, g_last.text, GetDlgItemText(kIdReplaceText).toStdString(), g_last.flags);
    if (count == 0) NotFound();
    return count;
}
