#pragma once

#include <map>
#include <string>
#include <vector>

#include "refdata/reference_records.h"
#include "terminal/quotes/contract_text.h"

// The user's recently chosen contracts in user/<account>/SelectedContract.json, shared by both
// pickers and by the shared dialogs library's picker: "strName" holds product names and "strCode"
// contract texts, each joined by "/", most recent first, at most 20 product names.

inline constexpr int kSelectedProductLimit = 20;
// The tree group that shows them.
inline constexpr char kSavedGroupName[] = "已选合约";

struct SavedContracts {
    std::vector<std::string> names;                            // non-empty names, file order
    std::map<std::string, std::vector<std::string>> byProduct; // product name -> saved texts
};

// One account's history file: its full path and the account whose change mark a write sets.
struct SelectedContractsFile {
    std::string path;
    std::string account;
};
// The logged-in user's file.
SelectedContractsFile SelectedContracts_UserFile();
// A file a caller hands over by full path; its account is the folder it lies in
// (user/<account>/SelectedContract.json), so the change mark goes to the file's own user.
SelectedContractsFile SelectedContracts_FileAt(const std::string& fullPath);

// The file read (unreadable or not a JSON object: empty); texts whose code the goods map lacks
// are left out of byProduct.
SavedContracts SelectedContracts_Load(const SelectedContractsFile& file, const GoodsMap& goods);
// The saved texts of the named products, in name order, each once.
std::vector<std::string> SelectedContracts_TextsOf(const SavedContracts& saved,
                                                   const std::vector<std::string>& names);
// The product names of the file, read anew.
std::vector<std::string> SelectedContracts_Names(const SelectedContractsFile& file);

// The chosen contract text of the contract selection dialog put in front; false when its code is
// not in the goods map or the file already starts with it (nothing written then).
bool SelectedContracts_SaveText(const SelectedContractsFile& file, const std::string& text,
                                const GoodsMap& goods);
// The chosen contracts of the picker by market put in front of the user's file, in order; the file
// is always written.
void SelectedContracts_SaveChosen(const std::vector<ContractCodeName>& chosen, const GoodsMap& goods);
