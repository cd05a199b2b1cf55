#pragma once

#include <string>

// Folder trees and path parts. Paths are wide texts with "/" as the separator. A file or folder
// that cannot be made, copied or removed is skipped and the walk goes on; links are never
// followed (a link is copied as nothing and removed as itself).

// Creates every folder along the path, one level after the other.
void Sys_CreateDirectories(const std::wstring& path);
// Copies the source tree into the target folder, creating it; existing files are overwritten.
void Sys_CopyFolder(const std::wstring& source, const std::wstring& target);
// Removes everything inside the folder; the folder itself stays.
void Sys_DeleteFolder(const std::wstring& folder);

bool Sys_FileExists(const std::string& path);

std::wstring Sys_GetFileName(const std::wstring& path);   // behind the last "/"
std::wstring Sys_GetFolderPart(const std::wstring& path); // in front of the last "/"
std::wstring Sys_GetFileExt(const std::wstring& path);    // behind the last "."

// Copies the current user's folder user/<id>/ into system/FileSnap/user/<id>/ (after emptying
// system/FileSnap/). False, with a log line and nothing touched, when the user id cannot name a folder.
bool File_SnapshotUserFolder();
// Empties system/FileSnap/.
void File_ClearFileSnap();
