// The server's short notices that the character client only relays to the
// game view: each becomes one UI message whose record lives for the post.
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"

namespace {

// A timed notice with this flag is one the client itself makes; from the
// server it is refused.
constexpr uint32_t kNoticeTimedLocalFlag = 0x10000000;

// The record is taken by reference, so an array payload does not decay and its address is that of
// its first word. It usually lives on the caller's stack, so receivers must not keep the pointer.
template <typename Record>
void NoticePost(uint32_t code, const Record &record) {
    ChCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(&record));
}

// Copies the bit pattern instead of converting the number, so a float can travel in an array of
// words: 1.0f becomes 0x3F800000, not 1.
uint32_t NoticeFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

void ChCliOnMsg34(const char16_t *text) {
    ChCliGetContext()->world->postUi(UI_MSG_SERVER_TEXT, UiWord<UI_MSG_SERVER_TEXT>(text));
}

void ChCliOnMsg45(uint32_t first, uint32_t second) {
    const uint32_t payload[2] = {first, second};
    NoticePost(UI_MSG_SERVER_PAIR, payload);
}

void ChCliOnMsg46(uint32_t first, uint32_t second, uint32_t third) {
    const uint32_t payload[3] = {first, second, third};
    NoticePost(UI_MSG_SERVER_TRIPLE, payload);
}

void ChCliOnMsg47(uint32_t first, uint32_t second, const AgentPosition *point) {
    // Words 2 and 3 hold the raw bits of the floats x and y, while the plane is a plain integer. A
    // receiver has to read them back the same way.
    const uint32_t payload[6] = {first, second, NoticeFloatBits(point->x), NoticeFloatBits(point->y), point->plane, 0};
    NoticePost(UI_MSG_SERVER_POSITION, payload);
}

void ChCliOnMsg6b(uint32_t a, uint32_t b) {
    // The second argument goes first, then a fifth of the first as float bits, then the first
    // unscaled: a = 50 gives 10.0f in word 1 and 50 in word 2.
    const uint32_t payload[4] = {b, NoticeFloatBits(float(double(a) * 0.2)), a, 0};
    NoticePost(UI_MSG_SERVER_SCALED, payload);
}

void ChCliOnMsg6c(uint32_t a, uint32_t b, uint32_t c) {
    // The last two values change places, as in ChCliOnMsg4e, and three zeros are sent as an empty
    // list with a null entry pointer.
    const ChCliPointsEntry entry{4, {a, c, b}};
    const bool none = a == 0 && b == 0 && c == 0;
    const ChCliPointsEntryList list{0, none ? 0u : 1u, none ? nullptr : &entry};
    NoticePost(UI_MSG_GAIN_VALUES, list);
}

void ChCliOnMsg83(uint32_t agentId, uint32_t kind, uint32_t value) {
    ChCliContext *context = ChCliGetContext();
    switch (kind) {
    case 0: {
        // The two low bits are split into separate words without shifting the second, so value 3
        // gives 1 and 2. Receivers should test the last word for nonzero, not for 1.
        const uint32_t payload[3] = {agentId, value & 1, value & 2};
        NoticePost(UI_MSG_AGENT_EVENT_0, payload);
        break;
    }
    case 1: {
        const uint32_t payload[1] = {agentId};
        NoticePost(UI_MSG_AGENT_EVENT_1, payload);
        break;
    }
    case 2: {
        const uint32_t payload[2] = {agentId, value};
        NoticePost(UI_MSG_AGENT_EVENT_2, payload);
        break;
    }
    case 3: case 4: case 5:
        // Relies on the UI codes for kinds 3 to 5 being consecutive. The post carries no payload,
        // so agent and value are not passed on.
        context->world->postUi(UI_MSG_AGENT_EVENT_3 + (kind - 3), 0);
        break;
    // Other kinds are ignored without a log line.
    default:
        break;
    }
}

void ChCliOnMsg7a(uint32_t flags, const char16_t *text, uint32_t seconds, uint32_t value1, uint32_t value2) {
    if (flags & kNoticeTimedLocalFlag) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "ChCliOnMsg7a: timed notice with flags 0x%x (bit 0x10000000 set), dropped", flags);
        return;
    }
    // The game view counts in milliseconds: the server's whole seconds and
    // half a second more.
    const ChCliTimedNotice notice{flags, text, value1, seconds * 1000 + 500, value2};
    // The duration was worked out above as seconds * 1000 + 500, so 3 seconds become 3500
    // milliseconds. It sits between value1 and value2 in the record.
    NoticePost(UI_MSG_TIMED_NOTICE, notice);
}

void ChCliOnMsg7b(uint32_t value) {
    const uint32_t payload[1] = {value};
    NoticePost(UI_MSG_TIMED_NOTICE_END, payload);
}

void ChCliOnMsgb9() {
    // The server message has no arguments; the payload is fixed.
    const uint32_t payload[3] = {0, 0, 1};
    NoticePost(UI_MSG_CHAT_NOTICE, payload);
}

void ChCliOnMsgfe(const char16_t *name, uint32_t value) {
    const ChCliNameNotice notice{value, name};
    NoticePost(UI_MSG_NAME_NOTICE, notice);
}

void ChCliOnMsgc1(uint32_t a, uint32_t b, uint32_t c, const char16_t *text1, const char16_t *text2) {
    // Each text follows a value in the record, so the order differs from that of the parameters.
    // The texts are passed by pointer, not copied.
    const ChCliTextPairNotice notice{a, text1, b, text2, c};
    NoticePost(UI_MSG_TEXT_PAIR_NOTICE, notice);
}
