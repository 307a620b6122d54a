// The store pages whose own content comes later: each is a frame of its
// row in the store window that draws nothing and answers every control
// message with 0, so that the window's page machine and its notifications
// are whole meanwhile.
#include "Engine/Controls/CtlApi.h"
#include "Store/StoreWindowInt.h"

namespace {

template <int N>
uintptr_t PendingPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase)
        return 0;
    if (msg->id == kFrMsgQueryBase) {
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
        return 0;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace

uintptr_t StorePhonePaymentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return PendingPageProc<5>(msg, value, out);
}
