/*
 * Keeps the history of chosen contracts as two lists, product names and contract texts, that are
 * read from the file, reordered in memory and written back whole. Each save reads the file again,
 * moves the new entries to the front, trims both lists and then writes. The texts do not record
 * their product: it is looked up by code in the goods map the caller passes, so the same file can
 * group differently under another catalogue.
 */
#include "terminal/quotes/selected_contracts.h"

#include <algorithm>
#include <filesystem>

#include "foundation/config_modify.h"
#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "foundation/user_settings.h"

namespace {

// Empty pieces are dropped, so an empty field gives an empty list and "a//b" gives a and b.
std::vector<std::string> SplitList(const std::string& joined) {
    std::vector<std::string> pieces;
    Fun_SplitString(joined, "/", pieces);
    std::erase(pieces, std::string());
    return pieces;
}

// Pieces are joined without escaping, so none may contain "/": SplitList would read it back as
// two.
std::string JoinList(const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& piece : list) {
        if (!joined.empty()) joined += '/';
        joined += piece;
    }
    return joined;
}

// Puts `text` first, moving it when it is further down, so the list stays most recent first.
void MoveToFront(std::vector<std::string>& list, const std::string& text) {
    // `text` must not refer to an element of `list`, since the erase would alter it before the
    // insert copies it.
    std::erase(list, text);
    list.insert(list.begin(), text);
}

// The product of a contract text's code; empty when the goods map lacks the code.
std::string ProductOf(const std::string& text, const GoodsMap& goods) {
    const auto it = goods.find(ContractText_Code(text));
    return it == goods.end() ? std::string() : it->second.productName;
}

struct SelectedFile {
    std::vector<std::string> names;
    std::vector<std::string> texts;
};

SelectedFile ReadFile(const SelectedContractsFile& where) {
    CSelectedContractFileToJson file;
    SelectedContractList record;
    file.LoadFile(where.path, record);
    return {SplitList(record.strName), SplitList(record.strCode)};
}

// Beyond the product limit: the first 20 names stay, and the texts of the other products go,
// the kept ones in their order.
void Trim(SelectedFile& file, const GoodsMap& goods) {
    // Exactly 20 names pass untouched. With 21 the last is cut, then every text whose product is
    // no longer named goes, along with texts whose code the goods map lacks; below the limit such
    // unknown texts stay in the file.
    if (file.names.size() <= static_cast<std::size_t>(kSelectedProductLimit)) return;
    file.names.resize(kSelectedProductLimit);
    std::erase_if(file.texts, [&](const std::string& text) {
        const std::string product = ProductOf(text, goods);
        return product.empty() || !List_Holds(file.names, product);
    });
}

bool WriteFile(const SelectedContractsFile& where, const SelectedFile& content, const char* module) {
    CSelectedContractFileToJson file;
    SelectedContractList record;
    // The load fills the record, so it has to come before the two assignments, which it would
    // otherwise overwrite. Update takes no arguments and depends on this call for its path and
    // record.
    file.LoadFile(where.path, record);
    record.strName = JoinList(content.names);
    record.strCode = JoinList(content.texts);
    // The change mark is set only after a successful write.
    if (!file.Update()) return false;
    File_SetConfigModify(where.account, module);
    return true;
}

} // namespace

SelectedContractsFile SelectedContracts_UserFile() {
    return {File_GetFullPath(File_GetUserSetFilePath(kUserFileSelectedContract)), UserIdentity::GetUserId()};
}

// For "user/u1/SelectedContract.json" the account is "u1"; a bare file name gives an empty
// account.
SelectedContractsFile SelectedContracts_FileAt(const std::string& fullPath) {
    return {fullPath, std::filesystem::path(fullPath).parent_path().filename().string()};
}

SavedContracts SelectedContracts_Load(const SelectedContractsFile& where, const GoodsMap& goods) {
    const SelectedFile file = ReadFile(where);
    // All names are kept, even one left without texts, so callers must look products up in
    // byProduct with find and not assume an entry.
    SavedContracts saved{file.names, {}};
    for (const std::string& text : file.texts) {
        const std::string product = ProductOf(text, goods);
        if (!product.empty()) saved.byProduct[product].push_back(text);
    }
    return saved;
}

std::vector<std::string> SelectedContracts_TextsOf(const SavedContracts& saved,
                                                   const std::vector<std::string>& names) {
    std::vector<std::string> texts;
    for (const std::string& name : names) {
        const auto it = saved.byProduct.find(name);
        if (it == saved.byProduct.end()) continue;
        for (const std::string& text : it->second)
            if (!List_Holds(texts, text)) texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> SelectedContracts_Names(const SelectedContractsFile& where) {
    return ReadFile(where).names;
}

bool SelectedContracts_SaveText(const SelectedContractsFile& where, const std::string& text,
                                const GoodsMap& goods) {
    const std::string product = ProductOf(text, goods);
    if (product.empty()) return false;
    SelectedFile file = ReadFile(where);
    // Both fronts must match before the write is skipped; this spares the file and its change mark
    // when the same contract is chosen again.
    if (!file.names.empty() && file.names.front() == product && !file.texts.empty() &&
        file.texts.front() == text)
        return false;
    // Moving comes before trimming, so the product just chosen is at the front and cannot be the
    // one cut.
    MoveToFront(file.names, product);
    MoveToFront(file.texts, text);
    Trim(file, goods);
    return WriteFile(where, file, "SelectedContract");
}

void SelectedContracts_SaveChosen(const std::vector<ContractCodeName>& chosen, const GoodsMap& goods) {
    const SelectedContractsFile where = SelectedContracts_UserFile();
    SelectedFile file = ReadFile(where);
    // Each pair goes in front of the one before it, so the last chosen ends up first. The text is
    // built from the catalogue's display name, not from the name in the pair, and an unknown code
    // is skipped.
    for (const ContractCodeName& pair : chosen) {
        const auto it = goods.find(pair.code);
        if (it == goods.end()) continue;
        MoveToFront(file.names, it->second.productName);
        MoveToFront(file.texts, ContractText_Make(it->second.displayName, pair.code));
    }
    Trim(file, goods);
    WriteFile(where, file, "SelectContract");
}
