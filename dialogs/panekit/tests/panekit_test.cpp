// Panekit.so as its callers meet it: loaded from a program folder by path (this program never
// links it), both pickers run through its exports with the test's dialog seam answering, the
// callers' messages when the module or an export is missing, and the evaluation desk's settings
// dialog, whose pickers go through the module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/panekit/tests/evaluation_fixture.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/user_settings.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "terminal/quotes/panekit_call.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/trading/auto_trade_config.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"
#include "ui/grid_ctrl.h"
#include "ui/tree_ctrl.h"
#include "ui/wnd_internal.h"

using namespace Qt::StringLiterals;

namespace panekit_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

// The picker's controls (the terminal's contract picker keeps them in its library form).
constexpr int kContractTree = 4402;
constexpr int kContractList = 4403;
constexpr int kContractConfirm = 4410;
// The strategy picker's tree and its OK button. The tests find controls by these numbers and use
// the result without a null check, so the numbers must agree with the dialogs the module makes.
constexpr int kIndexTree = 8251;
constexpr int kIndexOk = 8252;

// Narrow literals here are taken as GBK, while the controls give QString. The text goes GBK to
// UTF-8 to QString, so that U("恒指") equals u"恒指"_s. A narrow literal compared with a control's
// text has to pass through here.
QString U(const char* gbk) {
    return QString::fromStdString(Fun_GbkToUtf8(gbk));
}

// A program folder of this test's own: the built module, its pictures and the formula library
// linked in from the install tree, and user "u1".
const platform::TempDir& Tree() {
    // Both statics are set up on the first call and last until the process ends, so the tests of
    // this program share one folder. Files that a test leaves in it are still there for the next
    // one.
    static const platform::TempDir tree("panekit-test-");
    // Run as a static's initialiser, so that the links are made exactly once: create_symlink
    // throws when the name is already there.
    static const bool made = [] {
        const std::string out = SUITE_OUT_DIR;
        fs::create_symlink(out + "/Panekit.so", tree.File("Panekit.so"));
        fs::create_symlink(out + "/resource", tree.File("resource"));
        // The system folder itself is a real one and only formula/lib is a link, because the tests
        // write databases under system/user/u1 and those must not land in the install tree.
        fs::create_directories(tree.File("system/formula"));
        fs::create_symlink(out + "/system/formula/lib", tree.File("system/formula/lib"));
        fs::create_directories(tree.File("system/user/u1"));
        fs::create_directories(tree.File("user/u1"));
        // From here on the program folder is this one for the whole process. A test that points it
        // elsewhere must set it back before it ends.
        platform::SetProgramDirForTesting(tree.Path());
        return true;
    }();
    (void)made;
    return tree;
}

// Goes through Tree(), so asking for the path is enough to have the folder and the user's
// directories made.
std::string HistoryPath() {
    return Tree().File("user/u1/SelectedContract.json");
}

// The load's outcome is not looked at: with no history file the record keeps its empty texts,
// which is what the test of an unconfirmed pick relies on.
SelectedContractList ReadHistory() {
    CSelectedContractFileToJson file;
    SelectedContractList record;
    file.LoadFile(HistoryPath(), record);
    return record;
}

// Pictures go to a folder beside the output directory, made when needed. Nothing is compared or
// asserted here, so a changed look does not fail a test.
void SaveSnapshot(const ui::Wnd& wnd, const char* name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    fs::create_directories(folder.toStdString());
    ui::Window_SavePng(wnd, folder + u'/' + QString::fromUtf8(name));
}

// A small catalogue in the instrument catalogue's own form.
struct Catalogue {
    // Keyed by contract code: adding a code a second time replaces its entry.
    GoodsMap goods;
    // Exchanges stand in the order they were first added, and products likewise within their
    // exchange. The picker's roots are expected in this same order.
    ExchangeProductList products;
    // By product, then by kind of contract. Add does not touch it, so a test fills in the contract
    // lists itself.
    ProductKindMap contracts;

    // Enters the code, then its product under its exchange unless it is there already. The five
    // 螺纹钢 codes of Fixture thus give five goods but one exchange with one product, and the first
    // 恒指 code then opens a second exchange.
    void Add(const std::string& exchange, const std::string& product, const std::string& code,
             const std::string& name) {
        goods[code] = GoodsEntry{exchange, "X", product, name};
        for (ExchangeProducts& group : products)
            if (group.exchangeName == exchange) {
                for (const ProductRef& ref : group.products)
                    if (ref.productName == product) return;
                group.products.push_back({"p", product});
                return;
            }
        products.push_back({"x", exchange, {{"p", product}}});
    }
};

// 螺纹钢: a continuous contract that is also the main one, a delivery month, and a contract that is
// valid and never listed at once; 恒指: two codes, one entry's text beginning the other's.
Catalogue Fixture() {
    Catalogue c;
    for (const char* code : {"rb888", "rbZL", "rb2405", "rb2410", "rb2501"})
        c.Add("上期所", "螺纹钢", code, "RB");
    c.Add("港交所", "恒指", "HSI", "恒指");
    c.Add("港交所", "恒指", "HSIZL", "恒指");
    // Read kind by kind, this gives RB连续, then RB主连 with RB连续 again, RB2405, and RB2405 again with
    // RB2410 and RB2501. Dropping the repeats and the code under invalid_instrument leaves the
    // four lines that the picker test expects.
    c.contracts["螺纹钢"] = {
        {"连续合约", {"RB连续    rb888"}},
        {"ZL", {"RB主连    rbZL", "RB连续    rb888"}},
        {"deliverymonth", {"RB2405    rb2405"}},
        {"valid_instrument", {"RB2405    rb2405", "RB2410    rb2410", "RB2501    rb2501"}},
        {"invalid_instrument", {"RB2501    rb2501"}},
    };
    // The first text is a prefix of the second, so only a comparison of whole texts tells the two
    // entries apart.
    c.contracts["恒指"] = {{"valid_instrument", {"恒指    HSI", "恒指    HSIZL"}}};
    return c;
}

std::vector<QString> Roots(ui::TreeCtrl& tree) {
    std::vector<QString> roots;
    for (ui::HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root))
        roots.push_back(tree.GetItemText(root));
    return roots;
}

// A root that is absent and a root without children both give an empty list. Should two roots
// share the caption, the children of both are gathered in tree order.
std::vector<QString> Children(ui::TreeCtrl& tree, const QString& root) {
    std::vector<QString> children;
    for (ui::HTREEITEM r = tree.GetRootItem(); r != nullptr; r = tree.GetNextSiblingItem(r))
        if (tree.GetItemText(r) == root)
            for (ui::HTREEITEM c = tree.GetChildItem(r); c != nullptr; c = tree.GetNextSiblingItem(c))
                children.push_back(tree.GetItemText(c));
    return children;
}

// With an empty child the root itself is returned, which is how the tests reach a caption.
// Otherwise it is the first child of that text under a root of that text, and null when there is
// none.
ui::HTREEITEM Find(ui::TreeCtrl& tree, const QString& root, const QString& child) {
    for (ui::HTREEITEM r = tree.GetRootItem(); r != nullptr; r = tree.GetNextSiblingItem(r)) {
        if (tree.GetItemText(r) != root) continue;
        if (child.isEmpty()) return r;
        for (ui::HTREEITEM c = tree.GetChildItem(r); c != nullptr; c = tree.GetNextSiblingItem(c))
            if (tree.GetItemText(c) == child) return c;
    }
    return nullptr;
}

// For the contract picker only: the list must exist in the dialog, as the pointer is used
// unchecked.
std::vector<QString> ListTexts(ui::Dialog& d) {
    auto* list = d.GetItem<ui::ListBox>(kContractList);
    std::vector<QString> texts;
    for (int i = 0; i < list->GetCount(); ++i)
        texts.push_back(list->GetText(i));
    return texts;
}

// Matches the whole text, so "恒指    HSI" does not select the HSIZL line. When nothing matches, the
// selection stays as it was, and the test sees that only in what follows.
void SelectListText(ui::Dialog& d, const char* gbk) {
    auto* list = d.GetItem<ui::ListBox>(kContractList);
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetText(i) == U(gbk)) list->SetCurSel(i);
}

// Base of the tests that run the module. The application and the program folder are made once for
// the suite; the user's files and the seam start afresh for each test.
class PanekitTest : public ::testing::Test {
protected:
    // The application has to exist before the first widget is made, so it comes first.
    static void SetUpTestSuite() {
        ui::test::EnsureApplication();
        Tree();
    }
    // The folder outlives a test, so the history and the change mark of the previous one are taken
    // away here. fs::remove merely returns false when the file is not there.
    void SetUp() override {
        fs::remove(HistoryPath());
        fs::remove(Tree().File("user/u1/configModify.txt"));
    }

    // ShowDlg of the module; `act` answers the picker, which is cancelled unless it ends it.
    int PickContract(const Catalogue& c, ContractChoice& choice, std::function<void(ui::Dialog&)> act) {
        // Runs inside the show call below, while the dialog is up, so the references it captures
        // are still alive. Its IDCANCEL counts only when `act` left the dialog open; a confirmed
        // pick has already ended it with IDOK.
        seam_.AnswerModal([&](ui::Dialog& d) {
            act(d);
            return ui::IDCANCEL;
        });
        // A failed bind gives null and tells the user in a message box. The seam has recorded that
        // text, so the expectation below prints the reason along with the failure.
        const auto show = Panekit_Bind<ShowDlgFn>("ShowDlg", PanekitWording::kExclaimed, nullptr);
        EXPECT_NE(show, nullptr) << seam_.MessageTexts().join(u'|').toStdString();
        return show == nullptr ? 0 : show(&choice, &c.goods, &c.products, &c.contracts, HistoryPath());
    }

    // A member, so every test has its own, and messages and dialogs recorded by one test are not
    // seen by the next.
    ui::RecordingSeam seam_;
};

TEST_F(PanekitTest, TheContractPickerListsTheHistoryAfterTheExchangesAndRemembersAConfirmedPick) {
    const Catalogue c = Fixture();
    // Texts that no catalogue entry has, so that an overwritten choice can be told from an
    // untouched one.
    ContractChoice choice{"before", "before"};
    const int result = PickContract(c, choice, [&](ui::Dialog& d) {
        auto& tree = *d.GetItem<ui::TreeCtrl>(kContractTree);
        EXPECT_EQ(d.GetWindowText(), u"选择合约"_s);
        EXPECT_THAT(Roots(tree), ElementsAre(u"上期所"_s, u"港交所"_s, u"已选合约"_s));
        // The picker opens on the history root. Its list is empty because SetUp removed the
        // history file.
        EXPECT_EQ(tree.GetSelectedItem(), Find(tree, u"已选合约"_s, {}));
        EXPECT_THAT(ListTexts(d), IsEmpty());
        // Continuous contracts first, each entry once, the never-listed one left out.
        tree.SelectItem(Find(tree, u"上期所"_s, u"螺纹钢"_s));
        EXPECT_THAT(ListTexts(d), ElementsAre(u"RB连续    rb888"_s, u"RB主连    rbZL"_s,
                                              u"RB2405    rb2405"_s, u"RB2410    rb2410"_s));
        // An entry whose text begins another's is listed beside it.
        tree.SelectItem(Find(tree, u"港交所"_s, u"恒指"_s));
        EXPECT_THAT(ListTexts(d), ElementsAre(u"恒指    HSI"_s, u"恒指    HSIZL"_s));
        SelectListText(d, "恒指    HSIZL");
        SaveSnapshot(d, "panekit_contract_picker.png");
        d.ClickButton(kContractConfirm);
    });
    EXPECT_EQ(result, ui::IDOK);
    // The caller gets the bare code, while the history below keeps the whole line of the list, "恒指
    // HSIZL".
    EXPECT_EQ(choice, (ContractChoice{"恒指", "HSIZL"}));
    EXPECT_EQ(ReadHistory().strName, "恒指");
    EXPECT_EQ(ReadHistory().strCode, "恒指    HSIZL");
    // The change mark goes to the user whose history it is.
    EXPECT_EQ(platform::ReadFile(Tree().File("user/u1/configModify.txt")), "1\r\n");
    EXPECT_THAT(seam_.MessageTexts(), IsEmpty());
}

TEST_F(PanekitTest, WithoutAConfirmedPickTheCallersChoiceStaysAsItWas) {
    const Catalogue c = Fixture();
    ContractChoice choice{"before", "before"};
    const int result = PickContract(c, choice, [](ui::Dialog& d) {
        d.ClickButton(kContractConfirm); // nothing chosen: asked for, still open
        EXPECT_FALSE(d.HasEnded());
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(choice, (ContractChoice{"before", "before"}));
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请选择合约"_s));
    // Cancelling leaves no trace in the history either: it still reads as empty.
    EXPECT_EQ(ReadHistory().strCode, "");
}

TEST_F(PanekitTest, AnUnreadableHistoryReadsAsEmptyAndUnknownCodesAreDropped) {
    const Catalogue c = Fixture();
    // One history file per row. In the last row the codes split at "/" into four pieces: zz01 is
    // not in the catalogue, the third piece is empty, and RB2410 and HSI remain. Both products
    // keep a code, so both stay in the tree.
    struct Case {
        const char* what;
        std::string file;
        std::vector<QString> products; // under 已选合约
        std::vector<QString> listed;   // with 已选合约 chosen
    } cases[] = {
        {"not JSON", "\x01garbage{", {}, {}},
        {"an array", "[1, 2]", {}, {}},
        {"objects for texts", R"({"strName": {"a": 1}, "strCode": ["x"]})", {}, {}},
        {"a folder", "", {}, {}},
        {"a code the catalogue lacks",
         Fun_GbkToUtf8(
             "{\"strName\": \"螺纹钢/恒指\", \"strCode\": \"ZZ01    zz01/RB2410    rb2410//恒指    HSI\"}"),
         {u"螺纹钢"_s, u"恒指"_s},
         {u"RB2410    rb2410"_s, u"恒指    HSI"_s}},
    };
    for (const Case& k : cases) {
        // remove_all, since what the previous row left may be a file or a folder.
        fs::remove_all(HistoryPath());
        // The label itself decides that a folder is made, so it must change here and in the table
        // together. The std::string makes this a comparison of text rather than of pointers. The
        // other rows are held as UTF-8 and written to disk as GBK.
        if (std::string(k.what) == "a folder")
            fs::create_directories(HistoryPath());
        else
            platform::WriteFile(HistoryPath(), Fun_Utf8ToGbk(k.file));
        ContractChoice choice;
        PickContract(c, choice, [&](ui::Dialog& d) {
            auto& tree = *d.GetItem<ui::TreeCtrl>(kContractTree);
            EXPECT_EQ(Children(tree, u"已选合约"_s), k.products) << k.what;
            EXPECT_EQ(ListTexts(d), k.listed) << k.what;
        });
    }
    fs::remove_all(HistoryPath());
}

TEST_F(PanekitTest, TheTwentyFirstProductTrimsTheHistoryKeepingItsOrder) {
    Catalogue c;
    std::string names, codes;
    for (int i = 1; i <= 21; ++i) {
        // Padded to two digits, so the products run from P01 to P21.
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        c.Add("上期所", "P" + n, "c" + n, "C" + n);
        c.contracts["P" + n] = {{"valid_instrument", {"C" + n + "    c" + n}}};
    }
    // Twenty products, the most recent (P20) first.
    for (int i = 20; i >= 1; --i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        // The brackets round "P" + n make the right side a std::string, to which the separator can
        // be added. Without them two character pointers would be added, which does not compile.
        // The separator is left out before the first name.
        names += (names.empty() ? "" : "/") + ("P" + n);
        codes += (codes.empty() ? "" : "/") + ("C" + n + "    c" + n);
    }
    platform::WriteFile(HistoryPath(), "{\"strCode\":\"" + codes + "\",\"strName\":\"" + names + "\"}");
    ContractChoice choice;
    const int result = PickContract(c, choice, [](ui::Dialog& d) {
        auto& tree = *d.GetItem<ui::TreeCtrl>(kContractTree);
        tree.SelectItem(Find(tree, u"上期所"_s, u"P21"_s));
        SelectListText(d, "C21    c21");
        d.ClickButton(kContractConfirm);
    });
    ASSERT_EQ(result, ui::IDOK);
    // The new pick goes to the front and P20 down to P02 follow, 1 + 19 = 20 products. P01, the
    // oldest, is dropped with its code.
    std::string keptNames = "P21", keptCodes = "C21    c21";
    for (int i = 20; i >= 2; --i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        keptNames += "/P" + n;
        keptCodes += "/C" + n + "    c" + n;
    }
    EXPECT_EQ(ReadHistory().strName, keptNames);
    EXPECT_EQ(ReadHistory().strCode, keptCodes);
}

// ---- the strategy picker ----

FormulaCategory Group(int index, std::vector<const char*> names) {
    // The group's own name is a filler: the captions expected below follow from the index alone.
    // Each entry has the same text as name and as display name.
    FormulaCategory group{index, "g", {}};
    for (const char* name : names) {
        FormulaInfo info;
        info.kind = index;
        info.name = name;
        info.displayName = name;
        group.list.push_back(info);
    }
    return group;
}

TEST_F(PanekitTest, StrategyCaptionsFollowTheGroupNumbers) {
    // Group 4 gives the caption 下载的策略 and group 5 自编的策略; groups 0 and 1 give none. The captions
    // come in the order of the groups, a second group 5 adds no second caption, and an empty group
    // 4 still has its own.
    struct Case {
        const char* what;
        std::vector<FormulaCategory> groups;
        std::vector<QString> roots;
    } cases[] = {
        {"own strategies only", {Group(0, {"MA"}), Group(5, {"均线交叉策略"})}, {u"自编的策略"_s}},
        {"both", {Group(4, {"下载一"}), Group(5, {"均线交叉策略"})}, {u"下载的策略"_s, u"自编的策略"_s}},
        {"own first", {Group(5, {"均线交叉策略"}), Group(4, {})}, {u"自编的策略"_s, u"下载的策略"_s}},
        {"a second own group", {Group(5, {"均线交叉策略"}), Group(5, {"又一个"})}, {u"自编的策略"_s}},
        {"indicators only", {Group(0, {"MA"}), Group(1, {"MACD"})}, {}},
    };
    const auto show =
        Panekit_Bind<ShowSelectIndexDlgFn>("ShowSelectIndexDlg", PanekitWording::kExclaimed, nullptr);
    ASSERT_NE(show, nullptr);
    for (const Case& k : cases) {
        seam_.AnswerModal([&](ui::Dialog& d) {
            auto& tree = *d.GetItem<ui::TreeCtrl>(kIndexTree);
            EXPECT_EQ(Roots(tree), k.roots) << k.what;
            return ui::IDCANCEL;
        });
        std::string result = "before";
        EXPECT_EQ(show(&result, &k.groups), ui::IDCANCEL) << k.what;
        EXPECT_EQ(result, "before") << k.what;
    }
    // Without the caller's group list there is no dialog to make.
    std::string result = "before";
    EXPECT_EQ(show(&result, nullptr), -1);
    EXPECT_EQ(result, "before");
}

TEST_F(PanekitTest, AStrategyIsPickedOnlyBelowACaption) {
    // The downloaded group is empty on purpose: its caption has to appear with nothing below it.
    const std::vector<FormulaCategory> groups = {Group(4, {}), Group(5, {"均线交叉策略", "通道突破"})};
    const auto show =
        Panekit_Bind<ShowSelectIndexDlgFn>("ShowSelectIndexDlg", PanekitWording::kExclaimed, nullptr);
    ASSERT_NE(show, nullptr);
    seam_.AnswerModal([&](ui::Dialog& d) {
        auto& tree = *d.GetItem<ui::TreeCtrl>(kIndexTree);
        EXPECT_THAT(Children(tree, u"下载的策略"_s), IsEmpty());
        tree.SelectItem(Find(tree, u"自编的策略"_s, {}));
        // With a caption selected, OK must leave the dialog open. The second press, on a strategy,
        // ends it with IDOK, so the IDCANCEL returned at the end of this answer has no effect.
        d.ClickButton(kIndexOk);
        EXPECT_FALSE(d.HasEnded());
        tree.SelectItem(Find(tree, u"自编的策略"_s, u"通道突破"_s));
        SaveSnapshot(d, "panekit_strategy_picker.png");
        d.ClickButton(kIndexOk);
        return ui::IDCANCEL;
    });
    std::string result;
    EXPECT_EQ(show(&result, &groups), ui::IDOK);
    EXPECT_EQ(result, "通道突破");
}

// ---- the records browser ----

// A child window of a dialog made at run time, by its control id.
ui::Wnd* ChildById(ui::Dialog& d, int id) {
    // findChildren goes through the whole tree below the dialog, not just its direct children.
    // Widgets that have no Wnd are passed over, which is why the pointer is tested before the id
    // is asked for.
    for (QWidget* widget : d.GetWidget()->findChildren<QWidget*>())
        if (ui::Wnd* wnd = ui::Wnd_FromWidget(widget); wnd != nullptr && wnd->GetDlgCtrlID() == id) return wnd;
    return nullptr;
}

// Only a visible window counts. One that was closed but whose widget still exists is taken as
// gone.
QWidget* ShownWindow(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) return widget;
    return nullptr;
}

TEST_F(PanekitTest, TheRecordsBrowserListsTheUsersRecordsOpensAReportAndDeletesARecord) {
    namespace fx = evaluation_fixture;
    const std::string db = Tree().File("system/user/u1/evaluationdb.db");
    fx::CopyTemplate(db);
    // The record, its trade and its point share the number 7, by which the rows are counted after
    // the deletion.
    ASSERT_TRUE(fx::Exec(db, fx::InsertRecord({7, u"MaCross"_s, u"HSIZL"_s, u"1分钟"_s, u"2024-04-01 至 2024-04-30"_s,
                                               u"K线"_s, u"2024-05-01 09:00:00"_s}) +
                                 fx::InsertTrade({7, u"买"_s, u"开仓"_s, u"20000"_s, u"1"_s, u"2024-04-02 09:30:00"_s,
                                                  u"0"_s, u"0"_s, u"10"_s}) +
                                 fx::InsertPoint(7, "2024-04-02 10:00:00", 5)));
    const auto show = Panekit_Bind<ShowEvaluationDlgFn>("ShowEvaluationDlg", PanekitWording::kPlain, nullptr);
    ASSERT_NE(show, nullptr);
    seam_.AnswerModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), u"雀弓评测记录"_s);
        auto* grid = dynamic_cast<ui::GridCtrl*>(ChildById(d, 11304));
        EXPECT_NE(grid, nullptr);
        // An ASSERT cannot be used here, since it returns without a value and this lambda returns
        // a number. The null grid is therefore reported by EXPECT and left by hand.
        if (grid == nullptr) return ui::IDCANCEL;
        // Row 0 is the heading, so one record makes two rows, and after the deletion only the
        // heading is left.
        EXPECT_EQ(grid->GetRowCount(), 2);
        EXPECT_EQ(grid->GetItemText(1, 1), u"MaCross"_s);
        // The report opens beside the browser without stopping this answer, which goes on to look
        // for its window.
        ui::test::DoubleClick(*grid, grid->GetCellRect(1, 1).center());
        EXPECT_NE(ShownWindow(u"成交记录"_s), nullptr);
        // The record's row is clicked once more before the button is pressed, since the deletion
        // is for the chosen record.
        ui::test::Click(*grid, grid->GetCellRect(1, 1).center());
        d.ClickButton(8067);
        EXPECT_EQ(grid->GetRowCount(), 1);
        return ui::IDCANCEL;
    });
    show("u1");
    EXPECT_EQ(fx::RowsOf(db, 7), 0);
    // The report goes with the browser.
    EXPECT_EQ(ShownWindow(u"成交记录"_s), nullptr);
    EXPECT_THAT(seam_.MessageTexts(), IsEmpty());
}

// ---- the callers' failures ----

TEST_F(PanekitTest, AMissingModuleOrExportIsToldAndNothingIsCalled) {
    {
        const platform::TempDir empty("panekit-empty-");
        platform::SetProgramDirForTesting(empty.Path());
        EXPECT_EQ(Panekit_Bind<ShowDlgFn>("ShowDlg", PanekitWording::kExclaimed, nullptr), nullptr);
        // Set back before `empty` goes out of scope and its folder with it. The bind below needs
        // the module to be found, so that only the export is missing.
        platform::SetProgramDirForTesting(Tree().Path());
    }
    // A name the module does not export: the terminal's wording.
    EXPECT_EQ(Panekit_Bind<ShowEvaluationDlgFn>("ShowEvaluationDlgEx", PanekitWording::kPlain, nullptr),
              nullptr);
    EXPECT_THAT(seam_.MessageTexts(),
                ElementsAre(u"Panekit.so 加载失败！"_s, u"获取 Panekit.so 导出函数失败"_s));
    // Both failures use the same caption and icon; only the text differs. The mask leaves just the
    // icon bits of the type, so the buttons do not matter here.
    for (const ui::SeamRecord& box : seam_.RecordsOf(ui::SeamRecord::Kind::MessageBox)) {
        EXPECT_EQ(box.caption, u"温馨提示"_s);
        EXPECT_EQ(box.type & ui::MB_ICONMASK, ui::MB_ICONWARNING);
    }
}

// ---- the evaluation desk's strategy settings ----

using Dlg = CAutoTradeDlg;
constexpr const char* kStrategy = "均线交叉策略";

// Adds what the settings dialog needs beyond the module: a user who is logged in, a strategy of
// that user in the formula database, and the settings file that belongs to the strategy.
class DeskSettingsTest : public PanekitTest {
protected:
    static void SetUpTestSuite() {
        // A static function of the same name hides the base's, so the base has to be called for
        // the application and the folder to exist.
        PanekitTest::SetUpTestSuite();
        UserIdentity::SetUserId("u1", "", "", 0, "");
        // One own strategy of u1, whose settings name the contract and period it was written for.
        const std::string db = Tree().File("system/user/u1/userformula.db");
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/userformula.db", db,
                      fs::copy_options::overwrite_existing);
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        // Put together in GBK because of the strategy's name, then converted as a whole, since
        // sqlite3_exec takes UTF-8.
        const std::string insert = Fun_GbkToUtf8(std::string("INSERT INTO Function VALUES ('MyCross', 3, "
                                                             "'MyCross.zep', 1, '', '', 0, '") +
                                                 kStrategy + "', '', '', '', 5, 1, '')");
        ASSERT_EQ(sqlite3_exec(handle, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        // A catalogue loaded earlier in this process would not have the new row, so it is cleared
        // and read again before the strategy's settings path is asked for by name.
        File_ClearFormulaCatalogue();
        std::vector<FormulaCategory> groups;
        ASSERT_TRUE(File_LoadFormulaList(groups, "u1"));
        const std::string json = File_GetFormulaJsonPath(kStrategy);
        ASSERT_FALSE(json.empty());
        // These values come back in the tests: picking the strategy fills in rb2405 and 15, and
        // the accepted record has the cycle type 60 and the parameters 5/10.
        platform::WriteFile(Tree().File(json),
                            R"({"strCode": "rb2405", "strCodeName": "RB2405", "nCycle": "15",)"
                            R"( "emCycleType": "60", "strParam": "5/10"})");
    }
    // The identity is shared by the whole process, so it is emptied again for the suites that run
    // after this one.
    static void TearDownTestSuite() { UserIdentity::SetUserId("", "", "", 0, ""); }
    void SetUp() override {
        PanekitTest::SetUp();
        // An accepted run saves its settings here, and the next dialog would open with them. The
        // strategy's own files stay, as they are written once for the suite.
        fs::remove(Tree().File("system/user/u1/AssaydeskATGC.json"));
    }

    // Answers the strategy picker with the own strategy.
    void AnswerStrategyPicker() {
        seam_.AnswerModal([](ui::Dialog& d) {
            auto& tree = *d.GetItem<ui::TreeCtrl>(kIndexTree);
            tree.SelectItem(Find(tree, u"自编的策略"_s, U(kStrategy)));
            d.ClickButton(kIndexOk);
            return ui::IDCANCEL;
        });
    }
    void PickStrategy(ui::Dialog& d) {
        // The answer has to be waiting before the click: the picker runs and ends inside
        // ClickButton.
        AnswerStrategyPicker();
        d.ClickButton(Dlg::kIdPickStrategy);
    }
    static void SetTime(ui::Dialog& d, int id, const char* clock) {
        // The control holds a full time, so today's date is put before the clock: "09:30:00"
        // becomes today's start plus 34200 seconds.
        d.GetItem<ui::DateTimeCtrl>(id)->SetTime(static_cast<std::time_t>(
            Fun_ParseDateTimeFull(Fun_TimeToString(Fun_GetTodayStart(), kTimeDate) + " " + clock)));
    }
    static void Unit(ui::Dialog& d, int index, const char* cycle) {
        // This only sets the selection. The change command, which the period test sends by hand,
        // is not sent, so the dialog does not put a period of its own in place of the one given.
        d.GetItem<ui::ComboBox>(Dlg::kIdCycleUnit)->SetCurSel(index);
        d.SetDlgItemText(Dlg::kIdCycle, QString::fromUtf8(cycle));
    }
    // What one press of the confirm button led to: how the dialog ended, the messages of this run
    // alone, and the record the dialog then holds.
    struct Run {
        int result = 0;
        QStringList messages;
        trading::AutoTradeModel record;
    };
    // One run of the desk form: `fill` sets the controls, then 设 置 is pressed.
    Run Accept(const std::function<void(ui::Dialog&)>& fill) {
        Dlg dialog{Dlg::DeskForm{}};
        // Drops what earlier runs recorded, so that a refusal is compared with this run's messages
        // only. The answer is set after it.
        seam_.Clear();
        seam_.AnswerModal([&](ui::Dialog& d) {
            fill(d);
            d.ClickButton(Dlg::kIdConfirm);
            // A refusal leaves the dialog open, and this value then ends it. IDOK as the result
            // therefore means the settings were accepted.
            return ui::IDCANCEL;
        });
        Run run;
        run.result = dialog.DoModal();
        run.messages = seam_.MessageTexts();
        run.record = dialog.GetAutoTradeParam();
        return run;
    }
};

TEST_F(DeskSettingsTest, EachRefusalInTurnThenAcceptance) {
    // Everything wrong at once, mended one by one: each step shows the next refusal.
    using Fill = std::function<void(ui::Dialog&)>;
    // Mend number i removes the cause of refusal number i, so both lists must keep the order in
    // which the dialog checks. With three mends, for example, 35 is a multiple of 5 between 5 and
    // 60, and the lots of -1 are refused next.
    const std::vector<Fill> mends = {
        [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdStrategy, U(kStrategy)); },
        // The picker brings the strategy's contract and its own period: 33 seconds again.
        [&](ui::Dialog& d) {
            PickStrategy(d);
            Unit(d, 0, "33");
        },
        [](ui::Dialog& d) { Unit(d, 0, "35"); },
        [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdLots, u"2"_s); },
        [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdChase, u""_s); },
        [](ui::Dialog& d) { SetTime(d, Dlg::kIdTradeTime2, "11:30:00"); },
        [](ui::Dialog& d) { SetTime(d, Dlg::kIdFilter2, "15:00:00"); },
    };
    // The two time ranges are wrong in different ways: the trading time ends at the moment it
    // starts, the filter ends an hour before it starts. Their boxes are checked so that the times
    // count.
    const Fill wrong = [](ui::Dialog& d) {
        Unit(d, 0, "33");
        d.SetDlgItemText(Dlg::kIdLots, u"-1"_s);
        d.SetDlgItemText(Dlg::kIdChase, u"1.5"_s);
        d.CheckDlgButton(Dlg::kIdDeskUseTradeTime, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdTradeTime1, "09:00:00");
        SetTime(d, Dlg::kIdTradeTime2, "09:00:00");
        d.CheckDlgButton(Dlg::kIdDeskUseFilter1, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdFilter1, "14:00:00");
        SetTime(d, Dlg::kIdFilter2, "13:00:00");
    };
    const std::vector<const char16_t*> refusals = {u"请选择策略！",
                                                   u"请选择交易合约！",
                                                   u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！",
                                                   u"固定手数须为1到10000间的整数！",
                                                   u"追价必须为正整数",
                                                   u"交易时段有误！",
                                                   u"过滤时段有误！"};
    // Runs once more than there are mends: 0 to 6 meet the seven refusals, and 7, with everything
    // mended, is accepted.
    for (std::size_t fixed = 0; fixed <= mends.size(); ++fixed) {
        const Run run = Accept([&](ui::Dialog& d) {
            // The faults go in first and the mends over them, so that a later mend replaces the
            // wrong value.
            wrong(d);
            for (std::size_t i = 0; i < fixed; ++i)
                mends[i](d);
        });
        if (fixed < refusals.size()) {
            EXPECT_EQ(run.result, ui::IDCANCEL) << fixed;
            EXPECT_EQ(run.messages, QStringList{QString::fromUtf16(refusals[fixed])}) << fixed;
        } else {
            EXPECT_EQ(run.result, ui::IDOK) << run.messages.join(u'|').toStdString();
            // The seconds unit, index 0 in the box, is recorded as cycle type 1, and the chase
            // field left empty as 0.
            EXPECT_EQ(run.record.nCycle, 35);
            EXPECT_EQ(run.record.emCycleType, 1);
            EXPECT_EQ(run.record.addJump, 0);
        }
    }
}

TEST_F(DeskSettingsTest, SingleValuesAcceptedOrRefused) {
    struct Case {
        const char* what;
        std::function<void(ui::Dialog&)> fill;
        const char16_t* message; // nullptr: accepted
    } cases[] = {
        {"two days", [](ui::Dialog& d) { Unit(d, 3, "2"); }, u"K线周期以日为单位，请输入1！"},
        {"one day", [](ui::Dialog& d) { Unit(d, 3, "1"); }, nullptr},
        {"lots 0", [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdLots, u"0"_s); }, u"固定手数不能为0"},
        {"lots 10001", [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdLots, u"10001"_s); },
         u"固定手数须为1到10000间的整数！"},
        {"lots 10000", [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdLots, u"10000"_s); }, nullptr},
        {"chase -1", [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdChase, u"-1"_s); }, u"追价必须为正整数"},
        {"chase 0", [](ui::Dialog& d) { d.SetDlgItemText(Dlg::kIdChase, u"0"_s); }, nullptr},
        {"strategy's own lots, 0 shown",
         [](ui::Dialog& d) {
             // With the strategy's own lots chosen, the number in the field is not checked, so
             // even -5 is accepted.
             d.CheckRadioButton(Dlg::kIdFixedLots, Dlg::kIdStrategyLots, Dlg::kIdStrategyLots);
             d.SetDlgItemText(Dlg::kIdLots, u"-5"_s);
         },
         nullptr},
    };
    // An accepted row saves its settings, and the next dialog opens with those lots and that
    // chase. They are valid values, so the row's own change still decides the outcome.
    for (const Case& k : cases) {
        const Run run = Accept([&](ui::Dialog& d) {
            // Brings a strategy, a contract and a valid period, so that the checks made before the
            // one in question pass.
            PickStrategy(d);
            k.fill(d);
        });
        if (k.message == nullptr) {
            EXPECT_EQ(run.result, ui::IDOK) << k.what << run.messages.join(u'|').toStdString();
        } else {
            EXPECT_EQ(run.result, ui::IDCANCEL) << k.what;
            EXPECT_EQ(run.messages, QStringList{QString::fromUtf16(k.message)}) << k.what;
        }
    }
}

TEST_F(DeskSettingsTest, ThePeriodStepsWithinItsUnit) {
    Dlg dialog{Dlg::DeskForm{}};
    seam_.AnswerModal([&](ui::Dialog& d) {
        auto* unit = d.GetItem<ui::ComboBox>(Dlg::kIdCycleUnit);
        auto* spin = d.GetItem<ui::SpinButton>(Dlg::kIdCycleSpin);
        // Setting the selection in code does not send the change command, so it is sent here as a
        // user's choice would. The dialog then puts in the unit's first period: 5 for index 0 and
        // 1 for index 3.
        const auto pick = [&](int index) {
            unit->SetCurSel(index);
            d.OnCommand(Dlg::kIdCycleUnit, ui::CBN_SELCHANGE);
        };
        EXPECT_EQ(unit->GetCurSel(), 1);
        pick(0);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), 5u);
        d.SetDlgItemText(Dlg::kIdCycle, u"7"_s);
        // A step goes to the next multiple of 5, so 7 becomes 10 and not 12.
        spin->Step(+1);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), 10u);
        d.SetDlgItemText(Dlg::kIdCycle, u"60"_s);
        // 60 is the upper end for this unit: a step up stays there, and a step down gives 55.
        spin->Step(+1);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), 60u);
        spin->Step(-1);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), 55u);
        pick(3);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), 1u);
        return ui::IDCANCEL;
    });
    dialog.DoModal();
}

TEST_F(DeskSettingsTest, TheFileKeepsFullTimesAndTheRecordTimesOfDay) {
    // Both times are taken before the dialog runs: `today` is the base of the times kept in the
    // file, `before` the lower bound for the start stamp.
    const std::int64_t today = Fun_GetTodayStart();
    const std::int64_t before = Fun_GetCurTime();
    const Run run = Accept([&](ui::Dialog& d) {
        PickStrategy(d);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kIdContract), u"rb2405"_s);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), 15u);
        d.CheckDlgButton(Dlg::kIdDeskUseTradeTime, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdTradeTime1, "09:30:00");
        SetTime(d, Dlg::kIdTradeTime2, "11:30:00");
        d.CheckDlgButton(Dlg::kIdDeskCloseEveryDay, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdSellTime, "14:55:00");
        d.SetDlgItemText(Dlg::kIdLots, u"3"_s);
        d.SetDlgItemText(Dlg::kIdChase, u"2"_s);
    });
    ASSERT_EQ(run.result, ui::IDOK) << run.messages.join(u'|').toStdString();
    const trading::AutoTradeModel& r = run.record;
    EXPECT_EQ(r.strPolicyModel, kStrategy);
    EXPECT_EQ(r.strCode, "rb2405");
    EXPECT_EQ(r.strCodeName, "RB2405");
    EXPECT_EQ(r.strParam, "5/10");
    EXPECT_EQ(r.nCycle, 15);
    EXPECT_EQ(r.emCycleType, 60);
    EXPECT_EQ(r.emBuyType, 5);
    EXPECT_EQ(r.nBuyNum, 3);
    EXPECT_EQ(r.addJump, 2);
    EXPECT_TRUE(r.isSetTradeTime);
    // The record holds seconds since midnight: 9 × 3600 + 30 × 60 = 34200.
    EXPECT_EQ(r.tradeTime1, 34200);
    EXPECT_EQ(r.tradeTime2, 11 * 3600 + 1800);
    EXPECT_TRUE(r.isCloseEveryDay);
    EXPECT_EQ(r.sellTime, 14 * 3600 + 55 * 60);
    EXPECT_FALSE(r.isSetFilterTime1);
    // Stamped while the dialog ran, which may cross a second.
    EXPECT_GE(r.startTime, before);
    EXPECT_LE(r.startTime, Fun_GetCurTime());
    AutoTradeParam stored;
    ASSERT_TRUE(UI_LoadAutoTradeParam(stored, File_GetAssaydeskAtgcPath()));
    // The same 09:30 in the file is a full time, today's start plus 34200. Whoever reads the file
    // has to take the day off to get the record's value.
    EXPECT_EQ(stored.tradeTime1, today + 34200);
    EXPECT_EQ(stored.sellTime, today + 14 * 3600 + 55 * 60);
    EXPECT_EQ(stored.nBuyNum, 3);
    EXPECT_EQ(platform::ReadFile(Tree().File("user/u1/configModify.txt")), "1\r\n");

    // Reopened: today with the stored times of day, the rows in use enabled; the strategy,
    // contract and period are not restored.
    Dlg again{Dlg::DeskForm{}};
    seam_.AnswerModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(Dlg::kIdTradeTime1)->GetTime(), today + 34200);
        EXPECT_TRUE(d.IsItemEnabled(Dlg::kIdTradeTime1));
        EXPECT_EQ(d.IsDlgButtonChecked(Dlg::kIdDeskUseTradeTime), ui::BST_CHECKED);
        EXPECT_FALSE(d.IsItemEnabled(Dlg::kIdFilter1));
        // The filter was not in use when the settings were saved, so its control is disabled and
        // shows midnight.
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(Dlg::kIdFilter1)->GetTime(), today);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdLots), 3u);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kIdChase), u"2"_s);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kIdStrategy), u""_s);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kIdContract), u""_s);
        SaveSnapshot(d, "assaydesk_settings_dlg.png");
        return ui::IDCANCEL;
    });
    again.DoModal();
}

TEST_F(DeskSettingsTest, TheContractPickerGoesThroughTheModuleAndAMissingModuleChangesNothing) {
    Dlg dialog{Dlg::DeskForm{}};
    seam_.AnswerModal([&](ui::Dialog& d) {
        // Set from within the settings dialog's own answer, for the contract picker that the next
        // click opens inside it.
        seam_.AnswerModal([](ui::Dialog& picker) {
            EXPECT_EQ(picker.GetWindowText(), u"选择合约"_s);
            return ui::IDCANCEL;
        });
        d.ClickButton(Dlg::kIdPickContract);
        {
            const platform::TempDir empty("panekit-empty-");
            platform::SetProgramDirForTesting(empty.Path());
            // The module was found for the contract picker a moment ago, yet this click must fail:
            // the bind goes by the program folder as it is now.
            d.ClickButton(Dlg::kIdPickStrategy);
            platform::SetProgramDirForTesting(Tree().Path());
        }
        EXPECT_EQ(d.GetDlgItemText(Dlg::kIdContract), u""_s);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kIdStrategy), u""_s);
        EXPECT_FALSE(d.HasEnded());
        return ui::IDCANCEL;
    });
    dialog.DoModal();
    // The two are the settings dialog and the contract picker. A third would mean that the
    // strategy picker had opened without its module.
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).size(), 2u) << "no strategy picker";
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"Panekit.so 加载失败！"_s));
}

TEST_F(DeskSettingsTest, APickThroughTheModuleReachesTheTerminalsHistory) {
    const Catalogue c = Fixture();
    ContractChoice choice;
    ASSERT_EQ(PickContract(c, choice,
                           [](ui::Dialog& d) {
                               auto& tree = *d.GetItem<ui::TreeCtrl>(kContractTree);
                               tree.SelectItem(Find(tree, u"港交所"_s, u"恒指"_s));
                               SelectListText(d, "恒指    HSI");
                               d.ClickButton(kContractConfirm);
                           }),
              ui::IDOK);
    // The terminal's own picker is given no path, so it has to come to the same history by itself;
    // the suite's logged-in user is the one whose file the module wrote.
    CSelectContractDlg terminal(CSelectContractDlg::kModeQuote, false);
    seam_.AnswerModal([](ui::Dialog& d) {
        auto& tree = *d.GetItem<ui::TreeCtrl>(kContractTree);
        // The terminal puts the history root first, whereas the module's picker has it after the
        // exchanges.
        EXPECT_EQ(Roots(tree).front(), u"已选合约"_s);
        EXPECT_EQ(Children(tree, u"已选合约"_s), std::vector<QString>{u"恒指"_s});
        return ui::IDCANCEL;
    });
    terminal.DoModal();
}

} // namespace
} // namespace panekit_test
