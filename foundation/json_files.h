#pragma once

#include <json/json.h>

#include <string>

// Small JSON document files. Paths are used as given (callers pass full paths).

// A JSON document file whose single members are edited in place.
class JsonDocFile {
public:
    JsonDocFile();
    ~JsonDocFile();

    // Reads and parses the whole file into `root`; false when it cannot be read or parsed.
    static bool Load(const std::string& path, Json::Value& root);
    // Writes the styled text of `root` over the file; false when it cannot be written.
    static bool Save(const std::string& path, const Json::Value& root);

    // Binds the path; a missing file is created holding "{}".
    void Open(const std::string& path);
    // Sets the member `key` to the text `value` and saves. When the file cannot be loaded it is
    // left as it is and the answer is false.
    bool SetValue(const std::string& key, const std::string& value);
    // The text of the member `key` into `out` when the document loads; `out` is kept otherwise.
    void GetValue(const std::string& key, std::string& out);

private:
    Json::Value root_;
    std::string path_;
};

// A JSON file read anew for each key asked.
class JsonValueFile {
public:
    JsonValueFile();
    explicit JsonValueFile(std::string path);
    ~JsonValueFile();

    static bool Load(const std::string& path, Json::Value& root);

    void SetPath(const std::string& path) { path_ = path; }
    // The member's text into `out` (empty when absent or null); `out` is kept when the file
    // cannot be read or parsed.
    void GetString(std::string& out, const std::string& key);
    // Sets the member's text with the other members kept and writes the compact JSON and a line
    // end over the file. A file that cannot be read or is no object is left as it is (false).
    bool SetString(const std::string& key, const std::string& value);

private:
    std::string path_;
    Json::Value root_;
};
