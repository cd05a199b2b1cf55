#include "trading/orders/broker_queues.h"

namespace {

// Function-local statics: built on first use, so no static-initialisation order issue.
trading::LockedQueue<RspMsg>& RspMsgQueue() {
    static trading::LockedQueue<RspMsg> queue;
    return queue;
}

trading::LockedQueue<BrokerNotice>& BrokerNoticeQueue() {
    static trading::LockedQueue<BrokerNotice> queue;
    return queue;
}

} // namespace

trading::LockedQueue<TradeCommand>& Trade_CommandQueue() {
    static trading::LockedQueue<TradeCommand> queue;
    return queue;
}
trading::LockedQueue<TradeCommand>& Trade_DelayedQueryQueue() {
    static trading::LockedQueue<TradeCommand> queue;
    return queue;
}
trading::LockedQueue<std::string>& Trade_CloudTradeQueue() {
    static trading::LockedQueue<std::string> queue;
    return queue;
}
trading::LockedQueue<std::string>& Trade_CloudAddQueue() {
    static trading::LockedQueue<std::string> queue;
    return queue;
}
trading::LockedQueue<std::string>& Trade_CloudModifyQueue() {
    static trading::LockedQueue<std::string> queue;
    return queue;
}
trading::LockedQueue<std::string>& Trade_CloudDeleteQueue() {
    static trading::LockedQueue<std::string> queue;
    return queue;
}

void Trade_PushRspMsg(const RspMsg& msg) {
    RspMsgQueue().Push(msg);
}
bool Trade_PopRspMsg(RspMsg& out) {
    return RspMsgQueue().TryPop(out);
}
void Trade_PushBrokerNotice(const BrokerNotice& notice) {
    BrokerNoticeQueue().Push(notice);
}
bool Trade_PopBrokerNotice(BrokerNotice& out) {
    return BrokerNoticeQueue().TryPop(out);
}
