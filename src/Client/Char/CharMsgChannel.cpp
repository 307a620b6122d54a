// The character unit's channel registration of its two tables (the stubs in
// CharMsgRecv.cpp, the send operations in CharMsgSend.cpp).
#include "Client/Char/CharMsgUnit.h"

#include "Client/Char/CharMsgLayouts.h"
#include "Client/Char/CharMsgTables.h"

void CharMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    const bool present = channel && MsgChannelRecvLayout(channel, kCharRecv31[0]);
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, CharMsgSendTable(), kCharMsgSendCount, CharMsgRecvTable(),
                           kCharMsgRecvCount);
}
