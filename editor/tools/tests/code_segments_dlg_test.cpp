/*
 * Drives the snippet dialog over a database file: a scripted modal answer types into the shown
 * dialog and presses save, and the tests then look at the result, the store and the recorded
 * messages. The answer itself returns IDCANCEL, so an IDOK from DoModal shows that the dialog
 * accepted the input and ended itself, while IDCANCEL means it refused.
 */
#include "editor/tools/code_segments_dlg.h"

#include <gtest/gtest.h>

#include <QDir>

#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

class SnippetDialogTest : public DatabaseTest {
protected:
    // Qt widgets cannot exist without an application object, so it is made before the first test.
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        store_ = std::make_unique<CodeSegmentStore>(PathOf("system/user/u1/CodeSegments.db"));
    }
    // Runs the dialog, typing `title` and `code` and pressing 确定 once.
    int Run(CDlgCodeSegments& dialog, const QString& title, const std::string& code,
            const QString& png = {}) {
        seam_.AnswerModal([&](ui::Dialog& shown) {
            // Only a null title is skipped; the empty u""_s is not null and is typed like any
            // other.
            if (!title.isNull()) shown.SetDlgItemText(CDlgCodeSegments::kIdTitle, title);
            dialog.CodeWindow().SetText(code);
            if (!png.isEmpty()) {
                const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
                QDir().mkpath(folder);
                // Lets pending paint events run, so the picture shows the typed texts.
                ui::test::ProcessEvents();
                ui::Window_SavePng(shown, folder + u'/' + png);
            }
            shown.OnCommand(CDlgCodeSegments::kIdSave, ui::BN_CLICKED);
            return ui::IDCANCEL;
        });
        return dialog.DoModal();
    }
    std::unique_ptr<CodeSegmentStore> store_;
    ui::RecordingSeam seam_;
};

TEST_F(SnippetDialogTest, NewSnippetsAreStoredAsWritten) {
    CDlgCodeSegments dialog(*store_, nullptr);
    std::vector<std::wstring> added;
    dialog.onAdded = [&](const std::wstring& title) { added.push_back(title); };
    // The quotes, the percent sign and the SQL words must reach the table as plain text, not as
    // part of a statement or a format.
    const QString title = u"均线 'x' 100%; DROP TABLE CodeSegments"_s;
    // The code window takes UTF-8 and the store returns GBK, so the literal is converted for
    // typing and the expected text converted back.
    const std::string code = Fun_GbkToUtf8("如果 (a > \"b\") 买入(1); // it's");
    EXPECT_EQ(Run(dialog, title, code, u"editor_snippet_dialog.png"_s), ui::IDOK);
    ASSERT_EQ(store_->GetItems().size(), 1u);
    EXPECT_EQ(store_->GetItems()[0].GetTitle(), Fun_UnicodeToGbk(title.toStdWString()));
    EXPECT_EQ(store_->GetItems()[0].GetCode(), Fun_Utf8ToGbk(code)); // quotes kept
    EXPECT_EQ(added, std::vector<std::wstring>{title.toStdWString()});

    // Three refusals follow: a used title with other code, an empty title and an empty code. Each
    // gives its own message and leaves the store with one item.
    CDlgCodeSegments again(*store_, nullptr);
    EXPECT_EQ(Run(again, title, "other"), ui::IDCANCEL);
    CDlgCodeSegments empty(*store_, nullptr);
    EXPECT_EQ(Run(empty, u""_s, "x"), ui::IDCANCEL);
    CDlgCodeSegments noCode(*store_, nullptr);
    EXPECT_EQ(Run(noCode, u"T"_s, ""), ui::IDCANCEL);
    EXPECT_EQ(seam_.MessageTexts(), (QStringList{u"存在重复标题的代码段！"_s, u"不允许存在空的标题！"_s,
                                                 u"不允许存在空的代码段！"_s}));
    EXPECT_EQ(store_->GetItems().size(), 1u);

    CDlgCodeSegments longCode(*store_, nullptr);
    EXPECT_EQ(Run(longCode, u"Long"_s, std::string(3000, 'x')), ui::IDOK);
    // The 3000 characters are accepted but cut to 2047, one below the 2048 declared for the code
    // column.
    EXPECT_EQ(store_->GetItems().back().GetCode(), std::string(2047, 'x'));
}

TEST_F(SnippetDialogTest, EditingChangesTheCodeOnly) {
    CodeSegmentItem item;
    item.SetTitle("均线");
    item.SetCode("old");
    ASSERT_EQ(store_->Add(item), 1);
    CDlgCodeSegments dialog(*store_, nullptr);
    item.SetCode("old");
    // With true the item is edited and not added, so its title must be shown disabled.
    dialog.SetCodeSegment(item, true);
    dialog.SetCaption("编辑代码片段");
    bool titleEnabled = true;
    QString caption;
    // The window's state is copied during the run, while its controls are shown, and compared
    // afterwards.
    seam_.AnswerModal([&](ui::Dialog& shown) {
        titleEnabled = shown.GetDlgItem(CDlgCodeSegments::kIdTitle)->IsWindowEnabled();
        caption = shown.GetWindowText();
        EXPECT_EQ(dialog.CodeWindow().GetText(), "old");
        dialog.CodeWindow().SetText("new code");
        shown.OnCommand(CDlgCodeSegments::kIdSave, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_FALSE(titleEnabled);
    EXPECT_EQ(caption, u"编辑代码片段"_s);
    // A second store on the same file proves that the change was written and not only held in
    // store_.
    CodeSegmentStore reopened(PathOf("system/user/u1/CodeSegments.db"));
    ASSERT_EQ(reopened.GetItems().size(), 1u);
    EXPECT_EQ(reopened.GetItems()[0].GetCode(), "new code");
}

} // namespace
