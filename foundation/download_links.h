#pragma once

#include <string>
#include <vector>

// The strategies an account downloaded from the service, kept in the account's database
// user/<account>/downloadformula (table downloadLink: formulaName, Link, downloadTime). The
// database is a copy of its template and never created here: a missing file makes every
// operation answer false.

// user/<account>/<fileName>, relative to the program folder.
std::wstring File_GetUserDbPath(const std::string& account, const std::string& fileName);

// The service's formula download page that handed-out links point at: the setting
// FormulaDownloadPage of [Defaults] in config.ini, by default the business server's
// "/UpFile/CLFileB.aspx?".
std::string File_GetFormulaDownloadPage();

// Inserts one row (a second row of the same name is not checked for).
bool File_AddDataToDownloadLink(const std::wstring& formulaName, const std::wstring& link, int downloadTime,
                                const std::string& account);
// Deletes every row of the name.
bool File_DelDataFromDownloadLink(const std::wstring& formulaName, const std::string& account);
// Appends one element per row to each list (the lists are not emptied first). A link's query
// from its "name=" on is put behind the download page; a link without "name=" is handed out as
// stored. True when at least one row was read.
bool File_GetDataFromDownloadLink(std::vector<std::wstring>& names, std::vector<std::wstring>& links,
                                  std::vector<int>& times, const std::string& account);
