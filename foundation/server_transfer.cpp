#include "foundation/server_transfer.h"

#include <utility>

namespace {

ServerTransfer& Installed() {
    static ServerTransfer transfer;
    return transfer;
}

} // namespace

void File_SetServerTransfer(ServerTransfer transfer) {
    Installed() = std::move(transfer);
}

const ServerTransfer& File_GetServerTransfer() {
    return Installed();
}

bool File_ServerGetToMemory(const std::string& path, std::string& out, int serverType) {
    const auto& call = Installed().getToMemory;
    return call && call(path, out, serverType);
}

bool File_ServerGetToFile(const std::string& path, const std::string& localName) {
    const auto& call = Installed().getToFile;
    return call && call(path, localName);
}

bool File_ServerUploadFile(const std::wstring& host, const std::wstring& page, const std::wstring& localPath,
                           const std::wstring& fileName, std::uint16_t port) {
    const auto& call = Installed().uploadFile;
    return call && call(host, page, localPath, fileName, port);
}
