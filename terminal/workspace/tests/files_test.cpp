/*
 * Checks the page name rules and then, through real files in a program tree, the page JSON, the
 * page list, the colour scheme choice and the user's own selection. The file tests share the
 * FilesTest fixture, which sets the user id and clears the user folder and the scheme choice
 * before the test body runs. They mostly write through the code under test, look for the file on
 * disk, read it back and compare. The selected codes and the quotation colours live outside the
 * fixture, so the tests that touch them reset them by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/identity.h"
#include "foundation/json_text.h"
#include "foundation/text_helpers.h"
#include "platform/profile.h"
#include "refdata/tests/transfer_fixture.h"
#include "terminal/quotes/quotation_colours.h"
#include "terminal/quotes/user_selection.h"
#include "terminal/workspace/workspace_files.h"
#include "ui/text.h"

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The text goes to GBK before parsing because strings inside the Json values are held in GBK here.
// The parse result is not checked, so a broken fixture file shows up in the caller's assertions.
Json::Value Fixture(const std::string& name) {
    Json::Value value;
    Json_Parse(Fun_Utf8ToGbk(platform::ReadFile(std::string(SUITE_SOURCE_DIR) +
                                                "/terminal/workspace/tests/fixtures/" + name)),
               value);
    return value;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        refdata_test::ProgramTree();
        // The id "u1" becomes the folder name under user/ that the path checks below expect.
        UserIdentity::SetUserId("u1", "", "1.0", 0, "");
        // Neither removal fails when its target does not exist, so the first run needs no special
        // case.
        std::filesystem::remove_all(File("user"));
        std::filesystem::remove(File("config/schemeType.ini"));
    }
    static std::string File(const std::string& relative) {
        return refdata_test::ProgramTree().File(relative);
    }
};

TEST(PageName, TheRuleTakesLettersDigitsAndChineseButNoMarks) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"", true},          {u"自选2页面ab", true}, {u"AB12", true},    {u"a_b", false},
        {u"a b", false},      {u"页面（一）", false}, {u"页面。", false}, {u"../x", false},
        {u"a.b", false},      {u"a/b", false},        {u"页面【", false}, {u"页—面", false},
        {u"\u9875\t", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(Page_IsValidName(U(name)), valid) << QString::fromUtf16(name).toStdString();
    // An empty name passes the rule in the table above but cannot name a file; this is where the
    // two checks differ.
    EXPECT_FALSE(Page_IsFileName(QString()));
    EXPECT_TRUE(Page_IsFileName(U(kNewPageName)));
}

TEST(PageName, ANewPageTakesTheNextNumber) {
    EXPECT_EQ(Page_NewName({U(u"行情")}), U(u"新建页面"));
    EXPECT_EQ(Page_NewName({U(u"新建页面")}), U(u"新建页面1"));
    // The number is one more than the highest in use, not the first free one: 7 gives 8 although 1
    // to 6 are free. The name ending in 9 lacks the full prefix and does not count.
    EXPECT_EQ(Page_NewName({U(u"新建页面"), U(u"新建页面7"), U(u"页面9")}), U(u"新建页面8"));
    // Digits are read up to the first other character, so "3x" counts as 3 and the next page is 4.
    EXPECT_EQ(Page_NewName({U(u"新建页面3x"), U(u"新建页面x")}), U(u"新建页面4"));
}

TEST_F(FilesTest, APageFileRoundTripsThroughTheModel) {
    const Json::Value fixture = Fixture("two_panes.json");
    WorkSpace page;
    std::vector<Json::Value> contents;
    ASSERT_TRUE(Page_FromJson(fixture, page, contents));
    ASSERT_EQ(page.lines.size(), 1u);
    ASSERT_EQ(page.panes.size(), 3u);
    // The file keeps left, top, right, bottom; the model left, right, top, bottom.
    EXPECT_EQ(page.panes[0].right, 0);
    EXPECT_EQ(page.panes[0].top, -1);
    EXPECT_EQ(page.panes[0].kind, kPaneList);
    EXPECT_EQ(page.panes[1].kind, kPaneChart);
    EXPECT_EQ(page.panes[2].kind, kPaneEmpty);
    EXPECT_TRUE(page.panes[0].focus);
    EXPECT_FALSE(page.panes[1].focus);
    EXPECT_EQ(contents[1]["chief"]["code"].asString(), "rb2405");
    page.name = U(u"行情页面");
    // Whole trees are compared, so a key lost or added on the way through the model fails here,
    // not just the fields checked above.
    EXPECT_EQ(Page_ToJson(page, contents), fixture);

    ASSERT_TRUE(WorkSpace_WriteJson(WorkSpace_PagePath(page.name), Page_ToJson(page, contents)));
    EXPECT_TRUE(std::filesystem::exists(File("user/u1/workSpace/") + U(u"行情页面.json").toStdString()));
    Json::Value read;
    ASSERT_TRUE(WorkSpace_ReadJson(WorkSpace_PagePath(page.name), read));
    EXPECT_EQ(read, fixture);
}

TEST_F(FilesTest, OnePaneWritesNoLinesAndBadEntriesReadAsEmptyPanes) {
    WorkSpace one;
    Layout_BuildTemplate(one, -1, 100, 100);
    // A single pane has no dividing lines, and the key is then left out instead of being written
    // as an empty array.
    EXPECT_FALSE(Page_ToJson(one, {Json::Value()}).isMember("arryLinePoint"));

    Json::Value root;
    // An entry holds four edges, the pane kind and its content. There is no line array here, so
    // edge 5 points at nothing and reads as -1. Kind 7 is unknown and gives an empty pane.
    ASSERT_TRUE(Json_Parse(R"({"arryRectLine": [{"rectLine": [-1, -1, -1, -1, 2, {"arryContract": []}]},
                                 {"rectLine": [5, -1, -1, -1, 1]}, {"rectLine": [0, 1]}, {"rectLine": [-1, -1, -1, -1, 7, {}]}]})",
                           root));
    WorkSpace page;
    std::vector<Json::Value> contents;
    ASSERT_TRUE(Page_FromJson(root, page, contents));
    ASSERT_EQ(page.panes.size(), 3u); // the cut entry is left out
    EXPECT_EQ(page.panes[0].kind, kPaneList);
    EXPECT_EQ(page.panes[1].kind, kPaneEmpty); // a chart without its layout
    EXPECT_EQ(page.panes[1].left, -1);         // no line 5
    EXPECT_EQ(page.panes[2].kind, kPaneEmpty);
    // A root that is not an object is refused with false.
    EXPECT_FALSE(Page_FromJson(Json::Value("x"), page, contents));
}

TEST_F(FilesTest, TheListFileKeepsTheNamesAndDropsThoseThatWouldLeaveTheFolder) {
    WorkSpaceList list{{U(u"新建页面"), U(u"行情1")}, {U(u"行情1")}, U(u"行情1")};
    ASSERT_TRUE(WorkSpace_WriteJson(WorkSpace_ListPath(), WorkSpaceList_ToJson(list)));
    EXPECT_TRUE(std::filesystem::exists(File("user/u1/workSpace/workSpaceList.jn")));
    Json::Value read;
    ASSERT_TRUE(WorkSpace_ReadJson(WorkSpace_ListPath(), read));
    EXPECT_EQ(read["all_workSpace"][0].asString(), ui::Text_ToGbk(U(u"新建页面"))); // GBK in the file
    const WorkSpaceList back = WorkSpaceList_FromJson(read);
    EXPECT_EQ(back.all, list.all);
    EXPECT_EQ(back.shown, list.shown);
    EXPECT_EQ(back.showing, list.showing);

    EXPECT_FALSE(WorkSpaceList_ToJson(WorkSpaceList{}).isMember("all_workSpace"));
    Json::Value hostile;
    // Names with path marks are dropped, and so is the number 3, which is no string. The good name
    // between them survives, so one bad entry does not cost the whole list.
    Json_Parse(R"({"all_workSpace": ["../../x", "ok", 3], "show_workSpace": ["a/b"], "showingSpace": ".."})",
               hostile);
    const WorkSpaceList safe = WorkSpaceList_FromJson(hostile);
    EXPECT_EQ(safe.all, std::vector<QString>{U(u"ok")});
    EXPECT_TRUE(safe.shown.empty());
    EXPECT_TRUE(safe.showing.isEmpty());
}

TEST_F(FilesTest, TheSchemeChoiceIsWrittenAndItsColoursApplied) {
    // With schemeType.ini removed by SetUp the choice falls back to 0.
    EXPECT_EQ(ColourScheme_SavedType(), 0);
    ColourScheme_SaveType(1);
    // Reading the ini directly pins the section and key names, which a round trip alone would not.
    EXPECT_EQ(platform::ProfileGetString(File("config/schemeType.ini"), "SchemeType", "type", ""), "1");
    EXPECT_EQ(ColourScheme_SavedType(), 1);
    ColourScheme_SaveType(0);
    EXPECT_EQ(ColourScheme_SavedType(), 0);

    // Type 1 reads colorScheme2.ini: the number in the file name is one above the type. The value
    // 255 is 0x0000FF with red in the low byte, hence Rgb(255, 0, 0) below, and m_up, which the
    // file lacks, comes out as 0.
    platform::WriteFile(File("config/colorScheme2.ini"), "[Quotation]\r\nm_bk=255\r\n");
    Quote_ResetColoursForTesting();
    ColourScheme_Apply(1);
    EXPECT_TRUE(Quote_Colours().loaded);
    EXPECT_EQ(Quote_Colours().m_bk, ui::Rgb(255, 0, 0));
    EXPECT_EQ(Quote_Colours().m_up, 0u);
    Quote_ResetColoursForTesting();
}

TEST_F(FilesTest, TheUsersSelectionIsKeptBesideThePages) {
    g_userSelCodes = {"rb2405"};
    // The code is already in the list, and adding it again gives a second entry: duplicates are
    // kept, and they survive saving and loading.
    UI_AddUserSel("rb2405");
    ASSERT_TRUE(UI_SaveUserSel());
    // Emptied first, so that what is found afterwards must have come from the file.
    g_userSelCodes.clear();
    UI_LoadUserSel();
    EXPECT_EQ(g_userSelCodes, (std::vector<std::string>{"rb2405", "rb2405"}));
    EXPECT_TRUE(std::filesystem::exists(File("user/u1/userSel.json")));
    g_userSelCodes.clear();
}

} // namespace
