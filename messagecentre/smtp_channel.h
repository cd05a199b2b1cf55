#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd_io.h"

namespace messagecentre {

// The byte road of one SMTP connection: clear at first, TLS once StartTls has checked the
// server's certificate. Replies are read as whole CRLF lines.
class SmtpChannel {
public:
    explicit SmtpChannel(platform::UniqueFd socket);
    ~SmtpChannel();
    SmtpChannel(const SmtpChannel&) = delete;
    SmtpChannel& operator=(const SmtpChannel&) = delete;

    // False when not every byte went out.
    bool Send(std::string_view bytes);

    // Reads one reply, multi-line ones whole: true when every line carries `code`. Missing,
    // cut short (the peer closed, the receive time-out), malformed or oversized replies are false.
    // The lines' texts behind the code go into `texts` when given.
    bool ReadReply(std::string_view code, std::vector<std::string>* texts = nullptr);

    // Turns the connection to TLS 1.2 or later and checks the server's certificate chain against
    // the system's trusted certificates and those of `caFile`, and its name against `host`:
    // false when any of it fails, or when the server sent more than its reply before the turn.
    bool StartTls(const std::string& host, const std::string& caFile);
    bool Secure() const;

private:
    std::ptrdiff_t Receive(char* buffer, std::size_t size);

    struct Tls;
    platform::UniqueFd socket_;
    std::unique_ptr<Tls> tls_;
    std::string pending_; // received bytes not yet taken as reply lines
};

} // namespace messagecentre
