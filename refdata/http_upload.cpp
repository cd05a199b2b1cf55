#include "refdata/http_upload.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/server_table.h"
#include "foundation/str_convert.h"
#include "refdata/http_client.h"

namespace {

constexpr const char* kUploadBoundary = "-----------------------------33810676304678";
constexpr const char* kUploadAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:22.0) Gecko/20100101 Firefox/22.0";

// The upload page of the Referer header, and the key it carries (a setting with the old default).
constexpr const char* kRefererPage = "/cl/CLUpdateFile.ashx?appKey=";
constexpr const char* kRefererAppKeyDefault = "of8|VYB|81778890|nurl";

std::string ReadSetting(const char* key, const char* fallback) {
    const std::string value = File_ReadProfileString("Defaults", key, File_GetConfigIniPath());
    return value.empty() ? fallback : value;
}

std::vector<std::string> UploadHeaders() {
    std::vector<std::string> headers = {std::string("Content-Type: multipart/form-data; boundary=") +
                                        kUploadBoundary};
    // Sent only where a server is set for it ([Defaults] UploadRefererServer of config.ini).
    const std::string refererServer = ReadSetting("UploadRefererServer", "");
    if (!refererServer.empty())
        headers.push_back("Referer: http://" + refererServer + kRefererPage +
                          ReadSetting("UploadRefererAppKey", kRefererAppKeyDefault));
    headers.push_back("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    headers.push_back("Accept-Language: zh-cn,zh;q=0.8,en-us;q=0.5,en;q=0.3");
    headers.push_back("Accept-Encoding: gzip, deflate");
    headers.push_back("Expect:"); // the body goes at once, as the peer expects of HTTP/1.0
    return headers;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    std::ifstream in(Str_MakeString(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The five pieces of the body: boundary, part headers, the file's bytes, closing boundary.
std::string MultipartBody(const std::string& fileName, const std::string& fileBytes) {
    std::string body;
    body += std::string("--") + kUploadBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"fileupload\"; filename=\"" + fileName + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += fileBytes;
    body += std::string("\r\n--") + kUploadBoundary + "--\r\n";
    return body;
}

} // namespace

bool HttpUploadFile(const std::wstring& host, const std::wstring& page, const std::wstring& localPath,
                    const std::wstring& fileName, std::uint16_t port) {
    const std::string name = Str_MakeString(fileName);
    if (name.find_first_of("\"\r\n") != std::string::npos) return false;
    std::string bytes;
    if (!ReadWholeFile(localPath, bytes) || bytes.empty()) return false;
    const std::string url = Http_BuildUrl(Str_MakeString(host), port, Str_MakeString(page));
    return CHttpClient::Instance().Post(url, UploadHeaders(), kUploadAgent, MultipartBody(name, bytes)) ==
           kHttpOk;
}
