#pragma once

#include <string>
#include <thread>
#include <vector>

#include "evaluation/publish/policy_publish.h"
#include "foundation/formula_catalogue.h"
#include "refdata/instrument_info.h"
#include "ui/dialog.h"
#include "ui/message.h"

// Posted by the publishing thread: wParam the PublishOutcome.
inline constexpr ui::Message<ui::WM_USER + 131> kPublishDone;

// "编辑策略商品信息": the offer of a strategy for rent or sale, its package published to the
// business server once the publisher rules are agreed to. The upload and the confirmation run on
// a thread of their own, so a slow server leaves the window alive; the form stays open until
// the server has answered.
class CDlgPolicyPubEditor : public ui::Dialog {
public:
    static constexpr int kIdd = 131;
    enum : int {
        kIdHolding = 1005,
        kIdContract = 1006,
        kIdStyle = 1007,
        kIdRentOrSale = 1008,
        kIdAgree = 1011,
        kIdName = 1013,
        kIdDescription = 1014,
        kIdDiscount = 1015,
        kIdRules = 1016,
        kIdMarket = 1017,
        kIdPublish = 1018,
        kIdPickStrategy = 1021,
        kIdPickContract = 1022,
    };

    explicit CDlgPolicyPubEditor(std::string userId, ui::Wnd* parent = nullptr);
    ~CDlgPolicyPubEditor() override;

    bool IsPublishing() const { return publishing_.joinable(); }

    // The six numbered rules, separated by CR LF.
    static QString PublisherRules();

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    void OnPublish();
    void OnPublishDone(PublishOutcome outcome);
    void OnPickStrategy();
    void OnPickContract();

    std::string userId_;
    GoodsMap goods_;
    ExchangeProductList products_;
    ProductKindMap contracts_;
    std::vector<FormulaCategory> formulas_;
    std::thread publishing_;
};
