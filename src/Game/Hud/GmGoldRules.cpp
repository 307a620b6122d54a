// The money limits and the gold edit's rules.
#include "Base/rtl/Str.h"
#include "Client/It/ItCliApi.h"
#include "Game/Hud/GmGoldApi.h"

// Works out how much gold may move between character and storage, keeps an entered amount within
// its range, and lays out the gold display. The edit's functions share one range record: typing,
// stepping and a new maximum all end in GmGoldEditSet, which clamps, refreshes the changed fields
// and then notifies. Effects leave through the caller's sink, so these functions touch no frame.
// The layout functions are pure arithmetic on measured sizes.
uint32_t GmGoldDepositLimitOf(uint32_t carried, uint32_t stored) {
    // Full storage must be caught first, or the unsigned subtraction below would wrap to a huge
    // room. With 999,500 stored and 800 carried the room is 500, so 500 may go.
    if (stored >= kGmGoldStorageMax)
        return 0;
    const uint32_t room = kGmGoldStorageMax - stored;
    return carried < room ? carried : room;
}

uint32_t GmGoldWithdrawLimitOf(uint32_t carried, uint32_t stored) {
    // The same guard for the character: with 99,000 carried and 5,000 stored, 1,000 may come back.
    if (carried >= kGmGoldCarryMax)
        return 0;
    const uint32_t room = kGmGoldCarryMax - carried;
    return stored < room ? stored : room;
}

uint32_t GmGoldDepositLimit() {
    return GmGoldDepositLimitOf(ItCliGetGoldCharacter(), ItCliGetGoldStorage());
}

uint32_t GmGoldWithdrawLimit() {
    return GmGoldWithdrawLimitOf(ItCliGetGoldCharacter(), ItCliGetGoldStorage());
}

uint32_t GmGoldEditClamp(const GmGoldEditRange &e, uint32_t v) {
    if (v > e.max)
        v = e.max;
    return v < e.min ? e.min : v;
}

void GmGoldEditRefresh(GmGoldEditRange &e, uint32_t rewrite, const GmGoldEditSink &sink) {
    // Indexed by field: a value of 12,345 gives gold 345 and platinum 12.
    const uint32_t parts[2] = {e.value % kGmGoldPerPlatinum, e.value / kGmGoldPerPlatinum};
    for (uint32_t field : {kGmGoldFieldPlat, kGmGoldFieldGold}) {
        if (rewrite || parts[field] != e.shown[field]) {
            // Recorded before the write, so a refresh nested inside the write finds this field up
            // to date and does not write it again.
            e.shown[field] = parts[field];
            sink.write(sink.context, field, parts[field]);
        }
    }
}

void GmGoldEditSet(GmGoldEditRange &e, uint32_t v, uint32_t rewrite, uint32_t notify, const GmGoldEditSink &sink) {
    const uint32_t old = e.value;
    // The value is stored before the fields are written and the parent is told, so both callbacks
    // see the new amount.
    e.value = GmGoldEditClamp(e, v);
    GmGoldEditRefresh(e, rewrite, sink);
    if (notify && e.value != old)
        sink.notify(sink.context, kGmGoldEditValue, e.value);
}

void GmGoldEditStep(GmGoldEditRange &e, int32_t d, const GmGoldEditSink &sink) {
    // The sum may wrap and the comparisons below detect it: 500 with a step of -1,000 gives
    // 4,294,966,796, which is above 500, so nothing happens. A step that lands between 0 and the
    // minimum is raised to the minimum.
    const uint32_t r = e.value + uint32_t(d);
    if (d > 0) {
        GmGoldEditSet(e, r < e.value ? e.max : r, 0, 1, sink);
        return;
    }
    if (d < 0 && r <= e.value)
        GmGoldEditSet(e, r, 0, 1, sink);
}

// Combines the typed part with the other part of the current value. With 2,300 held, typing 1500
// as gold gives 3,500, and the refresh then shows 3 and 500. Null text counts as 0.
void GmGoldEditTyped(GmGoldEditRange &e, uint32_t field, const char16_t *text, const GmGoldEditSink &sink) {
    const uint32_t n = text ? StrToUintW(text, nullptr, 10) : 0;
    // The fields hold at most 4 and 5 characters; a part past 32 bits is
    // refused like any other value outside the range.
    const uint64_t wide = field == kGmGoldFieldPlat
                              ? uint64_t(e.value % kGmGoldPerPlatinum) + uint64_t(n) * kGmGoldPerPlatinum
                              : uint64_t(n) + uint64_t(e.value / kGmGoldPerPlatinum) * kGmGoldPerPlatinum;
    const uint32_t v = uint32_t(wide);
    // The first test catches 32-bit overflow: a platinum part of 4,294,968 would otherwise wrap to
    // 704 gold and be accepted.
    if (wide == v && v == GmGoldEditClamp(e, v))
        GmGoldEditSet(e, v, 0, 1, sink);
    else
        GmGoldEditSet(e, e.value, 1, 1, sink);
}

void GmGoldEditNewMax(GmGoldEditRange &e, uint32_t max, const GmGoldEditSink &sink) {
    if (max == e.max)
        return;
    // Must come before the clamp. If the maximum falls from 5,000 to 3,000 while the value is
    // 4,000, the parent hears code 6 with 3,000 and then code 7 with 3,000.
    e.max = max;
    GmGoldEditSet(e, e.value, 0, 1, sink);
    sink.notify(sink.context, kGmGoldEditMax, e.max);
    if (e.max < e.min)
        sink.notify(sink.context, kGmGoldEditBelowMin, 0);
}

namespace gm_gold {

float Coin(float h) {
    return h < kGmGoldCoinMax ? h : kGmGoldCoinMax;
}

float Width(float w) {
    return w < 0.0f ? 0.0f : w;
}

float Higher(float a, float b) {
    return a > b ? a : b;
}

}  // namespace gm_gold

void GmGoldMeasure(const GmGoldParts &p, float availableHeight, float *width, float *height) {
    using namespace gm_gold;
    const float s = Coin(availableHeight);
    float w = Width(p.goldText[0]) + s, h = Higher(s, p.goldText[1]);
    if (p.hasLabel) {
        w += p.label[0];
        h = Higher(h, p.label[1]);
    }
    if (p.platShown) {
        // The platinum part brings its own coin and the gap that separates it from the gold part.
        w += Width(p.platText[0]) + s + kGmGoldGap;
        h = Higher(h, p.platText[1]);
    }
    *width = w;
    *height = h;
}

// Places the parts from the left edge or back from the right edge w. With h 20, w 200, texts 30
// and 10 wide and no label, right alignment puts the gold coin at 180, its text at 150, the
// platinum coin at 126 and its text at 116. Places of parts not shown carry no meaning.
GmGoldPlaces GmGoldArrangeOf(const GmGoldParts &p, uint32_t style, float w, float h) {
    using namespace gm_gold;
    GmGoldPlaces out{};
    const float s = Coin(h);
    out.coin = s;
    out.widths[0] = Width(p.goldText[0]);
    out.widths[1] = Width(p.platText[0]);
    out.widths[2] = Width(p.label[0]);
    auto at = [](float *place, float x, float y) {
        place[0] = x;
        place[1] = y;
    };
    if (style & kGmGoldLeftAligned) {
        float x = 0.0f;
        if (p.platShown) {
            at(out.platText, x, -1.0f);
            x += out.widths[1];
            at(out.platIcon, x, 0.0f);
            x += s + kGmGoldGap;
        }
        at(out.goldText, x, -1.0f);
        x += out.widths[0];
        at(out.goldIcon, x, 0.0f);
        at(out.label, x + s, 0.0f);
        return out;
    }
    float x = w;
    if (p.hasLabel) {
        x -= out.widths[2];
        at(out.label, x, 0.0f);
    }
    at(out.goldIcon, x - s, 0.0f);
    const float goldLeft = x - s - out.widths[0];
    at(out.goldText, goldLeft, -1.0f);
    if (p.platShown) {
        const float platIcon = goldLeft - s - kGmGoldGap;
        at(out.platIcon, platIcon, 0.0f);
        at(out.platText, platIcon - out.widths[1], -1.0f);
    }
    return out;
}

uint32_t GmGoldPlatinumShown(uint32_t amount, uint32_t style) {
    if (style & kGmGoldSingleNumber)
        return 0;
    // The conditional applies to the whole "or": 999 gives 0 and 1,000 gives 1, unless the style
    // shows zero platinum.
    return amount / kGmGoldPerPlatinum || (style & kGmGoldShowZeroPlatinum) ? 1 : 0;
}
