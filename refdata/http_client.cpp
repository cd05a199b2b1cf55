/*
 * Runs HTTP transfers through libcurl, each on a fresh handle that is freed when the call returns.
 * GETs meet in Fetch, which sets time-outs and size bounds and passes a stack-held sink to the
 * write callbacks; these refuse bodies with a bad status or too many bytes, and Run turns the
 * outcome into one result code. POST shares the handle set-up and Run but drops the reply. The
 * singleton must be obtained first, since its constructor initialises libcurl. URL helpers build
 * request addresses and mask secret query values before they reach the log.
 */
#include "refdata/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <memory>

#include "foundation/log_writer.h"
#include "refdata/transfer_limits.h"

namespace {

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

// Where one transfer's body goes; the status is checked before the first byte is taken.
struct HttpSink {
    // Lets the write callbacks ask for the response status while the transfer is still running.
    CURL* handle = nullptr;
    // One of `text` and `file` is set, matching the write callback that Fetch chooses.
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    std::int64_t maxBytes = 0;
    std::int64_t taken = 0;
    // Tells a refusal for size from other write failures, which libcurl reports with the same
    // code.
    bool tooLong = false;
};

// False (and the sink marked) when `bytes` more would take the body beyond its bound.
bool Fits(HttpSink& sink, std::size_t bytes) {
    // A body of exactly maxBytes passes. With a bound of 100 and 90 taken, 10 more fit while 11
    // mark the sink and leave `taken` at 90.
    if (sink.taken + static_cast<std::int64_t>(bytes) > sink.maxBytes) {
        sink.tooLong = true;
        return false;
    }
    sink.taken += static_cast<std::int64_t>(bytes);
    return true;
}

bool IsGoodStatus(long status) {
    return status >= 200 && status <= 299;
}

bool StatusRefused(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A status still at 0, with no response code received, counts as refused too.
    return !IsGoodStatus(status);
}

// Taking fewer bytes than offered ends the transfer: so does an error status or a missing target.
std::size_t HttpWriteToString(char* data, std::size_t size, std::size_t count, void* context) {
    auto* sink = static_cast<HttpSink*>(context);
    // Fits comes last because it also counts the bytes; they must not be counted when an earlier
    // test refuses them.
    if (!sink || !sink->text || !data || StatusRefused(sink->handle) || !Fits(*sink, size * count)) return 0;
    sink->text->append(data, size * count);
    return size * count;
}

std::size_t HttpWriteToFile(char* data, std::size_t size, std::size_t count, void* context) {
    auto* sink = static_cast<HttpSink*>(context);
    if (!sink || !sink->file || StatusRefused(sink->handle) || !Fits(*sink, size * count)) return 0;
    // fwrite answers in items, libcurl expects bytes, hence the multiplication. A full disk gives
    // a smaller number, which ends the transfer with a write error.
    return std::fwrite(data, size, count, sink->file) * size;
}

// The data is not zero-terminated, so the print is bounded by `size`. libcurl requires 0 as the
// answer.
int HttpTraceCallback(CURL*, curl_infotype type, char* data, std::size_t size, void*) {
    const char* kind = nullptr;
    switch (type) {
    case CURLINFO_HEADER_IN:
        kind = "[HEADER_IN]";
        break;
    case CURLINFO_HEADER_OUT:
        kind = "[HEADER_OUT]";
        break;
    case CURLINFO_DATA_IN:
        kind = "[DATA_IN]";
        break;
    case CURLINFO_DATA_OUT:
        kind = "[DATA_OUT]";
        break;
    default:
        return 0;
    }
    std::printf("%s%.*s\n", kind, static_cast<int>(size), data);
    return 0;
}

bool IsSecretKey(std::string_view key) {
    // The whole key must match, ignoring case: "Token" is secret, "tokens" is not. The length is
    // compared first because a string_view has no terminator to stop at.
    for (const char* secret : {"token", "sign", "password"})
        if (key.size() == std::char_traits<char>::length(secret) &&
            strncasecmp(key.data(), secret, key.size()) == 0)
            return true;
    return false;
}

struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Claims every byte as taken. Without a write function libcurl would print the reply to standard
// output.
std::size_t HttpDiscard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// A handle with what every transfer sets: the URL, the trace and no signals for the time-outs.
CurlHandle NewHandle(const std::string& url, bool trace) {
    CurlHandle handle(curl_easy_init());
    if (!handle) return handle;
    CURL* curl = handle.get();
    if (trace) {
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, HttpTraceCallback);
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Without this, libcurl may use a signal to time out name lookups, which is unsuitable for a
    // program with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    return handle;
}

// Runs the transfer; a reply with a status other than 2xx is CURLE_HTTP_RETURNED_ERROR.
CURLcode Run(CURL* curl, long& status) {
    CURLcode result = curl_easy_perform(curl);
    status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A callback that refuses an error page makes libcurl report a write error, and a 404 without
    // a body even ends as CURLE_OK; both become the HTTP error here. Other failures, such as a
    // time-out, keep their own code.
    if ((result == CURLE_OK || result == CURLE_WRITE_ERROR) && status != 0 && !IsGoodStatus(status))
        result = CURLE_HTTP_RETURNED_ERROR;
    return result;
}

} // namespace

CHttpClient& CHttpClient::Instance() {
    static CHttpClient client;
    return client;
}

CHttpClient::CHttpClient() {
    // Runs inside the construction of the static in Instance, which the language performs once
    // even when threads race, so it precedes every handle made by the members.
    curl_global_init(CURL_GLOBAL_ALL);
}

int CHttpClient::Get(const std::string& url, std::string& out) {
    // Filled apart so that a transfer cut short leaves the caller's text as it was.
    std::string body;
    const int result = Fetch(url, &body, nullptr, kHttpMemTimeoutSeconds, Http_GetLimits().replyMaxBytes);
    if (result == kHttpOk) out += body;
    return result;
}

int CHttpClient::GetToFile(const std::string& url, std::FILE* file) {
    return Fetch(url, nullptr, file, kHttpFileTimeoutSeconds, Http_GetLimits().fileMaxBytes);
}

int CHttpClient::Fetch(const std::string& url, std::string* text, std::FILE* file, long timeoutSeconds,
                       std::int64_t maxBytes) {
    // A try gets its own time-out, cut to what is left of the thread's deadline.
    long timeoutMs = timeoutSeconds * 1000;
    // No value means the thread has no deadline. A spent one must return here: libcurl reads a
    // time-out of 0 as "use the default", not as "already over".
    if (const auto left = TransferDeadline::Remaining()) {
        if (left->count() == 0) {
            File_Log("CHttpClient::Get", "下载时限已到,不再请求 %s", Http_UrlForLog(url).c_str());
            return CURLE_OPERATION_TIMEDOUT;
        }
        // With 3 seconds allowed and 1200 ms left on the deadline, the try gets 1200 ms.
        timeoutMs = std::min<long>(timeoutMs, static_cast<long>(left->count()));
    }
    CurlHandle handle = NewHandle(url, trace_);
    if (!handle) return kHttpNoHandle;
    CURL* curl = handle.get();
    // libcurl keeps only the address of this object, so it has to stay alive until Run returns.
    HttpSink sink{curl, text, file, maxBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, text ? HttpWriteToString : HttpWriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Rejects a body whose announced length is too large before any of it is read. Replies without
    // a length get past this and are stopped by Fits.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);

    long status = 0;
    const CURLcode result = Run(curl, status);
    // Tested first, because a body refused for size otherwise looks like a plain write error.
    if (sink.tooLong || result == CURLE_FILESIZE_EXCEEDED)
        File_Log("CHttpClient::Get", "应答超过%lld字节,已放弃 %s", static_cast<long long>(maxBytes),
                 Http_UrlForLog(url).c_str());
    else if (result == CURLE_HTTP_RETURNED_ERROR)
        File_Log("CHttpClient::Get", "下载文件错误信息 pError=%s %ld", curl_easy_strerror(result), status);
    else if (result != CURLE_OK)
        File_Log("CHttpClient::Get", "下载文件错误信息 pError=%s", curl_easy_strerror(result));
    return result;
}

int CHttpClient::Post(const std::string& url, const std::vector<std::string>& headers,
                      const std::string& userAgent, const std::string& body) {
    CurlHandle handle = NewHandle(url, trace_);
    if (!handle) return kHttpNoHandle;
    CURL* curl = handle.get();
    CurlList list;
    for (const std::string& header : headers) {
        // On failure the old list is unchanged and `list` still frees it. On success the returned
        // head covers the old nodes, so ownership is released before the reset to avoid freeing
        // them twice.
        curl_slist* longer = curl_slist_append(list.get(), header.c_str());
        if (!longer) return kHttpNoHandle;
        list.release();
        list.reset(longer);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body or the header list; both must live until Run returns. The
    // explicit size below lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpDiscard);
    // A large archive may take long; a connection that stops moving is given up.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kHttpFileTimeoutSeconds);
    // Gives up when the speed stays below 1 byte a second for 30 seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    // A peer trickling a few bytes a second is never "stalled": the whole upload is bounded too.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(Http_GetLimits().uploadMaxSeconds));
    long status = 0;
    return Run(curl, status);
}

std::string Http_BuildUrl(std::string_view host, int port, std::string_view path) {
    // Strips all leading slashes: "h", 80 and "//a/b" give "h:80/a/b", and an empty path gives
    // "h:80/".
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::string url(host);
    url += ':';
    url += std::to_string(port);
    url += '/';
    url += path;
    return url;
}

std::string Http_UrlForLog(std::string_view url) {
    const auto mark = url.find('?');
    if (mark == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, mark + 1));
    std::string_view query = url.substr(mark + 1);
    // Goes through the query pair by pair, keeping the key and "=" of a secret:
    // "h/p?id=1&token=abc&x" becomes "h/p?id=1&token=&x".
    while (true) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && IsSecretKey(pair.substr(0, equals)))
            out += pair.substr(0, equals + 1);
        else
            out += pair;
        // Must leave before the prefix is removed: npos + 1 wraps to 0, and the loop would never
        // end.
        if (end == std::string_view::npos) break;
        out += '&';
        query.remove_prefix(end + 1);
    }
    return out;
}

bool HttpGetToFile(const std::string& url, const std::string& fullPath) {
    // Opening truncates the file, so a repeated try starts from empty. It is closed on return,
    // before a caller removes it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fullPath.c_str(), "wb"), std::fclose);
    if (!file) return false;
    return CHttpClient::Instance().GetToFile(url, file.get()) == kHttpOk;
}

bool HttpGetToMem(const std::string& url, std::string& out) {
    return CHttpClient::Instance().Get(url, out) == kHttpOk;
}
