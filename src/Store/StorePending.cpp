// The store's pay-by-phone page, whose own content comes later: a frame of
// its row in the store window that draws nothing and answers every control
// message with 0, so that the window's page machine and its notifications
// are whole meanwhile.
#include "Engine/Controls/CtlApi.h"
#include "Store/StoreWindowInt.h"

uintptr_t StorePhonePaymentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id >= kFrMsgFirstUser && msg->id < kFrUiMsgBase)
        return 0;
    if (msg->id == kFrMsgQueryBase) {
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefGroupProc;
        return 0;
    }
    return FrDefProc(msg, value, out);
}
