/*
 * Fills an exchange from a JSON text. LoadSetup parses the text and checks its outer shape, then
 * applies the trading day, the instruments, the accounts with their positions, and the prices, in
 * that order. Positions thus come after the day their open date is measured against and after the
 * contracts they name. Instruments without a code and accounts without a user are skipped with no
 * error.
 */
#include "brokerapi/simexchange/sim_setup.h"

#include <json/json.h>

#include <memory>

namespace simx {

bool LoadSetup(const std::string& json, SimExchange& exchange, std::string& error) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &error)) return false;
    if (!root.isObject()) {
        error = "the setup is not a JSON object";
        return false;
    }
    // Checked before anything is applied, so these errors leave the exchange as it was. A missing
    // list passes: it reads as null, and the loops below run zero times over it.
    for (const char* list : {"instruments", "accounts", "prices"}) {
        if (root.isMember(list) && !root[list].isArray()) {
            error = std::string("\"") + list + "\" is not a list";
            return false;
        }
    }
    if (root["tradingDay"].isString()) exchange.SetTradingDay(root["tradingDay"].asString());
    for (const Json::Value& i : root["instruments"]) {
        SimInstrument in;
        in.code = i.get("code", "").asString();
        in.exchangeId = i.get("exchange", "").asString();
        // The default is the record's own value, so a missing multiplier gives 10 and a missing
        // marginRatio gives 0.1.
        in.multiplier = i.get("multiplier", in.multiplier).asInt();
        in.marginRatio = i.get("marginRatio", in.marginRatio).asDouble();
        in.openFee = i.get("openFee", 0).asDouble();
        in.closeFee = i.get("closeFee", 0).asDouble();
        in.closeTodayFee = i.get("closeTodayFee", 0).asDouble();
        in.feeByMoney = i.get("feeByMoney", 0).asDouble();
        in.upperLimit = i.get("upperLimit", 0).asDouble();
        in.lowerLimit = i.get("lowerLimit", 0).asDouble();
        in.preSettlement = i.get("preSettlement", 0).asDouble();
        if (!in.code.empty()) exchange.AddInstrument(in);
    }
    for (const Json::Value& a : root["accounts"]) {
        SimAccountSetup s;
        s.brokerId = a.get("broker", "").asString();
        s.userId = a.get("user", "").asString();
        s.password = a.get("password", "").asString();
        s.netting = a.get("netting", false).asBool();
        s.preBalance = a.get("preBalance", s.preBalance).asDouble();
        s.currencyId = a.get("currency", s.currencyId).asString();
        s.accountPassword = a.get("accountPassword", "").asString();
        const Json::Value& bank = a["bank"];
        if (bank.isObject()) {
            s.hasBank = true;
            s.bank.bankId = bank.get("bankId", "").asString();
            s.bank.bankBranchId = bank.get("bankBranchId", "").asString();
            s.bank.bankName = bank.get("bankName", "").asString();
            s.bank.bankAccount = bank.get("bankAccount", "").asString();
            s.bank.brokerBranchId = bank.get("brokerBranchId", "").asString();
            // Taken from the account, not from the "bank" object: an account without "currency"
            // gets a CNY bank link too.
            s.bank.currencyId = s.currencyId;
            s.bank.accountId = s.userId;
            s.bankPassword = bank.get("password", "").asString();
            s.bankBalance = bank.get("balance", 0).asDouble();
        }
        // Skipping here also leaves out the account's positions, which are added under its user.
        if (s.userId.empty()) continue;
        exchange.AddAccount(s);
        for (const Json::Value& p : a["positions"]) {
            // Just the exact word "sell" gives kSell; a missing direction or another text counts
            // as a buy.
            const char direction = p.get("direction", "buy").asString() == "sell" ? kSell : kBuy;
            exchange.AddPosition(s.brokerId, s.userId, p.get("code", "").asString(), direction,
                                 p.get("volume", 0).asInt(), p.get("price", 0).asDouble(),
                                 p.get("openDate", "").asString());
        }
    }
    // A missing volume becomes 0, which SetPrice takes as unlimited.
    for (const Json::Value& p : root["prices"])
        exchange.SetPrice(p.get("code", "").asString(), p.get("price", 0).asDouble(), p.get("volume", 0).asInt());
    return true;
}

} // namespace simx
