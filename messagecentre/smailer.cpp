/*
 * Sends GBK mails over SMTP, with login and mail under TLS. MailWrapper turns a MailInfo into a
 * header, one part per content and the closing boundary. MailSender connects, greets and logs in
 * within its constructor, sendMail runs one transaction, and the destructor says QUIT. Steps send
 * a command and compare the reply code; a mismatch throws a MailException with a text for that
 * step or code. validateMail is a separate check that belongs before the sending, because the
 * commands and headers take addresses and names as they are.
 */
#include "messagecentre/smailer.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "foundation/log_writer.h"
#include "messagecentre/smtp_channel.h"
#include "platform/clock.h"
#include "platform/tcp_client.h"

namespace {

constexpr const char* kBoundary = "#BOUNDARY#";
constexpr const char* kCharset = "GBK";
// An encoded word is at most 75 characters: 45 bytes give 60 Base64 characters inside "=?GBK?B?...?=".
constexpr std::size_t kEncodedWordBytes = 45;

// The dialogue's steps, each with the text of a failed send.
enum class Step {
    // These values index the texts in SendErrorText, so both lists must keep the same order.
    // kStartTls stands last although it is sent early in the dialogue.
    kHelo,
    kAuth,
    kUser,
    kPassword,
    kMailFrom,
    kRcptTo,
    kData,
    kHeader,
    kContent,
    kEnd,
    kQuit,
    kStartTls
};

const std::string& SendErrorText(Step step) {
    static const std::array<std::string, 12> texts = {
        "Send HELO cmd error",      "Send AUTH cmd error",      "Send user name error",
        "Send user password error", "Send MAIL FROM cmd error", "Send RCPT TO cmd error",
        "Send DATA cmd error",      "Send mail header error",   "Send mail content error",
        "Send mail end error",      "Send QUIT cmd error",      "Send STARTTLS cmd error"};
    return texts[static_cast<std::size_t>(step)];
}

// The text of a reply that is missing or carries another code than `code`.
std::string ReplyErrorText(std::string_view code) {
    struct Entry {
        std::string_view code;
        const char* text;
    };
    static constexpr Entry kTexts[] = {
        {"220", "Server connect error"},        {"250", "General server error"},
        {"334", "Server authentication error"}, {"235", "Password error"},
        {"354", "Server not ready for data"},   {"221", "Server didn't terminate session"}};
    // A code without an entry falls through to the general text.
    for (const Entry& entry : kTexts)
        if (entry.code == code) return entry.text;
    return "General server error";
}

constexpr const char* kNoStartTls = "Server offers no STARTTLS";
constexpr const char* kSecureConnectionError = "Secure connection error";

bool HoldsControl(std::string_view text) {
    // Read as unsigned char: a signed char would make GBK bytes from 0x80 up negative, and they
    // would pass for control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool IsPlainAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The bytes of the GBK (or GB18030) character at `at`.
std::size_t CharacterBytes(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // A byte below 0x81, or a lead byte at the very end, counts alone, so the result never reaches
    // past the text.
    if (byte(at) < 0x81 || at + 1 >= text.size()) return 1;
    // A digit as second byte marks a four-byte GB18030 character: 0x81 0x30 0x81 0x30 is taken
    // whole.
    if (byte(at + 1) >= 0x30 && byte(at + 1) <= 0x39 && at + 3 < text.size()) return 4;
    return 2;
}

// RFC 2047 encoded words of the GBK text, never splitting a character, joined by `separator`.
std::string EncodedWords(std::string_view text, const char* separator) {
    std::string words;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        // Takes whole characters while the word stays within 45 bytes. Fifty two-byte characters
        // make words of 44, 44 and 12 bytes, as a 23rd character would reach 46. A character has
        // at most 4 bytes, so each word takes at least one and the outer loop moves on.
        while (end < text.size()) {
            const std::size_t next = end + CharacterBytes(text, end);
            if (next - start > kEncodedWordBytes) break;
            end = next;
        }
        if (!words.empty()) words += separator;
        words += std::string("=?") + kCharset + "?B?" +
                 SMailer_Base64Encode(text.substr(start, end - start)) + "?=";
        start = end;
    }
    return words;
}

// A display name: quoted when it is plain ASCII, else encoded words (never inside quotes).
std::string DisplayName(const std::string& name) {
    if (!IsPlainAscii(name)) return EncodedWords(name, " ");
    std::string quoted = "\"";
    for (char c : name) {
        // A quote or backslash in the name would otherwise end or alter the quoted string: a"b
        // becomes "a\"b".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Mailbox(const std::string& name, const std::string& address) {
    // Without a name only "<address>" is left, with no leading blank.
    return (name.empty() ? std::string() : DisplayName(name) + " ") + "<" + address + ">";
}

// The local time in RFC 5322's form with the zone's real offset; English names whatever the locale.
std::string DateText() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = platform::NowSeconds();
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    // The sign is printed apart, so hours and minutes must come from the magnitude: -12600 seconds
    // are -210 minutes and give "-0330", 28800 seconds give "+0800".
    const long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof(text), "%s, %02d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                  local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

// The body as SMTP carries it: every line end CRLF (a lone CR or LF could end the data early at
// servers that take it for one), and a line that starts with "." gets a second one in front.
std::string TransparentBody(std::string_view body) {
    std::string out;
    out.reserve(body.size() + body.size() / 32 + 2);
    bool lineStart = true;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one line end, so its LF is skipped here; otherwise it would add an empty
            // line.
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            out += "\r\n";
            lineStart = true;
            continue;
        }
        // Only the first character of a line is tested: "a\n.b" becomes "a", CRLF, "..b", and the
        // receiving server takes the extra dot off again.
        if (lineStart && c == '.') out += '.';
        out += c;
        lineStart = false;
    }
    return out;
}

} // namespace

std::string SMailer_Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of 3 bytes gives 4 characters: 4 bytes give 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to unsigned char keeps bytes from 0x80 up from spreading sign bits over the
        // whole group.
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        // Missing bytes are shown by "=": "Ma" has two bytes left and gives "TWE=", a single byte
        // ends in "==".
        out += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

namespace SMailer {

const std::string& MailInfo::getSenderAddress() const {
    File_Log("SMailer::MailInfo::getSenderAddress", "%s", senderAddress_.c_str());
    return senderAddress_;
}

// Returns an empty text when the mail may be sent, else the error. A CR or LF in an address or
// header text would start a line of its own in the dialogue, and "<" or ">" would break the
// brackets around an address.
std::string validateMail(const MailInfo& info) {
    const auto badAddress = [](const std::string& address) {
        return address.empty() || HoldsControl(address) || address.find_first_of("<>") != std::string::npos;
    };
    if (badAddress(info.getSenderAddress())) return "Invalid mail address";
    for (const auto& [name, address] : info.getReceivers()) {
        if (badAddress(address)) return "Invalid mail address";
        if (HoldsControl(name)) return "Invalid mail header";
    }
    if (HoldsControl(info.getSubject()) || HoldsControl(info.getSenderName()) ||
        HoldsControl(info.getPriority()))
        return "Invalid mail header";
    return {};
}

std::string MailWrapper::senderText() const {
    return Mailbox(info_->getSenderName(), info_->getSenderAddress());
}

std::string MailWrapper::receiverListText() const {
    std::string list;
    for (const auto& [name, address] : info_->getReceivers()) {
        // The separator goes in front of every entry but the first, so the list has no trailing
        // comma.
        if (!list.empty()) list += ", ";
        list += Mailbox(name, address);
    }
    return list;
}

std::string MailWrapper::getHeader() const {
    const std::string& subject = info_->getSubject();
    std::string header = "From: " + senderText() + "\r\n";
    header += "To: " + receiverListText() + "\r\n";
    header += "Date: " + DateText() + "\r\n";
    // Encoded words are folded: the blank after the CRLF marks the next line as a continuation of
    // Subject, not a new header.
    header += "Subject: " + (IsPlainAscii(subject) ? subject : EncodedWords(subject, "\r\n ")) + "\r\n";
    header += "X-Mailer: SMailer\r\n";
    header += "X-Priority: " + info_->getPriority() + "\r\n";
    header += "MIME-Version: 1.0\r\n";
    header += std::string("Content-type: multipart/mixed; boundary=\"") + kBoundary + "\"\r\n";
    // The empty line ends the header; what follows is read as the body.
    header += "\r\n";
    File_Log("SMailer::MailWrapper::getHeader", "%s", header.c_str());
    return header;
}

// Hands out one content per call and moves the cursor, with an empty string once all are taken. A
// part starts with its boundary line, so even an empty body gives a non-empty part and can't be
// mistaken for the end.
std::string MailWrapper::nextContent() {
    const auto& contents = info_->getContents();
    if (contentCursor_ >= contents.size()) return {};
    const MimeContent& content = *contents[contentCursor_++];
    std::string part = std::string("--") + kBoundary + "\r\n";
    part += "Content-Type: " + content.typeHeader() + "\r\n";
    const std::string disposition = content.dispositionHeader();
    if (!disposition.empty()) part += "Content-Disposition: " + disposition + "\r\n";
    part += "Content-Transfer-Encoding: " + content.encodingHeader() + "\r\n\r\n";
    // Only the body is dot-stuffed, and it is sent in the encoding it already has, as named in the
    // line above.
    part += TransparentBody(content.bodyText()) + "\r\n\r\n";
    File_Log("SMailer::MailWrapper::nextContent", "2 %s", part.c_str());
    return part;
}

std::string MailWrapper::getEnd() const {
    // The boundary with "--" behind it closes the multipart, and the lone "." ends DATA. This text
    // must not go through TransparentBody, which would double that dot and leave the server
    // waiting.
    return std::string("\r\n--") + kBoundary + "--\r\n.\r\n";
}

namespace {

void SendStep(messagecentre::SmtpChannel& channel, Step step, std::string_view bytes) {
    if (!channel.Send(bytes)) throw MailException(SendErrorText(step));
}

// Throws when the reply is missing or has another code. When `texts` is given, the channel fills
// it from the reply; hello looks for extensions there.
void ExpectReply(messagecentre::SmtpChannel& channel, std::string_view code,
                 std::vector<std::string>* texts = nullptr) {
    if (!channel.ReadReply(code, texts)) throw MailException(ReplyErrorText(code));
}

bool OffersStartTls(const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions) {
        // The keyword ends at the first blank, or is the whole text when there is none, and
        // compares without regard to case, so "starttls" also matches.
        std::string keyword = extension.substr(0, extension.find(' '));
        for (char& c : keyword)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (keyword == "STARTTLS") return true;
    }
    return false;
}

} // namespace

MailSender::MailSender(MailWrapper* wrapper, const MailServer& server) : wrapper_(wrapper), server_(server) {
    platform::TcpConnection tcp =
        platform::TcpConnect(server_.host, server_.port, server_.connectTimeout, server_.receiveTimeout);
    if (tcp.status == platform::TcpConnectStatus::kNoAddress)
        throw MailException("Get server infomation error");
    if (tcp.status != platform::TcpConnectStatus::kConnected) throw MailException(ReplyErrorText("220"));
    auto channel = std::make_unique<messagecentre::SmtpChannel>(std::move(tcp.fd));
    // With kSmtps the TLS handshake precedes the server's greeting, so it has to come before the
    // 220 is read. Otherwise hello turns the connection to TLS later.
    if (server_.security == MailSecurity::kSmtps && !channel->StartTls(server_.host, server_.caFile))
        throw MailException(kSecureConnectionError);
    ExpectReply(*channel, "220");
    channel_ = std::move(channel);
    // A failure from here on leaves the constructor, so the destructor sends no QUIT; the
    // connection closes with the member.
    hello();
    login();
}

MailSender::~MailSender() {
    // No channel means quit has already taken it, so no second QUIT goes out.
    if (!channel_) return;
    // A destructor must not throw, so a failed QUIT is only logged; by then the mail itself has
    // been dealt with.
    try {
        quit();
    } catch (const MailException& e) {
        File_Log("SMailer::MailSender", "%s", e.what());
    }
}

// Leaves the channel under TLS or throws, so login never sends the password over a plain
// connection. The order is fixed: EHLO, STARTTLS, its 220, the handshake, then EHLO again.
void MailSender::hello() {
    const std::string host = platform::LocalHostName();
    // The name goes into a command line, where a control character could end that line early.
    if (host.empty() || HoldsControl(host)) throw MailException("Get local host name error");
    // EHLO, not HELO: only its reply says whether the server offers STARTTLS.
    const std::string ehlo = "EHLO " + host + "\r\n";
    std::vector<std::string> extensions;
    SendStep(*channel_, Step::kHelo, ehlo);
    ExpectReply(*channel_, "250", &extensions);
    // Already under TLS from the constructor, so one EHLO is enough.
    if (channel_->Secure()) return;
    if (!OffersStartTls(extensions)) throw MailException(kNoStartTls);
    SendStep(*channel_, Step::kStartTls, "STARTTLS\r\n");
    ExpectReply(*channel_, "220");
    if (!channel_->StartTls(server_.host, server_.caFile)) throw MailException(kSecureConnectionError);
    // What the server said before the turn is forgotten; it says it again under TLS.
    SendStep(*channel_, Step::kHelo, ehlo);
    ExpectReply(*channel_, "250");
}

void MailSender::login() {
    // A server without a user name is used without logging in.
    if (server_.user.empty()) return;
    SendStep(*channel_, Step::kAuth, "AUTH LOGIN\r\n");
    ExpectReply(*channel_, "334");
    // AUTH LOGIN asks twice with 334, first for the name and then for the password, each sent as a
    // Base64 line; 235 accepts the pair.
    SendStep(*channel_, Step::kUser, SMailer_Base64Encode(server_.user) + "\r\n");
    ExpectReply(*channel_, "334");
    SendStep(*channel_, Step::kPassword, SMailer_Base64Encode(server_.password) + "\r\n");
    ExpectReply(*channel_, "235");
}

// The three steps form one DATA transaction and must keep this order; an exception in one skips
// the rest.
void MailSender::sendMail() {
    File_Log("SMailer::MailSender::sendMail", "sendHeader");
    sendHeader();
    File_Log("SMailer::MailSender::sendMail", "sendContent");
    sendContent();
    File_Log("SMailer::MailSender::sendMail", "sendEnd");
    sendEnd();
}

void MailSender::sendHeader() {
    const MailInfo& info = wrapper_->info();
    SendStep(*channel_, Step::kMailFrom, "MAIL FROM: <" + info.getSenderAddress() + ">\r\n");
    ExpectReply(*channel_, "250");
    File_Log("SMailer::MailSender::sendHeader", "RCPT TO: ");
    // Each receiver is accepted on its own. The first refusal throws before DATA, so then nobody
    // gets the mail.
    for (const auto& receiver : info.getReceivers()) {
        const std::string rcpt = "RCPT TO: <" + receiver.second + ">\r\n";
        File_Log("SMailer::MailSender::sendHeader", "%s", rcpt.c_str());
        SendStep(*channel_, Step::kRcptTo, rcpt);
        ExpectReply(*channel_, "250");
    }
    File_Log("SMailer::MailSender::sendHeader", "DATA");
    SendStep(*channel_, Step::kData, "DATA\r\n");
    ExpectReply(*channel_, "354");
    File_Log("SMailer::MailSender::sendHeader", "_mail->getHeader()");
    // No reply is awaited after the header: from 354 on the server stays silent until the final
    // dot.
    SendStep(*channel_, Step::kHeader, wrapper_->getHeader());
}

void MailSender::sendContent() {
    // An empty part is the wrapper's sign that the contents are used up.
    for (std::string part = wrapper_->nextContent(); !part.empty(); part = wrapper_->nextContent())
        SendStep(*channel_, Step::kContent, part);
}

void MailSender::sendEnd() {
    SendStep(*channel_, Step::kEnd, wrapper_->getEnd());
    // This one 250 answers for header, parts and end together; only now has the server taken the
    // mail.
    ExpectReply(*channel_, "250");
}

void MailSender::quit() {
    // Moved out first, so the member is empty even if a step below throws, and the connection
    // closes when this local goes out of scope.
    std::unique_ptr<messagecentre::SmtpChannel> channel = std::move(channel_);
    SendStep(*channel, Step::kQuit, "QUIT\r\n");
    ExpectReply(*channel, "221");
}

} // namespace SMailer
