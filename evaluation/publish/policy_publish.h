#pragma once

#include <string>
#include <vector>

// Publishing a strategy for rent or sale: the editor's package of the compiled strategy without
// its source, uploaded with the offer to the business server, which then confirms.

// The offer's eight texts, in the order the upload sends them.
struct PolicyOffer {
    std::wstring name;          // the strategy's display name in the catalogue
    std::wstring contract;      // 适合品种
    std::wstring holding;       // 持仓类型
    std::wstring style;         // 风格类型
    std::wstring rentOrSale;    // 租售
    std::wstring discountPrice; // 优惠价
    std::wstring marketPrice;   // 市场价
    std::wstring description;   // 策略详细描述
    std::vector<std::wstring> Fields() const;
};

enum class PublishOutcome {
    Published,
    FieldRefused, // a text holds "|", which the upload cannot carry
    Refused,      // not compiled, not in the catalogue or no catalogue: its message was shown
    NotPacked,    // no new archive: nothing was uploaded
    NotUploaded,  // the upload did not get a 2xx answer
    NotConfirmed, // the confirmation did not begin with "ok"
};

// The archive of a function name: <program folder>system/temp/<name>.cz.
std::string Policy_ArchivePath(const std::string& functionName);

// Packs, uploads and confirms the offer of `userId`. An archive left by an earlier publishing is
// removed first; the strategy's own files are left as they are.
PublishOutcome Policy_Publish(const PolicyOffer& offer, const std::string& userId);
