#include "foundation/message_box_hook.h"

#include <mutex>

#include "platform/debug_output.h"

namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

} // namespace

void Sys_SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void Sys_ShowMessageBox(const std::string& gbkText) {
    MessageBoxHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook) {
        hook(gbkText);
    } else {
        // A program without windows: the person who started it reads standard error.
        platform::ErrorOutput(gbkText);
    }
}
