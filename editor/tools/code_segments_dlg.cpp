/*
 * Lets the user write a snippet in a Scintilla window and hands it to the snippet store. The
 * caller sets the item and caption first, OnInitDialog copies them into the controls, and OnSave
 * reads them back, checks them and calls Add or Update depending on edit_. Inside the dialog the
 * title is Unicode and the code UTF-8; both become GBK just before they reach the store.
 */
#include "editor/tools/code_segments_dlg.h"

#include "ui/qsci_base.h"

#include "editor/views/keyword_lists.h"
#include "editor/views/script_styles.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;
using Sci = QsciScintillaBase;

namespace {

// kIdCodePlace has the same rectangle that OnInitDialog gives the Scintilla window, so change both
// together.
const ui::ControlSpec kControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"标题", {}, QRect(14, 16, 40, 20)},
    {CDlgCodeSegments::kIdTitle, ui::ControlKind::Edit, u"", {}, QRect(60, 14, 588, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"代码", {}, QRect(14, 52, 40, 20)},
    {CDlgCodeSegments::kIdCodePlace, ui::ControlKind::Edit, u"", {}, QRect(60, 50, 588, 340), 0, false},
    {CDlgCodeSegments::kIdSave, ui::ControlKind::Button, u"确定", {}, QRect(460, 402, 88, 28)},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, QRect(560, 402, 88, 28)},
};

const ui::DialogTemplate kTemplate{CDlgCodeSegments::kIdd, u"保存代码片段", QSize(670, 444), kControls};

} // namespace

CDlgCodeSegments::CDlgCodeSegments(CodeSegmentStore& store, ui::Wnd* parent)
    : Dialog(kTemplate, parent), store_(store) {
    MapCommand(kIdSave, ui::BN_CLICKED, [this] { OnSave(); });
}

// Only remembers the values, so it must run before the dialog is initialised. The store holds GBK
// code, so a caller passing a stored item has to convert its code to UTF-8 first.
void CDlgCodeSegments::SetCodeSegment(const CodeSegmentItem& item, bool edit) {
    title_ = QString::fromStdWString(Fun_GbkToUnicode(item.GetTitle()));
    codeUtf8_ = item.GetCode();
    edit_ = edit;
}

void CDlgCodeSegments::SetCaption(const std::string& gbkCaption) {
    caption_ = QString::fromStdWString(Fun_GbkToUnicode(gbkCaption));
}

bool CDlgCodeSegments::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!caption_.isEmpty()) SetWindowText(caption_);
    SetDlgItemText(kIdTitle, title_);
    // Update finds the snippet by its title, so the title must stay as it was while editing.
    if (edit_) GetDlgItem(kIdTitle)->EnableWindow(false);
    if (!code_.Create(u"DlgCodeSegments"_s, ui::WS_CHILD | ui::WS_VISIBLE, QRect(60, 50, 588, 340), this))
        return true;
    Editor_ApplyScriptStyles(code_, Script_KeywordTables().keywordSets);
    code_.SendScintilla(Sci::SCI_STYLESETITALIC, 5, 1);
    code_.SendScintilla(Sci::SCI_SETCARETLINEVISIBLE, 1);
    // Scintilla colours are ordered blue, green, red: 0xCCFFFF is red FF, green FF, blue CC, a
    // pale yellow.
    code_.SendScintilla(Sci::SCI_SETCARETLINEBACK, 0xCCFFFF);
    code_.SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0, 30);
    code_.SetText(codeUtf8_);
    return true;
}

void CDlgCodeSegments::OnSave() {
    title_ = GetDlgItemText(kIdTitle);
    std::string code = code_.GetText();
    // The limit counts UTF-8 bytes, before the conversion to GBK.
    if (code.size() > kCodeLimit) code.resize(kCodeLimit);
    codeUtf8_ = code;
    if (title_.isEmpty()) {
        ui::MessageBox(u"不允许存在空的标题！"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
        return;
    }
    if (code.empty()) {
        ui::MessageBox(u"不允许存在空的代码段！"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
        return;
    }
    // The code is stored as written: quotes stay quotes (the store binds every value).
    CodeSegmentItem item;
    item.SetTitle(Fun_UnicodeToGbk(title_.toStdWString()));
    item.SetCode(Fun_Utf8ToGbk(code));
    if (edit_) {
        store_.Update(item);
    } else {
        const int added = store_.Add(item);
        // A duplicate leaves the dialog open with the text intact, so another title can be tried.
        if (added == 0) {
            ui::MessageBox(u"存在重复标题的代码段！"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK,
                           this);
            return;
        }
        if (added < 0) return; // not stored: the dialog stays open
        if (onAdded) onAdded(title_.toStdWString());
    }
    EndDialog(ui::IDOK);
}
