#include "messagecentre/mail_sender.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "install_tree.h"
#include "platform/clock.h"
#include "platform/fd_io.h"
#include "smtp_sinks.h"

namespace {

using namespace std::chrono_literals;

// In C++20 a u8 literal has char8_t elements, which do not convert to std::string; reading them as
// char keeps the bytes as they are. Use it for each expected text that is compared with a sink's
// JSON, since a plain literal would give GBK bytes there.
std::string Utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
// assertion. After a parse error the caller therefore goes on with whatever was read, and the
// failure prints the parser's errors and the text.
Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << text;
    return value;
}

bool Holds(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The time zone for the life of the object.
class ScopedZone {
public:
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. tzset
    // makes the C library take up the new zone at once. The variable belongs to the whole process,
    // so objects of this class must not overlap between threads.
    explicit ScopedZone(const char* zone) : old_(getenv("TZ") ? getenv("TZ") : "") {
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        setenv("TZ", old_.c_str(), 1);
        tzset();
    }

private:
    std::string old_;
};

// The certificates are static and shared by the suite's tests; the settings and the sink folders
// are made anew by each test that needs them.
class MailSenderTest : public InstallTreeTest {
protected:
    static void SetUpTestSuite() {
        s_certs = std::make_unique<sinks::CertificateFolder>("mail-certs-");
        s_good = s_certs->Make("good", "IP:127.0.0.1");
        s_other = s_certs->Make("other", "IP:127.0.0.1");
        s_wrongName = s_certs->Make("wrongname", "DNS:mail.invalid");
    }
    static void TearDownTestSuite() { s_certs.reset(); }
    void SetUp() override {
        InstallTreeTest::SetUp();
        // An empty certFile marks a certificate that could not be made. A fatal failure in SetUp
        // keeps the test body from running, so a lacking openssl tool shows as this message and
        // not as a row of TLS errors.
        ASSERT_FALSE(s_good.certFile.empty() || s_other.certFile.empty() || s_wrongName.certFile.empty())
            << "the openssl tool made no certificate";
    }

    // An account on the sink at `port` trusting the good certificate.
    static MailAccount Account(int port, const std::string& sender = "robot@sink.test") {
        // The security mode and the time-outs are not set here, so a test that needs TLS from the
        // start or a short wait changes the returned account.
        MailAccount account;
        account.sender = sender;
        account.server.host = "127.0.0.1";
        account.server.port = port;
        account.server.user = "robot";
        account.server.password = "s3cret";
        account.server.caFile = s_good.certFile;
        return account;
    }

    static std::string AccountIni(const char* section, int port, const std::string& sender) {
        return std::string("[") + section + "]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(port) +
               "\r\nSender=" + sender + "\r\nUser=robot\r\nPassword=s3cret\r\n";
    }
    // Both accounts share the one CaFile, so a sink meant to work as first or second server has to
    // present the good certificate. The senders differ, which lets a test tell from the mail which
    // account sent it.
    static void WriteMailSettings(int firstPort, int secondPort) {
        WriteFile("config/config.ini", "[Mail]\r\nCaFile=" + s_good.certFile + "\r\n" +
                                           AccountIni("MailAccount1", firstPort, "first@sink.test") +
                                           AccountIni("MailAccount2", secondPort, "second@sink.test"));
    }

    static inline std::unique_ptr<sinks::CertificateFolder> s_certs;
    static inline sinks::Certificate s_good, s_other, s_wrongName;
};

TEST(SMailerBase64, EncodesTheVectorsOfRfc4648) {
    // The cases go through each remainder of the length by three: one byte left over gives two
    // fill signs, two give one, none gives none. The last case has bytes above 0x7F, which would
    // go wrong if char were widened with its sign: ff fe splits into the six-bit values 63, 63 and
    // 56, which are "/", "/" and "4".
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xff\xfe", "//4="}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SMailer_Base64Encode(bytes), text) << bytes;
}

TEST_F(MailSenderTest, TheHeaderNamesTheReceiversInOrderAndTheDateCarriesTheRealZoneOffset) {
    SMailer::MailInfo info;
    info.addReceiver("", "a@x.cn");
    // Receivers are sorted by name, and an empty name sorts before any other. The one added second
    // therefore comes out last in the To line, while the two without a name keep the order a, b.
    info.addReceiver("雀弓操盘手", "robot@sink.test");
    info.addReceiver("", "b@y.cn");
    info.setSenderName("Robot \"R\"");
    info.setSenderAddress("robot@sink.test");
    info.setSubject("Alert");
    SMailer::MailWrapper wrapper(&info);
    // 2026-07-01 12:00:00 UTC, a Wednesday.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1782907200));
    // The clock lives on this test's stack, so the pointer must be taken back before the test
    // returns.
    platform::SetClockForTesting(&clock);
    // The same moment, 12:00 UTC, seen from three zones: +8 hours gives 20:00, New York's summer
    // time of -4 gives 08:00, and +5:30 gives 17:30. The last one proves that the offset's minutes
    // are worked out too, and New York covers the minus sign and daylight saving.
    const std::pair<const char*, const char*> zones[] = {
        {"Asia/Shanghai", "Wed, 01 Jul 2026 20:00:00 +0800"},
        {"America/New_York", "Wed, 01 Jul 2026 08:00:00 -0400"},
        {"Asia/Kolkata", "Wed, 01 Jul 2026 17:30:00 +0530"}};
    for (const auto& [zone, date] : zones) {
        ScopedZone scoped(zone);
        EXPECT_EQ(wrapper.getHeader(),
                  std::string("From: \"Robot \\\"R\\\"\" <robot@sink.test>\r\n"
                              "To: <a@x.cn>, <b@y.cn>, =?GBK?B?yLi5rbLZxczK1g==?= <robot@sink.test>\r\n"
                              "Date: ") +
                      date +
                      "\r\nSubject: Alert\r\nX-Mailer: SMailer\r\nX-Priority: 3\r\n"
                      "MIME-Version: 1.0\r\nContent-type: multipart/mixed; "
                      "boundary=\"#BOUNDARY#\"\r\n\r\n");
    }
    platform::SetClockForTesting(nullptr);
}

TEST_F(MailSenderTest, ASubjectBeyondPlainAsciiGoesOutAsEncodedWordsOfWholeCharacters) {
    // Plain ASCII passes unchanged. In the second case the first 45 bytes end just after a whole
    // character; they become 60 Base64 characters, and with the 10 characters of "=?GBK?B?" and
    // "?=" the word is 70 long, within RFC 2047's limit of 75. The other 15 bytes go into a second
    // word on a folded line.
    const std::pair<std::string, std::string> cases[] = {
        {"Alert 1", "Alert 1"},
        // 60 GBK bytes: the first word ends before the character that would pass 45 bytes.
        {"账户rb2405 交易事件:模型A在3500.00价格买开1手,请注意风险控制",
         "=?GBK?B?1cu7p3JiMjQwNSC9u9LXysK8/jrEo9DNQdTaMzUwMC4wMLzbuPHC8r+qMcrW?=\r\n "
         "=?GBK?B?LMfr16LS4rfnz9W/2NbG?="}};
    for (const auto& [subject, line] : cases) {
        SMailer::MailInfo info;
        info.setSenderAddress("robot@sink.test");
        info.setSubject(subject);
        const std::string header = SMailer::MailWrapper(&info).getHeader();
        // 11 is the length of the searched text, line break included. The value's end is found by
        // the next header's name and not by the next line break, because a folded subject holds a
        // line break itself.
        const std::size_t start = header.find("\r\nSubject: ") + 11;
        EXPECT_EQ(header.substr(start, header.find("\r\nX-Mailer: ") - start), line);
    }
}

TEST_F(MailSenderTest, TheRealServerTakesTheWholeMessageOverStartTlsWithAuthLogin) {
    sinks::AiosmtpdSink server(PathOf("aiosmtpd"), s_good, "robot", "s3cret");
    ASSERT_TRUE(server.started);
    // Both accounts lead to the same sink, so a needless second send would show up as a second
    // mail.
    WriteMailSettings(server.Port(), server.Port());
    const std::string subject = "账户rb2405 交易事件:模型A在3500.00价格买开1手,请注意风险控制";
    // The doubled and the trailing semicolon make empty entries, which must not become receivers.
    // In the body, a line of a single full stop would end the data early unless the sender doubled
    // it, and the bare LF has to become a CRLF on the way.
    Sys_SendMail("a@x.cn;;b@y.cn;", subject, "第一行\r\n.\r\n.开头的点\nbare LF\r\n..two");

    const std::vector<std::string> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u) << "one connection carries every receiver";
    const Json::Value mail = ParseJson(mails[0]);
    EXPECT_TRUE(mail["tls"].asBool());
    EXPECT_EQ(mail["login"].asString(), "robot");
    EXPECT_EQ(mail["password"].asString(), "s3cret");
    EXPECT_EQ(mail["mail_from"].asString(), "first@sink.test");
    // The two listed receivers come first; the third is the copy that goes to the first account's
    // own mailbox.
    const std::string rcpt[] = {"a@x.cn", "b@y.cn", "first@sink.test"};
    ASSERT_EQ(mail["rcpt_tos"].size(), 3u);
    for (Json::ArrayIndex i = 0; i < 3; ++i)
        EXPECT_EQ(mail["rcpt_tos"][i].asString(), rcpt[i]);
    const std::string name = Utf8(u8"雀弓操盘手");
    EXPECT_EQ(mail["from"][0][0].asString(), name);
    EXPECT_EQ(mail["from"][0][1].asString(), "first@sink.test");
    const std::pair<std::string, std::string> to[] = {
        {"", "a@x.cn"}, {"", "b@y.cn"}, {name, "first@sink.test"}};
    ASSERT_EQ(mail["to"].size(), 3u);
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        EXPECT_EQ(mail["to"][i][0].asString(), to[i].first);
        EXPECT_EQ(mail["to"][i][1].asString(), to[i].second);
    }
    EXPECT_EQ(mail["subject"].asString(),
              Utf8(u8"账户rb2405 交易事件:模型A在3500.00价格买开1手,请注意风险控制"));
    EXPECT_TRUE(mail["date"].asString().ends_with(" +0800")) << mail["date"].asString();

    ASSERT_EQ(mail["parts"].size(), 1u);
    const Json::Value& part = mail["parts"][0];
    EXPECT_EQ(part["type"].asString(), "text/plain");
    EXPECT_EQ(part["charset"].asString(), "gbk");
    EXPECT_EQ(part["encoding"].asString(), "8bit");
    std::string text = part["text"].asString();
    // Carriage returns and closing line feeds are dropped so that the comparison is about the
    // lines' texts. The full stops must come back exactly as they were given, "..two" included,
    // and the blank lines and the note at the end are added by the send itself.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    EXPECT_EQ(
        text,
        Utf8(u8"第一行\n.\n.开头的点\nbare LF\n..two\n\n\n\n\n注意:此邮件仅作为策略监控数据,不需要回复!"));
}

TEST_F(MailSenderTest, AddressesAndHeaderTextsWithLineBreaksOrControlsAreRefusedBeforeAnyConnection) {
    struct Case {
        const char* list;
        const char* subject;
        const char* sender;
        const char* result;
    };
    // Put between angle brackets, the first address would turn into two complete RCPT lines, and
    // the subject with a line break would add a Bcc header. The tab and the 0x01 show that other
    // control characters are refused as well, not just line breaks.
    const Case cases[] = {
        {"a@x.cn>\r\nRCPT TO:<evil@x.cn", "t", "robot@sink.test", "Invalid mail address"},
        {"a@x.cn\n", "t", "robot@sink.test", "Invalid mail address"},
        {"a@x.cn", "t", "robot@sink.test\r\nRCPT TO:<evil@x.cn>", "Invalid mail address"},
        {"a@x.cn", "t", "", "Invalid mail address"},
        {"a@x.cn", "t\r\nBcc: evil@x.cn", "robot@sink.test", "Invalid mail header"},
        {"a@x.cn", "tab\there", "robot@sink.test", "Invalid mail header"},
        {"a@x.cn", "nul\x01", "robot@sink.test", "Invalid mail header"},
    };
    // Nobody listens: a mail that got as far as connecting would say so.
    for (const Case& c : cases) {
        MailAccount account = Account(1, c.sender);
        EXPECT_EQ(EMAIL_sendmail(c.subject, "body", c.list, account, "robot@sink.test"), c.result)
            << c.list << c.subject;
    }
}

// A port nobody listens on.
int ClosedPort() {
    // Binding to port 0 lets the system choose a free port, and getsockname tells which one it
    // was. The socket never listens and is closed on return, so a connection to that port is
    // refused.
    platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

TEST_F(MailSenderTest, AServerThatCannotBeFoundOrReachedFailsTheSend) {
    MailAccount unknown = Account(25);
    // The top-level name "invalid" is reserved and never resolves, so this send fails at the name
    // lookup; the next one has an address and fails at the connect. Each has a text of its own.
    unknown.server.host = "mail.invalid";
    EXPECT_EQ(EMAIL_sendmail("t", "b", "a@x.cn", unknown, "c@x.cn"), "Get server infomation error");
    EXPECT_EQ(EMAIL_sendmail("t", "b", "a@x.cn", Account(ClosedPort()), "c@x.cn"), "Server connect error");
}

// One scripted dialogue with its expected end. `result` tells what the caller gets, while `seen`
// and `notSeen` pin down the step at which the client stopped, which the result alone cannot do:
// "General server error" stands for several steps.
struct DialogueCase {
    const char* name;
    const char* script; // the sink's replies over its defaults
    const char* result;
    std::vector<const char*> seen;    // lines the sink must have received (their starts)
    std::vector<const char*> notSeen; // and must not have
    std::function<void(MailAccount&)> adjust = {};
    const sinks::Certificate* certificate = nullptr; // the good one when null
};

TEST_F(MailSenderTest, TheDialogueTakesOnlyWholeRepliesWithTheirCodeAndLogsInOnlyOverCheckedTls) {
    const auto withoutUser = [](MailAccount& a) { a.server.user.clear(); };
    const auto smtps = [](MailAccount& a) { a.server.security = SMailer::MailSecurity::kSmtps; };
    // The sink still presents the good certificate, so the chain leads to nothing this account
    // trusts.
    const auto trustOther = [](MailAccount& a) { a.server.caFile = s_other.certFile; };
    // Used together with a sink that presents this very certificate: the chain holds, and the name
    // check alone is left to refuse it.
    const auto trustWrongName = [](MailAccount& a) { a.server.caFile = s_wrongName.certFile; };
    // For peers that keep the connection open and stay silent; with the default wait each such
    // case would take 30 seconds.
    const auto shortWait = [](MailAccount& a) { a.server.receiveTimeout = 1s; };
    // Two cases follow the reply reader closely. "250" without a line end is never taken as a
    // reply, so the read runs into the time-out. Of "220 go" and "250 injected", the first is
    // taken and the second stays in the channel's buffer, which makes StartTls refuse before any
    // handshake; hence "<tls>" must not be seen.
    const DialogueCase cases[] = {
        {"multi-line replies and replies of three digits",
         R"({"greeting":"220\r\n","ehlo":"250-sink\r\n250-STARTTLS\r\n250 8BITMIME\r\n",
          "ehlo_tls":"250\r\n","starttls":"220\r\n","auth":"334\r\n","user":"334\r\n","password":"235\r\n",
          "mail":"250\r\n","rcpt":"250\r\n","data":"354\r\n","end":"250\r\n","quit":"221\r\n"})",
         "OK",
         {"<tls>", "AUTH LOGIN", "cm9ib3Q=", "czNjcmV0", "MAIL FROM: <robot@sink.test>", "RCPT TO: <a@x.cn>",
          "RCPT TO: <c@x.cn>", "DATA", "..dot", "QUIT"},
         {}},
        {"no reply at all", R"({"mail":null})", "General server error", {"MAIL FROM"}, {"RCPT"}},
        {"three bytes without a line end",
         R"({"mail":"250"})",
         "General server error",
         {"MAIL FROM"},
         {"RCPT"},
         shortWait},
        {"a receiver refused",
         R"({"rcpt":"550 no such user\r\n"})",
         "General server error",
         {"RCPT TO: <a@x.cn>"},
         {"RCPT TO: <c@x.cn>", "DATA"}},
        {"a wrong password",
         R"({"password":"535 5.7.8 authentication failed\r\n"})",
         "Password error",
         {"AUTH LOGIN"},
         {"MAIL"}},
        {"closing after the greeting",
         R"({"ehlo":null})",
         "General server error",
         {"EHLO"},
         {"STARTTLS", "AUTH"}},
        {"no STARTTLS on offer",
         R"({"ehlo":"250-sink\r\n250 AUTH LOGIN\r\n"})",
         "Server offers no STARTTLS",
         {"EHLO"},
         {"STARTTLS", "AUTH"}},
        {"STARTTLS refused",
         R"({"starttls":"454 TLS not available\r\n"})",
         "Server connect error",
         {"STARTTLS"},
         {"AUTH"}},
        {"bytes behind the STARTTLS reply",
         R"({"starttls":"220 go\r\n250 injected\r\n"})",
         "Secure connection error",
         {"STARTTLS"},
         {"<tls>", "AUTH"}},
        {"a certificate nobody trusts",
         "{}",
         "Secure connection error",
         {"STARTTLS", "<tls failed>"},
         {"AUTH"},
         trustOther},
        {"a certificate for another name",
         "{}",
         "Secure connection error",
         {"STARTTLS", "<tls failed>"},
         {"AUTH"},
         trustWrongName,
         &s_wrongName},
        {"another code on a continuation line",
         R"({"mail":"250-fine\r\n550 not really\r\n"})",
         "General server error",
         {"MAIL FROM"},
         {"RCPT"}},
        {"the server stops answering",
         R"({"data":"stall"})",
         "Server not ready for data",
         {"DATA"},
         {"QUIT"},
         shortWait},
        {"QUIT unanswered after the message was taken", R"({"quit":null})", "OK", {"QUIT"}, {}},
        {"no user name", "{}", "OK", {"<tls>", "MAIL FROM"}, {"AUTH"}, withoutUser},
        {"TLS from the start",
         R"({"smtps":true})",
         "OK",
         {"<tls>", "AUTH LOGIN", "QUIT"},
         {"STARTTLS"},
         smtps},
    };
    int index = 0;
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder and a server of its own, so no log holds lines from another case.
        sinks::ScriptedSink sink(PathOf("sink" + std::to_string(index++)),
                                 c.certificate ? *c.certificate : s_good, c.script);
        ASSERT_TRUE(sink.started);
        MailAccount account = Account(sink.Port());
        if (c.adjust) c.adjust(account);
        EXPECT_EQ(EMAIL_sendmail("t", "line\r\n.dot", "a@x.cn", account, "c@x.cn"), c.result);
        // The log is read once the connection has ended; read earlier, it could still lack the
        // last lines, such as QUIT.
        ASSERT_TRUE(sink.WaitClosed());
        const std::vector<std::string> log = sink.Log();
        for (const char* line : c.seen)
            EXPECT_TRUE(Holds(log, line)) << line;
        for (const char* line : c.notSeen)
            EXPECT_FALSE(Holds(log, line)) << line;
    }
}

// The trusted certificates are read once per CA file, and again when the file changes.
TEST_F(MailSenderTest, ACaFileRewrittenInPlaceDecidesTheNextSend) {
    sinks::AiosmtpdSink server(PathOf("aiosmtpd"), s_good, "robot", "s3cret");
    ASSERT_TRUE(server.started);
    MailAccount account = Account(server.Port());
    // The path stays the same for all four sends, and it is the key under which the TLS context is
    // kept; only the file's size and change time can tell that its content is another.
    account.server.caFile = PathOf("trusted.crt");
    const auto trust = [](const sinks::Certificate& certificate) {
        std::ifstream in(certificate.certFile, std::ios::binary);
        WriteFile("trusted.crt", std::string(std::istreambuf_iterator<char>(in), {}));
    };
    // The third send must fail although a context that trusts the server was kept from the second,
    // and the fourth must work again although the last one read did not trust it.
    const std::pair<const sinks::Certificate*, const char*> sends[] = {
        {&s_good, "OK"}, {&s_good, "OK"}, {&s_other, "Secure connection error"}, {&s_good, "OK"}};
    for (const auto& [certificate, result] : sends) {
        trust(*certificate);
        EXPECT_EQ(EMAIL_sendmail("t", "body", "a@x.cn", account, "c@x.cn"), result);
    }
    // Four sends, of which the one with the other certificate ended in the handshake and left no
    // mail.
    EXPECT_EQ(server.Mails().size(), 3u);
}

TEST_F(MailSenderTest, TheSecondAccountSendsWhenTheFirstFailsWithTheCopyStillToTheFirstMailbox) {
    // The refusal comes at the first receiver, before DATA, so the first server has taken nothing
    // and the second account can send without doubling the mail.
    sinks::ScriptedSink first(PathOf("first"), s_good, R"({"rcpt":"550 no\r\n"})");
    sinks::AiosmtpdSink second(PathOf("second"), s_good, "robot", "s3cret");
    ASSERT_TRUE(first.started && second.started);
    WriteMailSettings(first.Port(), second.Port());
    Sys_SendMail("a@x.cn;b@y.cn", "t", "body");

    EXPECT_FALSE(Holds(first.Log(), "DATA"));
    const std::vector<std::string> mails = second.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const Json::Value mail = ParseJson(mails[0]);
    EXPECT_EQ(mail["mail_from"].asString(), "second@sink.test");
    ASSERT_EQ(mail["rcpt_tos"].size(), 3u);
    // The copy's address does not follow the account in use: the sender is now the second account,
    // the last receiver still the first one's mailbox.
    EXPECT_EQ(mail["rcpt_tos"][2].asString(), "first@sink.test");
    EXPECT_EQ(mail["from"][0][1].asString(), "second@sink.test");
}

TEST_F(MailSenderTest, AMailTakenByTheFirstAccountIsNotSentAgainWhenItsQuitFails) {
    // This sink takes the message and fails just at QUIT. The message counts as sent from the 250
    // after the data, so the second account must stay unused.
    sinks::ScriptedSink first(PathOf("first"), s_good, R"({"quit":null})");
    sinks::ScriptedSink second(PathOf("second"), s_good, "{}");
    ASSERT_TRUE(first.started && second.started);
    WriteMailSettings(first.Port(), second.Port());
    Sys_SendMail("", "t", "body");
    ASSERT_TRUE(first.WaitClosed());
    const std::vector<std::string> log = first.Log();
    EXPECT_TRUE(Holds(log, "QUIT"));
    // With no listed receivers the copy is the single one left, so exactly one RCPT line is
    // expected.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("RCPT"); }),
              1)
        << "an empty list mails the first account's mailbox alone";
    EXPECT_TRUE(Holds(log, "RCPT TO: <first@sink.test>"));
    // Sys_SendMail has returned: a second send would have talked to this sink already.
    EXPECT_TRUE(second.Log().empty());
}

} // namespace
