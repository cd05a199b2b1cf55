#pragma once

#include <cstdint>
#include <string>

// The backup of an account's settings folder user/<account>/ on the business server, so the
// settings follow the user to another machine. At the main window's end, when the change mark
// is set, the folder (without the trade database) is packed and uploaded; after a login, when
// the newest backup on the server differs from the last one this machine knows, that backup is
// downloaded and its part below user/<account>/ copied over the account folder. Nothing is shown
// to the user. The transfers go through the installed server transfer (server_transfer.h).

// Paths below the program folder.
std::string File_FileSnapDir();                                     // "system/FileSnap/"
std::string File_FileSnapUserDir(const std::string& account);       // "system/FileSnap/user/<account>/"
std::string ConfigCloud_TempDir();                                  // "system/temp/", the restore staging
std::string ConfigCloud_TempUserDir(const std::string& account);    // "system/temp/user/<account>/"
std::string ConfigCloud_ListFilePath();                             // "system/error/ConfigCloud.json"
std::string ConfigCloud_DownloadTarget();                           // "system/temp/<folder name>.zip"
std::string ConfigCloud_UploadTimePath(const std::string& account); // "user/<account>/uploadtime.log"
// The name of the folder that holds the program file; empty for a program in the root.
std::string Sys_ProgramFolderName();

// Request paths of the list and the download; each value is percent-encoded on its own and the
// values are joined by "|".
std::string UpFile_UpdateFileListUrl(const std::string& userId, const std::string& kind);
std::string UpFile_DownFileUrl(const std::string& name, const std::string& userId, const std::string& kind);

// One read of the backup list, and the upload-time file of a user: the decimal "uptime" of the
// newest backup this machine has seen, followed by a line end.
class UploadTimeRecord {
public:
    explicit UploadTimeRecord(std::string userId);
    ~UploadTimeRecord();

    // Reads the backup list (JSON, "list": [{"uptime": "...", "clname": "..."}...]) at the full
    // path `listPath` and keeps its newest entry (the first of equal times). True when the list
    // names a backup whose time differs from the local one; false for a missing or broken file
    // and for a list without entries (nothing to restore). The upload-time file is not touched.
    bool ReadFileList(const std::string& listPath);
    // The first word of the upload-time file; "0" when the file is missing or empty.
    std::string ReadUploadTime() const;
    // Replaces the upload-time file's content by `text` and a line end.
    void WriteUploadTime(const std::string& text) const;

    const std::string& NewestName() const { return newestName_; }
    int NewestTime() const { return newestTime_; }

private:
    std::string newestName_;
    int newestTime_ = 0;
    std::string userId_;
};

// One backup or restore pass for the logged-in user; made on the stack for each pass.
class ConfigCloud {
public:
    // Reads the business server's address and port and creates the folders the passes use.
    ConfigCloud();
    ~ConfigCloud();
    ConfigCloud(const ConfigCloud&) = delete;
    ConfigCloud& operator=(const ConfigCloud&) = delete;

    // The upload pass (the main window's end). When the change mark is set: snapshot, pack
    // without "tradeData.db", upload, confirm; a confirmed upload records the newest list time
    // and clears the mark, a failed one is logged and keeps the mark for the next exit (the
    // caller does not clear it). True when nothing needed uploading or the upload was confirmed.
    bool UpLoadLocalCfg();

    // The restore pass (after the login and the disclaimer). The account folder as it was is
    // kept in the snapshot folder; a restore copies only what lies below user/<account>/ in the
    // backup, and the newest time is recorded only once the restore went through, so a failed one
    // is tried again at the next login. False only when a needed restore failed.
    bool DownLoadCfg();

    void SetKeyParts(const std::string& userId, const std::string& userKey, const std::string& firstCode,
                     const std::string& secondCode, const std::string& kind);

    // True when the confirmation page's answer begins with "ok".
    bool ConfirmUpload();
    // Fetches the backup list; true (with the newest backup's name and time) when it differs
    // from the one this machine knows.
    bool NeedUpdate(std::string& name, std::string& time);
    bool DownloadBackup(const std::string& name);
    bool UnZipBackupFileToTmpDir();
    bool RecoverUnzipFileToWorkDir();

    std::string GetServerIp() const { return serverIp_; }
    std::uint16_t GetServerPort() const { return serverPort_; }
    std::string GetUserId() const { return userId_; }
    std::string GetUserKey() const { return userKey_; }
    std::string GetFirstCode() const { return firstCode_; }
    std::string GetSecondCode() const { return secondCode_; }
    std::string GetKind() const { return kind_; }
    std::string GetListFileName() const { return listFileName_; }

private:
    void UseLoggedInUser();

    std::string listFileName_ = "ConfigCloud.json";
    std::string serverIp_;
    std::uint16_t serverPort_ = 0;
    std::string userId_;
    std::string userKey_;
    std::string firstCode_;
    std::string secondCode_;
    std::string kind_;
};
