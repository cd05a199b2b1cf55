#pragma once

#include <string>

// Strategy packages of the maker's web service: a page hands over a link, the package (a zip
// archive with the strategy's files and one ".txt" description) is downloaded, checked, unpacked
// into the user's folder system/user/<account>/ and registered in the user's formula database.

// Downloads the link's package into system/temp/PolicyImport.cz; the path relative to the program
// folder when a file arrived, else empty (after "下载策略失败！"). `name` gets the text after the
// link's first "name=". The web prefix of the links is the setting [Defaults] PolicyLinkPrefix
// of config.ini.
std::string Policy_DownloadByLink(const std::string& link, std::string& name);

// The limits a package must keep to be unpacked.
inline constexpr std::size_t kPolicyPackageMaxEntries = 256;
inline constexpr unsigned long long kPolicyPackageMaxBytes = 64ull * 1024 * 1024;

// Unpacks and registers the package at `packagePath` (relative to the program folder) for the
// logged-in account; true when the strategy was registered. Mode 2 shows no messages. Refused,
// without touching the user's folder: an archive over the limits or with an entry outside its
// folder or a link, a package without a description or with a name that cannot name a file, a
// strategy already registered ("策略已存在！") and a package that would replace a file the user's
// folder holds.
bool Policy_ImportPackage(const std::string& packagePath, const std::string& strategyName, int mode);
