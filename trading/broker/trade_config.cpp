/*
 * Locates the settings file and fills the connection fields from one section, dropping a password
 * whose file group or others can access.
 */
#include "trading/broker/trade_config.h"

#include <sys/stat.h>

#include <filesystem>

#include "foundation/log_writer.h"
#include "platform/program_dir.h"

std::string Trade_GetConfigPath() {
    const std::string path = platform::ProgramDir() + "Hq_Config.ini";
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

bool Trade_ReadConnectionSection(std::string_view section, ConnectionSettings& settings) {
    const std::string file = Trade_GetConfigPath();
    if (file.empty()) return false;
    quoteport::ReadConnectionFields(file, section, settings);
    struct stat info {};
    // Mode 0640 leaves 040 under the mask and drops the password, 0600 leaves 0; a failed stat
    // drops it too.
    if (!settings.Password.empty() && (::stat(file.c_str(), &info) != 0 || (info.st_mode & 077) != 0)) {
        settings.Password.clear();
        File_Log("Trade_ReadConnectionSection", "Hq_Config.ini 可被他人读取,不使用其中的密码 (chmod 600)");
    }
    return !settings.User.empty();
}
