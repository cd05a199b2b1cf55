#pragma once

#include <string>

// The function name of a new script: the pinyin of its display name, "_" and the local time as
// YYYYMMDDhhmmss (均线 -> junxian_20170919044526). It names the script's files and its class in
// generated code, so any byte but ASCII letters, digits and "_" becomes "_", a leading digit
// gets a "_" in front, and "_1", "_2", ... follow while a catalogue already has the name.
std::wstring Script_NewFormulaName(const std::wstring& displayName);
