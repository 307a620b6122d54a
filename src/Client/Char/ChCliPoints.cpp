// Point counters with their deferred publication, the single values, the
// player flag word, the attribute panel, the server bit set and the
// character part of the client preferences, with the queries over them.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Av/AvApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kPtsGainLineText = 84410;
constexpr uint32_t kPtsGainLineChannel = 10;
// Point gains the own avatar shows, by kind: effect 4 {delta} for kind 0,
// effect 5 {which, delta} for these, none for the others.
struct PtsGainEffect {
    uint32_t kind;
    uint32_t which;
};
// A gain of 50 in kind 3 queues effect 5 with which 1 and delta 50; kind 9 has no row and shows
// nothing here.
constexpr PtsGainEffect kPtsGainEffects[] = {{1, 0}, {3, 1}, {5, 3}, {11, 2}};
// This bounds the whole-set message only: 32 words hold bits 0 to 1023, while message 0xfc may
// name a single bit up to 65535.
constexpr uint32_t kPtsServerBitWords = 32;
// Bit numbers come as 16-bit fields.
constexpr uint32_t kPtsServerBitLimit = 0x10000;

// Called through a pointer so that a test build can put its own loader in place.
void (*g_ptsPrefLoader)(uint32_t size, const void *bytes) = PrefLoadCharacterBlob;

void PtsPost(ChCliContext *context, uint32_t code, uintptr_t data) {
    context->world->postUi(code, data);
}

// Posts the record's address, not a copy. Most callers pass a local, so the data can be read only
// until the post returns.
template <typename Record>
void PtsPostRecord(ChCliContext *context, uint32_t code, const Record &record) {
    PtsPost(context, code, reinterpret_cast<uintptr_t>(&record));
}

// The chat window's line in its least form until the communication client
// exists: the encoded text is posted as it stands.
void PtsPostChatText(ChCliContext *context, uint32_t channel, TextString text) {
    const ChCliChatTextMsg line{channel, text};
    PtsPostRecord(context, UI_MSG_CHAT_TEXT, line);
}

// REQUIRES: context->controlled is not null; ChCliOnMsgef checks it before the call.
void PtsShowGain(ChCliContext *context, uint32_t kind, uint32_t delta) {
    const AgentId agent = context->controlled->agentId;
    if (kind == 0) {
        AvCharQueueEffect(agent, 4, delta);
        return;
    }
    for (const PtsGainEffect &e : kPtsGainEffects)
        if (e.kind == kind)
            AvCharQueueEffect(agent, 5, e.which, delta);
}

ChCliAttribPanel *PtsPanelNamed(ChCliAttribPanel *panel, const char16_t *name) {
    // The text is copied into the panel, cut to its 32 characters, so the caller's string need not
    // outlive the call; a null name becomes an empty one.
    StrCopyW(panel->nameBuffer, ChCliTextOrEmpty(name), kChCliPanelNameChars);
    // The panel points into itself: a plain copy of the struct would still point at the first
    // panel's buffer.
    panel->name = panel->nameBuffer;
    return panel;
}

// n counts from 1: value 3 goes to slot 2 and posts UI_MSG_VALUE_1_CHANGED + 2. The message
// carries no data, so the new value has to be read from the context, where it is stored before the
// post.
void PtsSetSingleValue(uint32_t n, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    context->singleValues[n - 1] = value;
    PtsPost(context, UI_MSG_VALUE_1_CHANGED + (n - 1), 0);
}

}  // namespace

#if VD_TEST_BUILD
void ChCliPointsSetPrefLoaderForTest(void (*load)(uint32_t size, const void *bytes)) {
    g_ptsPrefLoader = load ? load : PrefLoadCharacterBlob;
}
#endif

void ChCliPointsReleasePanel(ChCliContext *context) {
    delete context->attribPanel;
    // Nulled so that a later message 0x31 can make a new panel and a second release does nothing.
    context->attribPanel = nullptr;
}

uint32_t ChCliPointsClassify(uint32_t value) {
    return value <= 10 ? 5 : value <= 15 ? 10 : 15;
}

void ChCliPointsPublish() {
    ChCliContext *context = ChCliGetContext();
    // A reset between the gain and this run has already thrown the pending
    // publication away, and the counters with it.
    if (context->pointsPublishCounter == 0)
        return;
    ASSERTMSG(context->pointsPublishCounter == 1, "points publish counter neither 0 nor 1");
    // Cleared before anything is posted, so a gain that arrives while the messages go out
    // schedules a run of its own.
    context->pointsPublishCounter = 0;
    bool changed[kChCliPointKinds] = {};
    // All kinds are published before the first message, so a receiver that reads another kind's
    // points already gets the new value. The test is for any difference, so losses are announced
    // too, while +5 and -5 in one burst cancel out and post nothing.
    for (uint32_t kind = 0; kind < kChCliPointKinds; ++kind) {
        ChCliPointCounter &counter = context->points.kinds[kind];
        changed[kind] = counter.current != counter.published;
        counter.published = counter.current;
    }
    for (uint32_t kind = 0; kind < kChCliPointKinds; ++kind) {
        if (!changed[kind])
            continue;
        PtsPost(context, UI_MSG_POINTS_CHANGED, kind);
        if (kind == 9) {
            // The line shows the new total, not the gain: a total of 12 is sent as 12 with class
            // 10.
            const uint32_t value = context->points.kinds[kind].current;
            PtsPostChatText(context, kPtsGainLineChannel,
                            TextEncodeIdParams(kPtsGainLineText, {{1, value}, {2, ChCliPointsClassify(value)}}));
        }
    }
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
void ChCliOnMsgea(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6,
                  uint32_t value7, uint32_t value8, uint32_t value9, uint32_t value10, uint32_t value11,
                  uint32_t value12, uint32_t value13, uint32_t value14, uint32_t value15) {
    // Kinds count from 0, so value1 is kind 0 and value15 is kind 14.
    const uint32_t values[kChCliPointKinds] = {value1, value2,  value3,  value4,  value5,  value6,  value7, value8,
                                               value9, value10, value11, value12, value13, value14, value15};
    ChCliContext *context = ChCliGetContext();
    for (uint32_t kind = 0; kind < kChCliPointKinds; ++kind) {
        ChCliPointCounter &counter = context->points.kinds[kind];
        // A published 0 is the value before the server's first word: no news.
        const bool changed = counter.published != 0 && counter.published != values[kind];
        // The sent totals replace both values, so gains still waiting to be published are
        // absorbed; the deferred run then finds no difference for them and posts nothing. A
        // published 100 that becomes 120 is announced here, a published 0 that becomes 120 is not.
        counter.current = counter.published = values[kind];
        if (changed)
            PtsPost(context, UI_MSG_POINTS_CHANGED, kind);
    }
}

void ChCliOnMsgef(uint32_t kind, uint32_t delta) {
    if (kind >= kChCliPointKinds) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgef: point kind %u past 14, delta %d dropped", kind,
                       int32_t(delta));
        return;
    }
    ChCliContext *context = ChCliGetContext();
    // The delta is a signed number in an unsigned field, and the addition wraps: 0xFFFFFFFB is -5
    // and takes 100 to 95.
    context->points.kinds[kind].current += delta;
    // Losses are counted but not shown, and without a controlled character the gain is counted all
    // the same.
    if (context->controlled && int32_t(delta) >= 0)
        PtsShowGain(context, kind, delta);
    // Only the first change of a burst schedules the run; later ones just add to current and are
    // picked up by it. The counter is set before the call because ChCliPointsPublish returns at
    // once when it finds 0.
    if (context->pointsPublishCounter == 0) {
        context->pointsPublishCounter = 1;
        AvRunDeferred(ChCliPointsPublish);
    }
}

void ChCliOnMsgeb(uint32_t value) {
    PtsSetSingleValue(1, value);
}

void ChCliOnMsgec(uint32_t value) {
    PtsSetSingleValue(2, value);
}

void ChCliOnMsged(uint32_t value) {
    PtsSetSingleValue(3, value);
}

void ChCliOnMsgee(uint32_t value) {
    PtsSetSingleValue(4, value);
}

void ChCliOnMsgf0(uint32_t value, uint32_t mask) {
    ChCliContext *context = ChCliGetContext();
    // Bits of value outside the mask are set as well: the mask only says
    // which old bits go.
    context->playerFlags = (context->playerFlags & ~mask) | value;
    // Sends the resulting flags, not the value received: flags 6 with mask 2 and value 1 become 5,
    // and the pair is {2, 5}.
    const uint32_t payload[2] = {mask, context->playerFlags};
    PtsPostRecord(context, UI_MSG_PLAYER_FLAGS, payload);
}

void ChCliOnMsg31(const char16_t *name, uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4,
                  uint32_t value5, uint32_t value6) {
    ChCliContext *context = ChCliGetContext();
    // A second panel is refused, not swapped in: the first stays until ChCliPointsReleasePanel
    // frees it.
    if (context->attribPanel) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg31: an attribute panel exists already, dropped");
        return;
    }
    // The braces zero the whole panel, which is what keeps word7 at 0. The context owns the panel
    // from the assignment below on.
    auto *panel = new ChCliAttribPanel{};
    PtsPanelNamed(panel, name);
    const uint32_t values[6] = {value1, value2, value3, value4, value5, value6};
    std::copy(values, values + 6, panel->values);
    context->attribPanel = panel;
    PtsPost(context, UI_MSG_ATTRIB_PANEL_NEW, UiWord<UI_MSG_ATTRIB_PANEL_NEW>(panel));
}

void ChCliOnMsg32(const char16_t *name) {
    ChCliContext *context = ChCliGetContext();
    if (!context->attribPanel) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg32: no attribute panel to rename, dropped");
        return;
    }
    // The rename happens while the argument is built, so the panel already has its new name when
    // the message goes out. Its values are not touched.
    PtsPost(context, UI_MSG_ATTRIB_PANEL_NAME,
            UiWord<UI_MSG_ATTRIB_PANEL_NAME>(PtsPanelNamed(context->attribPanel, name)));
}

void ChCliOnMsg33(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5, uint32_t value6) {
    ChCliContext *context = ChCliGetContext();
    ChCliAttribPanel *panel = context->attribPanel;
    if (!panel) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsg33: no attribute panel for its values, dropped");
        return;
    }
    const uint32_t values[6] = {value1, value2, value3, value4, value5, value6};
    // Overwritten in place, so pointers from ChCliGetAttribPanel stay good and see the new values.
    std::copy(values, values + 6, panel->values);
    PtsPost(context, UI_MSG_ATTRIB_PANEL_VALUES, UiWord<UI_MSG_ATTRIB_PANEL_VALUES>(panel));
}

void ChCliOnMsgfb(uint32_t count, const uint32_t *words) {
    if (count > kPtsServerBitWords) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgfb: %u words past the %u of the bit set, dropped", count,
                       kPtsServerBitWords);
        return;
    }
    // The size is in bytes: 32 words make 128. Unlike the single bit message, this posts nothing
    // to the windows.
    BitArrayAssign(&ChCliGetContext()->serverBits, words, count * 4);
}

void ChCliOnMsgfc(uint32_t bit, uint32_t a, uint32_t b) {
    if (bit >= kPtsServerBitLimit) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsgfc: bit %u past the 16-bit numbers, dropped", bit);
        return;
    }
    ChCliContext *context = ChCliGetContext();
    // The notice below goes out even when the bit was set before.
    ChCliBitSetSet(&context->serverBits, bit);
    // The two words take the first and third value, with 0 between them. Entry and list are both
    // locals, and the list points at the entry, so neither may be kept after the post.
    const ChCliPointsEntry entry{4, {a, 0, b}};
    const ChCliPointsEntryList list{0, 1, &entry};
    PtsPostRecord(context, UI_MSG_SERVER_BIT_SET, list);
}

void ChCliOnMsgfd(uint32_t first, uint32_t second) {
    ChCliContext *context = ChCliGetContext();
    // Both halves are stored before the post, so a receiver does not see a new first with an old
    // second.
    context->valuePair[0] = first;
    context->valuePair[1] = second;
    PtsPostRecord(context, UI_MSG_VALUE_PAIR, context->valuePair);
}

void ChCliOnMsg70(uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    context->formationValue = value;
    // An array of one, so that the receiver gets an address as with the other records, not the
    // bare value.
    const uint32_t payload[1] = {value};
    PtsPostRecord(context, UI_MSG_FORMATION, payload);
}

uint32_t ChCliHasPartyModeOption() {
    // The stored word as it came, not reduced to 0 or 1; ChCliGetValue70 returns the same field.
    return ChCliGetContext()->formationValue;
}

void ChCliOnMsg7c(uint32_t value) {
    // Stored without a message, so a reader has to ask through ChCliGetValue7C to see a change.
    ChCliGetContext()->value7c = value;
}

void ChCliOnMsg7d(uint32_t value) {
    ChCliGetContext()->value7d = value;
}

// The agent group the relation queries compare with.
void ChCliOnMsgf3(uint32_t value) {
    ChCliGetContext()->ownGroupKey = value;
}

void ChCliOnMsgb6(uint32_t count, const uint8_t *bytes) {
    // An empty blob is passed without bytes: the loader takes (0, null) as
    // "nothing stored" and refuses a size of 0 with data.
    g_ptsPrefLoader(count, count ? bytes : nullptr);
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t ChCliGetPoints(uint32_t kind) {
    ASSERTMSG(kind < kChCliPointKinds, "a point kind past 14");
    // Lags behind the gains: between ChCliOnMsgef and the deferred run this is still the old
    // total, in step with what the windows were last told.
    return ChCliGetContext()->points.kinds[kind].published;
}

uint32_t ChCliComparePoints() {
    const ChCliPoints &points = ChCliGetContext()->points;
    const uint32_t first = points.kinds[1].published, third = points.kinds[3].published;
    // With kind 1 at 100, kind 3 at 100 gives 4, at 120 gives 1 and at 80 gives 0.
    return first == third ? 4 : third > first ? 1 : 0;
}

uint32_t ChCliGetSingleValue(uint32_t n) {
    ASSERTMSG(n >= 1 && n <= 4, "a single value outside 1 to 4");
    return ChCliGetContext()->singleValues[n - 1];
}

uint32_t ChCliGetValue7C() {
    return ChCliGetContext()->value7c;
}

uint32_t ChCliGetValue70() {
    return ChCliGetContext()->formationValue;
}

uint32_t ChCliGetPairFirst() {
    return ChCliGetContext()->valuePair[0];
}

uint32_t ChCliGetPairSecond() {
    return ChCliGetContext()->valuePair[1];
}

const ChCliAttribPanel *ChCliGetAttribPanel() {
    // The context keeps ownership, and the pointer is good only until the panel is released.
    return ChCliGetContext()->attribPanel;
}
