/*
 * Drives the strategy engine through its calls and checks what they leave behind: plug-in copies
 * on disk, entry positions and ids, bound series, execution counts and order settings. The usual
 * path creates entries in a view, binds them to a contract and period, queues bars in the
 * fixture's store and runs a pass. Entries are read between Pm_Lock and Pm_Unlock. One test forks
 * hosts of its own to see what a killed process leaves, and the last group replaces the fixture's
 * store with the terminal's K-line store.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine_fixture.h"
#include "foundation/time_helpers.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "trading/books/trading_core.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

// The create call returns the entry's position in its view, 0 and then 1 here, and hands the
// policy id out through the pointer. The two numbers are independent, so the test checks both.
TEST_F(EngineTest, APlugInLoadsFromItsOwnCopyInAPrivateFolder) {
    std::int32_t id = 0;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x1000, &id, kAvgline, ""), 0);
    EXPECT_GT(id, 0);
    Pm_Lock(L"test");
    const PolicyInfo* entry = Pm_FindEntry(0x1000, 0);
    ASSERT_NE(entry->formula, nullptr);
    EXPECT_EQ(entry->formula->m_PolicyId, id);
    EXPECT_EQ(entry->formula->m_policyIndex, 2);
    EXPECT_EQ(entry->displayName, "Avgline");
    // Taken as a string of its own, because the entry is read under the lock only and the path is
    // still needed after Pm_Release.
    const std::string copy = entry->loadPath;
    Pm_Unlock(L"test");
    EXPECT_NE(copy, ProgramTree().File(kAvgline));
    EXPECT_NE(fs::path(copy).filename().string().find("Avglinemain"), std::string::npos);
    struct stat folder {};
    ASSERT_EQ(stat(fs::path(copy).parent_path().c_str(), &folder), 0);
    // The mask strips the file type bits, so what remains must be exactly read, write and search
    // for the owner and nothing for group or others.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, getuid());
    // The same plug-in again gets a copy of its own; both go at release.
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x1000, &id, kAvgline, ""), 1);
    Pm_Lock(L"test");
    const std::string second = Pm_FindEntry(0x1000, 1)->loadPath;
    Pm_Unlock(L"test");
    EXPECT_NE(second, copy);
    Pm_Release();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(second));
    // Release deletes the copies only; the installed plug-in they were made from has to survive.
    EXPECT_TRUE(fs::exists(ProgramTree().File(kAvgline)));
}

// The lines of /proc/<pid>/maps naming `file`.
std::vector<std::string> MappingsOf(pid_t pid, const std::string& file) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    // This is a plain substring search, so an empty name would match every line. The caller checks
    // the path before it relies on the result.
    for (std::string line; std::getline(maps, line);)
        if (line.find(file) != std::string::npos) found.push_back(line);
    return found;
}

// A host of its own, with `temp` as its temporary folder, that runs `body` and ends with its
// result, without the test program's exit handlers.
pid_t StartHost(const std::string& temp, const std::function<int()>& body) {
    // The child sets TMPDIR for itself alone, so the test process keeps its own temporary folder.
    // The child never returns from here, and a failed fork comes back as -1 for the caller to
    // check.
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", temp.c_str(), 1);
        _exit(body());
    }
    return child;
}

// A host killed while its plug-in runs leaves its copy behind; the next host's start clears it,
// and keeps the copies of a host that still runs and the folders that are not copy folders.
TEST_F(EngineTest, TheNextStartClearsTheCopiesOfAKilledHost) {
    const platform::TempDir temp("engine-tmp-");
    // Stands for a folder that some other program owns: it lies beside the copy folders and must
    // be the only thing left at the end.
    fs::create_directory(temp.File("formula-build-kept"));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // This host loads a plug-in, sends the path of its copy through the pipe with a newline as the
    // end mark, and then sleeps until it is killed. Exit codes 3 and 4 tell a failed load from a
    // failed write.
    const pid_t running = StartHost(temp.Path(), [&] {
        close(pipeFds[0]);
        if (Pm_CreateIndicatorFun(2, 0x1100, nullptr, kAvgline, "") != 0) return 3;
        Pm_Lock(L"test");
        const std::string copy = Pm_FindEntry(0x1100, 0)->loadPath + "\n";
        Pm_Unlock(L"test");
        if (write(pipeFds[1], copy.data(), copy.size()) != static_cast<ssize_t>(copy.size())) return 4;
        for (;;) pause();
    });
    ASSERT_GE(running, 0);
    // The parent must close its own write end: if the host dies before it writes, the read loop
    // then meets the end of the pipe instead of waiting forever.
    close(pipeFds[1]);
    std::string copy;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') copy += c;
    close(pipeFds[0]);
    // Starts a fresh host that does nothing but initialise the engine and gives its exit code: 0
    // for success, 5 when Pm_Init fails, -1 when the fork fails or the host does not exit
    // normally.
    const auto nextStart = [&] {
        int status = -1;
        const pid_t host = StartHost(temp.Path(), [] { return Pm_Init("main") ? 0 : 5; });
        return host > 0 && waitpid(host, &status, 0) == host && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(nextStart(), 0);
    // Only recorded here and judged after the kill, so that a fatal assertion cannot end the test
    // while the sleeping host is still running. The mappings have to be read now, as they vanish
    // with the process.
    const bool keptWhileRunning = fs::exists(copy);
    const std::vector<std::string> mapped = MappingsOf(running, copy);
    kill(running, SIGKILL);
    int status = 0;
    // Reaping the host ends its process id before the next start looks at the folder.
    ASSERT_EQ(waitpid(running, &status, 0), running);
    // A host that ended by itself with 3 or 4 was not killed by the signal, and the message then
    // shows that code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the host failed: " << WEXITSTATUS(status);
    // Rules out an empty or foreign path before the mappings and the file checks below are given
    // any weight.
    ASSERT_EQ(copy.rfind(temp.Path(), 0), 0u) << copy;
    EXPECT_FALSE(mapped.empty()) << "the plug-in was not loaded from " << copy;
    EXPECT_TRUE(keptWhileRunning) << "the copy of a running host was cleared";
    // SIGKILL gives the host no chance to clean up, so the copy must still be there; otherwise the
    // next start would have nothing to clear.
    EXPECT_TRUE(fs::exists(copy)) << "a killed host cannot clear its copy";
    EXPECT_EQ(nextStart(), 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temp.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"formula-build-kept"});
}

// A refusal must leave no trace: the id variable keeps its -7, the view still has only position 0,
// and the next good plug-in gets position 1, so none of the six refusals used up a place.
TEST_F(EngineTest, RefusedPlugInsLeaveTheViewAsItWas) {
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x2000, nullptr, kAvgline, ""), 0);
    struct Case {
        const char* path;
        int result;
    };
    // Outside.so is a copy of a plug-in that loads elsewhere in these tests, so its refusal comes
    // from where it lies and not from its contents. The last case starts with system/formula but
    // climbs two levels back to the same file.
    fs::copy_file(ProgramTree().File("system/formula/test/Probe.so"), ProgramTree().File("Outside.so"),
                  fs::copy_options::overwrite_existing);
    for (const Case& c :
         {Case{"system/formula/test/ProbeV10.so", -2}, Case{"system/formula/test/ProbeNoSetVar.so", -1},
          Case{"", -1}, Case{"system/formula/test/Missing.so", -1}, Case{"Outside.so", -1},
          Case{"system/formula/../../Outside.so", -1}}) {
        std::int32_t id = -7;
        EXPECT_EQ(Pm_CreateIndicatorFun(2, 0x2000, &id, c.path, ""), c.result) << c.path;
        EXPECT_EQ(id, -7) << c.path;
        EXPECT_EQ(Pm_LivePositions(0x2000), std::vector<int>{0}) << c.path;
        EXPECT_EQ(Pm_FindEntry(0x2000, 1), nullptr) << c.path;
    }
    EXPECT_EQ(Pm_CreateIndicatorFun(2, 0x2000, nullptr, kProbe, ""), 1);
}

// The same library is accepted below system/user and refused in the program folder itself. The
// second path begins with system/user, yet its two parent steps lead out again, so a check of the
// leading text alone would let it through.
TEST_F(EngineTest, AUsersOwnStrategyLoadsFromTheUserFolder) {
    fs::create_directories(ProgramTree().File("system/user/u1/policy"));
    fs::copy_file(ProgramTree().File("system/formula/test/Probe.so"),
                  ProgramTree().File("system/user/u1/policy/Probe.so"), fs::copy_options::overwrite_existing);
    fs::copy_file(ProgramTree().File("system/formula/test/Probe.so"), ProgramTree().File("Outside.so"),
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(Pm_CreateIndicatorFun(2, 0x2100, nullptr, "system/user/u1/policy/Probe.so", ""), 0);
    EXPECT_EQ(Pm_CreateIndicatorFun(2, 0x2100, nullptr, "system/user/../../Outside.so", ""), -1);
}

// The K-line entry shows a view's bars without a plug-in behind it. It counts as having a module
// although its formula is null, so code that walks the entries must not take HasModule as proof of
// a formula.
TEST_F(EngineTest, TheKlinePseudoEntryHasNoLibraryAndOneKlineOutput) {
    std::int32_t first = 0, id = -5, after = 0;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x3000, &first, kProbe, ""), 0);
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x3000, &id, kKlineEntry, kKlineEntry), 1);
    EXPECT_EQ(id, -5); // left as it was
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x3000, &after, kProbe, ""), 2);
    // With a first id of 7, the pseudo entry uses up 8 without reporting it, and the next plug-in
    // gets 9.
    EXPECT_EQ(after, first + 2); // the pseudo entry took an id too
    Pm_Lock(L"test");
    const PolicyInfo* entry = Pm_FindEntry(0x3000, 1);
    EXPECT_TRUE(entry->HasModule());
    EXPECT_EQ(entry->formula, nullptr);
    EXPECT_EQ(entry->bound.size(), 1u);
    EXPECT_STREQ(entry->info->name, kKlineEntry);
    EXPECT_STREQ(entry->info->chName, kKlineEntry);
    ASSERT_EQ(entry->info->outputCount, 1);
    EXPECT_EQ(entry->info->outputs[0].targetStyle, kStyleKline);
    // The output points at the bar list of the bound record itself, so bars added to the record
    // show up without a copy. The pointer is good only as long as that record is.
    EXPECT_EQ(entry->info->outputs[0].kline, &entry->bound[0]->bars);
    Pm_Unlock(L"test");
    EXPECT_EQ(Pm_GetIndicatorInfo(0x3000, 1)->outputCount, 1);
}

// Ids come from one sequence across views, while positions count within a view. View 0x4000 gets
// positions 0, 1 and 2; after 1 is released the next entry takes 3, so a position a caller
// remembers never comes to mean another entry.
TEST_F(EngineTest, IdsGrowAcrossViewsAndReleasedEntriesKeepTheirPlace) {
    std::vector<std::int32_t> ids;
    for (ViewKey key : {0x4000, 0x5000, 0x4000, 0x5000, 0x4000}) {
        std::int32_t id = 0;
        ASSERT_GE(Pm_CreateIndicatorFun(2, key, &id, kProbe, ""), 0);
        ids.push_back(id);
    }
    // Sorted and without equal neighbours together mean strictly rising, though the calls
    // alternate between two views.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    Pm_ReleasePolicy(0x4000, 1);
    EXPECT_EQ(Pm_LivePositions(0x4000), (std::vector<int>{0, 2}));
    EXPECT_EQ(Pm_CreateIndicatorFun(2, 0x4000, nullptr, kProbe, ""), 3);
    Pm_ReleasePolicy(0x4000, 1); // already released: nothing happens
    Pm_ReleasePolicy(0x4000, -1);
    EXPECT_EQ(Pm_LivePositions(0x4000), (std::vector<int>{0, 2, 3}));

    struct Case {
        const char* typeName;
        int isPolicy;
    };
    // The type name must match whole and in case: one extra letter, lower case or an empty name
    // gives 0.
    for (const Case& c :
         {Case{"VRLN_POLICY", 1}, Case{"VRLN_POLICYX", 0}, Case{"vrln_policy", 0}, Case{"", 0}}) {
        const int position = Pm_CreateIndicatorFun(2, 0x6000, nullptr, kProbe, c.typeName);
        Pm_Lock(L"test");
        EXPECT_EQ(Pm_FindEntry(0x6000, position)->isPolicy, c.isPolicy) << c.typeName;
        Pm_Unlock(L"test");
    }
}

// The order callback is a plain function without a context argument, so what it records has to
// live in a global; the test clears it before use.
std::vector<int> g_orderIds;
int RecordOrder(std::string, int, int, double, int policyId) {
    g_orderIds.push_back(policyId);
    return 1;
}

// Two entries of one view are bound to different contracts, and each has bars waiting. A pass for
// rb2405 must run the first entry only and leave the hc2405 bar alone.
TEST_F(EngineTest, LiveBarsRunOnlyTheEntriesOfTheirContract) {
    std::int32_t rbId = 0;
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x7000, &rbId, kProbe, ""), 0);
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x7000, nullptr, kProbe, ""), 1);
    const std::string rb = Pm_ModifyDataToPolicy(0x7000, 0, 60, 3, 1e8, "rb2405");
    const std::string hc = Pm_ModifyDataToPolicy(0x7000, 1, 60, 3, 1e8, "hc2405");
    ASSERT_FALSE(rb.empty());
    g_orderIds.clear();
    Pm_SetTradeCallbacks(RecordOrder, nullptr, nullptr);

    // The last argument tells a new bar from a change to the open one: true appends, false
    // replaces. Two bars in one call are taken in a single pass, with one execution for each.
    store_->Queue(rb, {Bar("rb2405", 60, 10), Bar("rb2405", 120, 11)}, true);
    store_->Queue(hc, {Bar("hc2405", 60, 20)}, true);
    ASSERT_TRUE(Pm_UpdatePolicy(0x7000, Bar("rb2405", 130, 11)));
    EXPECT_EQ(Executions(0x7000, 0), 2); // two completed bars, two passes
    EXPECT_EQ(Executions(0x7000, 1), 0);
    // The formula's order carries the id of the entry that ran, not the one it named.
    EXPECT_EQ(g_orderIds, (std::vector<int>{rbId, rbId}));

    store_->Queue(rb, {Bar("rb2405", 120, 12)}, false); // the open bar replaces the last one
    ASSERT_TRUE(Pm_UpdatePolicy(0x7000, Bar("rb2405", 140, 12)));
    EXPECT_EQ(Executions(0x7000, 0), 3);
    Pm_Lock(L"test");
    const DataSourceRecord& main = *Pm_FindEntry(0x7000, 0)->bound[0];
    // The replacement adds an execution but no bar: three executions so far, still two bars.
    EXPECT_EQ(main.BarCount(), 2);
    // Close counts back from the newest bar, so index 0 is the bar at 120, now 12 instead of 11.
    EXPECT_EQ(main.Close(0), 12);
    // The quote keeps its own time, 140, apart from the time of the bar it falls in, 120. The
    // unary plus passes a temporary value instead of a reference to the field.
    EXPECT_EQ(+main.latest.time, 140);
    Pm_Unlock(L"test");
    EXPECT_FALSE(Pm_UpdatePolicy(0x7999, Bar("rb2405", 140, 12)));

    // The same binding only clears; another period drops the old series.
    EXPECT_EQ(Pm_ModifyDataToPolicy(0x7000, 0, 60, 3, 1e8, "rb2405"), "");
    EXPECT_EQ(Pm_GetViewBarCount(0x7000), 0);
    const std::string rb300 = Pm_ModifyDataToPolicy(0x7000, 0, 300, 3, 1e8, "rb2405");
    EXPECT_NE(rb300, rb);
    // Moving to a 300 second period must give back the reference to the 60 second series, or the
    // store would keep a series that no entry reads.
    EXPECT_EQ(store_->References(rb), 0);
    // The callbacks are set for the engine as a whole and not for a view, so the recorder is taken
    // out before other tests run.
    Pm_SetTradeCallbacks(nullptr, nullptr, nullptr);
}

// A period of 0 binds to ticks. The fourth argument picks the price: with 1 the entry closes at
// the first ask, 7002, and with 3 at the last price, 7000.
TEST_F(EngineTest, ATickSeriesTakesThePriceItsSourceNames) {
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x8000, nullptr, kProbe, ""), 0);
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x8000, nullptr, kProbe, ""), 1);
    EXPECT_EQ(Pm_ModifyDataToPolicy(0x8000, 0, 0, 1, 1e8, "ag2406"), ""); // ticks: no K-line series
    Pm_ModifyDataToPolicy(0x8000, 1, 0, 3, 1e8, "ag2406");
    TickRecord tick{};
    TickRecord_SetText(tick.code, "ag2406");
    tick.time = 1712710800;
    tick.last = 7000;
    tick.askPrice[0] = 7002;
    tick.volume = 10;
    ASSERT_TRUE(Tv_TickStore().OnDataDepth(tick));
    // Carries a contract code and no prices, so the closes checked below can only come from the
    // tick stored just before.
    BarRecord live{};
    BarRecord_SetCode(live, "ag2406");
    ASSERT_TRUE(Pm_UpdatePolicy(0x8000, live));
    Pm_Lock(L"test");
    EXPECT_EQ(Pm_FindEntry(0x8000, 0)->bound[0]->Close(0), 7002);
    EXPECT_EQ(Pm_FindEntry(0x8000, 1)->bound[0]->Close(0), 7000);
    Pm_Unlock(L"test");
    EXPECT_EQ(Executions(0x8000, 0), 1);
}

// The text 7/2.5 fills the parameters in order, Length with 7 and the second with 2.5. The file is
// written before the entry is created, and the other plug-in of the view still reads its own
// settings.
TEST_F(EngineTest, TheDescriptionTakesTheSettingsFileAndIsBuiltOnce) {
    platform::WriteFile(ProgramTree().File("system/formula/test/Probe.json"), "{\"strParam\":\"7/2.5\"}");
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x9000, nullptr, kProbe, ""), 0);
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x9000, nullptr, kAvgline, ""), 1);
    IndicatorInfo* probe = Pm_GetIndicatorInfo(0x9000, 0);
    ASSERT_NE(probe, nullptr);
    std::vector<std::string> outputs;
    for (int i = 0; i < probe->outputCount; ++i)
        outputs.emplace_back(probe->outputs[static_cast<std::size_t>(i)].name);
    EXPECT_THAT(outputs, testing::ElementsAre("Value", "图标", "成交数据"));
    EXPECT_EQ(probe->outputs[0].targetStyle, kStyleLine);
    EXPECT_EQ(probe->outputs[2].targetStyle, kStyleFills);
    ASSERT_EQ(probe->parameterCount, 2);
    EXPECT_STREQ(probe->parameters[0].name, "Length");
    EXPECT_EQ(probe->parameters[0].value, 7);
    EXPECT_EQ(probe->parameters[1].value, 2.5);
    EXPECT_EQ(probe->index, 0);
    EXPECT_EQ(Pm_GetIndicatorInfo(0x9000, 1)->parameters[0].value, 5); // Avgline.json

    // Passes the values of the description on to the formula object, which holds a list of its
    // own.
    Pm_SetVar(0x9000, 0);
    Pm_Lock(L"test");
    EXPECT_EQ(Pm_FindEntry(0x9000, 0)->formula->m_paramValues, (std::vector<double>{7, 2.5}));
    Pm_Unlock(L"test");
    // Written straight into the description, as a settings window might do. The next call must
    // return the same object with the 9 in it; a rebuild would bring back the 7 from the file.
    probe->parameters[0].value = 9;
    EXPECT_EQ(Pm_GetIndicatorInfo(0x9000, 0), probe);
    EXPECT_EQ(probe->parameters[0].value, 9); // not built again
    EXPECT_EQ(Pm_GetIndicatorInfo(0x9999, 0), nullptr);
    // Removed so that a Probe created later from this folder does not pick up these parameters.
    fs::remove(ProgramTree().File("system/formula/test/Probe.json"));
}

// Three views are made, one by the indicator call, one by Pm_CreatePolicy and one under the import
// key. Only the first may be listed.
TEST_F(EngineTest, LiveViewsAreChartViewsOnly) {
    Pm_CreateIndicatorFun(2, 0xA000, nullptr, kProbe, "");
    Pm_CreatePolicy(kProbe, 0xB000, 2);
    Pm_CreateIndicatorFun(2, kImportViewKey, nullptr, kProbe, "");
    std::vector<ViewKey> keys;
    Pm_GetPolicyAddrVec(keys);
    EXPECT_EQ(keys, std::vector<ViewKey>{0xA000});
}

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

// Both entries have the same contract and period and differ only in kind, so the counts show which
// pass reaches which: the live pass moves only the second, the playback pass only the first.
TEST_F(EngineTest, PlaybackEntriesRunOnlyOnPlaybackPasses) {
    ASSERT_EQ(Pm_CreateIndicatorFun(1, 0xE000, nullptr, kProbe, ""), 0); // kind 1: playback
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0xE000, nullptr, kProbe, ""), 1);
    const std::string playback = Pm_ModifyDataToPolicy(0xE000, 0, 60, 3, 1e8, "rb2405");
    const std::string chart = Pm_ModifyDataToPolicy(0xE000, 1, 60, 3, 1e8, "rb2405");
    for (const std::string& key : {playback, chart}) {
        // Queued in two calls instead of one list, so that a pass takes one bar and adds one
        // execution.
        store_->Queue(key, {Bar("rb2405", 60, 10)}, true);
        store_->Queue(key, {Bar("rb2405", 120, 11)}, true);
    }
    Pm_UpdatePolicy(0xE000, Bar("rb2405", 60, 10));
    EXPECT_EQ(Executions(0xE000, 0), 0);
    EXPECT_EQ(Executions(0xE000, 1), 1);
    Pm_PlayBackCalPolicy(0xE000, Bar("rb2405", 60, 10));
    EXPECT_EQ(Executions(0xE000, 0), 1);
    EXPECT_EQ(Executions(0xE000, 1), 1);

    // Resetting empties the bars but keeps the entries; releasing then ends the entries
    // themselves, after which clearing import data for position 0 reports false.
    EXPECT_TRUE(Pm_ResetViewBars(0xE000));
    EXPECT_EQ(Pm_GetViewBarCount(0xE000), 0);
    EXPECT_TRUE(Pm_ReleaseViewPolicies(0xE000));
    EXPECT_TRUE(Pm_LivePositions(0xE000).empty());
    EXPECT_FALSE(Pm_ClearImportData(0xE000, 0));
}

// Times are seconds of the day: 32400 is 9:00, 54000 is 15:00 and 53700 is 14:55. The close-out
// window therefore runs from 14:55 to 15:00.
TEST_F(EngineTest, OrderSettingsAndWindowsReachTheStrategy) {
    ASSERT_EQ(Pm_CreatePolicy(kProbe, 0xF000, 2), 0);
    AutoTradeParam settings;
    settings.emBuyType = 5;
    settings.nBuyNum = 3;
    settings.dAddPrice = 2;
    settings.isSetTradeTime = true;
    settings.tradeTime1 = 32400;
    settings.tradeTime2 = 54000;
    settings.isCloseEveryDay = true;
    settings.sellTime = 53700;
    Pm_SetPolicyAutoFilterTime(0xF000, 0, settings);
    Pm_Lock(L"test");
    const FormulaTradeSettings& trade = Pm_FindEntry(0xF000, 0)->formula->m_tradeSettings;
    EXPECT_EQ(trade.enabled, 1);
    EXPECT_EQ(trade.nBuyNum, 3);
    EXPECT_EQ(trade.allowed.on, 1);
    EXPECT_EQ(trade.allowed.end, 54000);
    EXPECT_EQ(trade.closeOut.start, 53700);
    EXPECT_EQ(trade.closeOut.end, 54000);
    EXPECT_EQ(trade.excluded1.on, 0); // its switch is off
    Pm_Unlock(L"test");
    // A close-out after 15:00 runs to midnight; the end-of-day one stays on its own date.
    const std::int64_t day = Fun_GetDayStart(1712700000);
    // 82500 is 22:55, past the 15:00 end used above, so the window now ends at 86399, the last
    // second of the day. The end-of-day window holds full timestamps, hence the day start added to
    // both of its ends.
    settings.sellTime = 82500;
    settings.isCloseEndDay = true;
    settings.endCloseTime = day + 82500;
    Pm_SetPolicyAutoFilterTime(0xF000, 0, settings);
    Pm_Lock(L"test");
    const FormulaTradeSettings& night = Pm_FindEntry(0xF000, 0)->formula->m_tradeSettings;
    EXPECT_EQ(night.closeOut.start, 82500);
    EXPECT_EQ(night.closeOut.end, 86399);
    EXPECT_EQ(night.endOfDay.start, day + 82500);
    EXPECT_EQ(night.endOfDay.end, day + 86399);
    Pm_Unlock(L"test");
    // Another buy type sends a count of 0 although nBuyNum in the settings is still 3, so the
    // formula must not be given the number as it stands.
    settings.emBuyType = 1;
    Pm_SetPolicyAutoFilterTime(0xF000, 0, settings);
    Pm_Lock(L"test");
    EXPECT_EQ(Pm_FindEntry(0xF000, 0)->formula->m_tradeSettings.nBuyNum, 0);
    Pm_Unlock(L"test");
}

// The order path's trading and filter windows wrap past midnight, so night-session orders pass.
TEST(AutoTradeTimeTest, WindowsThatStartAfterTheyEndRunPastMidnight) {
    trading::AutoTradeModel model;
    model.isSetTradeTime = true;
    model.tradeTime1 = 21 * 3600;
    model.tradeTime2 = 2 * 3600 + 1800;
    model.isSetFilterTime1 = true;
    model.filterTime1 = 23 * 3600 + 1800;
    model.filterTime2 = 1800;
    const std::int64_t day = Fun_GetDayStart(1712700000);
    struct Case {
        int hour, minute;
        bool passes;
    };
    // Trading runs from 21:00 to 2:30 and the filter blocks 23:30 to 0:30. So 23:00 passes, 23:45
    // and 0:15 are blocked, 1:00 passes again, and 2:30 is still inside while 2:31 is not.
    for (const Case& c : {Case{21, 30, true}, Case{23, 0, true}, Case{23, 45, false}, Case{0, 15, false},
                          Case{1, 0, true}, Case{2, 30, true}, Case{2, 31, false}, Case{10, 0, false}}) {
        BarRecord bar{};
        // Every case lies on the same date, so 0:15 comes before 21:00 as a timestamp; only the
        // time of day may decide.
        bar.time = static_cast<double>(day + c.hour * 3600 + c.minute * 60);
        EXPECT_EQ(Trade_CheckAutoTradeTime(model, bar, 3500, 1, 3, 1), c.passes) << c.hour << ":" << c.minute;
    }
}

} // namespace
} // namespace engine_test

namespace engine_test {
namespace {

// The terminal's own K-line store: ticks of the bound contract become bars of the view.
class RealStoreTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The fixture's own store is taken out first, so that the passes of these tests read the
        // real one.
        Pm_SetKlineStore(nullptr);
        Kline_InitStore();
    }
    void TearDown() override {
        // The fixture is torn down while the K-line store still exists; the store goes last.
        EngineTest::TearDown();
        Kline_Release();
    }
    static void Tick(const char* compact, double last, double volume) {
        TickRecord tick{};
        TickRecord_SetText(tick.code, "rb2405");
        tick.time = static_cast<double>(Fun_ParseDateTimeCompact(compact));
        tick.last = last;
        tick.volume = volume;
        Kline_AddData(tick);
    }
};

// The ticks fall in three different minutes, so a 60 second series makes three bars of them. The
// entry is bound before they arrive, and the newest bar closes at the last price, 3503.
TEST_F(RealStoreTest, LiveTicksReachTheBoundFormulaThroughTheKlineStore) {
    ASSERT_EQ(Pm_CreateIndicatorFun(2, 0x11000, nullptr, kProbe, ""), 0);
    const std::string key = Pm_ModifyDataToPolicy(0x11000, 0, 60, 3, 1e8, "rb2405");
    ASSERT_FALSE(key.empty());
    Tick("20240410090005", 3500, 10);
    Tick("20240410090105", 3502, 12);
    Tick("20240410090205", 3503, 13);
    ASSERT_TRUE(Pm_UpdatePolicy(0x11000, Bar("rb2405", 0, 3503)));
    EXPECT_EQ(Pm_GetViewBarCount(0x11000), 3);
    EXPECT_GE(Executions(0x11000, 0), 1);
    Pm_Lock(L"test");
    EXPECT_EQ(Pm_FindEntry(0x11000, 0)->bound[0]->Close(0), 3503);
    Pm_Unlock(L"test");
    // Releasing the entry drops the view's reference to the series.
    Pm_ReleasePolicy(0x11000, 0);
    marketstore::KlineSeriesInfo info;
    // The entry held the only reference to the series, so after its release the store no longer
    // knows the key.
    EXPECT_FALSE(Kline_CopySeriesInfo(key, info));
}

} // namespace
} // namespace engine_test
