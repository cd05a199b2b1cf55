#pragma once

#include <QString>
#include <string>

#include "ui/dialog.h"
#include "ui/scintilla_ctrl.h"

// Searching an editing control: the next match of a text (UTF-8) from the selection, in either
// direction, wrapping round once; the match becomes the selection. False when there is none.
bool Scintilla_FindNext(ui::ScintillaCtrl& ctrl, const std::string& text, int searchFlags, bool down);
// Replaces every match; the number replaced, in one undo step.
int Scintilla_ReplaceAll(ui::ScintillaCtrl& ctrl, const std::string& text, const std::string& replacement,
                         int searchFlags);

// The find and the replace dialog of the editing views: one per process, modeless, working on
// the view that opened it last. Its find-text field is control 1152, as the system's dialog has.
class CFindReplaceDlg : public ui::Dialog {
public:
    static constexpr int kIdFindText = 1152;
    static constexpr int kIdReplaceText = 1153;
    static constexpr int kIdWholeWord = 1040;
    static constexpr int kIdMatchCase = 1041;
    static constexpr int kIdUp = 1056;
    static constexpr int kIdDown = 1057;
    static constexpr int kIdReplace = 1024;
    static constexpr int kIdReplaceAll = 1025;

    // Opens the dialog for the view (replacing an open one of the other kind), with the
    // selection, when it lies on one line, as the text to find.
    static CFindReplaceDlg& Show(ui::ScintillaCtrl& view, bool replace);
    // The open dialog, or null.
    static CFindReplaceDlg* Current();
    // Closes the dialog when it works on this view (the view is going).
    static void ViewGone(const ui::ScintillaCtrl& view);
    // F3: the last search again, from the selection of the view; false when nothing was
    // searched yet or nothing is found.
    static bool RepeatLast(ui::ScintillaCtrl& view);

    bool IsReplace() const { return replace_; }
    bool FindNext();
    void Replace();
    int ReplaceAll();

protected:
    bool OnInitDialog() override;
    void OnOK() override; // 查找下一个

private:
    CFindReplaceDlg(ui::ScintillaCtrl& view, bool replace);
    int SearchFlags() const;
    void RememberSearch();
    void NotFound();

    ui::ScintillaCtrl* view_;
    bool replace_;
};
