/*
 * Keeps one instance of each queue for the whole process, through which threads hand work to each
 * other. The command, delayed-query and cloud queues are given out by reference, so callers push
 * and pop on them directly. Broker events and notices stay behind push and pop functions, because
 * their two queues are local to this source.
 */
#include "trading/orders/broker_queues.h"

namespace {

// Function-local statics: built on first use, so no static-initialisation order issue.
LockedQueue<RspMsg>& RspMsgQueue() {
    static LockedQueue<RspMsg> queue;
    return queue;
}

LockedQueue<BrokerNotice>& BrokerNoticeQueue() {
    static LockedQueue<BrokerNotice> queue;
    return queue;
}

} // namespace

LockedQueue<TradeCommand>& Trade_CommandQueue() {
    static LockedQueue<TradeCommand> queue;
    return queue;
}
LockedQueue<TradeCommand>& Trade_DelayedQueryQueue() {
    static LockedQueue<TradeCommand> queue;
    return queue;
}
LockedQueue<std::string>& Trade_CloudTradeQueue() {
    static LockedQueue<std::string> queue;
    return queue;
}
LockedQueue<std::string>& Trade_CloudAddQueue() {
    static LockedQueue<std::string> queue;
    return queue;
}
LockedQueue<std::string>& Trade_CloudModifyQueue() {
    static LockedQueue<std::string> queue;
    return queue;
}
LockedQueue<std::string>& Trade_CloudDeleteQueue() {
    static LockedQueue<std::string> queue;
    return queue;
}

void Trade_PushRspMsg(const RspMsg& msg) {
    RspMsgQueue().Push(msg);
}
// Does not wait: an empty queue gives false at once, so a consumer loop has to yield or pause
// itself.
bool Trade_PopRspMsg(RspMsg& out) {
    return RspMsgQueue().TryPop(out);
}
// A snapshot: other threads may push or pop before the caller acts on it.
std::size_t Trade_PendingRspMsgCount() {
    return RspMsgQueue().Size();
}
void Trade_PushBrokerNotice(const BrokerNotice& notice) {
    BrokerNoticeQueue().Push(notice);
}
bool Trade_PopBrokerNotice(BrokerNotice& out) {
    return BrokerNoticeQueue().TryPop(out);
}
