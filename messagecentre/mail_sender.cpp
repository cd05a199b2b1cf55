/*
 * Sends a text mail to a list of addresses, trying a second account when the first fails.
 * Sys_SendMail loads the settings afresh, adds the footer and calls EMAIL_sendmail once or twice.
 * The returned text steers this: "OK" means sent, and anything else leads to the next account.
 */
#include "messagecentre/mail_sender.h"

#include "foundation/log_writer.h"
#include "platform/fd_io.h"

namespace {

constexpr const char* kSenderName = "雀弓操盘手";
constexpr const char* kFooter = "\r\n\r\n\r\n\r\n\r\n注意:此邮件仅作为策略监控数据,不需要回复!";

} // namespace

std::string EMAIL_sendmail(const std::string& title, const std::string& content,
                           const std::string& addressList, const MailAccount& account,
                           const std::string& copyAddress) {
    // A peer that went away must fail the send, not end the program.
    platform::IgnoreBrokenPipe();
    // The mail info, the wrapper and the sender are linked by pointers, so this text must live
    // until sendMail has returned.
    const SMailer::TextPlainContent text(content, "GBK");
    SMailer::MailInfo info;
    // "a@x;b@y;" gives the pieces 0-3 and 4-7; the empty piece after the last ";" is skipped, as
    // are doubled separators. A list without a final ";" keeps its last address.
    for (std::size_t start = 0; start <= addressList.size();) {
        std::size_t end = addressList.find(';', start);
        if (end == std::string::npos) end = addressList.size();
        if (end > start) info.addReceiver("", addressList.substr(start, end - start));
        start = end + 1;
    }
    info.addReceiver(kSenderName, copyAddress);
    info.setPriority("3");
    info.setSubject(title);
    info.addMimeContent(&text);
    info.setSenderName(kSenderName);
    info.setSenderAddress(account.sender);
    try {
        const std::string refused = SMailer::validateMail(info);
        // Thrown so that a mail refused before connecting takes the same path, log and result as a
        // failed dialogue.
        if (!refused.empty()) throw SMailer::MailException(refused);
        SMailer::MailWrapper wrapper(&info);
        SMailer::MailSender sender(&wrapper, account.server);
        sender.sendMail();
    } catch (const SMailer::MailException& e) {
        File_Log("EMAIL_sendmail", "%s", e.what());
        return e.what();
    } catch (...) {
        return "邮件发送错误,未知错误!";
    }
    return "OK";
}

void Sys_SendMail(const std::string& addressList, const std::string& title, const std::string& content) {
    File_Log("Sys_SendMail", "发送邮件 strTitle=%s strContent=%s strEmailList=%s", title.c_str(),
             content.c_str(), addressList.c_str());
    const MailSettings settings = Mail_LoadSettings();
    const std::string body = content + kFooter;
    // The copy goes to the first account's mailbox also when the second account sends.
    if (EMAIL_sendmail(title, body, addressList, settings.first, settings.first.sender) == "OK") return;
    EMAIL_sendmail(title, body, addressList, settings.second, settings.first.sender);
}
