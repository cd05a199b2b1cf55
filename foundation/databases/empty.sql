-- An empty database: a valid SQLite file whose tables its subsystem adds. Setting the user
-- version makes SQLite write the file header.
PRAGMA user_version = 1;
