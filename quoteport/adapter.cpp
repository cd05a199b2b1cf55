#include "quoteport/adapter.h"

#include <chrono>

#include "platform/debug_output.h"
#include "platform/thread_priority.h"
#include "quoteport/adapter_log.h"
#include "quoteport/ctp_source.h"
#include "quoteport/quote_server_source.h"
#include "quoteport/sp_source.h"

namespace quoteport {
namespace {

using std::chrono::milliseconds;

// The default host is kept in a field of 255 bytes.
constexpr std::size_t kDefaultHostMaxLength = 254;

// The data thread waits for a source to queue a record. The CTP poll step also watches the
// clock (its trading windows: outside them it drops what came and reports so), so while CTP is
// up the wait ends at least every 100 ms, the pace at which the message thread hands such a
// report on anyway; a record that arrives wakes the thread at once.
constexpr milliseconds kDataIdleWaitCtp{100};
constexpr milliseconds kDataIdleWait{1000};
constexpr milliseconds kMsgPause{100};
constexpr milliseconds kMsgIdleWait{1000};
constexpr milliseconds kInitPollSleep{10};
constexpr int kInitPolls = 10;

} // namespace

Adapter::Adapter() = default;

Adapter::~Adapter() {
    Delete();
}

bool Adapter::Init(HqDataCallback dataCallback, HqMsgCallback msgCallback, const char* host,
                   std::int32_t port) {
    if (started_) {
        AdapterLog("Hq_Init", "已经启动, 请先 Hq_Delete\r\n");
        return false;
    }
    defaultHost_.clear();
    defaultPort_ = 0;
    if (host) {
        defaultHost_ = host;
        if (defaultHost_.size() > kDefaultHostMaxLength) {
            AdapterLog("Hq_Init", "服务器地址过长, 截断\r\n");
            defaultHost_.resize(kDefaultHostMaxLength);
        }
        defaultPort_ = port;
    }
    AdapterLog("Hq_Init", defaultHost_ + ":" + std::to_string(port) + "\r\n");

    if (ReadSourceFlags(kHqModuleSection, flags_)) {
        AdapterLog("Hq_Init", "1\r\n");
        dataCallback_ = dataCallback;
        msgCallback_ = msgCallback;
        dataRun_ = true;
        msgRun_ = true;
        if (flags_.ctp) ctp_ = std::make_unique<CTPData>(queues_);
        if (flags_.zep)
            quoteServer_ = std::make_unique<KWData>(
                queues_, [this](std::span<const TickRecord> batch) { TakeQuoteServerBatch(batch); },
                defaultHost_, defaultPort_);
        if (flags_.sp) sp_ = std::make_unique<SPData>(queues_);
        dataThread_ = std::thread([this] { DataThreadProc(); });
        msgThread_ = std::thread([this] { MsgThreadProc(); });
        started_ = true;
        AdapterLog("Hq_Init", "2\r\n");
        if (ctp_) ctpUp_ = ctp_->Start();
        if (quoteServer_) quoteServerUp_ = quoteServer_->Start();
        if (sp_) sp_->Start();
    }

    bool up = false;
    for (int i = 0; i < kInitPolls && !(up = AnySourceUp()); ++i)
        std::this_thread::sleep_for(kInitPollSleep);
    AdapterLog("Hq_Init", up ? "666\r\n" : "nono\r\n");
    return up;
}

void Adapter::SetDataFun(HqDataCallback dataCallback) {
    dataCallback_ = dataCallback;
    queues_.WakeDataThread(); // the ticks that queued meanwhile go out now
}

void Adapter::Delete() {
    if (!started_) return;
    // The threads end first: they use the sources, which are stopped and freed after them.
    dataRun_ = false;
    msgRun_ = false;
    queues_.WakeMessageThread();
    queues_.WakeDataThread();
    dataThread_.join();
    platform::DebugOutput("Hq_Delete1\r\n");
    msgThread_.join();
    platform::DebugOutput("Hq_Delete2\r\n");
    platform::DebugOutput("Hq_Delete3\r\n");
    {
        std::lock_guard guard(sourcesLock_);
        if (ctp_) ctp_->Stop();
        if (quoteServer_) quoteServer_->Stop();
        if (sp_) sp_->Stop();
        ctp_.reset();
        quoteServer_.reset();
        sp_.reset();
        ctpUp_ = false;
        ctpLoggedIn_ = false;
        quoteServerUp_ = false;
        quoteServerCodes_.clear();
    }
    queues_.Clear();
    platform::DebugOutput("Hq_Delete4\r\n");
    started_ = false;
}

bool Adapter::AnySourceUp() const {
    return (flags_.ctp && ctpUp_) || (flags_.zep && quoteServerUp_) || (flags_.sp && sp_ && sp_->IsReady());
}

bool Adapter::SubscribeCode(const char* code, bool subscribe) {
    if (!code) return false;
    const std::string text = code;
    std::lock_guard guard(sourcesLock_);
    const bool quoteServer = flags_.zep && quoteServer_ && quoteServerUp_;
    const bool atQuoteServer = quoteServerCodes_.count(text) != 0;
    if (flags_.ctp && ctp_ && ctpUp_ && !atQuoteServer && (ctpLoggedIn_ || !quoteServer)) {
        subscribe ? ctp_->Subscribe(text) : ctp_->Unsubscribe(text);
        return true;
    }
    if (quoteServer) {
        if (text.empty()) return false;
        if (!subscribe) {
            quoteServerCodes_.erase(text);
            return quoteServer_->Unsubscribe(text);
        }
        if (flags_.ctp && !ctpLoggedIn_) AdapterLog("Hq_Sub", "CTP未登录,由行情服务器订阅 " + text + "\r\n");
        const bool taken = quoteServer_->Subscribe(text);
        if (taken) quoteServerCodes_.insert(text);
        return taken;
    }
    if (flags_.sp && sp_ && sp_->IsReady() && sp_->IsLoggedIn())
        return subscribe ? sp_->Subscribe(text) : sp_->Unsubscribe(text);
    return false;
}

void Adapter::ApplyStatusCode(std::int32_t code) {
    switch (code) {
    case kHqCtpLoginOk:
        AdapterPrint("CTP登录成功\n");
        if (ctp_) ctp_->SubscribeAllContracts();
        ctpUp_ = true;
        ctpLoggedIn_ = true;
        break;
    case kHqCtpLoginFailed:
        AdapterPrint("CTP登录失败\n");
        ctpLoggedIn_ = false;
        break;
    case kHqCtpLogout:
        AdapterPrint("CTP退出\n");
        ctpLoggedIn_ = false;
        break;
    case kHqCtpContractFileError:
        AdapterPrint("CTP合约文件错误\n");
        break;
    case kHqQuoteServerConnected:
        quoteServerUp_ = true;
        AdapterPrint("KW登录成功\n");
        break;
    case kHqSpLoginOk:
        AdapterPrint("SP登录成功\n");
        if (sp_) sp_->LoadInstrumentList();
        break;
    case kHqSpInstrumentListLoaded:
        if (sp_) sp_->LoadProductList();
        break;
    case kHqSpProductListLoaded:
        if (sp_) {
            if (sp_->IsLoggedIn()) sp_->SubscribeFutures();
            sp_->SetReady();
        }
        break;
    default:
        break;
    }
}

void Adapter::TakeQuoteServerBatch(std::span<const TickRecord> batch) {
    const HqDataCallback callback = dataCallback_;
    const bool queued = queues_.DeliverUnlessWaiting(
        batch, kPollBatch, [callback](const TickRecord& tick) { callback(&tick); },
        [this, callback] { return callback && dataRun_.load(); });
    if (queued) queues_.WakeDataThread();
}

void Adapter::DataThreadProc() {
    platform::SetCurrentThreadName("HqDataThread");
    platform::SetCurrentThreadPriority(platform::ThreadPriority::kAboveNormal);
    // No pause to gather the records of a burst after a pass: a timed sleep costs the thread
    // more than being woken by the next record does.
    while (dataRun_) {
        // A source that still holds records after its step gets the next pass at once.
        bool waiting = false;
        if (flags_.ctp && ctpUp_) waiting |= ctp_->Poll();
        if (flags_.zep && quoteServerUp_) waiting |= quoteServer_->Poll();
        if (flags_.sp && sp_->IsReady()) waiting |= sp_->Poll();
        const HqDataCallback callback = dataCallback_;
        if (!callback || !queues_.HasTicks()) {
            if (!callback || !waiting)
                queues_.WaitForArrival(flags_.ctp && ctpUp_ ? kDataIdleWaitCtp : kDataIdleWait);
            continue;
        }
        queues_.DeliverTicks(
            kPollBatch, [callback](const TickRecord& tick) { callback(&tick); },
            [this] { return dataRun_.load(); });
    }
    platform::DebugOutput("行情线程 DataThreadProc退出\r\n");
}

void Adapter::MsgThreadProc() {
    platform::SetCurrentThreadName("HqMsgThread");
    platform::SetCurrentThreadPriority(platform::ThreadPriority::kLowest);
    // Codes keep their pace: once the queue is empty after codes, the thread pauses before it
    // looks again, so a source that repeats a code (CTP outside its trading windows, at every
    // pass of the data thread) reaches the host at most once a pause. Without codes the thread
    // waits for the next one instead of looking for nothing.
    bool paced = true;
    while (msgRun_) {
        const std::optional<std::int32_t> code = queues_.PopStatusCode();
        if (!code) {
            if (!paced)
                queues_.PauseMessageThread(kMsgPause);
            else
                queues_.WaitForStatusCode(kMsgIdleWait);
            paced = true;
            continue;
        }
        paced = false;
        ApplyStatusCode(*code);
        // A source may have come up with records already waiting. Not for the data thread's own
        // report of CTP outside its windows: that wake would make it report again at once.
        if (*code != kHqCtpOutsideSession) queues_.WakeDataThread();
        if (const HqMsgCallback callback = msgCallback_) {
            const std::int32_t copy = *code;
            callback(&copy);
        }
    }
    platform::DebugOutput("行情线程 MsgThreadProc退出\r\n");
}

} // namespace quoteport
