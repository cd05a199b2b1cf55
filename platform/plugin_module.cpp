#include "platform/plugin_module.h"

#include <dlfcn.h>

namespace platform {

namespace {
thread_local std::string t_lastError;
}

std::unique_ptr<PluginModule> PluginModule::Open(const std::string& fullPath) {
    // Local binding: each plug-in keeps its own copy of the runtime's inline code.
    void* handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        t_lastError = error ? error : "dlopen failed";
        return nullptr;
    }
    return std::unique_ptr<PluginModule>(new PluginModule(handle));
}

std::string PluginModule::LastError() {
    return t_lastError;
}

PluginModule::~PluginModule() {
    dlclose(handle_);
}

void* PluginModule::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

} // namespace platform
