/*
 * Ends the suite's running programs before a roll-back. One function gives the fixed list of file
 * names and display names; the other walks such a list in order and matches processes by full
 * path.
 */
#include "revert/suite_programs.h"

#include "foundation/edition.h"
#include "foundation/str_convert.h"
#include "platform/process.h"
#include "revert/revertor_log.h"
#include "ui/seam.h"
#include "ui/text.h"

std::vector<SuiteProgram> Revertor_BuildCloseList() {
    return {
        {Str_MakeString(Sys_GetZephdeskExeName()), "ZEP期货交易系统"},
        {Str_MakeString(Sys_GetAssaydeskExeName()), "评测系统"},
        {Str_MakeString(Sys_GetNotehubExeName()), "消息中心"},
        {Str_MakeString(Sys_GetScribwellExeName()), "策略编辑器"},
        {Str_MakeString(Sys_GetUpdaterExeName()), "ZEP更新程序"},
        {Str_MakeString(Sys_GetMirrordeskExeName()), "跟单系统"},
        {Str_MakeString(Sys_GetTunesmithExeName()), "策略优化"},
        {Str_MakeString(Sys_GetStratsmithExeName()), "快捷组合策略生成器"},
        {"Runrelay", "指令中转程序"},
    };
}

bool Revertor_CloseWindows(const std::vector<SuiteProgram>& list, const std::string& programFolder,
                           int graceMilliseconds) {
    bool closed = true;
    for (const SuiteProgram& program : list) {
        // The two strings are simply joined, so `programFolder` must end with a slash.
        const std::string path = programFolder + program.fileName;
        const std::vector<pid_t> running = platform::FindOwnProcessesOfFile(path);
        if (running.empty()) continue;
        bool ended = true;
        // The call stands left of `&&`, so a process that stays does not keep the later ones from
        // being ended.
        for (pid_t pid : running)
            ended = platform::EndProcessOfFile(pid, path, graceMilliseconds) != platform::ProcessEnd::kStillRunning &&
                    ended;
        if (!ended) {
            ui::MessageBox(ui::Text_FromGbk(program.displayName + "关闭失败！"));
            closed = false;
        }
        // Reached after a failure too: the line means the program was found running, not that it
        // ended.
        Revertor_WriteLog("Close " + program.fileName);
    }
    return closed;
}
