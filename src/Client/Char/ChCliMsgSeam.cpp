// Stand-ins for the attribute, profession, skill, buff and pet handlers
// until their modules join this branch.
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliMsg.h"

namespace {

// Every handler defined below ends here. It is given only the handler's name and code text, so a
// dropped message's fields never reach the log.
void ChCliMsgSeamDrop(const char *handler, const char *codes) {
    // Nothing here limits the rate: a message that arrives a hundred times makes a hundred of
    // these calls.
    LogPrintf(2, "%s: server message %s dropped, its handling is not built yet", handler, codes);
}

}  // namespace

// The variadic part is a list of bare types, so the parameters stay unnamed and a pointer among
// them is never read, even when null. The list must match the handler's declaration exactly:
// another list defines a separate overload, and callers of the declared one fail at link time. The
// codes are their own string because one handler can serve two messages, as ChCliOnMsge3 does with
// "0xe3/0xe4".
#define CH_CLI_MSG_SEAM(handler, codes, ...) \
    void handler(__VA_ARGS__) {                  \
        ChCliMsgSeamDrop(#handler, codes);           \
    }
// This line becomes void ChCliOnMsg36(uint32_t, uint32_t, uint32_t), whose body calls
// ChCliMsgSeamDrop("ChCliOnMsg36", "0x36"). These definitions sit outside the unnamed namespace
// and have external linkage, so a line must be removed when a handler with the same signature is
// defined elsewhere, or the program has two definitions.
CH_CLI_MSG_SEAM(ChCliOnMsg36, "0x36", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg3f, "0x3f", uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg40, "0x40", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg41, "0x41", uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg42, "0x42", uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg43, "0x43", uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg44, "0x44", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg62, "0x62", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg63, "0x63", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg64, "0x64", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg65, "0x65", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg68, "0x68", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsg69, "0x69", uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgb3, "0xb3", uint32_t, uint32_t, const char16_t *, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgb4, "0xb4", uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgb5, "0xb5", uint32_t, const char16_t *)
CH_CLI_MSG_SEAM(ChCliOnMsgd0, "0xd0", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgd1, "0xd1", uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgd2, "0xd2", uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgd3, "0xd3", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgd4, "0xd4", uint32_t, const uint32_t *)
CH_CLI_MSG_SEAM(ChCliOnMsgd7, "0xd7", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgda, "0xda", uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgdb, "0xdb", uint32_t, uint32_t, const uint32_t *, uint32_t, const uint32_t *, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgdc, "0xdc", uint32_t, const uint32_t *)
CH_CLI_MSG_SEAM(ChCliOnMsgdd, "0xdd", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgde, "0xde", uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsgdf, "0xdf", uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsge3, "0xe3/0xe4", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsge5, "0xe5", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsge6, "0xe6", uint32_t, uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsge7, "0xe7", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsge8, "0xe8", uint32_t, uint32_t, uint32_t)
CH_CLI_MSG_SEAM(ChCliOnMsge9, "0xe9", uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
