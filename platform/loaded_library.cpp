/*
 * Keeps one process-wide table of opened libraries keyed by the exact path text, so a repeated
 * Load finds the first object.
 */
#include "platform/loaded_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex g_lock;
// Set only by a failing Load; a later success leaves the old text.
thread_local std::string t_lastError;

// The handles are never closed.
std::map<std::string, std::unique_ptr<LoadedLibrary>>& Libraries() {
    static std::map<std::string, std::unique_ptr<LoadedLibrary>> libraries;
    return libraries;
}

} // namespace

const LoadedLibrary* LoadedLibrary::Load(const std::string& fullPath) {
    std::lock_guard guard(g_lock);
    auto& libraries = Libraries();
    if (auto it = libraries.find(fullPath); it != libraries.end()) return it->second.get();
    // Undefined functions fail here rather than at a later call, and the library's symbols stay
    // out of other libraries' lookups.
    void* handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        t_lastError = error ? error : fullPath;
        return nullptr;
    }
    return (libraries[fullPath] = std::make_unique<LoadedLibrary>(handle)).get();
}

std::string LoadedLibrary::LastError() {
    return t_lastError;
}

std::string LoadedLibrary::FolderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::string folder = std::filesystem::path(info.dli_fname).parent_path().string();
    // "/opt/a/lib.so" gives "/opt/a/"; a bare file name has no parent and stays empty.
    return folder.empty() ? folder : folder + "/";
}

void* LoadedLibrary::EntryPoint(const char* name) const {
    return dlsym(handle_, name);
}
