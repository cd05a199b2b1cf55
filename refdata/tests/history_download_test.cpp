#include "history_fixture.h"
#include "refdata/history_download.h"

namespace refdata_test {
namespace {

using standin::Rule;

class HistoryDownloadTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2005", 't', "his", "", host_, server_.Port(), "");
    }
    static std::string Bytes(const std::vector<BarRecord>& bars) {
        return {reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)};
    }
};

TEST_F(HistoryDownloadTest, OnlyASoundDayFileIsKept) {
    const std::string good = Bytes(MinuteBars("rb2005", "20200102090000", 10));
    auto backwards = MinuteBars("rb2005", "20200102090000", 10);
    std::swap(backwards[2], backwards[7]);
    struct Case {
        const char* name;
        std::string body;
        bool kept;
        std::size_t requests;
    };
    for (const Case& c : {Case{"whole", good, true, 1}, Case{"cut", good.substr(0, 950), false, 2},
                          Case{"garbled", Bytes(backwards), false, 2},
                          Case{"error page", "<html>404 Not Found</html>", false, 2}}) {
        server_.Reset();
        server_.Script({Rule::For("/his/2020/20200102/rb2005-t-20200102.dat.zep").Body(c.body).Gzip()});
        std::filesystem::remove_all(File("hisdata"));
        std::filesystem::create_directories(File("hisdata/t"));
        EXPECT_EQ(Data_DownloadFileFromFileName("hisdata/t/rb2005-t-20200102.dat"), c.kept) << c.name;
        EXPECT_EQ(std::filesystem::exists(File("hisdata/t/rb2005-t-20200102.dat")), c.kept) << c.name;
        EXPECT_EQ(server_.Requests().size(), c.requests) << c.name;
    }
    // A file on disk is not fetched again.
    server_.Reset();
    WriteBars("hisdata/t/rb2005-t-20200102.dat", MinuteBars("rb2005", "20200102090000", 3));
    EXPECT_TRUE(Data_DownloadFileFromFileName("hisdata/t/rb2005-t-20200102.dat"));
    EXPECT_TRUE(server_.Requests().empty());
}

} // namespace
} // namespace refdata_test

namespace refdata_test {
namespace {

class HistorySpanTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        LoadReferenceData();
        CFuturesInstrumentInfo::SetCodeDownloadAddr("rb2405", 'f', "his", "", host_, server_.Port(), "");
    }
    // The reference pages stay answered beside the file server's day files.
    void ScriptFiles(std::vector<Rule> files) {
        auto rules = ReferenceRules();
        rules.insert(rules.end(), files.begin(), files.end());
        server_.Script(rules);
    }
    std::vector<std::string> FileRequests() const {
        std::vector<std::string> paths;
        for (const auto& request : server_.Requests())
            if (request.path.rfind("/his/", 0) == 0) paths.push_back(request.path);
        return paths;
    }
    static std::string DayBody(const char* day) {
        const auto bars = MinuteBars("rb2405", std::string(day) + "090000", 10);
        return {reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(BarRecord)};
    }
};

TEST_F(HistorySpanTest, AThreeDaySpanFetchesOnlyTheMissingDays) {
    ScriptFiles({Rule::For("/his/2024/20240401/rb2405-f-20240401.dat").Body(DayBody("20240401")),
                 Rule::For("/his/2024/20240403/rb2405-f-20240403.dat").Body(DayBody("20240403"))});
    WriteBars("hisdata/f/rb2405-f-20240402.dat", MinuteBars("rb2405", "20240402090000", 10));
    std::vector<std::string> out;
    ASSERT_TRUE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_THAT(out, testing::ElementsAre(File("hisdata/f/rb2405-f-20240403.dat"),
                                          File("hisdata/f/rb2405-f-20240402.dat"),
                                          File("hisdata/f/rb2405-f-20240401.dat")));
    EXPECT_THAT(FileRequests(), testing::ElementsAre("/his/2024/20240401/rb2405-f-20240401.dat",
                                                     "/his/2024/20240403/rb2405-f-20240403.dat"));
    EXPECT_EQ(ReadBars(File("hisdata/f/rb2405-f-20240401.dat")).size(), 10u);

    // Everything on disk: nothing is asked; a 5-minute period gets derived files.
    ScriptFiles({});
    const auto before = FileRequests().size();
    out.clear();
    ASSERT_TRUE(Data_GetDataFromServer(5, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_EQ(FileRequests().size(), before);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(ReadBars(out[0]).size(), 2u);
}

TEST_F(HistorySpanTest, ACutDayFileIsNotKeptAndTheRequestFails) {
    ScriptFiles(
        {Rule::For("/his/2024/20240401/rb2405-f-20240401.dat").Body(DayBody("20240401").substr(0, 500))});
    WriteBars("hisdata/f/rb2405-f-20240402.dat", MinuteBars("rb2405", "20240402090000", 10));
    WriteBars("hisdata/f/rb2405-f-20240403.dat", MinuteBars("rb2405", "20240403090000", 10));
    std::vector<std::string> out;
    EXPECT_FALSE(Data_GetDataFromServer(1, 'f', out, true, "rb2405", "20240401", "20240403"));
    EXPECT_FALSE(std::filesystem::exists(File("hisdata/f/rb2405-f-20240401.dat")));
    EXPECT_EQ(FileRequests().size(), 3u);
}

} // namespace
} // namespace refdata_test
