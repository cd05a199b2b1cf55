#include "messagecentre/smtp_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "platform/tcp_client.h"

namespace messagecentre {
namespace {

// A reply line is at most 512 bytes (RFC 5321); servers go beyond it in their texts, so the
// bound is wider, but a peer that never ends its line or its reply cannot grow memory for ever.
constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::size_t kMaxReplyLines = 200;

bool IsIpAddress(const std::string& host) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

using ContextPtr = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

// The file as it stands: its size and change time, or empty when it cannot be read.
std::string FileStamp(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) return {};
    return std::to_string(status.st_size) + ':' + std::to_string(status.st_mtim.tv_sec) + '.' +
           std::to_string(status.st_mtim.tv_nsec);
}

// TLS 1.2 or later, the peer checked against the system's trusted certificates and `caFile`.
ContextPtr NewClientContext(const std::string& caFile) {
    ContextPtr context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(context.get()) != 1)
        return ContextPtr(nullptr, &SSL_CTX_free);
    if (!caFile.empty() && SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr) != 1)
        return ContextPtr(nullptr, &SSL_CTX_free);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    return context;
}

// A connection of its own on the context of `caFile`. Reading the system's certificates takes
// tens of milliseconds, so each CA file has one context while the file stays as it was; one that
// changed is read again. The connection holds its own reference to the context.
std::unique_ptr<SSL, decltype(&SSL_free)> NewClientConnection(const std::string& caFile) {
    struct Kept {
        std::string stamp;
        ContextPtr context{nullptr, &SSL_CTX_free};
    };
    static std::mutex lock;
    static std::map<std::string, Kept> contexts;
    const std::string stamp = FileStamp(caFile);
    std::lock_guard guard(lock);
    Kept& kept = contexts[caFile];
    if (!kept.context || kept.stamp != stamp) {
        kept.context = NewClientContext(caFile);
        kept.stamp = stamp;
    }
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(kept.context ? SSL_new(kept.context.get()) : nullptr, &SSL_free);
    if (!kept.context) contexts.erase(caFile);
    return ssl;
}

} // namespace

struct SmtpChannel::Tls {
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl{nullptr, &SSL_free};
};

SmtpChannel::SmtpChannel(platform::UniqueFd socket) : socket_(std::move(socket)) {
    // The end of the data follows the message before the server answered it: with Nagle on,
    // it waits for the server's delayed acknowledgement, 40 ms a mail.
    const int on = 1;
    ::setsockopt(socket_.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

SmtpChannel::~SmtpChannel() {
    if (tls_) SSL_shutdown(tls_->ssl.get());
}

bool SmtpChannel::Secure() const {
    return tls_ != nullptr;
}

bool SmtpChannel::Send(std::string_view bytes) {
    if (!tls_) return platform::TcpSendAll(socket_.Get(), bytes);
    while (!bytes.empty()) {
        std::size_t written = 0;
        if (SSL_write_ex(tls_->ssl.get(), bytes.data(), bytes.size(), &written) != 1) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::ptrdiff_t SmtpChannel::Receive(char* buffer, std::size_t size) {
    if (!tls_) return platform::TcpReceive(socket_.Get(), buffer, size);
    std::size_t read = 0;
    if (SSL_read_ex(tls_->ssl.get(), buffer, size, &read) == 1) return static_cast<std::ptrdiff_t>(read);
    return SSL_get_error(tls_->ssl.get(), 0) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

bool SmtpChannel::ReadReply(std::string_view code, std::vector<std::string>* texts) {
    for (std::size_t lines = 0; lines < kMaxReplyLines; ++lines) {
        std::size_t end;
        while ((end = pending_.find('\n')) == std::string::npos) {
            if (pending_.size() > kMaxLineBytes) return false;
            char buffer[1024];
            const std::ptrdiff_t got = Receive(buffer, sizeof(buffer));
            if (got <= 0) return false;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "250", "250 text" ends the reply, "250-text" goes on.
        if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
            line.compare(0, 3, code) != 0)
            return false;
        const bool last = line.size() == 3 || line[3] == ' ';
        if (!last && line[3] != '-') return false;
        if (texts) texts->push_back(line.size() > 4 ? line.substr(4) : std::string());
        if (last) return true;
    }
    return false;
}

bool SmtpChannel::StartTls(const std::string& host, const std::string& caFile) {
    // Bytes that came before the turn were not protected by it: taking them as replies of the
    // TLS dialogue would let anyone on the road speak for the server.
    if (!pending_.empty()) return false;
    auto tls = std::make_unique<Tls>();
    tls->ssl = NewClientConnection(caFile);
    SSL* ssl = tls->ssl.get();
    if (ssl == nullptr || SSL_set_fd(ssl, socket_.Get()) != 1) return false;
    X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
    if (IsIpAddress(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) != 1) return false;
    } else {
        X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_host(check, host.c_str(), 0) != 1 ||
            SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)
            return false;
    }
    const bool ok = SSL_connect(ssl) == 1 && SSL_get_verify_result(ssl) == X509_V_OK;
    ERR_clear_error();
    if (!ok) return false;
    tls_ = std::move(tls);
    return true;
}

} // namespace messagecentre
