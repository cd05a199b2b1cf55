#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// One GET through libcurl's easy interface, into memory or into an open file. The URL text is
// "host:port/path" without a scheme (plain HTTP); a host given with "https://" is fetched over
// TLS with the certificate checked.
//
// A reply whose HTTP status is not 2xx is a failed transfer (CURLE_HTTP_RETURNED_ERROR, 22):
// an error page is never handed over as data.

inline constexpr int kHttpOk = 0;                 // CURLE_OK
inline constexpr int kHttpNoHandle = 2;           // CURLE_FAILED_INIT: no transfer handle
inline constexpr int kHttpBadStatus = 22;         // CURLE_HTTP_RETURNED_ERROR
inline constexpr long kHttpMemTimeoutSeconds = 3; // connection and whole transfer, into memory
inline constexpr long kHttpFileTimeoutSeconds = 5;

// The process-wide client; libcurl's global state is set up once, on first use, and never torn down.
class CHttpClient {
public:
    static CHttpClient& Instance();

    // Bodies are bounded (ReplyMaxBytes into memory, FileMaxBytes into a file: a longer one fails
    // the transfer) and a try never outlasts the thread's TransferDeadline.
    // Appends the body to `out` when the transfer succeeds (nothing on failure). The libcurl code.
    int Get(const std::string& url, std::string& out);
    // Writes the body to `file` as it arrives. The libcurl code.
    int GetToFile(const std::string& url, std::FILE* file);
    // One HTTP/1.0 POST of `body` exactly as given, with these request headers ("Name: value")
    // and user agent; the answer is read and dropped. The whole upload is bounded by
    // UploadMaxSeconds. The libcurl code; nothing is logged.
    int Post(const std::string& url, const std::vector<std::string>& headers, const std::string& userAgent,
             const std::string& body);

    // Developer trace: every later transfer prints libcurl's headers and data to standard output.
    void SetTrace(bool on) { trace_ = on; }

private:
    CHttpClient();
    int Fetch(const std::string& url, std::string* text, std::FILE* file, long timeoutSeconds,
              std::int64_t maxBytes);

    std::atomic<bool> trace_{false};
};

// `host`:`port`/`path` (a leading "/" of the path is not doubled).
std::string Http_BuildUrl(std::string_view host, int port, std::string_view path);

// The URL as it may be logged: the values of secret query keys (token, sign, password) left out.
std::string Http_UrlForLog(std::string_view url);

// GET into the file at `fullPath` (opened "wb"); true when it opened and the transfer succeeded.
// A failed transfer leaves what arrived; the callers with tries remove it.
bool HttpGetToFile(const std::string& url, const std::string& fullPath);
// GET appended to `out`; true when the transfer succeeded.
bool HttpGetToMem(const std::string& url, std::string& out);
