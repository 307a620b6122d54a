// Character creation and the other front-end messages of the game server:
// each is handed to the windows as a UI message; nothing is stored.
#include <cstring>

#include "Client/Mission/MsCliFlow.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

namespace {

// The windows receive a bare address, often of a handler's local variable, so the data is good
// only for the length of the post.
void CreatePostUi(uint32_t code, const void *data) {
    MsCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(data));
}

}  // namespace

void MsCliOnMsg18a(const MsnMsgBlob<16> *block, const char16_t *name, uint32_t value, uint32_t count,
                   const uint8_t *bytes) {
    // Only the block is copied; name and bytes still point at the caller's data.
    MsCliCharCreateData data{};
    memcpy(data.block, block->bytes, sizeof data.block);
    data.name = name;
    data.value = value;
    data.count = count;
    data.bytes = bytes;
    CreatePostUi(UI_MSG_CHAR_CREATE_DATA, &data);
}

void MsCliOnMsg18c() {
    // The answer goes through the flow's world, not the context's, and before the windows are told
    // to open.
    MsCliFlowGetWorld().send(144, 0, 0);
    CreatePostUi(UI_MSG_CHAR_CREATE_OPEN, nullptr);
}

void MsCliOnMsg18d(uint32_t value) {
    const int32_t result = int32_t(value);
    CreatePostUi(UI_MSG_CHAR_CREATE_RESULT, &result);
}

void MsCliOnMsg18e(uint32_t value) {
    CreatePostUi(UI_MSG_GAME_VIEW_NOTICE, &value);
}

void MsCliOnMsg196(uint32_t value) {
    // The first word is always 0; the second is 1 for value 2 alone, so 2 gives {0, 1} and 3 gives
    // {0, 0}.
    const uint32_t outcome[2] = {0, value == 2 ? 1u : 0u};
    CreatePostUi(UI_MSG_MISSION_OUTCOME, outcome);
}

void MsCliSendCharacterName(const char16_t *name, const uint8_t value[8]) {
    MsnMsgSend145(name, value);
}
