#pragma once

#include <string>

// Strategy packages handed out by the service's pages: the download of a package behind a
// strategy link and its import into the account's strategies. Texts are GBK.

// The web prefix of strategy links: the business server of config.ini as "http://host:port".
// Only links that begin with it are fetched.
std::string Policy_LinkPrefix();

// Fetches the package of `link` from the business server into system/temp/PolicyImport.cz;
// `name` gets everything after the link's first "name=". The relative path of the package, or
// an empty text after "下载策略失败！" (also for a link that does not begin with the prefix).
std::string Policy_DownloadByLink(const std::string& link, std::string& name);

// Unpacks the package (a path relative to the program folder) into the account's folder and
// registers the strategy its ".txt" description names. Mode 2 shows no message; any other mode
// shows "策略已存在！" and "策略导入成功!". True when the strategy was registered.
bool Policy_ImportPackage(const std::string& packagePath, const std::string& name, int mode);
