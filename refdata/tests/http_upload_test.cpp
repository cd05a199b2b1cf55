/*
 * Checks the multipart upload of one file by comparing the request the local server received, byte
 * for byte, with pieces assembled here. The fixture scripts a good answer for the upload path
 * before each test, and a test that needs another answer scripts it afterwards. Since an upload
 * makes a single request, the number of recorded requests also tells whether anything was sent.
 */
#include "refdata/http_upload.h"

#include "transfer_fixture.h"

namespace refdata_test {
namespace {

using testing::HasSubstr;

class UploadTest : public TransferTest {
protected:
    void SetUp() override {
        // The base has to run first, as it prepares the server that is scripted next.
        TransferTest::SetUp();
        server_.Script({standin::Rule::For("/UpFile/UpdateFile.ashx").Method("POST").Body("ok")});
    }
    // The local file and the name announced to the server are separate arguments, so a test can
    // vary one while the other stays valid.
    bool Upload(const std::string& localName, const std::wstring& fileName = L"zep_cfg.zip") {
        return HttpUploadFile(L"127.0.0.1", L"/UpFile/UpdateFile.ashx?appKey=000|u1|k|000|user",
                              Str(File(localName)), fileName, static_cast<std::uint16_t>(server_.Port()));
    }
    // Widens byte by byte, which keeps a path intact only while it is plain ASCII.
    static std::wstring Str(const std::string& path) { return std::wstring(path.begin(), path.end()); }
};

TEST_F(UploadTest, TheBodyIsTheFivePiecesByteForByte) {
    // A zero byte, a line break and two dashes, the way a boundary line begins, show that the
    // content is copied by length and not scanned.
    const std::string bytes("PK\x03\x04\0\xff\r\n--", 10);
    platform::WriteFile(File("system/temp.zip"), bytes);
    EXPECT_TRUE(Upload("system/temp.zip"));

    // Inside the body two more dashes go in front of the boundary, and the closing line has two
    // behind it as well; the Content-Type header carries it bare.
    const std::string boundary = "-----------------------------33810676304678";
    const std::string head = "--" + boundary + "\r\n";
    const std::string disposition =
        "Content-Disposition: form-data; name=\"fileupload\"; filename=\"zep_cfg.zip\"\r\n";
    const std::string type = "Content-Type: application/octet-stream\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    // Guards the literal 42 in the length sum below.
    ASSERT_EQ(type.size(), 42u);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.target, "/UpFile/UpdateFile.ashx?appKey=000|u1|k|000|user");
    EXPECT_EQ(request.body, head + disposition + type + bytes + tail);
    // The length covers the framing as well as the ten file bytes.
    EXPECT_EQ(request.Header("Content-Length"),
              std::to_string(head.size() + disposition.size() + 42 + tail.size() + 10));
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(request.Header("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:22.0) Gecko/20100101 Firefox/22.0");
    EXPECT_EQ(request.Header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(request.Header("Accept-Language"), "zh-cn,zh;q=0.8,en-us;q=0.5,en;q=0.3");
    EXPECT_EQ(request.Header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(request.Header("Referer"), "") << "no Referer server is set";
    EXPECT_EQ(request.Header("Expect"), "");
}

TEST_F(UploadTest, TheRefererComesFromTheSettings) {
    WriteConfig("[Defaults]\r\nUploadRefererServer=files.example:8080\r\n");
    platform::WriteFile(File("system/temp.zip"), "z");
    EXPECT_TRUE(Upload("system/temp.zip"));
    ASSERT_EQ(server_.Requests().size(), 1u);
    // With no UploadRefererAppKey set, a built-in key is used. The port is part of the server
    // setting, so the second config gives an address without one.
    EXPECT_EQ(server_.Requests()[0].Header("Referer"),
              "http://files.example:8080/cl/CLUpdateFile.ashx?appKey=of8|VYB|81778890|nurl");

    WriteConfig("[Defaults]\r\nUploadRefererServer=files.example\r\nUploadRefererAppKey=k1|k2\r\n");
    EXPECT_TRUE(Upload("system/temp.zip"));
    ASSERT_EQ(server_.Requests().size(), 2u);
    EXPECT_EQ(server_.Requests()[1].Header("Referer"),
              "http://files.example/cl/CLUpdateFile.ashx?appKey=k1|k2");
}

TEST_F(UploadTest, NothingIsSentForAMissingOrEmptyFileOrABrokenName) {
    platform::WriteFile(File("system/empty.zip"), "");
    platform::WriteFile(File("system/one.zip"), "1");
    EXPECT_FALSE(Upload("system/missing.zip"));
    EXPECT_FALSE(Upload("system/empty.zip"));
    // This file exists and has content, so the name alone is the reason for refusal: a quote would
    // end the filename value early, and a line break would begin a new header line in the part.
    EXPECT_FALSE(Upload("system/one.zip", L"a\"b.zip"));
    EXPECT_FALSE(Upload("system/one.zip", L"a\r\nX-Injected: 1\r\n.zip"));
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UploadTest, AnErrorAnswerOrADeadServerIsReported) {
    platform::WriteFile(File("system/one.zip"), "1");
    server_.Script({standin::Rule::For("/UpFile/UpdateFile.ashx").Status(500).Body("error")});
    EXPECT_FALSE(Upload("system/one.zip"));
    EXPECT_EQ(server_.Requests().size(), 1u) << "one request, no retry";
    // The file is still in place, so the second failure comes from the connection.
    server_.Stop();
    EXPECT_FALSE(Upload("system/one.zip"));
}

TEST_F(UploadTest, AChineseFileNameIsAnnouncedInGbk) {
    platform::WriteFile(File("system/one.zip"), "1");
    EXPECT_TRUE(Upload("system/one.zip", L"策略.cz"));
    ASSERT_EQ(server_.Requests().size(), 1u);
    // 策略 takes four bytes in GBK, where UTF-8 would need six; the ASCII ending is the same in
    // both.
    EXPECT_THAT(server_.Requests()[0].body, HasSubstr("filename=\"\xb2\xdf\xc2\xd4.cz\"\r\n"));
}

} // namespace
} // namespace refdata_test
