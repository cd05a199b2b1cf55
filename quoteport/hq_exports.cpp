// The exports of Quoteport.so: plain C functions over the one adapter of the process.

#include <cstdlib>

#include "quoteport/adapter.h"
#include "quoteport/hq_api.h"

namespace {

quoteport::Adapter& TheAdapter() {
    static quoteport::Adapter adapter;
    return adapter;
}

void DeleteAtExit() {
    TheAdapter().Delete();
}

} // namespace

bool Hq_Init(HqDataCallback dataCallback, HqMsgCallback msgCallback, const char* host, std::int32_t port) {
    const bool up = TheAdapter().Init(dataCallback, msgCallback, host, port);
    // A host that ends without Hq_Delete: the adapter stops at exit, before the libraries its
    // sources loaded are torn down (handlers registered later run first).
    static const bool stopsAtExit = std::atexit(DeleteAtExit) == 0;
    (void)stopsAtExit;
    return up;
}

void Hq_Delete() {
    TheAdapter().Delete();
}

void Hq_SetDataFun(HqDataCallback dataCallback) {
    TheAdapter().SetDataFun(dataCallback);
}

void Hq_SetMsgFun(HqMsgCallback msgCallback) {
    TheAdapter().SetMsgFun(msgCallback);
}

bool Hq_Sub_Code(const char* code) {
    return TheAdapter().Subscribe(code);
}

bool Hq_UnSub_Code(const char* code) {
    return TheAdapter().Unsubscribe(code);
}
