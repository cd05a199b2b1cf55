/*
 * Drives the script editing view as a user would: colouring, completion, call tips, hover tips,
 * insertions, comment commands, the context menu and going to a line. The fixture opens the
 * catalogues and fills the keyword tables before it creates the view. Each case then sets the
 * whole text, places the caret or selection through Scintilla messages, calls one handler and
 * compares the resulting text or state. Menus and dialogs are answered through a RecordingSeam,
 * whose answers must be queued before the call that opens them.
 */
#include "editor/views/script_view.h"

#include <gtest/gtest.h>

#include "ui/qsci_base.h"

#include <QDir>

#include "editor/store/script_catalogue.h"
#include "editor/views/jump_to_line_dlg.h"
#include "editor/views/symbol_picker.h"
#include "editor_ui_fixture.h"
#include "foundation/identity.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;
using Sci = QsciScintillaBase;

namespace {

// Scintilla positions count bytes, so offsets found in these UTF-8 strings can be passed to it
// directly.
std::string U(const std::string& gbk) {
    return Fun_GbkToUtf8(gbk);
}

// A script in the language's Chinese keywords, as a user writes it.
const std::string kScript =
    U("参数声明\r\n    数值类型 N(5);\r\n策略逻辑变量声明\r\n    数值类型 x;\r\n编写开始\r\n"
      "    x = 绝对值(Close - Open); // 实体\r\n    如果 (x > N) { 显示数值(\"x\", x); }\r\n"
      "编写结束\r\n");

class ScriptViewTest : public EditorUiTest {
protected:
    // The base step goes first: the view's colours, completion words and tips depend on the
    // catalogues and tables it prepares.
    void SetUp() override {
        EditorUiTest::SetUp();
        ASSERT_TRUE(view_.Create({}, ui::WS_VISIBLE, QRect(0, 0, 720, 300), nullptr));
        view_.OnInitialUpdate();
    }

    // Puts the text in and the caret at its end.
    void Type(const std::string& text) {
        view_.SetText(text);
        view_.SendScintilla(Sci::SCI_GOTOPOS, text.size());
    }
    // Scintilla styles text lazily, so the whole document is styled before asking. The first
    // occurrence of the word is the one examined, and the word must be in the text.
    int StyleAt(const std::string& text, const std::string& word) {
        view_.SendScintilla(Sci::SCI_COLOURISE, 0, -1);
        // The style byte (sub-styles of identifiers are above 127).
        return static_cast<int>(view_.SendScintilla(Sci::SCI_GETSTYLEAT, text.find(word)) & 0xFF);
    }
    // The text colour the word is shown in.
    int ColourAt(const std::string& text, const std::string& word) {
        return static_cast<int>(view_.SendScintilla(Sci::SCI_STYLEGETFORE, StyleAt(text, word)));
    }

    CScriptEditorDemoView view_;
};

TEST_F(ScriptViewTest, KeywordsOfBothLanguagesAreColoured) {
    Type(kScript);
    // Keyword set 0 (the script tags) blue, set 1 (types, statements, functions) dark red.
    EXPECT_EQ(ColourAt(kScript, U("编写开始")), 0xFF0000);
    // Scintilla colours are 0xBBGGRR, hence 0xFF0000 is blue and 0x00007D a dark red.
    EXPECT_EQ(ColourAt(kScript, U("参数声明")), 0xFF0000);
    EXPECT_EQ(ColourAt(kScript, U("绝对值")), 0x00007D);
    EXPECT_EQ(ColourAt(kScript, U("数值类型")), 0x00007D);
    EXPECT_EQ(ColourAt(kScript, "x;"), 0x000000); // a name of the script's own
    EXPECT_EQ(StyleAt(kScript, U("// 实体")), 2); // line comment
    const std::string english = "Params\r\n    Numeric N(5);\r\nBegin\r\n    x = Abs(Close);\r\nEnd\r\n";
    Type(english);
    // Style 5 belongs to keyword set 0 and 16 to set 1; the Chinese words above are checked by
    // colour instead.
    EXPECT_EQ(StyleAt(english, "Begin"), 5);
    EXPECT_EQ(StyleAt(english, "Abs"), 16);
    EXPECT_EQ(StyleAt(english, "5"), 4); // number

    // The Chinese script goes back in for the picture.
    Type(kScript);
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    ui::test::ProcessEvents();
    EXPECT_TRUE(ui::Window_SavePng(view_, folder + u"/editor_script_view.png"_s));
}

TEST_F(ScriptViewTest, CompletionCallTipsAndIndentation) {
    Type("x = Av");
    // The text was set in one go, so the notice for its last character is given by hand. Av begins
    // a known word and opens the list; zzq begins none.
    view_.OnCharAdded('v');
    EXPECT_NE(view_.SendScintilla(Sci::SCI_AUTOCACTIVE), 0);
    // An open list is cancelled so that it cannot make a later check pass.
    view_.SendScintilla(Sci::SCI_AUTOCCANCEL);
    Type("x = zzq");
    view_.OnCharAdded('q');
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_AUTOCACTIVE), 0);
    Type(U("x = 绝"));
    // Chinese input arrives as a value above 127; 绝 begins 绝对值, so the list opens for it too.
    view_.OnCharAdded(0xBB);
    EXPECT_NE(view_.SendScintilla(Sci::SCI_AUTOCACTIVE), 0);
    view_.SendScintilla(Sci::SCI_AUTOCCANCEL);

    // A Chinese section keyword typed whole survives the Enter that ends its line.
    Type(U("参数"));
    view_.OnCharAdded(0xB0);
    EXPECT_NE(view_.SendScintilla(Sci::SCI_AUTOCACTIVE), 0);
    Type(U("参数声明"));
    view_.OnCharAdded(0xF7);
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_AUTOCACTIVE), 0);
    // With no list open the Enter breaks the line instead of accepting an entry, so the typed
    // keyword still starts the text.
    ui::test::SendKey(view_, Qt::Key_Return);
    EXPECT_EQ(view_.GetText().rfind(U("参数声明"), 0), 0u) << view_.GetText();

    Type("y = Power(");
    // The bracket looks up the word before it and shows that function's declaration.
    view_.OnCharAdded('(');
    ASSERT_NE(view_.SendScintilla(Sci::SCI_CALLTIPACTIVE), 0);
    const auto highlighted = [&] {
        const CallTipWalker& tip = view_.CallTip();
        return tip.Text().substr(tip.HighlightStart(), tip.HighlightEnd() - tip.HighlightStart());
    };
    EXPECT_EQ(view_.CallTip().Text(), "Numeric Power(Numeric X,Numeric Y);");
    EXPECT_EQ(highlighted(), "Numeric X");
    // Only the notices are sent and the text stays the same; each comma moves the highlight on by
    // one parameter, and the second finds none left and closes the tip.
    view_.OnCharAdded(',');
    EXPECT_EQ(highlighted(), "Numeric Y");
    view_.OnCharAdded(',');
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_CALLTIPACTIVE), 0); // past the last parameter
    Type("y = Abs(");
    view_.OnCharAdded('(');
    // The closing bracket ends the tip even though no comma was typed.
    view_.OnCharAdded(')');
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_CALLTIPACTIVE), 0);

    Type("        x = 1;\r\n");
    // The caret is already on the new, empty line, which takes over the 8 blanks of the line
    // above. After the colon below it gets 8 - 4 = 4.
    view_.OnCharAdded('\n');
    EXPECT_EQ(view_.GetText(), "        x = 1;\r\n        ");
    Type("        If (x):\r\n");
    view_.OnCharAdded('\n');
    EXPECT_EQ(view_.GetText(), "        If (x):\r\n    ");
}

TEST_F(ScriptViewTest, HoverTipsAndInsertions) {
    Type(kScript);
    // The pointer over 编写开始 (line 5) shows its tip.
    const std::intptr_t begin = static_cast<std::intptr_t>(kScript.find(U("编写开始")) + 3);
    ui::MouseEvent over;
    // The view expects a pixel position; 4 more pixels down move it off the top edge of the line.
    over.point = QPoint(static_cast<int>(view_.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, begin)),
                        static_cast<int>(view_.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, begin)) + 4);
    view_.OnMouseMove(over);
    EXPECT_NE(view_.SendScintilla(Sci::SCI_CALLTIPACTIVE), 0);
    view_.SendScintilla(Sci::SCI_CALLTIPCANCEL);

    Type("");
    // An element with a declaration is inserted as that declaration, one without as its English
    // name.
    view_.InsertElementText(L"绝对值(Abs)");
    EXPECT_EQ(view_.GetText(), "Numeric Abs(Numeric X);");
    Type("");
    view_.InsertElementText(Fun_GbkToUnicode("编写开始(Begin)"));
    EXPECT_EQ(view_.GetText(), "Begin");

    Type("Plot(");
    // Built as the picker would send it. Just the file name goes in at the caret, not the address.
    SymbolPickNotify pick{0, kSymbolPickerId, L"file:///x/red_up_soid.bmp", L"red_up_soid.bmp"};
    view_.OnNotify(kSymbolPickerId, kSymbolPicked.code, ui::Payload(pick));
    EXPECT_EQ(view_.GetText(), "Plot(red_up_soid.bmp");
    ASSERT_NE(view_.SymbolPicker(), nullptr);
    EXPECT_EQ(view_.SymbolPicker()->ImageCount(), 0); // the test tree has no symbols
}

TEST_F(ScriptViewTest, LineAndBlockComments) {
    const std::string mixed = "a;\r\n// b;\r\n    //c;\r\n\r\nd;\r\n";
    Type(mixed);
    view_.SendScintilla(Sci::SCI_SETSEL, 0, static_cast<std::intptr_t>(mixed.size()));
    // Each line is switched by itself: plain ones gain "// ", commented ones lose it with or
    // without the blank, the indent stays and the empty line is left alone.
    view_.ToggleLineComment(2);
    EXPECT_EQ(view_.GetText(), "// a;\r\nb;\r\n    c;\r\n\r\n// d;\r\n");
    view_.SendScintilla(Sci::SCI_UNDO); // one undo step
    EXPECT_EQ(view_.GetText(), mixed);

    Type("x;\r\ny;\r\n");
    view_.SendScintilla(Sci::SCI_SETSEL, 0, 4); // ends at column 0 of "y;"
    view_.ToggleLineComment(2);
    // The selection ends after the 4 bytes of "x;\r\n", so it covers no character of the second
    // line, which stays uncommented.
    EXPECT_EQ(view_.GetText(), "// x;\r\ny;\r\n");
    view_.SendScintilla(Sci::SCI_SETSEL, 0, std::intptr_t{0});
    view_.ToggleLineComment(1);
    EXPECT_EQ(view_.GetText(), "x;\r\ny;\r\n");

    Type("    a = 1;");
    // Without a selection the whole line is wrapped, from its first non-blank character to its
    // end.
    view_.SendScintilla(Sci::SCI_GOTOPOS, 6);
    view_.AddBlockComment();
    EXPECT_EQ(view_.GetText(), "    /* a = 1; */");
    Type("    a = 1;");
    // Bytes 4 to 9 are "a = 1", so the semicolon stays outside the comment.
    view_.SendScintilla(Sci::SCI_SETSEL, 4, 9);
    view_.AddBlockComment();
    EXPECT_EQ(view_.GetText(), "    /* a = 1 */;");
    EXPECT_EQ(view_.GetTextRange(view_.SendScintilla(Sci::SCI_GETSELECTIONSTART),
                                 view_.SendScintilla(Sci::SCI_GETSELECTIONEND)),
              "a = 1");
}

TEST_F(ScriptViewTest, RemovingBlockComments) {
    Type("x = 1; /* a = 2; */ y;");
    view_.SendScintilla(Sci::SCI_GOTOPOS, 12); // inside the comment
    view_.RemoveStreamComment();
    // One blank inside each mark goes with it, so no double blanks remain.
    EXPECT_EQ(view_.GetText(), "x = 1; a = 2; y;");

    // Every comment that the selection touches, one after the other.
    Type("/* a */ b /* c */");
    view_.SendScintilla(Sci::SCI_SETSEL, 0, 17);
    view_.RemoveStreamComment();
    EXPECT_EQ(view_.GetText(), "a b c");

    Type("/*tight*/");
    // Without inner blanks just the marks themselves are removed.
    view_.SendScintilla(Sci::SCI_GOTOPOS, 4);
    view_.RemoveStreamComment();
    EXPECT_EQ(view_.GetText(), "tight");

    Type("no comment here");
    // Outside any comment the command changes nothing.
    view_.SendScintilla(Sci::SCI_GOTOPOS, 3);
    view_.RemoveStreamComment();
    EXPECT_EQ(view_.GetText(), "no comment here");
}

TEST_F(ScriptViewTest, ContextMenuCommands) {
    ui::RecordingSeam seam;
    Type("abc def");
    seam.AnswerMenu(57642); // select all
    view_.OnContextMenu(view_.GetWindowRect().center());
    ASSERT_EQ(seam.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 1u);
    EXPECT_TRUE(seam.RecordsOf(ui::SeamRecord::Kind::Menu)[0].text.startsWith(
        u"撤销(&U)\tCtrl+Z|重做(&R)\tCtrl+Y"_s));
    // All 7 bytes of "abc def" are selected.
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_GETSELECTIONEND) - view_.SendScintilla(Sci::SCI_GETSELECTIONSTART),
              7);

    std::string added;
    view_.onAddToSnippets = [&](const std::string& text) { added = text; };
    // Bytes 4 to 7 hold "def", the text handed to the callback.
    view_.SendScintilla(Sci::SCI_SETSEL, 4, 7);
    seam.AnswerMenu(kCmdAddToSnippets);
    view_.OnContextMenu(view_.GetWindowRect().center());
    EXPECT_EQ(added, "def");
    seam.AnswerMenu(kCmdToggleLineComment);
    view_.OnContextMenu(view_.GetWindowRect().center());
    // The mark goes to the start of the line, although the selection starts at byte 4.
    EXPECT_EQ(view_.GetText(), "// abc def");
    view_.OnContextMenu(view_.GetWindowRect().bottomRight() + QPoint(50, 50)); // outside: no menu
    EXPECT_EQ(seam.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 3u);
}

TEST_F(ScriptViewTest, GoToLineAcceptsOnlyLinesOfTheScript) {
    ui::RecordingSeam seam;
    Type("a\r\nb\r\nc\r\nd"); // four lines
    QStringList labels;
    // The callback plays the user while the dialog is up. Each refused value gives one message and
    // leaves the dialog ready for the next try.
    seam.AnswerModal([&](ui::Dialog& dialog) {
        labels << dialog.GetDlgItemText(CJumpToLineDlg::kIdLabel);
        for (const char16_t* refused : {u"0", u"5", u"x"}) {
            dialog.SetDlgItemText(CJumpToLineDlg::kIdEdit, QString::fromUtf16(refused));
            dialog.OnCommand(ui::IDOK, ui::BN_CLICKED);
        }
        dialog.SetDlgItemText(CJumpToLineDlg::kIdEdit, u"4"_s);
        dialog.OnCommand(ui::IDOK, ui::BN_CLICKED);
        // The caret moves although IDCANCEL is returned here: the accepted OK decides, not this
        // value.
        return ui::IDCANCEL;
    });
    view_.GoToLine();
    EXPECT_EQ(labels, QStringList{u"行号(&L)(1-4):"_s});
    EXPECT_EQ(seam.MessageTexts(), QStringList(3, u"输入的行数不在允许的范围内,请重新输入!"_s));
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_LINEFROMPOSITION, view_.SendScintilla(Sci::SCI_GETCURRENTPOS)), 3);

    seam.AnswerModal([&](ui::Dialog& dialog) {
        dialog.SetDlgItemText(CJumpToLineDlg::kIdEdit, u"1"_s);
        dialog.OnCommand(ui::IDOK, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    view_.GoToLine();
    EXPECT_EQ(view_.SendScintilla(Sci::SCI_GETCURRENTPOS), 0);
}

} // namespace
