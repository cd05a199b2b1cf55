#pragma once

// A plug-in library opened by its full path for as long as its owner holds it: unlike the vendor
// libraries, a formula plug-in is unloaded when the entry that uses it is released.

#include <memory>
#include <string>

namespace platform {

class PluginModule {
public:
    // Nothing (see LastError) when the file cannot be loaded.
    static std::unique_ptr<PluginModule> Open(const std::string& fullPath);
    // Why the last Open on this thread failed.
    static std::string LastError();

    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Sets `slot` to the export `name`; false (slot null) when the library lacks it.
    template <class Function> bool Bind(const char* name, Function& slot) const {
        slot = reinterpret_cast<Function>(Symbol(name));
        return slot != nullptr;
    }
    void* Symbol(const char* name) const;

private:
    explicit PluginModule(void* handle) : handle_(handle) {}
    void* handle_;
};

} // namespace platform
