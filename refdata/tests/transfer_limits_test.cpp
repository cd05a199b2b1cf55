/*
 * Tests that the values in the [Limits] section take effect: broken or absent ones fall back to
 * the defaults, oversized replies fail without leaving output, and stalled servers are given up at
 * a deadline. The transfer tests write their settings first, script the server, then make the
 * call. The timed ones measure the time around the call, so a deadline that is not applied shows
 * up as a run far beyond the upper bound.
 */
#include "refdata/transfer_limits.h"

#include <chrono>

#include "refdata/http_client.h"
#include "refdata/http_transfer.h"
#include "refdata/http_upload.h"
#include "refdata/instrument_info.h"
#include "transfer_fixture.h"

namespace refdata_test {
namespace {

using standin::Rule;
using testing::HasSubstr;
using Clock = std::chrono::steady_clock;

class LimitsTest : public TransferTest {
protected:
    void SetLimits(const std::string& lines) { WriteConfig("[Limits]\r\n" + lines); }
    std::string Url(const std::string& path) const {
        return host_ + ":" + std::to_string(server_.Port()) + path;
    }
    // Seconds `run` took.
    template <typename Run> static double Took(Run run) {
        const auto start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

TEST_F(LimitsTest, DefaultsHoldWithoutOrWithBrokenSettings) {
    // Text, a negative number and zero all fail the greater-than-zero test in ReadLimit, so these
    // three keep their defaults just as the keys left out do.
    SetLimits("ReplyMaxBytes=abc\r\nFileMaxBytes=-5\r\nHistoryChunksMax=0\r\n");
    const TransferLimits limits = Http_GetLimits();
    EXPECT_EQ(limits.replyMaxBytes, 16 << 20);
    EXPECT_EQ(limits.fileMaxBytes, 256 << 20);
    EXPECT_EQ(limits.historyChunksMax, 2000);
    EXPECT_EQ(limits.requestMaxSeconds, 20);
    EXPECT_EQ(limits.startupMaxSeconds, 30);
    EXPECT_EQ(limits.uploadMaxSeconds, 600);
    SetLimits("RequestMaxSeconds=7\r\nUploadMaxSeconds=9\r\n");
    EXPECT_EQ(Http_GetLimits().requestMaxSeconds, 7);
    EXPECT_EQ(Http_GetLimits().uploadMaxSeconds, 9);
}

TEST_F(LimitsTest, ABodyBeyondItsBoundFailsAndLeavesNothing) {
    SetLimits("ReplyMaxBytes=1000\r\nFileMaxBytes=2000\r\n");
    // The 5000-byte body is over both bounds, while the 1000-byte one equals ReplyMaxBytes and
    // must still pass: the bound is inclusive.
    server_.Script({Rule::For("/big").Body(std::string(5000, 'x')), Rule::For("/fits").Body(std::string(1000, 'y'))});
    std::string out = "kept";
    EXPECT_FALSE(HttpGetToMem(Url("/big"), out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(HttpGetToMem(Url("/fits"), out));
    // The reply is added to the text already in out: 4 bytes of "kept" plus 1000.
    EXPECT_EQ(out.size(), 1004u);
    EXPECT_FALSE(HttpDownloadFile(host_, server_.Port(), "/big", "update/big.json"));
    EXPECT_FALSE(std::filesystem::exists(File("update/big.json")));
    EXPECT_THAT(LogLines("CHttpClient::Get"), testing::Contains(HasSubstr("应答超过1000字节")));
    EXPECT_THAT(LogLines("CHttpClient::Get"), testing::Contains(HasSubstr("应答超过2000字节")));
}

TEST_F(LimitsTest, AServerThatNeverAnswersHoldsADownloadOnlyUntilItsDeadline) {
    // Without the deadline: 4 rounds of 3 tries of 3 s.
    SetLimits("RequestMaxSeconds=2\r\n");
    server_.Script({Rule::For("/slow").StallMs(60000).Body("late")});
    std::string out;
    const double took = Took([&] { EXPECT_FALSE(Data_GetJsonDataToMemFromServer("/slow", out, kBusinessServer)); });
    // The lower bound shows that the call waited for the 2-second deadline instead of failing at
    // once; the upper one is well under the 36 seconds of 4 x 3 x 3.
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 6.0);
    EXPECT_THAT(LogLines("CHttpClient::Get"), testing::Contains(HasSubstr("下载时限已到")));
    server_.Reset();
}

TEST_F(LimitsTest, AServerThatNeverAnswersHoldsTheStartUpOnlyUntilItsDeadline) {
    SetLimits("StartupMaxSeconds=3\r\n");
    server_.Script({Rule::For("/hy/RecGoods.ashx").StallMs(60000), Rule::For("/hy/RecWorkList.ashx").StallMs(60000),
                    Rule::For("/hy/RecContractDay.ashx").StallMs(60000),
                    Rule::For("/domain/domainlist.ashx").StallMs(60000)});
    std::filesystem::remove_all(File("update"));
    std::filesystem::create_directories(File("update"));
    CFuturesInstrumentInfo::ResetForTesting();
    const double took = Took([] { CFuturesInstrumentInfo::Goods_Data_Init(); });
    // The stalled paths share one 3-second budget; a budget for each of the four would need about
    // 12 seconds and break this bound.
    EXPECT_LT(took, 8.0);
    EXPECT_THAT(LogLines("CFuturesInstrumentInfo::Goods_Data_Init"), testing::Contains("Goods_Data_Init exit"));
    server_.Reset();
}

TEST_F(LimitsTest, AnUploadEndsByItsDeadlineWhateverThePeerDoes) {
    SetLimits("UploadMaxSeconds=2\r\n");
    const std::string zip = File("system/temp.zip");
    platform::WriteFile(zip, "PK");
    server_.Script({Rule::For("/UpFile/UpdateFile.ashx").Method("POST").StallMs(60000).Body("ok")});
    const double took = Took([&] {
        // Widening byte by byte gives the right path only while it is plain ASCII.
        EXPECT_FALSE(HttpUploadFile(L"127.0.0.1", L"/UpFile/UpdateFile.ashx?appKey=u", std::wstring(zip.begin(), zip.end()),
                                    L"zep_cfg.zip", static_cast<std::uint16_t>(server_.Port())));
    });
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 6.0);
    server_.Reset();
}

} // namespace
} // namespace refdata_test
