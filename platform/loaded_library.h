#pragma once

// A vendor library loaded at run time by its full path and bound by entry-point name. A
// library once loaded stays loaded until the process ends: a vendor's own threads may run on
// after the code that used it has stopped.

#include <string>

class LoadedLibrary {
public:
    // The library file at `fullPath`; nullptr when it cannot be loaded (see LastError). Loading
    // a path again gives the same object.
    static const LoadedLibrary* Load(const std::string& fullPath);
    // Why the last Load on this thread failed.
    static std::string LastError();
    // The folder (ending with "/") of the loaded file that holds the code or data at `address`;
    // empty when none does. A module loaded by path learns its own folder this way.
    static std::string FolderOf(const void* address);

    // The entry point `name`, or nullptr.
    void* EntryPoint(const char* name) const;

    // Sets `slot` to the entry point `name`; false (slot null) when the library lacks it.
    template <class Function> bool Bind(const char* name, Function& slot) const {
        slot = reinterpret_cast<Function>(EntryPoint(name));
        return slot != nullptr;
    }

    explicit LoadedLibrary(void* handle) : handle_(handle) {}

private:
    void* handle_;
};
