/*
 * Runs the background workers against a real store, without a window, to check the hand-over of
 * rows. A second process writes rows, the workers pick them up from the store and put them into
 * NotehubShared, and the test takes them out as the window would. The store must be open and the
 * last id known before the workers start, since that id is where they begin.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "messagecentre/message_store.h"
#include "messagecentre/notehub_workers.h"
#include "platform/process.h"
#include "sqlite_test_support.h"
#include "tools/testing/test_deadline.h"
#include "tools/testing/thread_cpu.h"

namespace {

using namespace std::chrono_literals;

class NotehubThreads : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Msg_CloseStore();
        g_nCurrentRecord = 0;
        // Short periods keep the crash and notice workers busy during the test.
        UseServersAt(standin_dead_port(), "[Notehub]\r\nCrashPeriodMs=50\r\nNoticePeriodMs=50\r\n");
        ASSERT_EQ(Msg_OpenStore("acct01"), 1);
    }
    void TearDown() override { Msg_CloseStore(); }
    // No server listens there: the echoes and notice requests fail at once.
    static int standin_dead_port() { return 9; }

    // The workers' threads are recognised by the nh- prefix of their names, so threads of the test
    // framework or of libraries do not count.
    static std::vector<std::string> NotehubThreadNames() {
        std::vector<std::string> names;
        for (pid_t id : testsupport::CurrentThreadIds())
            if (std::string name = testsupport::ThreadName(id); name.starts_with("nh-")) names.push_back(name);
        return names;
    }
};

TEST_F(NotehubThreads, RowsOfAnotherProcessAllReachTheWindowInOrderAndStopJoinsEveryThread) {
    ASSERT_EQ(Msg_Add("e", 0, "before", ""), 1);
    // Puts the id of the row just stored into g_nCurrentRecord, which the workers get as their
    // starting point. Without it they would start at 0 and hand over that row as well.
    Msg_LastId();
    NotehubShared shared;
    NotehubWorkers workers(shared, Notehub_LoadSettings(), 0, g_nCurrentRecord);
    workers.Start();
    ASSERT_TRUE(suite_testing::WaitUntil([] { return NotehubThreadNames().size() == 4; }, 5s));
    // More rows than one batch, none taken meanwhile.
    ASSERT_EQ(platform::RunProgramAndWait(MESSAGECENTRE_EVENT_WRITER, {PathOf(""), "acct01", "250", "0"}), 0);
    std::vector<MessageRow> rows;
    ASSERT_TRUE(suite_testing::WaitUntil(
        [&] {
            for (MessageRow& row : shared.TakeRows())
                rows.push_back(std::move(row));
            return rows.size() >= 250;
        },
        120s));
    ASSERT_EQ(rows.size(), 250u) << "the row stored before the start is not handed over";
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].GetDescription(), "row " + std::to_string(i));
    workers.Stop();
    EXPECT_TRUE(NotehubThreadNames().empty());
    EXPECT_TRUE(shared.TakeRows().empty());
}

} // namespace
