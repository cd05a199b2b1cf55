#pragma once

// A SQLite file system that writes each transaction's write-ahead log frames to the file in one
// write instead of two per page (a frame's header and its page), over whatever file system is the
// default when a file is opened. The frames are gathered in memory only until the transaction's
// last page: they are in the file before SQLite tells other connections about them and before
// the commit returns, so a killed process loses nothing it did not lose before. Every other file
// and every other method goes straight to the default file system.

// The file system's name for sqlite3_open_v2, registered on the first call.
const char* Sqlite_GatheredWalVfs();
