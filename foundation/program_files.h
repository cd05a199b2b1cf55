#pragma once

#include <string>

// Files of the installation (not of a user), named by number so a file moves by one entry.
enum SysFileNo : int {
    kFileInstrument = 0,       // update/Instrument.json
    kFileHoliday = 1,          // update/holiday.json
    kFileSysSet = 2,           // config/sysset.json
    kFileUpdateTime = 3,       // update/FileUpdateTime.json
    kFileTest = 4,             // config/test.json
    kFileRiskAssessment = 5,   // update/RiskAssessment.json
    kFileSaveTopCode = 6,      // config/SaveTopCode.json
    kFileServerData = 7,       // update/ServerData.json
    kFileErrorDir = 8,         // system/error/ (a folder)
    kFileSettingQuotation = 9, // config/SettingQuotation.json
    kFileOneYearGoods = 10,    // update/OneYearGoods.json
};

// Makes the table available (File_Init does this); while it is detached every numbered
// operation answers false or an empty text.
void File_AttachProgramFiles();

bool File_UpdateFileExist(int fileNo);
bool File_ReadUpdateFile(std::string& out, int fileNo);
std::string File_GetUpdateFileName(int fileNo);
std::string File_GetSettingQuotationPath();

// Forgets every cached value of config/sysset.json; true.
bool File_InitSysSet();
// The text of `key` in config/sysset.json, cached once read from a valid file; empty when the
// file or the key is missing or the file is not JSON (which is then read again next time).
std::string File_GetSysSetValue(const std::string& key);

// The release step at shutdown: detaches the program file table.
void File_ClearFormulaList();

// The update check's versions: "flag", "ver" and "Debug.zip" of update/Updater.json and "ver" of
// update/Update.json. The flag answered is always "1". Outputs of a file that cannot be loaded
// keep what they held.
void File_ReadUpdaterInfo(std::string& flag, std::string& installedVersion, std::string& serverVersion,
                          std::string& packageName);
// `folder` + "update/Updater.json".
std::string File_GetUpdaterJsonPath(const std::string& folder);
