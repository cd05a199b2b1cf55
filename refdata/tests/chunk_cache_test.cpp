#include "history_fixture.h"
#include "marketstore/kline_create.h"
#include "refdata/chunk_cache.h"
#include "refdata/history_files.h"

namespace refdata_test {
namespace {

using standin::Rule;

class ChunkCacheTest : public HistoryTest {
protected:
    // A reply with two bars of today and three chunks of 10 bars, chunk 1 the oldest.
    void ScriptHistory() {
        const std::string reply =
            "{\"ret\":0,\"ip\":\"" + host_ + "\",\"port\":" + std::to_string(server_.Port()) +
            ",\"path\":\"his\",\"path1\":\"chunks/\",\"filename\":\"rb2405x\",\"last_index\":3,"
            "\"data_list\":[{\"data\":\"1712710800|1|2|3|4|5|6|7|8|9\"},"
            "{\"data\":\"1712710860|1|2|3|4|5|6|7|8|9\"}]}";
        std::vector<Rule> rules{Rule::For("/market/get_history_data").Body(reply)};
        for (int i = 1; i <= 3; ++i)
            rules.push_back(
                Rule::For("/chunks/rb2405x_" + std::to_string(i) + "-f.dat.zep")
                    .Body(BarBytes(MinuteBars("rb2405", "2024040" + std::to_string(i) + "090000", 10)))
                    .Gzip());
        server_.Script(rules);
    }
};

TEST_F(ChunkCacheTest, PagesGoFromNewestToOldestThenAnswerFalse) {
    ScriptHistory();
    Data_ClearHisCache("rb2405", 60);
    std::vector<std::string> out;
    ASSERT_TRUE(Data_LoadHisDayFile(1, 'f', 5, out, "rb2405"));
    // The current file holds 2 bars, so the newest chunk is needed too.
    EXPECT_THAT(out, testing::ElementsAre(File("hisdata/f/rb2405x_3-f.dat"), File("hisdata/f/rb2405-f.dat")));
    out.clear();
    ASSERT_TRUE(Data_LoadHisDayFile(1, 'f', 5, out, "rb2405"));
    EXPECT_THAT(out, testing::ElementsAre(File("hisdata/f/rb2405x_2-f.dat")));
    out.clear();
    ASSERT_TRUE(Data_LoadHisDayFile(1, 'f', 5, out, "rb2405"));
    EXPECT_THAT(out, testing::ElementsAre(File("hisdata/f/rb2405x_1-f.dat")));
    out.clear();
    EXPECT_FALSE(Data_LoadHisDayFile(1, 'f', 5, out, "rb2405"));
    EXPECT_TRUE(out.empty());
    // The local current file is never asked of the file server.
    EXPECT_TRUE(server_.RequestsTo("/rb2405-f.dat.zep").empty());
    // Another count starts again at the newest; the K-line store derives its files.
    Data_SetKlineCreator(Kline_CreatKbarData);
    ASSERT_TRUE(Data_LoadHisDayFile(5, 'f', 5, out, "rb2405"));
    EXPECT_THAT(out,
                testing::ElementsAre(File("hisdata/f/rb2405x_3-5f.dat"), File("hisdata/f/rb2405-5f.dat")));
    EXPECT_EQ(ReadBars(out[0]).size(), 2u);
    Data_SetKlineCreator(nullptr);
    Data_ClearHisCache("rb2405", 60);
}

} // namespace
} // namespace refdata_test
