#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The business server transfers that foundation code needs. The HTTP code lives in a higher
// layer, which installs these calls once at program start; until then every call fails.

namespace foundation {

struct ServerTransfer {
    // GET `path` (its query values already encoded) from the server of `serverType`
    // (SERVER_TYPE) into memory, in bounded rounds; appended to `out`, true on success.
    std::function<bool(const std::string& path, std::string& out, int serverType)> getToMemory;
    // GET `path` from the business server into the file `localName` (relative to the program
    // folder); a failed download leaves no file behind.
    std::function<bool(const std::string& path, const std::string& localName)> getToFile;
    // The multipart upload of the file `localPath` to host:port + `page` under `fileName`;
    // true when the server answered 2xx.
    std::function<bool(const std::wstring& host, const std::wstring& page, const std::wstring& localPath,
                       const std::wstring& fileName, std::uint16_t port)>
        uploadFile;
};

} // namespace foundation

// Installs the transfers (replacing any earlier ones); every call takes a copy of the one it makes.
void File_SetServerTransfer(const foundation::ServerTransfer& transfer);

// The installed calls; false (and nothing done) while a call is not installed.
bool File_ServerGetToMemory(const std::string& path, std::string& out, int serverType);
bool File_ServerGetToFile(const std::string& path, const std::string& localName);
bool File_ServerUploadFile(const std::wstring& host, const std::wstring& page, const std::wstring& localPath,
                           const std::wstring& fileName, std::uint16_t port);
