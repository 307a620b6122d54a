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
MS_CLI_MSG_PENDING(174, ())
MS_CLI_MSG_PENDING(175, ())
MS_CLI_MSG_PENDING(176, (uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
MS_CLI_MSG_PENDING(177, (uint32_t))
MS_CLI_MSG_PENDING(178, (uint32_t))
MS_CLI_MSG_PENDING(179, (uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
MS_CLI_MSG_PENDING(17a, (uint32_t, uint32_t, uint32_t, const char16_t *))
MS_CLI_MSG_PENDING(17b, (uint32_t, uint32_t))
MS_CLI_MSG_PENDING(17c, (uint32_t, uint32_t, uint32_t, const char16_t *))
MS_CLI_MSG_PENDING(17d, (uint32_t, const char16_t *, const char16_t *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                         uint32_t, uint32_t, uint32_t))
MS_CLI_MSG_PENDING(17e, (uint32_t, uint32_t, uint32_t))
MS_CLI_MSG_PENDING(17f, (uint32_t))
MS_CLI_MSG_PENDING(180, ())
MS_CLI_MSG_PENDING(192, (uint32_t, uint32_t))
MS_CLI_MSG_PENDING(194, (uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const char16_t *, const MsnMsgGroup *))
MS_CLI_MSG_PENDING(195, (uint32_t, uint32_t))
MS_CLI_MSG_PENDING(19e, (const char16_t *))
MS_CLI_MSG_PENDING(1b1, (const char16_t *))
#undef MS_CLI_MSG_PENDING

// A message the server sends that carries nothing the client keeps: decoded
// and accepted, and nothing happens.
void MsCliOnMsg18f(uint32_t) {}
