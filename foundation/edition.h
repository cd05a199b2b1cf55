#pragma once

#include <string>
#include <string_view>

// The edition of a program comes from its own file name: a name holding "_sp" in any letter case
// (after its first character) is the Devir Izedo edition, which starts the siblings of its own
// edition (file names ending "_Sp").

bool Sys_IsSpEdition();
bool Sys_IsSpEditionName(std::string_view programFileName);

// File names of the suite's programs in the running edition.
std::wstring Sys_GetZephdeskExeName();
std::wstring Sys_GetScribwellExeName();
std::wstring Sys_GetAssaydeskExeName();
std::wstring Sys_GetStratsmithExeName();
std::wstring Sys_GetTunesmithExeName();
std::wstring Sys_GetMirrordeskExeName();
std::wstring Sys_GetNotehubExeName();
std::wstring Sys_GetRevertorExeName();
std::wstring Sys_GetUpdaterExeName();
