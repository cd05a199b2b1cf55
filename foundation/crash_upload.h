#pragma once

#include <string>
#include <vector>

// The upload of crash dumps at the next login. The login dialog runs, on one object:
//   CrashUpload upload;
//   if (upload.HasDumps(upload.ErrorFolder())) { upload.PackDumps(); upload.Upload(); upload.Cleanup(); }
// PackDumps packs the dumps (.dmp) and reports (.RPT) lying directly in system/error/ into
// Temp/Dump.zip; Upload renames it Dump<YYYYMMDDhhmmss>.zip, posts it to the business server's
// "/UpFile/UpdateFile.ashx?appKey=000|<account>|<version>|000|err" and asks
// "/UpFile/UpdateReturn.ashx?appKey=<account>|err" for the confirmation; Cleanup removes the
// archive and, only when the server confirmed, the files the archive holds. Logs, crash.txt,
// the message store and anything else in the folder are never packed nor removed, and a failed
// upload removes no dump, so the next login tries again. Nothing is shown or logged.
class CrashUpload {
public:
    // Takes the account of the login history ("Recent"; empty when there is none).
    CrashUpload();
    ~CrashUpload();
    CrashUpload(const CrashUpload&) = delete;
    CrashUpload& operator=(const CrashUpload&) = delete;

    // "system/error", relative to the program folder.
    const std::string& ErrorFolder() const { return errorFolder_; }

    // True when `folder` (relative to the program folder) holds a file whose name ends in
    // ".dmp" directly inside it; false also when it cannot be listed.
    bool HasDumps(const std::string& folder) const;
    // Packs the dumps and reports into the archive (the staging folder made when missing); false
    // when there is none or the archive cannot be written whole.
    bool PackDumps();
    // Uploads the archive; true when it was sent and the confirmation begins with "ok".
    bool Upload();
    // Removes the archive, and the packed files after a confirmed upload; true.
    bool Cleanup();

private:
    std::string errorFolder_ = "system/error";
    std::string archiveName_ = "Dump.zip";
    std::string stagingFolder_ = "Temp/";
    std::string firstCode_ = "000";
    std::string account_;
    std::string secondCode_ = "000";
    std::string kind_ = "err";

    std::vector<std::string> packed_; // names, in the error folder, of the files the archive holds
    std::string archivePath_;         // full path of the archive while it exists
    bool confirmed_ = false;
};
