// The mission handlers whose modules are not built yet: each server
// message reaches its handler, which logs one line naming the code and
// drops it, so the channel is whole while the context, the game flow, the
// clocks, the texts, the tournaments, the manifest and the score tables are
// still to come.
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliMsg.h"

namespace {

void MsCliMsgPending(const char *handler, uint32_t code) {
    LogPrintf(2, "%s: server message 0x%x dropped, its handling is not built yet", handler, code);
}

}  // namespace

// One line a handler that only drops its message.
#define MS_CLI_MSG_PENDING(code, params)               \
    void MsCliOnMsg##code params {                     \
        MsCliMsgPending("MsCliOnMsg" #code, 0x##code); \
    }
#undef MS_CLI_MSG_PENDING

// A message the server sends that carries nothing the client keeps: decoded
// and accepted, and nothing happens.
void MsCliOnMsg18f(uint32_t) {}
