/*
 * Pins down how the message centre reads untidy text: JSON notice replies, the addresses built for
 * notices, the crash file of accounts and each account's address list. The notice tests are plain
 * calls on strings. The CrashList tests write files into an install tree, call the reader, then
 * check both its result and what is left on disk, since reading can empty or create files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "install_tree.h"
#include "messagecentre/crash_alerts.h"
#include "messagecentre/notice_reply.h"

namespace {

using CrashList = InstallTreeTest;

// An element is dropped on its own when a member has another type, and the rest are still read.
// Title, status and level must be strings and id an integer, so the second element falls for its
// id "8" and the fifth for 1.5.
TEST(NoticeReplyParse, KeepsOnlyElementsWhoseMembersHaveTheirTypes) {
    const std::string reply = R"({"ALLData":[
        {"title":"t1","status":"0","id":7,"createtime":"2026-12-01 09:00:00","level":"3"},
        {"title":"t2","status":"1","id":"8","createtime":"c","level":"2"},
        {"title":5,"status":"0","id":9,"createtime":"c","level":"2"},
        {"title":"t4","status":0,"id":10,"createtime":"c","level":"2"},
        {"title":"t5","status":"0","id":1.5,"createtime":"c","level":"2"},
        {"title":"t6","status":"0","id":11,"createtime":"c","level":2},
        {"title":"t7","status":"0","id":12,"createtime":"c","level":"x"},
        "not an object", null, [1,2],
        {"title":"t8","status":"0","id":4294967296,"createtime":"c","level":" 12abc"}]})";
    const std::vector<NoticeItem> items = Notice_ParseReply(reply);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "t1");
    EXPECT_EQ(items[0].status, "0");
    EXPECT_EQ(items[0].id, "7");
    EXPECT_EQ(items[0].createTime, "2026-12-01 09:00:00");
    EXPECT_EQ(items[0].level, 3);
    EXPECT_EQ(items[1].title, "t7");
    EXPECT_EQ(items[1].level, 0) << "a level text without a number reads 0";
    // 4294967296 is 2^32, so an id must reach its text without being cut to 32 bits.
    EXPECT_EQ(items[2].id, "4294967296");
    EXPECT_EQ(items[2].level, 12);
}

TEST(NoticeReplyParse, RepliesOfAnotherShapeGiveNothing) {
    // The last reply nests 100,000 arrays, which must give an empty result rather than exhaust the
    // stack.
    for (const std::string& reply : std::vector<std::string>{"", "0", "{", R"({"ALLData":{}})", R"({"ALLData":"x"})",
                                                             R"([1])", std::string(100000, '[') + std::string(100000, ']')})
        EXPECT_TRUE(Notice_ParseReply(reply).empty()) << reply.substr(0, 40);
}

TEST(NoticeAddresses, PercentEncodeTheAccountAndTheNumber) {
    EXPECT_EQ(Notice_RequestPath("GetNotice.ashx", "a&b c#|", 42), "/Notice/GetNotice.ashx?appKey=a%26b%20c%23%7C&t=42");
    EXPECT_EQ(Notice_PageUrl("h.cn", "acct01", "7"), "http://h.cn/Notice/infoE.aspx?appKey=acct01|7");
    EXPECT_EQ(Notice_PageUrl("h.cn", "a/../b", "7&x=1"),
              "http://h.cn/Notice/infoE.aspx?appKey=a%2F..%2Fb|7%26x%3D1");
}

TEST_F(CrashList, IsTakenWholeAndLeftEmpty) {
    // A semicolon ends an account, so a trailing one adds no empty entry while a doubled one does.
    // The third text is six bytes with a NUL in it: the list stops there, giving a and b and
    // dropping c.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a;b;", {"a", "b"}},
        {"a;;b", {"a", "", "b"}},
        {std::string("a;b\0c;", 6), {"a", "b"}},
        {"", {}},
    };
    for (const auto& [text, accounts] : cases) {
        WriteFile("system/error/crash.txt", text);
        EXPECT_EQ(Notehub_ReadCrashFile(1024), accounts) << text;
        EXPECT_TRUE(Exists("system/error/crash.txt"));
        EXPECT_EQ(ReadFile("system/error/crash.txt"), "") << text;
    }
    std::filesystem::remove(PathOf("system/error/crash.txt"));
    EXPECT_TRUE(Notehub_ReadCrashFile(1024).empty());
}

TEST_F(CrashList, OfAnySizeIsReadUpToItsBoundAndACopyLeftBehindComesFirst) {
    std::string big;
    for (int i = 0; i < 300; ++i)
        big += "acct" + std::to_string(i) + ";";
    WriteFile("system/error/crash.txt", big);
    const std::vector<std::string> accounts = Notehub_ReadCrashFile(big.size());
    ASSERT_EQ(accounts.size(), 300u);
    EXPECT_EQ(accounts.back(), "acct299");

    // Bounded: the accounts that fit whole, the rest dropped.
    WriteFile("system/error/crash.txt", "aa;bb;cc;");
    // Seven bytes reach "aa;bb;c", and the cut c is no whole account.
    EXPECT_EQ(Notehub_ReadCrashFile(7), (std::vector<std::string>{"aa", "bb"}));
    EXPECT_EQ(ReadFile("system/error/crash.txt"), "");

    // A list taken by a run that ended before reading it is read before the new one.
    WriteFile("system/error/crash.txt.taken", "old;");
    WriteFile("system/error/crash.txt", "new;");
    // The waiting copy alone is returned here; crash.txt keeps its account for the next call.
    EXPECT_EQ(Notehub_ReadCrashFile(1024), std::vector<std::string>{"old"});
    EXPECT_EQ(Notehub_ReadCrashFile(1024), std::vector<std::string>{"new"});
}

TEST_F(CrashList, AddressListsAreReadOnlyForPlainAccountNames) {
    std::filesystem::create_directories(PathOf("user/acct01"));
    EXPECT_EQ(Notehub_ReadNotifyList("acct01"), "");
    EXPECT_EQ(ReadFile("user/acct01/NotehubNotifyList.json"), "{}\n") << "a missing list is made";
    WriteFile("user/acct01/NotehubNotifyList.json", R"({"acct01":"a@x.cn;b@y.cn;","other":"c@z.cn"})");
    EXPECT_EQ(Notehub_ReadNotifyList("acct01"), "a@x.cn;b@y.cn;");
    WriteFile("user/acct01/NotehubNotifyList.json", R"({"acct01":["a@x.cn"]})");
    EXPECT_EQ(Notehub_ReadNotifyList("acct01"), "");
    WriteFile("user/acct01/NotehubNotifyList.json", "not json");
    EXPECT_EQ(Notehub_ReadNotifyList("acct01"), "");

    EXPECT_EQ(Notehub_ReadNotifyList("nofolder"), "");
    EXPECT_FALSE(Exists("user/nofolder")) << "no folder is made";
    // Joined to the user folder, the name ../outside would reach this file, and its key matches
    // that name too. An empty result therefore shows that the name itself was refused, not that
    // nothing was found.
    WriteFile("outside/NotehubNotifyList.json", R"({"../outside":"evil@x.cn"})");
    for (const std::string name : {"../outside", "..", "a/b", "a\\b"})
        EXPECT_EQ(Notehub_ReadNotifyList(name), "") << name;
}

} // namespace
