#include "tools/standin/testing/standin.h"

#include "platform/tests/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include "tools/testing/test_deadline.h"
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace standin {
namespace {

using platform::TempDir;
using platform::WriteFile;

class StandinTest : public ::testing::Test {
protected:
    StandinTest() {
        // The members are built before this body runs, so the server is already up when the files
        // appear; the tests rely on it finding them at request time.
        std::filesystem::create_directories(root_ + "/update");
        WriteFile(root_ + "/update/Instrument.json", "{\"fixture\":1}");
        // Lies beside the root, where "/update/../../outside.txt" would lead if the server
        // followed the dots.
        WriteFile(dir_.File("outside.txt"), "secret");
    }

    httplib::Client Client(int readTimeoutSeconds = 5) const {
        httplib::Client client(StandinServer::Host(), server_.Port());
        client.set_read_timeout(readTimeoutSeconds);
        return client;
    }

    // The order of these members matters: root_ is a path inside dir_, and server_ is started with
    // root_. Destruction runs the other way, so the server has ended before dir_ goes.
    TempDir dir_;
    const std::string root_ = dir_.File("root");
    StandinServer server_{root_};
};

std::string Gunzip(const std::string& data) {
    z_stream stream{};
    // 15 is zlib's largest window; the added 16 makes it expect a gzip header and trailer instead
    // of its own format.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    // The output has to fit in these 64 KiB: a single inflate call with Z_FINISH returns
    // Z_STREAM_END only when all of it found room.
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

TEST_F(StandinTest, ServesFixtureFilesByPathAndNothingOutsideTheRoot) {
    auto client = Client();
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{{"/update/Instrument.json", 200, "{\"fixture\":1}"},
                                           {"//update/Instrument.json?AppKey=1", 200, "{\"fixture\":1}"},
                                           {"/update/missing.json", 404, ""},
                                           {"/update/../../outside.txt", 404, ""},
                                           {"/", 404, ""}}) {
        auto result = client.Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(result->status, c.status) << c.target;
        if (c.status == 200) {
            EXPECT_EQ(result->body, c.body) << c.target;
        }
    }
}

TEST_F(StandinTest, RulesAnswerByMethodPathAndQueryForTheirCountThenTheFixtureAnswers) {
    server_.Script({
        Rule::For("/update/Instrument.json").Query("AppKey=1").Times(2).Status(503).Body("busy"),
        Rule::For("/update/Instrument.json").Method("POST").Status(404).Body("no post"),
        Rule::For("/page.ashx").Body("the file wins").File("update/Instrument.json"),
    });
    auto client = Client();
    // The first and third requests use up the two counted answers. The one with AppKey=2 between
    // them matches neither GET rule, so the fixture file answers it and the count stays as it was.
    EXPECT_EQ(client.Get("/update/Instrument.json?AppKey=1")->status, 503);
    EXPECT_EQ(client.Get("/update/Instrument.json?AppKey=2")->status, 200); // query differs
    auto second = client.Get("/update/Instrument.json?AppKey=1");
    EXPECT_EQ(second->status, 503);
    EXPECT_EQ(second->body, "busy");
    EXPECT_EQ(client.Get("/update/Instrument.json?AppKey=1")->status, 200); // count used up
    EXPECT_EQ(client.Post("/update/Instrument.json", "x", "text/plain")->status, 404);
    EXPECT_EQ(client.Get("/page.ashx")->body, "{\"fixture\":1}");

    server_.Reset(); // back to no rules
    EXPECT_TRUE(server_.Requests().empty()) << "the reset empties the record";
    EXPECT_EQ(client.Get("/page.ashx")->status, 404);
}

// The order reply answers with the fills sent to it, per user and environment, the latest
// `count` when one is asked.
TEST_F(StandinTest, AnOrdersRuleAnswersWithTheTextsSentToItsPath) {
    server_.Script({Rule::For("/trade/getorder.ashx").OrdersFrom("/Trade/RecOrder.ashx")});
    auto client = Client();
    EXPECT_EQ(client.Get("/trade/getorder.ashx?appKey=M1|1|0")->body, "{\"data\":[]}\n");
    // No rule or file answers this path, hence the 404, but the requests are recorded all the same
    // and the order reply is built from them. The separators are sent both as %7C and bare, so the
    // texts have to be compared decoded. User M10 shows that M1 must match as a whole field, not
    // as the start of a longer name.
    for (const char* sent :
         {"M1%7C1%7Crb2505%7C3%7CT1", "M1|2|rb2505|3|T2", "M1|1|cu2501|1|%E6%89%8B", "M10|1|x|T4"})
        ASSERT_EQ(client.Get(std::string("/Trade/RecOrder.ashx?data=") + sent)->status, 404);
    EXPECT_EQ(client.Get("/trade/getorder.ashx?appKey=M1|1|0")->body,
              "{\"data\":[\"M1|1|rb2505|3|T1\",\"M1|1|cu2501|1|\xE6\x89\x8B\"]}\n");
    // The last part of the key is the count: 1 leaves only the later of the two matching texts,
    // where 0 above gave both, oldest first.
    EXPECT_EQ(client.Get("/trade/getorder.ashx?appKey=M1%7C1%7C1")->body,
              "{\"data\":[\"M1|1|cu2501|1|\xE6\x89\x8B\"]}\n");
    EXPECT_EQ(client.Get("/trade/getorder.ashx?appKey=M2|1|0")->body, "{\"data\":[]}\n");
    // The rule travels in the script text too.
    EXPECT_EQ(ScriptFromText(ScriptToText({Rule::For("/a").OrdersFrom("/b")}))[0].ordersFrom, "/b");
}

TEST_F(StandinTest, AStallOutlastsTheClientsTimeOutAndAResetEndsIt) {
    const auto bound = suite_testing::Scaled(std::chrono::seconds(10));
    server_.Script({Rule::For("/slow").StallMs(static_cast<int>(3 * bound.count())).Body("late")});
    // The client stops reading after one second, so the request below has no result at all; a
    // stall shorter than that would let "late" through.
    auto client = Client(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Get("/slow"));
    server_.Reset(); // releases the stalled answer long before its stall ends
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
}

TEST_F(StandinTest, AnErrorStatusCarriesItsBodyAndADropCutsTheAnswerShort) {
    server_.Script({Rule::For("/err").Status(500).Body("<html>Server Error</html>"),
                    Rule::For("/cut").Body("0123456789").Drop()});
    auto client = Client();
    // For httplib an error status is still a result, with its body; only a broken exchange gives
    // an empty one. That is how /err and /cut differ here.
    auto error = client.Get("/err");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, 500);
    EXPECT_EQ(error->body, "<html>Server Error</html>");
    EXPECT_FALSE(client.Get("/cut")) << "ten bytes announced, five sent";
}

TEST_F(StandinTest, GzipServesThePayloadAsAGzipFile) {
    server_.Script({Rule::For("/hisdata/a.dat.zep").File("update/Instrument.json").Gzip()});
    auto result = Client().Get("/hisdata/a.dat.zep");
    ASSERT_TRUE(result);
    ASSERT_GT(result->body.size(), 2u);
    // These two bytes open a gzip file. Seeing them shows that the client received the packed
    // bytes themselves and did not unpack them on the way.
    EXPECT_EQ(static_cast<unsigned char>(result->body[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(result->body[1]), 0x8b);
    EXPECT_EQ(Gunzip(result->body), "{\"fixture\":1}");
}

TEST_F(StandinTest, RecordsEveryRequestWithItsRawMultipartBody) {
    // The length 9 is passed because the data begins with a zero byte, at which a plain C string
    // would end: the zero, 0xff, 0x80, a space and "bytes". The record must return them unchanged.
    const std::string body =
        std::string("--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"z.zip\"\r\n\r\n") +
        std::string("\0\xff\x80 bytes", 9) + "\r\n--b--\r\n";
    auto client = Client();
    client.Get("/first?x=%41|1");
    client.Post("/UpFile/UpdateFile.ashx?appKey=000|u", body, "multipart/form-data; boundary=b");

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    // Target and query keep the sender's spelling, so %41 has not become "A"; only the path is
    // given decoded.
    EXPECT_EQ(requests[0].target, "/first?x=%41|1");
    EXPECT_EQ(requests[0].query, "x=%41|1");
    EXPECT_EQ(requests[1].index, 1);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, "/UpFile/UpdateFile.ashx");
    EXPECT_EQ(requests[1].Header("content-type"), "multipart/form-data; boundary=b");
    EXPECT_EQ(requests[1].body, body);
    EXPECT_EQ(server_.RequestsTo("/first").size(), 1u);
}

TEST_F(StandinTest, ABadScriptIsRefusedAndTheRulesStay) {
    server_.Script({Rule::For("/x").Body("kept")});
    // Control itself throws runtime_error, so an invalid_argument means that the refusal came
    // while the rule or its text was being made, before a request went out.
    EXPECT_THROW(server_.Script({Rule::For("")}), std::invalid_argument);
    auto client = Client();
    // Posting the text by hand goes round the check on the client's side and reaches the server's
    // own, which answers 400 and keeps the rule set before.
    EXPECT_EQ(client
                  .Post("/__standin/script", "{\"rules\":[{\"path\":\"/x\",\"status\":\"oops\"}]}",
                        "application/json")
                  ->status,
              400);
    EXPECT_EQ(client.Get("/x")->body, "kept");
}

TEST(StandinDeadPort, RefusesConnections) {
    httplib::Client client(StandinServer::Host(), DeadPort());
    client.set_connection_timeout(2);
    EXPECT_FALSE(client.Get("/"));
}

} // namespace
} // namespace standin
