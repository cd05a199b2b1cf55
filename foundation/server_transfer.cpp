/*
 * Keeps one installed set of transfer calls behind a lock and forwards each request to the
 * matching one, so that code here can ask for a transfer without depending on the HTTP layer.
 */
#include "foundation/server_transfer.h"

#include "foundation/locked_value.h"

namespace {

foundation::LockedValue<foundation::ServerTransfer>& Installed() {
    static foundation::LockedValue<foundation::ServerTransfer> transfer;
    return transfer;
}

} // namespace

void File_SetServerTransfer(const foundation::ServerTransfer& transfer) {
    Installed().Set(transfer);
}

bool File_ServerGetToMemory(const std::string& path, std::string& out, int serverType) {
    // `call` is a copy, so a replacement installed during the transfer does not disturb it. It is
    // tested first because calling an empty std::function throws.
    const auto call = Installed().Get().getToMemory;
    return call && call(path, out, serverType);
}

bool File_ServerGetToFile(const std::string& path, const std::string& localName) {
    const auto call = Installed().Get().getToFile;
    return call && call(path, localName);
}

bool File_ServerUploadFile(const std::wstring& host, const std::wstring& page, const std::wstring& localPath,
                           const std::wstring& fileName, std::uint16_t port) {
    const auto call = Installed().Get().uploadFile;
    return call && call(host, page, localPath, fileName, port);
}
