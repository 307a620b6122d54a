// The neighbouring services the preference store calls (PrefNeighbours.h):
// the frame system's through what the program registered, the others in
// the store's own forms.
#include "App/PrefNeighbours.h"

#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/Log.h"

namespace {

PrefFrameServices g_frame;
std::vector<uint8_t> g_lastCharBlob;

}  // namespace

void PrefSetFrameServices(const PrefFrameServices *services) {
    // The table is copied, so the caller's struct need not outlive the call; null empties it, and
    // both forwards below then drop their calls.
    g_frame = services ? *services : PrefFrameServices{};
}

void FrSendUiMsg(uint32_t code, const void *data, uint32_t value) {
    ASSERT(value == 0);
    if (g_frame.sendUiMsg)
        g_frame.sendUiMsg(code, data);
}

void FrSetKeyBindings(uint32_t count, const uint32_t *table) {
    ASSERT(count == kPrefKeyCount);
    if (g_frame.setKeyMap)
        g_frame.setKeyMap(count, table);
}

uint32_t LangIsAudioLanguage(uint32_t language) {
    // Languages 0 to 5 and 7 have voice; 6 and anything from 8 up do not.
    return language <= 5 || language == 7 ? 1 : 0;
}

uint32_t LangIsTextLanguage(uint32_t language) {
    return language == 7 ? 0 : 1;
}

uint32_t LangAudioForLanguage(uint32_t language) {
    if (LangIsAudioLanguage(language))
        return language;
    // With no voice for the requested language, the user's own is tried, then 0: request 6 with
    // user language 3 gives 3, with user language 6 gives 0.
    const uint32_t user = OsGetUserLanguage();
    return LangIsAudioLanguage(user) ? user : 0;
}

void ChCliSendPrefs(uint32_t size, const void *bytes) {
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    g_lastCharBlob.assign(b, b + size);
    LogPrintf(0, "ChCliSendPrefs: %u bytes kept (no game message carries them)", size);
}

// The pointer is into the kept blob, so the next ChCliSendPrefs can invalidate it. Before the
// first send the size is 0 and the pointer must not be read.
const uint8_t *ChCliLastPrefs(uint32_t *size) {
    *size = static_cast<uint32_t>(g_lastCharBlob.size());
    return g_lastCharBlob.data();
}

namespace {
void (*g_partySortValues)(const uint32_t **table, uint32_t *count) = nullptr;
}  // namespace

void UiPrefSetPartySortValues(void (*values)(const uint32_t **table, uint32_t *count)) {
    g_partySortValues = values;
}

void UiPrefEnumCodes(uint32_t index, const uint32_t **table, uint32_t *count) {
    if (index == 0 && g_partySortValues) {
        g_partySortValues(table, count);
        return;
    }
    // Pairs lie flat, and count is in pairs, not words: these four words are {1, 0} and {0, 1},
    // count 2.
    static constexpr uint32_t kPartySort[] = {1, 0, 0, 1};
    static constexpr uint32_t kRarity[] = {2, 2, 0, 0, 1, 1};
    // Codes differ from stored values from 3 on: 3 maps to 7, 4 to 3, 7 to 6.
    static constexpr uint32_t kSort[] = {0, 0, 1, 1, 2, 2, 3, 7, 4, 3, 5, 4, 6, 5, 7, 6};
    switch (index) {
    case 0: *table = kPartySort; *count = 2; return;
    case 16: *table = kRarity; *count = 3; return;
    case 17: *table = kSort; *count = 8; return;
    case 18: *table = kRarity; *count = 3; return;
    default: *table = nullptr; *count = 0; return;
    }
}
