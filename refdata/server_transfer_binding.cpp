/*
 * Hands this module's HTTP download and upload functions to the foundation as one bundle, so
 * foundation code can transfer files without including refdata.
 */
#include "refdata/server_transfer_binding.h"

#include "foundation/server_transfer.h"
#include "refdata/http_transfer.h"
#include "refdata/http_upload.h"

#include <utility>

void Data_InstallServerTransfer() {
    foundation::ServerTransfer transfer;
    transfer.getToMemory = Data_GetJsonDataToMemFromServer;
    transfer.getToFile = Data_GetDataToFileFromServer;
    transfer.uploadFile = HttpUploadFile;
    File_SetServerTransfer(std::move(transfer));
}
