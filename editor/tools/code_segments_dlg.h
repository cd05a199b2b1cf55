#pragma once

#include <functional>
#include <string>

#include "editor/tools/code_segments.h"
#include "ui/dialog.h"
#include "ui/scintilla_ctrl.h"

// The snippet dialog (343): a title and the code in a coloured editing window; saves a new
// snippet or the code of an existing one into the snippet store.
class CDlgCodeSegments : public ui::Dialog {
public:
    static constexpr int kIdd = 343;
    static constexpr int kIdTitle = 1033;
    static constexpr int kIdCodePlace = 1032;
    static constexpr int kIdSave = 1034;
    static constexpr std::size_t kCodeLimit = 2047; // bytes of UTF-8

    CDlgCodeSegments(CodeSegmentStore& store, ui::Wnd* parent);

    // The item's GBK title, its code (already UTF-8) and whether an existing snippet is edited.
    void SetCodeSegment(const CodeSegmentItem& item, bool edit);
    void SetCaption(const std::string& gbkCaption);
    // A new snippet was saved: the class view adds its title.
    std::function<void(const std::wstring& title)> onAdded;

    ui::ScintillaCtrl& CodeWindow() { return code_; }

protected:
    bool OnInitDialog() override;
    void OnSave();

private:
    CodeSegmentStore& store_;
    ui::ScintillaCtrl code_;
    QString title_;
    std::string codeUtf8_;
    QString caption_;
    bool edit_ = false;
};
