#pragma once

#include <string>
#include <vector>

// The scripts open in the editor, kept per user in system/user/<user>/OpenedFile.json as
// {"OpenedFileList": "A|B"} (names in the order they were opened, each once), so that the next
// start opens them again.
class COpenedFileToJson {
public:
    // Binds the user's file; a missing file is created with the empty list.
    void Load(const std::string& userId);
    void Add(const std::string& name);
    void Remove(const std::string& name);
    std::vector<std::string> GetList() const;

private:
    void Save(const std::vector<std::string>& names);
    std::string path_;
};
