/*
 * Works out from the running program's own file name which edition it belongs to, and builds the
 * names of the sibling programs to match. The name getters go through EditionName, which asks for
 * the edition again on every call, so nothing is cached here. The names carry neither folder nor
 * extension.
 */
#include "foundation/edition.h"

#include "platform/program_dir.h"

namespace {

std::wstring EditionName(const wchar_t* program) {
    std::wstring name = program;
    if (Sys_IsSpEdition()) name += L"_Sp";
    return name;
}

} // namespace

bool Sys_IsSpEditionName(std::string_view programFileName) {
    // Starting at 1 keeps a leading mark from counting: "_sp" answers false, "a_sp" true. Writing
    // pos + 3 avoids size() - 3, which would wrap around for a shorter name.
    for (std::size_t pos = 1; pos + 3 <= programFileName.size(); ++pos) {
        const char s = programFileName[pos + 1], p = programFileName[pos + 2];
        if (programFileName[pos] == '_' && (s == 's' || s == 'S') && (p == 'p' || p == 'P')) return true;
    }
    return false;
}

// Only the file name counts: a folder whose name holds "_sp" does not change the edition.
bool Sys_IsSpEdition() {
    return Sys_IsSpEditionName(platform::ProgramFileName());
}

std::wstring Sys_GetZephdeskExeName() {
    return EditionName(L"Zephdesk");
}
std::wstring Sys_GetScribwellExeName() {
    return EditionName(L"Scribwell");
}
std::wstring Sys_GetAssaydeskExeName() {
    return EditionName(L"Assaydesk");
}
std::wstring Sys_GetStratsmithExeName() {
    return EditionName(L"Stratsmith");
}
std::wstring Sys_GetTunesmithExeName() {
    return EditionName(L"Tunesmith");
}
std::wstring Sys_GetMirrordeskExeName() {
    return EditionName(L"Mirrordesk");
}
std::wstring Sys_GetNotehubExeName() {
    return EditionName(L"Notehub");
}
std::wstring Sys_GetRevertorExeName() {
    return EditionName(L"Revertor");
}
std::wstring Sys_GetUpdaterExeName() {
    return EditionName(L"Updater");
}
