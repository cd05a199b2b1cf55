/*
 * Runs the class-view pane against a copied keyword database and a small snippet store, and checks
 * the tree it builds and what it sends out. SetUp copies the database and adds rows before opening
 * it, then fills the store; each test creates a hidden-parent-free pane whose picks go to a
 * MainWindow. Selection drives everything: a test selects an item, calls the double-click or
 * right-click handler, then looks at the posted flags, the edit callback or the store. Picks are
 * posted, so events must be processed before the flags are read, while menu answers must be queued
 * before the click.
 */
#include "editor/views/class_view.h"

#include <gtest/gtest.h>

#include <QDir>

#include "editor/tools/code_segments.h"
#include "foundation/formula_db.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "ui/recording_seam.h"
#include "ui/resource.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

// Relative to the test's own tree. The catalogue is opened through a wide literal of the same
// path, so the two must be changed together.
constexpr const char* kLibrary = "system/formula/lib/formula.db";

// The main window as the pane sees it: it keeps the flags of the picks posted to it.
class MainWindow : public ui::Wnd {
public:
    // A real window is needed because the pane posts its picks to a handle; the handler only
    // appends, so the order of picks is kept.
    MainWindow() {
        Create({}, ui::WS_VISIBLE, QRect(0, 0, 10, 10), nullptr);
        MapMessage(kElementPicked, [this](std::intptr_t flag) { flags.push_back(static_cast<int>(flag)); });
    }
    // One entry per pick: 0 for a keyword, 1 for an item under 代码模版, be it a snippet or a keyword
    // of kind 101.
    std::vector<int> flags;
};

// The installed catalogue with a few rows of the kinds it does not ship, and two snippets.
class ClassViewTest : public DatabaseTest {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt(kLibrary);
        CopyBuilt("resource/image/Scribwell/323.png");
        ui::Resource_SetProgram(u"Scribwell"_s);
        // The rows must be in before the catalogue is opened below. Kind 18 lands in 策略性能函数, 100
        // in 其他函数 and 101 in 代码模版, while 19 belongs to no group and so must not show up at all.
        RunSql(
            kLibrary,
            Fun_GbkToUtf8(
                "insert into Keyword values('绩效', 't', 18, 'Perf', 't'), ('其它', 't', 100, 'Other', 't'), "
                "('模版', 't', 101, 'Tpl', 't'), ('无处', 't', 19, 'Nowhere', 't');"));
        ASSERT_TRUE(catalogue_.Open(L"system/formula/lib/formula.db"));
        store_ = std::make_unique<CodeSegmentStore>(PathOf("system/user/u1/CodeSegments.db"));
        // One Chinese and one ASCII title. The menu test relies on there being exactly two: one is
        // left after a deletion.
        for (const char* title : {"均线交叉", "Stop"}) {
            CodeSegmentItem item;
            item.SetTitle(title);
            item.SetCode(std::string("// ") + title);
            ASSERT_EQ(store_->Add(item), 1);
        }
    }

    // The item of the text below `parent` (the root: nullptr), depth first.
    ui::HTREEITEM Find(ui::TreeCtrl& tree, const QString& text, ui::HTREEITEM parent = nullptr) {
        // With a null parent the walk starts at the root and follows its siblings, so every
        // category is searched. Each item is compared before its children; if a text occurs twice,
        // the first in that order is returned.
        for (ui::HTREEITEM item = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            if (tree.GetItemText(item) == text) return item;
            if (ui::HTREEITEM found = Find(tree, text, item)) return found;
        }
        return nullptr;
    }
    // A null parent lists the top level. A failed Find passed in here therefore yields the four
    // categories, not an empty list.
    QStringList Children(ui::TreeCtrl& tree, ui::HTREEITEM parent) {
        QStringList texts;
        for (ui::HTREEITEM item = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item))
            texts << tree.GetItemText(item);
        return texts;
    }
    QString ParentOf(ui::TreeCtrl& tree, const QString& text) {
        const ui::HTREEITEM item = Find(tree, text);
        return item ? tree.GetItemText(tree.GetParentItem(item)) : u"<none>"_s;
    }

    ScriptDB catalogue_;
    std::unique_ptr<CodeSegmentStore> store_;
    // Supplies the queued menu answers and records each menu that is opened, so no test waits for
    // a user.
    ui::RecordingSeam seam_;
};

TEST_F(ClassViewTest, FourCategoriesNineteenGroupsAndTheKeywordsUnderThem) {
    MainWindow main;
    CClassView pane(catalogue_, *store_);
    ASSERT_TRUE(pane.CreatePane(nullptr, main.GetSafeHwnd()));
    pane.MoveWindow(0, 0, 260, 700);
    ui::TreeCtrl& tree = pane.Tree();

    EXPECT_EQ(Children(tree, nullptr), (QStringList{u"元素类"_s, u"函数类"_s, u"代码模版"_s, u"运算符号"_s}));
    int groups = 0;
    // Groups are counted under the first two categories alone, since the other two hold their
    // keywords and snippets directly. Of the 19, five are the element groups listed below, which
    // leaves 14 for 函数类.
    for (ui::HTREEITEM category = tree.GetRootItem(); category;
         category = tree.GetNextSiblingItem(category)) {
        EXPECT_TRUE(tree.IsItemBold(category));
        EXPECT_TRUE(tree.IsItemExpanded(category));
        if (tree.GetItemText(category) == u"元素类"_s || tree.GetItemText(category) == u"函数类"_s)
            for (ui::HTREEITEM group = tree.GetChildItem(category); group;
                 group = tree.GetNextSiblingItem(group)) {
                EXPECT_TRUE(tree.IsItemBold(group));
                EXPECT_FALSE(tree.IsItemExpanded(group));
                ++groups;
            }
    }
    EXPECT_EQ(groups, 19);
    EXPECT_EQ(
        Children(tree, Find(tree, u"元素类"_s)),
        (QStringList{u"脚本标记类"_s, u"数据类型"_s, u"控制语句类"_s, u"逻辑关系符号类"_s, u"数学运算类"_s}));

    // An item's text joins the Chinese and the English name: the row 绩效 with Perf becomes
    // 绩效(Perf), and the operator = becomes =(=).
    EXPECT_EQ(ParentOf(tree, u"编写开始(Begin)"_s), u"脚本标记类"_s);
    EXPECT_EQ(ParentOf(tree, u"绝对值(Abs)"_s), u"数学运算函数"_s);
    EXPECT_EQ(ParentOf(tree, u"绩效(Perf)"_s), u"策略性能函数"_s);
    EXPECT_EQ(ParentOf(tree, u"其它(Other)"_s), u"其他函数"_s);
    EXPECT_EQ(ParentOf(tree, u"=(=)"_s), u"运算符号"_s);
    EXPECT_EQ(ParentOf(tree, u"无处(Nowhere)"_s), u"<none>"_s);
    // The seven pictures of bitmap 323: nodes and snippets show the first, keywords the fourth.
    EXPECT_EQ(tree.GetImageCount(), 7);
    // Image indices count from 0, so the fourth picture is 3.
    const std::pair<QString, int> images[] = {
        {u"元素类"_s, 0}, {u"数学运算函数"_s, 0}, {u"绝对值(Abs)"_s, 3}, {u"均线交叉"_s, 0}, {u"=(=)"_s, 3}};
    for (const auto& [text, image] : images)
        EXPECT_EQ(tree.GetItemImage(Find(tree, text)), image) << text.toStdString();
    // Kind 101 keywords first, then the snippet titles, then those added later.
    pane.AddCodeTemplate(L"Added");
    EXPECT_EQ(tree.GetItemImage(Find(tree, u"Added"_s)), 0);
    EXPECT_EQ(Children(tree, Find(tree, u"代码模版"_s)),
              (QStringList{u"模版(Tpl)"_s, u"均线交叉"_s, u"Stop"_s, u"Added"_s}));

    // The group is expanded and a keyword selected before the picture is taken, so that it shows
    // an open branch and the selection.
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(folder);
    tree.Expand(Find(tree, u"数学运算函数"_s));
    tree.SelectItem(Find(tree, u"绝对值(Abs)"_s));
    ui::test::ProcessEvents();
    EXPECT_TRUE(ui::Window_SavePng(pane, folder + u"/editor_class_view.png"_s));
}

TEST_F(ClassViewTest, DoubleClicksPickLeavesForTheEditingView) {
    MainWindow main;
    CClassView pane(catalogue_, *store_);
    ASSERT_TRUE(pane.CreatePane(nullptr, main.GetSafeHwnd()));
    ui::TreeCtrl& tree = pane.Tree();
    // The handler takes the selected item, not a point, so selecting comes first. Processing
    // events afterwards delivers the posted flag.
    const auto pick = [&](const QString& text) {
        tree.SelectItem(Find(tree, text));
        pane.OnTreeDoubleClick();
        ui::test::ProcessEvents();
    };
    pick(u"函数类"_s); // has children: only expands
    EXPECT_TRUE(main.flags.empty());
    EXPECT_EQ(pane.GetSelectedText(), L"");
    pick(u"绝对值(Abs)"_s);
    pick(u"均线交叉"_s);
    pick(u"模版(Tpl)"_s);
    // The category added no flag; Abs gave 0, the snippet and the template keyword 1 each.
    EXPECT_EQ(main.flags, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(pane.GetSelectedText(), L"模版(Tpl)");

    // Without a catalogue the groups are empty and are picked like items.
    ScriptDB closed;
    // 运算符号 has no children here, so it counts as a leaf and gives flag 0. Both panes report to the
    // same window, hence the clearing of the earlier flags.
    CClassView bare(closed, *store_);
    ASSERT_TRUE(bare.CreatePane(nullptr, main.GetSafeHwnd()));
    main.flags.clear();
    bare.Tree().SelectItem(Find(bare.Tree(), u"运算符号"_s));
    bare.OnTreeDoubleClick();
    ui::test::ProcessEvents();
    EXPECT_EQ(main.flags, (std::vector<int>{0}));
    EXPECT_EQ(bare.GetSelectedText(), L"运算符号");
}

TEST_F(ClassViewTest, SnippetMenuEditsAndDeletes) {
    MainWindow main;
    CClassView pane(catalogue_, *store_);
    ASSERT_TRUE(pane.CreatePane(nullptr, main.GetSafeHwnd()));
    ui::TreeCtrl& tree = pane.Tree();
    std::vector<CodeSegmentItem> edited;
    // The callback receives a reference, so a copy is kept for the checks made after it returns.
    pane.onEditSnippet = [&](CodeSegmentItem& item) { edited.push_back(item); };

    tree.SelectItem(Find(tree, u"绝对值(Abs)"_s));
    pane.OnTreeRightClick();
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).empty()); // not a snippet: no menu

    tree.SelectItem(Find(tree, u"均线交叉"_s));
    // Queued first, because the menu is opened and answered inside OnTreeRightClick.
    seam_.AnswerMenu(kCmdEditSnippet);
    pane.OnTreeRightClick();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].GetTitle(), "均线交叉");
    // The title compares equal to the literal as it was set, but the code comes back as UTF-8, so
    // the expected text has to be converted.
    EXPECT_EQ(edited[0].GetCode(), Fun_GbkToUtf8("// 均线交叉"));

    seam_.AnswerMenu(kCmdDeleteSnippet);
    pane.OnTreeRightClick();
    EXPECT_EQ(Find(tree, u"均线交叉"_s), nullptr);
    // Deleting removes the row from the store as well as the item from the tree: two snippets less
    // one.
    EXPECT_EQ(store_->GetItems().size(), 1u);

    // A kind-101 keyword has the snippet menu too: edit finds no code, delete drops the item.
    tree.SelectItem(Find(tree, u"模版(Tpl)"_s));
    seam_.AnswerMenu(kCmdEditSnippet);
    pane.OnTreeRightClick();
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[1].GetCode(), "");
    seam_.AnswerMenu(kCmdDeleteSnippet);
    pane.OnTreeRightClick();
    EXPECT_EQ(Find(tree, u"模版(Tpl)"_s), nullptr);
    EXPECT_EQ(store_->GetItems().size(), 1u);
    // Edit and delete on two items make four menus; the right click on Abs added none.
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 4u);
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).front().text, u"编辑|删除"_s);
}

} // namespace
