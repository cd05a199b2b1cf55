#pragma once

#include <string>

// Settings that name an outside server or account. Each is read from the section [Defaults] of
// config/config.ini (keys as the function names) and has a built-in default when it is not set
// there; none is a literal anywhere else in the code.

// Business server used when config.ini names none (default "127.0.0.1").
std::string DefaultBusinessServer();
// Account of the data downloads before a user has logged in (default "guest").
std::string DefaultPreLoginAccount();
// Password of that account, six digits (default "907381"). Secret: never logged.
std::string DefaultPreLoginPassword();
// Token of the quote-server login (default "907381"). Secret: never logged.
std::string QuoteLoginToken();
// The two key texts of a strategy upload that stand where a digest and a password belong
// (defaults "md5" and "pwd"). The upload page checks neither: it is unauthenticated.
std::string PublishKeyDigest();
std::string PublishKeyPassword();
// The supervision telephone number of the publishing rules (none by default).
std::string SupervisionPhone();
