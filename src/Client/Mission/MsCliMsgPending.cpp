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
MS_CLI_MSG_PENDING(1a8, (uint32_t, uint32_t, uint32_t, const char16_t *, uint32_t, const char16_t *, uint32_t, uint32_t,
                         uint32_t))
MS_CLI_MSG_PENDING(1a9, (uint32_t))
MS_CLI_MSG_PENDING(1aa, (uint32_t, uint32_t))
MS_CLI_MSG_PENDING(1ab, (uint32_t, uint32_t))
MS_CLI_MSG_PENDING(1ae, (uint32_t, uint32_t, uint32_t, const char16_t *))
MS_CLI_MSG_PENDING(1af, (uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char16_t *))
MS_CLI_MSG_PENDING(1b0, (uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, const char16_t *, const char16_t *))
#undef MS_CLI_MSG_PENDING

// A message the server sends that carries nothing the client keeps: decoded
// and accepted, and nothing happens.
void MsCliOnMsg18f(uint32_t) {}
