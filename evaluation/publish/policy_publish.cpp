/*
 * Takes an offer through steps that each need the one before: check the texts, pack the strategy,
 * upload the archive, ask the server to confirm. The first step that fails decides the outcome and
 * ends the run. The calls block, so the form runs them on a worker thread.
 */
#include "evaluation/publish/policy_publish.h"

#include <filesystem>

#include "editor/store/script_catalogue.h"
#include "editor/store/script_package.h"
#include "foundation/default_settings.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/upfile_urls.h"
#include "refdata/http_transfer.h"
#include "refdata/http_upload.h"

namespace fs = std::filesystem;

namespace {

constexpr char kTag[] = "CDlgPolicyPubEditor::OnBnClickedPublish";

} // namespace

// This order is the order of the upload's data, so moving an entry changes what the server
// receives in each place.
std::vector<std::wstring> PolicyOffer::Fields() const {
    return {name, contract, holding, style, rentOrSale, discountPrice, marketPrice, description};
}

std::string Policy_ArchivePath(const std::string& functionName) {
    return File_GetAppPath() + "system/temp/" + functionName + ".cz";
}

PublishOutcome Policy_Publish(const PolicyOffer& offer, const std::string& userId) {
    const std::vector<std::wstring> fields = offer.Fields();
    // The bar separates the fields in the upload address: a description of "one|two" would arrive
    // as two fields and make nine out of eight.
    for (const std::wstring& field : fields)
        if (field.find(L'|') != std::wstring::npos) return PublishOutcome::FieldRefused;
    // The user id has to pass as a single name component before any catalogue is opened.
    if (!File_CheckNameComponent(kTag, userId)) return PublishOutcome::NotPacked;
    // The editor's catalogues of the user, read afresh: a strategy compiled since shows.
    if (!Script_OpenDatabases()) return PublishOutcome::Refused;

    std::string archive, fileName;
    // Called by the export with the function's name, and notes the archive and file name for the
    // upload: "mine" gives system/temp/mine.cz under the program folder.
    const auto target = [&](const std::string& name) -> std::string {
        archive = Policy_ArchivePath(name);
        fileName = name + ".cz";
        std::error_code ec;
        fs::create_directories(fs::path(archive).parent_path(), ec);
        // An archive of an earlier publishing never goes out in place of this one.
        fs::remove(archive, ec);
        // An empty path tells the export that there is no usable target. Removing a file that does
        // not exist is no error, so a first publishing passes.
        return ec || fs::exists(archive, ec) ? std::string() : archive;
    };
    switch (Script_ExportPackage(false, {}, offer.name, target)) {
    case PackageResult::Done:
        break;
    case PackageResult::Refused:
        return PublishOutcome::Refused;
    case PackageResult::Cancelled:
    case PackageResult::Failed:
        File_Log(kTag, "策略包未生成 %s", archive.c_str());
        return PublishOutcome::NotPacked;
    }
    std::error_code ec;
    // A result of Done is not enough: the archive has to be there as a regular file before the
    // server is contacted.
    if (!fs::is_regular_file(archive, ec)) return PublishOutcome::NotPacked;

    std::string host;
    int port = 0;
    // The port is later cast to 16 bits, where 65536 would turn into 0.
    if (!File_GetSeverValue(host, port, kBusinessServer) || port <= 0 || port > 65535)
        return PublishOutcome::NotUploaded;
    const std::wstring user = Fun_GbkToUnicode(userId);
    const std::wstring page = UpFile_PolicyUpdateFileUrl(
        {Fun_GbkToUnicode(PublishKeyDigest()), user, Fun_GbkToUnicode(PublishKeyPassword()), L"0", L"user"},
        fields);
    if (!HttpUploadFile(Fun_GbkToUnicode(host), page, Fun_GbkToUnicode(archive), Fun_GbkToUnicode(fileName),
                        static_cast<std::uint16_t>(port))) {
        File_Log(kTag, "策略包上传失败 %s", fileName.c_str());
        return PublishOutcome::NotUploaded;
    }
    std::string reply;
    const bool answered = Data_GetJsonDataToMemFromServer(
        Fun_UnicodeToGbk(UpFile_UpdateReturnUrl(user, L"user")), reply, kBusinessServer);
    // Compares the first two characters, case included: "ok, 已发布" confirms, while "OK", "o" and an
    // empty reply do not.
    const bool confirmed = answered && reply.compare(0, 2, "ok") == 0;
    File_Log(kTag, "策略发布 %s %s", fileName.c_str(), confirmed ? "成功" : "失败");
    return confirmed ? PublishOutcome::Published : PublishOutcome::NotConfirmed;
}
