#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The mail sender's pieces: the message record, its text builder and the SMTP dialogue of one
// connection. Texts are GBK; the subject and the display names go out RFC 2047-encoded and the
// text part names GBK as its character set.

// The Base64 of `bytes` (RFC 4648's alphabet, "=" fill, no line breaks).
std::string SMailer_Base64Encode(std::string_view bytes);

namespace messagecentre {
class SmtpChannel;
}

namespace SMailer {

// A failed step of the dialogue; what() is the step's text.
class MailException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A body part; its content text belongs to it.
class MimeContent {
public:
    explicit MimeContent(std::string content) : content_(std::move(content)) {}
    virtual ~MimeContent() = default;

    virtual std::string typeHeader() const = 0;
    virtual std::string dispositionHeader() const { return {}; } // empty leaves the header out
    virtual std::string encodingHeader() const = 0;
    virtual std::string bodyText() const { return content_; }

private:
    std::string content_;
};

class TextPlainContent : public MimeContent {
public:
    TextPlainContent(std::string content, std::string charset)
        : MimeContent(std::move(content)), charset_(std::move(charset)) {}

    std::string typeHeader() const override { return "text/plain; charset=" + charset_; }
    std::string encodingHeader() const override { return "8bit"; }

private:
    std::string charset_;
};

// The message record. The parts are the caller's and must outlive the send.
class MailInfo {
public:
    void setSenderAddress(std::string address) { senderAddress_ = std::move(address); }
    void setSenderName(std::string name) { senderName_ = std::move(name); }
    void setPriority(std::string priority) { priority_ = std::move(priority); }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    // Receivers of equal names keep the order they were added in.
    void addReceiver(std::string name, std::string address) {
        receivers_.emplace(std::move(name), std::move(address));
    }
    void addMimeContent(const MimeContent* content) { contents_.push_back(content); }

    const std::string& getSenderAddress() const;
    const std::string& getSenderName() const { return senderName_; }
    const std::string& getPriority() const { return priority_; }
    const std::string& getSubject() const { return subject_; }
    const std::multimap<std::string, std::string>& getReceivers() const { return receivers_; }
    const std::vector<const MimeContent*>& getContents() const { return contents_; }

private:
    std::string senderAddress_;
    std::string senderName_;
    std::multimap<std::string, std::string> receivers_; // name -> address
    std::string priority_ = "3";
    std::string subject_;
    std::vector<const MimeContent*> contents_;
};

// Why a record cannot be sent: "Invalid mail address" when an address is empty or holds a control
// character or an angle bracket, "Invalid mail header" when the subject or a name holds a control
// character; empty when it can.
std::string validateMail(const MailInfo& info);

// Builds the texts of one record (not owned) as they go out after DATA.
class MailWrapper {
public:
    explicit MailWrapper(const MailInfo* info) : info_(info) {}

    // The header lines ended by the empty line.
    std::string getHeader() const;
    // The text of the next body part (its boundary line, its headers and its body with line ends
    // as CRLF); empty after the last.
    std::string nextContent();
    // The closing boundary and the lone full stop that end the data.
    std::string getEnd() const;

    const MailInfo& info() const { return *info_; }

private:
    std::string senderText() const;
    std::string receiverListText() const;

    const MailInfo* info_;
    std::size_t contentCursor_ = 0;
};

enum class MailSecurity {
    kStartTls, // the dialogue turns to TLS before anything but EHLO
    kSmtps,    // TLS from the start (port 465)
};

// Where and how a connection goes.
struct MailServer {
    std::string host;
    int port = 25;
    MailSecurity security = MailSecurity::kStartTls;
    std::string user; // empty: no AUTH LOGIN
    std::string password;
    std::string caFile; // trusted certificates beside the system's; empty: the system's alone
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds receiveTimeout{30000};
};

// One SMTP connection. Constructing it connects, reads the greeting, says EHLO, turns to TLS
// with the server's certificate checked and logs in: the login never goes over a clear channel.
// Each failure throws MailException with the step's text.
class MailSender {
public:
    MailSender(MailWrapper* wrapper, const MailServer& server);
    ~MailSender(); // ends the dialogue (QUIT) when it was opened, ignoring any failure
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // Sends the record; once it returns, the server has taken the message (250 after the data).
    void sendMail();

private:
    void sendHeader();
    void sendContent();
    void sendEnd();
    void hello();
    void login();
    void quit();

    MailWrapper* wrapper_;
    MailServer server_;
    std::unique_ptr<messagecentre::SmtpChannel> channel_;
};

} // namespace SMailer
