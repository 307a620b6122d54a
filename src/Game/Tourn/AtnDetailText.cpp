// The lines of the tournament detail panel, each from the record's words.
#include "Base/os/OsApi.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"

namespace {

// Turns the words of a tournament record into encoded texts, one function per line of the detail
// panel. Each picks a text id, often by the record's kind or state, and fills its parameters with
// numbers (kN1, kN2) or with texts that are themselves encoded (kT10 to kT12). A null result means
// the panel shows no such line. The record pointer is used unchecked, so callers must pass one
// that is not null and reaches at least word 21.
enum : uint32_t {
    kWordId = 0, kWordKind = 1, kWordName = 2, kWordFormat = 3, kWordStart = 4, kWordSecond = 5, kWordThird = 6,
    kWordSizeA = 14, kWordSizeB = 15, kWordEntries = 17, kWordKindNumber = 18, kWordKindName = 19, kWordState = 21,
};
constexpr uint32_t kTitleText = 61756, kMonthMiddleText = 88057;
constexpr uint32_t kStatusWrap = 62465, kEntriesText = 63452, kKindLineText = 69946;
constexpr uint32_t kKindFallbackText = 3;
constexpr uint32_t kStampStyle = 2;
constexpr uint32_t kN1 = 1, kN2 = 2, kT10 = kTextParamFirstNested, kT11 = kT10 + 1, kT12 = kT10 + 2;

uint64_t FileTimeOf(uint32_t seconds) {
    return TimeSecondsToFileTime(seconds);
}
const char16_t *Stamp(uint32_t seconds) {
    return ConstTimeFormatStamp(kStampStyle, FileTimeOf(seconds));
}
const char16_t *Date(uint32_t style, uint32_t seconds) {
    return ConstTimeFormatDate(style, FileTimeOf(seconds));
}
const char16_t *Id(uint32_t text) {
    return TextEncodeId(text);
}

// The month's texts: A, the three of B, C (row 0 any other month).
struct MonthTexts {
    uint32_t a, x, y, z, c;
};
// Indexed by month number, with 1 for January. February, row 2, gives 39738 for A, then 22084,
// 22072 and 22078 for B, and 10696 for C.
constexpr MonthTexts kMonths[13] = {
    {10666, 10666, 10666, 10666, 10666}, {41160, 39732, 10696, 10690, 10666}, {39738, 22084, 22072, 22078, 10696},
    {10660, 10666, 41564, 39732, 10690}, {10702, 41564, 22078, 22084, 39738}, {39738, 22078, 22072, 10690, 10666},
    {22066, 22084, 10690, 22078, 39732}, {10660, 22078, 39732, 41564, 39738}, {10702, 10690, 22072, 10666, 41160},
    {41564, 10696, 41160, 22066, 39732}, {22072, 39732, 22084, 10702, 41564}, {41160, 22078, 10678, 22072, 22084},
    {10660, 10696, 10690, 10666, 39732},
};

}  // namespace

const char16_t *AtnTournamentTitle(const uint32_t *w) {
    return TextEncodeIdParams(kTitleText, {{kT10, Id(w[kWordName])}, {kT11, Date(0, w[kWordStart])}});
}

const char16_t *AtnTournamentDescribe(const uint32_t *w) {
    const uint32_t format = w[kWordFormat];
    // The format's text id comes from the record itself, so it is checked against the number of
    // texts before it is encoded.
    if (format >= kTextIdCount)
        return nullptr;
    // Kind 0 fills the format with three fixed texts and doesn't look at the date.
    if (w[kWordKind] == 0)
        return TextEncodeIdParams(format, {{kT10, Id(76871)}, {kT11, Id(76873)}, {kT12, Id(76875)}});
    // Zeroed first, so a date left unfilled has month 0 and takes row 0. The month is that of the
    // record's second time, not of its start.
    OsDate date{};
    OsFileTimeToDate(&date, FileTimeOf(w[kWordSecond]));
    const MonthTexts &m = kMonths[date.month >= 1 && date.month <= 12 ? date.month : 0];
    // B is a text of its own with three parameters, so it must be encoded before it can go into
    // the format as kT11.
    const char16_t *b = TextEncodeIdParams(kMonthMiddleText, {{kT10, Id(m.x)}, {kT11, Id(m.y)}, {kT12, Id(m.z)}});
    return TextEncodeIdParams(format, {{kT10, Id(m.a)}, {kT11, b}, {kT12, Id(m.c)}});
}

const char16_t *AtnTournamentStatus(const uint32_t *w) {
    const char16_t *inner = nullptr;
    switch (w[kWordState]) {
    case 0:
        inner = TextEncodeIdParams(59861, {{kT10, Stamp(w[kWordStart])},
                                           {kT11, Date(1, w[kWordStart])},
                                           {kT12, Stamp(w[kWordSecond])}});
        break;
    case 1:
        inner = TextEncodeIdParams(59862, {{kT10, Stamp(w[kWordThird])}, {kT11, Date(1, w[kWordThird])}});
        break;
    // States 2 and 3 read the same here; state 4 has the same stage parameter in another text.
    case 2:
    case 3:
        inner = TextEncodeIdParams(73510, {{kT10, ConstTournamentFormatStage(w)}});
        break;
    case 4:
        inner = TextEncodeIdParams(73511, {{kT10, ConstTournamentFormatStage(w)}});
        break;
    case 5:
        inner = Id(59879);
        break;
    default:
        // An unknown state costs the panel its status line and nothing else. The log is rate
        // limited because the panel may ask again on every refresh.
        LogRateLimited(1, __FILE__, __LINE__, "AtnDetail: tournament %u in state %u; no status line", w[kWordId],
                       w[kWordState]);
        return nullptr;
    }
    // Whichever sentence was chosen is nested in one common wrapping text.
    return TextEncodeIdParams(kStatusWrap, {{kT10, inner}});
}

const char16_t *AtnTournamentSize(const uint32_t *w) {
    const uint32_t kind = w[kWordKind];
    // Kinds 0 and 1 have a text each, both taking the same two size words. From kind 2 on there is
    // no line.
    if (kind > 1) {
        LogRateLimited(1, __FILE__, __LINE__, "AtnDetail: tournament %u of kind %u; no size line", w[kWordId], kind);
        return nullptr;
    }
    return TextEncodeIdParams(kind == 0 ? 59856 : 61748, {{kN1, w[kWordSizeA]}, {kN2, w[kWordSizeB]}});
}

const char16_t *AtnTournamentEntries(const uint32_t *w) {
    // A count of 0 hides the line rather than showing a zero.
    return w[kWordEntries] ? TextEncodeIdParams(kEntriesText, {{kN1, w[kWordEntries]}}) : nullptr;
}

const char16_t *AtnTournamentKindLine(const uint32_t *w) {
    const uint32_t index = w[kWordKindName];
    // An index past the constant table still gives a line, with the fallback text as its name,
    // unlike an unknown state or kind above.
    uint32_t name = kKindFallbackText;
    if (index < kConstTournamentCount)
        name = ConstTournamentGetNameId(index);
    else
        LogRateLimited(1, __FILE__, __LINE__, "AtnDetail: tournament %u of kind text %u", w[kWordId], index);
    return TextEncodeIdParams(kKindLineText, {{kN1, w[kWordKindNumber]}, {kT10, Id(name)}});
}
