// Least forms of the neighbouring services the preference store calls. The
// frame system, the character and world client state and the front end's
// preference tables replace these when they are built.
#include "App/PrefNeighbours.h"

#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/Log.h"

namespace {

std::vector<FrUiMsgHandler> g_uiHandlers;
uint32_t g_keyBindings[117];
std::vector<uint8_t> g_lastCharBlob;

}  // namespace

void FrSendUiMsg(uint32_t code, const void *data, uint32_t value) {
    const std::vector<FrUiMsgHandler> handlers = g_uiHandlers;  // a handler may unregister itself
    for (FrUiMsgHandler h : handlers)
        h(code, data, value);
}

void FrRegisterUiMsgHandler(FrUiMsgHandler handler) {
    g_uiHandlers.push_back(handler);
}

void FrUnregisterUiMsgHandler(FrUiMsgHandler handler) {
    for (size_t i = 0; i < g_uiHandlers.size(); ++i) {
        if (g_uiHandlers[i] == handler) {
            g_uiHandlers.erase(g_uiHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void FrSetKeyBindings(uint32_t count, const uint32_t *table) {
    ASSERT(count == 117);
    for (uint32_t i = 0; i < count; ++i)
        g_keyBindings[i] = table[i];
}

const uint32_t *FrGetKeyBindings() {
    return g_keyBindings;
}

uint32_t LangIsAudioLanguage(uint32_t language) {
    return language <= 5 || language == 7 ? 1 : 0;
}

uint32_t LangIsTextLanguage(uint32_t language) {
    return language == 7 ? 0 : 1;
}

uint32_t LangAudioForLanguage(uint32_t language) {
    if (LangIsAudioLanguage(language))
        return language;
    const uint32_t user = OsGetUserLanguage();
    return LangIsAudioLanguage(user) ? user : 0;
}

void ChCliSendPrefs(uint32_t size, const void *bytes) {
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    g_lastCharBlob.assign(b, b + size);
    LogPrintf(0, "ChCliSendPrefs: %u bytes (no game connection yet)", size);
}

const uint8_t *ChCliLastPrefs(uint32_t *size) {
    *size = static_cast<uint32_t>(g_lastCharBlob.size());
    return g_lastCharBlob.data();
}

void UiPrefEnumCodes(uint32_t index, const uint32_t **table, uint32_t *count) {
    static constexpr uint32_t kPartySort[] = {1, 0, 0, 1};
    static constexpr uint32_t kRarity[] = {2, 2, 0, 0, 1, 1};
    static constexpr uint32_t kSort[] = {0, 0, 1, 1, 2, 2, 3, 7, 4, 3, 5, 4, 6, 5, 7, 6};
    switch (index) {
    case 0: *table = kPartySort; *count = 2; return;
    case 16: *table = kRarity; *count = 3; return;
    case 17: *table = kSort; *count = 8; return;
    case 18: *table = kRarity; *count = 3; return;
    default: *table = nullptr; *count = 0; return;
    }
}
