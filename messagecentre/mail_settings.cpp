/*
 * Reads both mail accounts and the settings they share from the program's ini file.
 * Mail_LoadSettings fills a common server record first, and LoadAccount copies it and adds the
 * values of its own section. Loading can also write: a password that comes back with a newly
 * sealed form is stored again in the file.
 */
#include "messagecentre/mail_settings.h"

#include <cctype>
#include <optional>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/protected_secret.h"
#include "foundation/server_table.h"
#include "platform/profile.h"

namespace {

constexpr int kDefaultTimeoutSeconds = 30;

std::string Upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The password in the clear. One entered in the clear (or kept so by an older file) is sealed in
// its place as it is read; a sealed one that does not open gives none, and the login then fails.
std::string ReadPassword(const std::string& ini, const char* section) {
    const std::string stored = platform::ProfileGetString(ini, section, "Password", "");
    if (stored.empty()) return {};
    // Names the entry's place, such as "config.ini/MailAccount1/Password", so the two accounts
    // have different contexts. Renaming a section changes the context of its stored password.
    const std::string context = std::string("config.ini/") + section + "/Password";
    std::optional<foundation::RevealedSecret> revealed = foundation::ProtectedSecret_Reveal(stored, context);
    if (!revealed) {
        File_Log("Mail_LoadSettings", "[%s] Password 无法读取", section);
        return {};
    }
    // Written only when a new sealed form was made. A failed write is just logged; the password is
    // still returned and this mail can go out.
    if (!revealed->reprotected.empty() &&
        !platform::ProfileWriteString(ini, section, "Password", revealed->reprotected))
        File_Log("Mail_LoadSettings", "[%s] Password 未能加密保存", section);
    return std::move(revealed->clear);
}

MailAccount LoadAccount(const std::string& ini, const char* section, const SMailer::MailServer& common) {
    MailAccount account;
    // The copy comes first, because it would overwrite the account's own values if made later.
    account.server = common;
    account.server.host = platform::ProfileGetString(ini, section, "Host", "");
    // Upper or lower case does not matter; every value other than "SMTPS", a misspelt one
    // included, selects STARTTLS.
    account.server.security =
        Upper(platform::ProfileGetString(ini, section, "Security", "STARTTLS")) == "SMTPS"
            ? SMailer::MailSecurity::kSmtps
            : SMailer::MailSecurity::kStartTls;
    // The default port follows from the security mode, so that must be read before the port.
    const int defaultPort = account.server.security == SMailer::MailSecurity::kSmtps ? 465 : 25;
    account.server.port = platform::ProfileGetInt(ini, section, "Port", defaultPort);
    account.sender = platform::ProfileGetString(ini, section, "Sender", "");
    account.server.user = platform::ProfileGetString(ini, section, "User", "");
    account.server.password = ReadPassword(ini, section);
    return account;
}

std::chrono::milliseconds Seconds(const std::string& ini, const char* key) {
    // Zero and negative values fall back to the default, so a timeout is always at least one
    // second.
    const int seconds = platform::ProfileGetInt(ini, "Mail", key, kDefaultTimeoutSeconds);
    return std::chrono::seconds(seconds > 0 ? seconds : kDefaultTimeoutSeconds);
}

} // namespace

MailSettings Mail_LoadSettings() {
    MailSettings settings;
    const std::string ini = File_GetConfigIniPath();
    // Without an ini path both accounts stay at their defaults, with no host or sender taken from
    // a file.
    if (ini.empty()) return settings;
    SMailer::MailServer common;
    common.caFile = platform::ProfileGetString(ini, "Mail", "CaFile", "");
    // Emptiness is tested first, as front() on an empty string is undefined; an empty entry also
    // stays empty instead of becoming the program folder.
    if (!common.caFile.empty() && common.caFile.front() != '/')
        common.caFile = File_GetAppPath() + common.caFile;
    common.connectTimeout = Seconds(ini, "ConnectTimeoutSeconds");
    common.receiveTimeout = Seconds(ini, "ReceiveTimeoutSeconds");
    settings.first = LoadAccount(ini, "MailAccount1", common);
    settings.second = LoadAccount(ini, "MailAccount2", common);
    return settings;
}
