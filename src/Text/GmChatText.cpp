// Chat text against the character sets of the player's region: a mask of
// script ranges and a mask of ideograph classes per region.
#include <initializer_list>

#include "Base/rtl/Char.h"
#include "Base/rtl/ExeBase.h"
#include "Text/GmNameApi.h"

namespace {

constexpr uint32_t Ranges(std::initializer_list<uint32_t> bits) {
    uint32_t mask = 0;
    for (uint32_t b : bits)
        mask |= 1u << b;
    return mask;
}

constexpr int32_t kRangeControl = 0;
constexpr int32_t kRangeHan = 11;

struct RegionSets {
    uint32_t ranges;  // bit n: script range n
    uint8_t han;      // ideograph class bits
};
constexpr RegionSets kRegions[kGmChatRegionAll + 1] = {
    {Ranges({1, 2, 3, 4}), 0},
    {Ranges({1, 2, 4, 5, 6, 10, 11, 12, 13, 14, 16}), 0x03},
    {Ranges({1, 2, 3, 4}), 0},
    {Ranges({1, 2, 4, 5, 6, 9, 11, 13, 14, 16}), 0x10},
    {Ranges({1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16}), 0x0C},
    {Ranges({1, 2, 4, 6, 11, 13, 14, 16}), 0xC0},
    {Ranges({1, 2, 4, 6, 11, 13, 14, 16}), 0xC0},
    {0xFFFFFFFFu, 0xFF},
};

// Chat lines run long stretches of one character (spaces, repeated
// letters): the range of the last character looked up is kept. The filter
// runs on the UI thread only, so the one cache is not guarded.
struct ChatRangeCache {
    char16_t ch = 0;
    int32_t range = kRangeControl;  // CharGetScript(0)
};
ChatRangeCache g_range;

constexpr int32_t kRangePrintableAscii = 1;

int32_t RangeOf(ChatRangeCache &cache, char16_t ch) {
    if (ch != cache.ch) {
        cache.ch = ch;
        cache.range = CharGetScript(ch);
    }
    return cache.range;
}

// 0 when the region's sets take the character, else the flag it raises.
uint32_t Refusal(ChatRangeCache &cache, char16_t ch, const RegionSets &sets) {
    const int32_t range = RangeOf(cache, ch);
    if (range < 0 || range == kRangeControl)
        return kGmChatFlagControl;
    if (range == kRangeHan)
        return (CharGetCjkClass(ch) & sets.han) ? 0 : kGmChatFlagScript;
    return (sets.ranges & (1u << range)) ? 0 : kGmChatFlagScript;
}

}  // namespace

uint32_t GmChatTextFilter(char16_t *out, const char16_t *in, uint32_t capacity, int32_t region, uint32_t allowAll,
                          uint32_t *flags) {
    ASSERT(out && in && flags);
    ASSERTMSG(capacity != 0, "GmChatTextFilter: no room for the copy");
    const RegionSets &sets = kRegions[(region >= 0 && region <= kGmChatRegionAll) ? region : 0];
    uint32_t found = 0;
    // The walk keeps the cache in a local: the copy's stores could otherwise
    // overwrite it as far as the compiler knows.
    ChatRangeCache cache = g_range;
    const uint32_t asciiRefusal = (sets.ranges & (1u << kRangePrintableAscii)) ? 0 : kGmChatFlagScript;
    for (uint32_t i = 0;; ++i) {
        const char16_t ch = in[i];
        if (ch == 0) {
            out[i] = 0;
            break;
        }
        if (i == capacity - 1) {
            out[i] = 0;
            found |= kGmChatFlagLong;
            break;
        }
        uint32_t refusal = 0;
        if (allowAll)
            refusal = 0;
        else if (ch >= 0x20 && ch <= 0x7E)  // printable ASCII: one range, one answer for the line
            refusal = asciiRefusal;
        else
            refusal = Refusal(cache, ch, sets);
        out[i] = refusal ? u'#' : ch;
        found |= refusal;
    }
    g_range = cache;
    *flags = found;
    return found ? kGmChatRefused : 0;
}
