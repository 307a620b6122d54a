// The player's commands: each checks the controlled character where the
// action needs it, sometimes moves the character locally first, and sends
// one client message. Refused commands send nothing; the ones with a result
// tell refusal from success by it (the instance type, 0 without a
// controlled character, the complement of its flag word while it cannot
// act).
#include <cmath>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Map/MapApi.h"
#include "Net/download/DnApi.h"

namespace {

// The queue call takes an array; the address of the parameter serves as an array of one.
void ChCliCmdQueueFile(uint32_t fileId) {
    DnQueueFiles(1, &fileId, kChCliFileRequestFlags);
}

// Commands reach these outside calls through context->cmdWorld, so a context can be given a
// different table without changing the commands.
const ChCliCmdWorld kChCliCmdRealWorld = {
    .queueFile = ChCliCmdQueueFile,
    .prefSetEnum = PrefSetEnum,
    .prefSetFlag = PrefSetFlag,
    .instanceType = MsCliGetInstanceType,
    .mapRect = MapGetRect,
    .pathIsNear = MapPathIsNear,
    .resyncAll = AgResyncAll,
    .itemQuantity = ItCliItemGetQuantity,
};

// The longest text a layout holds, terminator included.
constexpr uint32_t kChCliCmdName = 32;
constexpr uint32_t kChCliCmdShortText = 6;
// Also the size of the buffer in ChCliCmdText, so it must remain the largest of the three limits.
constexpr uint32_t kChCliCmdAccountName = 122;

// A text the player typed, cut to room - 1 characters; a cut never keeps
// the first half of a surrogate pair.
struct ChCliCmdText {
    char16_t chars[kChCliCmdAccountName];

    // A null text becomes the empty string. With room 6 the loop stops at n = 5 at the latest,
    // leaving the sixth place for the terminator.
    ChCliCmdText(const char16_t *text, uint32_t room) {
        // Room 0 would leave no place for the terminator, and more than the buffer size would
        // write past its end.
        ASSERT(room >= 1 && room <= kChCliCmdAccountName);
        uint32_t n = 0;
        if (text) {
            while (n + 1 < room && text[n])
                ++n;
            // A non-zero text[n] means the room ran out, not the text. If the cut falls between
            // the halves of a pair, the first half goes too: with room 6 and a pair at indexes 4
            // and 5, n drops from 5 to 4.
            if (n > 0 && text[n] && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF && text[n] >= 0xDC00 &&
                text[n] <= 0xDFFF)
                --n;
            for (uint32_t i = 0; i < n; ++i)
                chars[i] = text[i];
        }
        // Characters after the terminator are left unset, so readers must stop at it.
        chars[n] = 0;
    }
};

ChCliContext *ChCliCmdContext() {
    return ChCliGetContext();
}

// The controlled character when it can act, else null.
ChCliCharacter *ChCliCmdLive(const ChCliContext *context) {
    ChCliCharacter *c = context->controlled;
    return c && !(c->agentFlags & kChAgentCannotAct) ? c : nullptr;
}

// The "result" guard: 1 when the command may go on, else *result holds the
// refusal (0 without a controlled character, the complemented flag word
// while it cannot act).
bool ChCliCmdLiveResult(const ChCliContext *context, uint32_t *result) {
    // Reads the character directly instead of using ChCliCmdLive, because the caller has to tell a
    // missing character from one that cannot act.
    const ChCliCharacter *c = context->controlled;
    if (!c) {
        *result = 0;
        return false;
    }
    // Callers may take exactly 1 as success. A flag word of 0x10, for instance, has the complement
    // 0xFFFFFFEF, and a refusal could look like 1 only if every flag but the lowest were set.
    if (c->agentFlags & kChAgentCannotAct) {
        *result = ~c->agentFlags;
        return false;
    }
    *result = 1;
    return true;
}

// Asks the world for the agent's position at the moment of the call, so a value taken before a
// move or stop is not updated by it.
AgentPosition ChCliCmdDisplayPosition(const ChCliContext *context, const ChCliCharacter *c) {
    AgentPosition p;
    context->world->getPosition(&p, c->agentId);
    return p;
}

// The lower edges belong to the map and the upper ones do not: with x from 0 to 100, 0 is inside
// and 100 is outside. A NaN coordinate fails the comparisons and counts as outside. The plane is
// not looked at.
bool ChCliCmdInsideMap(const ChCliContext *context, const AgentPosition &point) {
    MapRect rect;
    context->cmdWorld->mapRect(&rect);
    return rect.minX <= point.x && point.x < rect.maxX && rect.minY <= point.y && point.y < rect.maxY;
}

// A walk the character refused: its action ends, and a character left where
// no pathing data lies near has every display agent reset to the server's.
void ChCliCmdWalkRefused(ChCliContext *context, ChCliCharacter *c) {
    // The stop comes before the position is read, so the pathing test is made where the character
    // ended up.
    ChCliCharacterStop(c);
    const AgentPosition p = ChCliCmdDisplayPosition(context, c);
    if (!context->cmdWorld->pathIsNear(p))
        context->cmdWorld->resyncAll();
}

}  // namespace

// The table is a constant of static storage, so the reference may be kept for the whole run.
const ChCliCmdWorld &ChCliCmdRealWorld() {
    return kChCliCmdRealWorld;
}

// ---------------------------------------------------------------------------
// Movement of the controlled character
// ---------------------------------------------------------------------------
uint32_t ChCliWalkFacingKind(float forward, float side) {
    // Column 0 is a negative side, 1 none and 2 a positive one; the rows below follow the sign of
    // forward in the same way.
    const uint32_t column = side < 0.0f ? 0 : side == 0.0f ? 1 : 2;
    // Only the signs count, not the sizes. Forward 1 with side 0 reads row 2, column 1 and gives
    // 1; forward -1 with side -1 gives 5. No input at all gives 1, the same as straight forward.
    static constexpr uint32_t kKinds[3][3] = {{5, 4, 6}, {7, 1, 8}, {2, 1, 3}};
    const uint32_t row = forward < 0.0f ? 0 : forward == 0.0f ? 1 : 2;
    return kKinds[row][column];
}

void ChCliWalkDirection(const float direction[2], float forward, float speed, float side, uint32_t report) {
    ChCliContext *context = ChCliCmdContext();
    ChCliCharacter *c = ChCliCmdLive(context);
    if (!c)
        return;
    // Taken before the move, so the local walk and the report to the server start from the same
    // point.
    const AgentPosition p = ChCliCmdDisplayPosition(context, c);
    // Speed scales the direction into the movement vector; forward and side have no part in it and
    // only choose the kind.
    const float vector[2] = {direction[0] * speed, direction[1] * speed};
    const uint32_t kind = ChCliWalkFacingKind(forward, side);
    if (!ChCliCharacterMoveByKeys(c, p, direction, vector, kind))
        ChCliCmdWalkRefused(context, c);
    // Sending depends on report alone: a walk refused locally is still reported.
    if (report)
        CharMsgSend67(&p, vector, kind);
}

void ChCliWalkTo(const AgentPosition &point) {
    ChCliContext *context = ChCliCmdContext();
    ChCliCharacter *c = ChCliCmdLive(context);
    // A point off the map is dropped before the character moves or anything is sent.
    if (!c || !ChCliCmdInsideMap(context, point))
        return;
    if (!ChCliCharacterMoveToPoint(c, point))
        ChCliCmdWalkRefused(context, c);
    // The point goes to the server whether or not the local move was accepted.
    CharMsgSend68(&point);
}

void ChCliControlTurn(float rate) {
    // The range is a precondition on the caller, checked even when there is no character to turn.
    // Nothing is sent from here.
    ASSERTMSG(rate >= -1.0f && rate <= 1.0f, "turn rate outside -1..1");
    if (ChCliCharacter *c = ChCliCmdLive(ChCliCmdContext()))
        ChCliCharacterTurn(c, rate);
}

// Needs a controlled character but not one that can act, so the heading can be set while it is
// held.
void ChCliControlSetVector(float x, float y) {
    if (ChCliCharacter *c = ChCliCmdContext()->controlled)
        ChCliCharacterSetHeading(c, x, y);
}

void ChCliControlSetFlag2(uint32_t set) {
    if (ChCliCharacter *c = ChCliCmdContext()->controlled)
        ChCliCharacterSetAutoFace(c, set);
}

void ChCliSendStopPosition() {
    ChCliContext *context = ChCliCmdContext();
    ChCliCharacter *c = ChCliCmdLive(context);
    if (!c)
        return;
    const AgentPosition p = ChCliCmdDisplayPosition(context, c);
    // A move of one unit along either axis or a change of plane counts. From a last stop at (10,
    // 10), (10.5, 10.9) is ignored and (11, 10) is sent.
    const bool moved = std::fabs(p.x - context->lastStopPosition[0]) >= 1.0f ||
                       std::fabs(p.y - context->lastStopPosition[1]) >= 1.0f || p.plane != context->lastStopPlane;
    // Leaves before the halt as well, so an unmoved character is not halted from here.
    if (!moved)
        return;
    // The comparison is with the last position sent, not the last one seen, so small steps add up:
    // three of 0.4 along one axis reach 1.2 and are reported.
    context->lastStopPosition[0] = p.x;
    context->lastStopPosition[1] = p.y;
    context->lastStopPlane = p.plane;
    ChCliCharacterHalt(c);
    CharMsgSend77(&p);
}

// Sends the point without moving the character locally, unlike ChCliWalkTo.
void ChCliSendMovePoint(const AgentPosition &point) {
    ChCliContext *context = ChCliCmdContext();
    if (ChCliCmdInsideMap(context, point) && ChCliCmdLive(context))
        CharMsgSend78(&point);
}

// ---------------------------------------------------------------------------
// The command family
// ---------------------------------------------------------------------------
void ChCliSendCmd23(uint32_t id, uint32_t value) {
    CharMsgSend23(id, value);
}

void ChCliSendCmd24(uint32_t id1, uint32_t id2) {
    CharMsgSend24(id1, id2);
}

void ChCliSendCmd25(uint32_t id) {
    CharMsgSend25(id);
}

void ChCliSendCmd28(uint32_t id, uint32_t value) {
    CharMsgSend28(id, value);
}

// The message goes out only for instance type 1. The type is returned either way, so the caller
// reads 1 as sent and any other value as the reason for refusal.
uint32_t ChCliSendCmd30(uint32_t id, const AgentPosition &point) {
    const uint32_t type = ChCliCmdContext()->cmdWorld->instanceType();
    if (type == 1)
        CharMsgSend30(id, &point);
    return type;
}

uint32_t ChCliSendCmd31(const AgentPosition &point) {
    const uint32_t type = ChCliCmdContext()->cmdWorld->instanceType();
    if (type == 1)
        CharMsgSend31(&point);
    return type;
}

void ChCliSendCmd38(uint32_t value1, uint32_t value2) {
    CharMsgSend38(value1, value2);
}

void ChCliSendCmd39(uint32_t id, uint32_t value) {
    CharMsgSend39(id, value);
}

void ChCliSendCmd40(uint32_t value, uint32_t id) {
    CharMsgSend40(value, id);
}

void ChCliSendCmd42(uint32_t value1, uint32_t value2) {
    CharMsgSend42(value1, value2);
}

void ChCliSendCmd43(uint32_t id, uint32_t value1, uint32_t value2) {
    CharMsgSend43(id, value1, value2);
}

uint32_t ChCliSendCmd44(uint32_t id, uint32_t value) {
    ChCliContext *context = ChCliCmdContext();
    const uint32_t type = context->cmdWorld->instanceType();
    // The instance type is tested first, so a wrong type is reported even when there is no
    // controlled character.
    if (type != 1)
        return type;
    if (!context->controlled)
        return 0;
    // Ends the character's current action locally before the request is sent. It is stopped even
    // if it cannot act, as only its presence was checked.
    ChCliCharacterStop(context->controlled);
    CharMsgSend44(id, value);
    return type;
}

void ChCliSendCmd46() {
    if (ChCliCmdLive(ChCliCmdContext()))
        CharMsgSend46();
}

// Presence is enough here; the flags that keep a character from acting are not consulted.
void ChCliSendCmd47(uint32_t value) {
    if (ChCliCmdContext()->controlled)
        CharMsgSend47(value);
}

void ChCliSendCmd49(uint32_t id, uint32_t count, const uint32_t *values) {
    CharMsgSend49(id, count, values);
}

uint32_t ChCliSendCmd50(uint32_t id, uint32_t value) {
    const uint32_t type = ChCliCmdContext()->cmdWorld->instanceType();
    if (type == 1)
        CharMsgSend50(id, value);
    return type;
}

// Shorthand for the two-argument form with a value of 1, under the same instance type rule and
// result.
uint32_t ChCliSendCmd50(uint32_t id) {
    return ChCliSendCmd50(id, 1);
}

// Returns 1 when the message was sent, and 0 both without a controlled character and when it
// carries no bundle. Whether the character can act is not asked.
uint32_t ChCliSendDropBundle() {
    const ChCliCharacter *c = ChCliCmdContext()->controlled;
    if (!c || !ChCliAgentGetBundle(c->agentId))
        return 0;
    CharMsgSend52();
    return 1;
}

void ChCliSendCmd53(uint32_t value) {
    CharMsgSend53(value);
}

void ChCliSendCmd56(uint32_t value) {
    CharMsgSend56(value);
}

// The stop happens only once the character is known to be able to act, so a refused command leaves
// its current action running.
void ChCliSendCmd57(uint32_t id) {
    if (ChCliCharacter *c = ChCliCmdLive(ChCliCmdContext())) {
        ChCliCharacterStop(c);
        CharMsgSend57(id);
    }
}

void ChCliSendCmd58(uint32_t value1, uint32_t value2, uint32_t count, const uint32_t *values) {
    // The message takes the two values in the opposite order to this function's parameters.
    if (ChCliCmdLive(ChCliCmdContext()))
        CharMsgSend58(value2, value1, count, values);
}

uint32_t ChCliSendCmd59(uint32_t value1, uint32_t value2, uint32_t value3) {
    // Left unset on purpose: ChCliCmdLiveResult writes it on every path, before the return reads
    // it.
    uint32_t result;
    if (ChCliCmdLiveResult(ChCliCmdContext(), &result))
        CharMsgSend59(value1, value2, value3);
    return result;
}

void ChCliSendCmd60(uint32_t value, const char16_t *text1, const char16_t *text2) {
    // The temporary texts live until the end of the full expression, so their pointers hold for
    // the whole call. The texts are cut to 31 and 5 characters.
    if (ChCliCmdLive(ChCliCmdContext()))
        CharMsgSend60(value, ChCliCmdText(text1, kChCliCmdName).chars, ChCliCmdText(text2, kChCliCmdShortText).chars);
}

void ChCliSendCmd62(uint32_t value, const uint32_t record[7]) {
    if (ChCliCmdLive(ChCliCmdContext()))
        CharMsgSend62(value, record);
}

void ChCliSendCmd63(uint32_t id, uint32_t value) {
    if (ChCliCharacter *c = ChCliCmdLive(ChCliCmdContext())) {
        ChCliCharacterStop(c);
        CharMsgSend63(id, value);
    }
}

// Sends without stopping the character, unlike ChCliSendCmd79, which uses the same guard and
// result.
uint32_t ChCliSendNpcDialog(uint32_t dialogId) {
    uint32_t result;
    if (ChCliCmdLiveResult(ChCliCmdContext(), &result))
        CharMsgSend65(dialogId);
    return result;
}

uint32_t ChCliSendCmd66(uint32_t value) {
    uint32_t result;
    if (ChCliCmdLiveResult(ChCliCmdContext(), &result))
        CharMsgSend66(value);
    return result;
}

void ChCliSendCmd69(uint32_t id, uint32_t value) {
    if (ChCliCharacter *c = ChCliCmdLive(ChCliCmdContext())) {
        ChCliCharacterStop(c);
        CharMsgSend69(id, value);
    }
}

void ChCliSendCmd72(uint32_t id) {
    CharMsgSend72(id);
}

void ChCliSendCmd73(uint32_t value) {
    CharMsgSend73(value);
}

void ChCliSendBlob(uint32_t count, const uint8_t *bytes) {
    if (ChCliCmdContext()->controlled)
        CharMsgSend75(count, bytes);
}

uint32_t ChCliSendCmd79(uint32_t id) {
    ChCliContext *context = ChCliCmdContext();
    uint32_t result;
    if (ChCliCmdLiveResult(context, &result)) {
        // A result of 1 implies that context->controlled is not null, so it is used without
        // another test.
        ChCliCharacterStop(context->controlled);
        CharMsgSend79(id);
    }
    return result;
}

void ChCliSendItemLists(uint32_t a, uint32_t b, uint32_t count, const uint32_t *items, const uint8_t *quantities,
                        uint32_t c, uint32_t n, const uint32_t *p, const uint8_t *q) {
    ChCliContext *context = ChCliCmdContext();
    if (!ChCliCmdLive(context))
        return;
    // Both lists are bounded by 16 entries. The check is reached only with a character that can
    // act.
    ASSERTMSG(count <= 16 && n <= 16, "item list longer than 16");
    // Quantities that all equal what the items hold are replaced by null. For stacks of 5 and 3,
    // {5, 3} is dropped while {5, 2} is sent as given. The loop ends at the first difference, and
    // an empty list counts as equal. The second list's q is passed on unchanged.
    if (quantities) {
        bool same = true;
        for (uint32_t i = 0; i < count && same; ++i)
            same = context->cmdWorld->itemQuantity(items[i]) == quantities[i];
        if (same)
            quantities = nullptr;
    }
    CharMsgSend80(a, b, count, items, quantities, c, n, p, q);
}

uint32_t ChCliSendCmd81(uint32_t value) {
    uint32_t result;
    if (ChCliCmdLiveResult(ChCliCmdContext(), &result))
        CharMsgSend81(value);
    return result;
}

void ChCliSendCmd82(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t count1, const uint32_t *values1,
                    uint32_t value4, uint32_t count2, const uint32_t *values2) {
    if (ChCliCmdLive(ChCliCmdContext()))
        CharMsgSend82(value1, value2, value3, count1, values1, value4, count2, values2);
}

uint32_t ChCliSendCmd84(uint32_t value, const char16_t *text) {
    uint32_t result;
    // At most 121 characters of the text are sent; a null text goes out as an empty one.
    if (ChCliCmdLiveResult(ChCliCmdContext(), &result))
        CharMsgSend84(value, ChCliCmdText(text, kChCliCmdAccountName).chars);
    return result;
}

void ChCliSendCmd85(uint32_t value1, uint32_t value2, uint32_t value3) {
    CharMsgSend85(value1, value2, value3);
}

void ChCliSendCmd86(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3) {
    CharMsgSend86(id, value1, value2, value3);
}

void ChCliSendCmd87(uint32_t id, uint32_t value) {
    if (ChCliCharacter *c = ChCliCmdLive(ChCliCmdContext())) {
        ChCliCharacterStop(c);
        CharMsgSend87(id, value);
    }
}

uint32_t ChCliSendCmd88(uint32_t id1, uint32_t id2) {
    ChCliContext *context = ChCliCmdContext();
    uint32_t result;
    if (ChCliCmdLiveResult(context, &result)) {
        // Stopped before the message goes out, and only after the guard passed, so a refusal
        // changes nothing locally.
        ChCliCharacterStop(context->controlled);
        CharMsgSend88(id1, id2);
    }
    return result;
}

void ChCliSendCmd89(uint32_t value) {
    if (ChCliCmdLive(ChCliCmdContext()))
        CharMsgSend89(value);
}

void ChCliSendCmd93(uint32_t value1, uint32_t value2) {
    CharMsgSend93(value1, value2);
}

void ChCliSendCmd94(uint32_t value) {
    CharMsgSend94(value);
}

void ChCliSendCmd95() {
    CharMsgSend95();
}

void ChCliSendCmd96() {
    CharMsgSend96();
}

void ChCliSendCmd97(uint32_t value) {
    CharMsgSend97(value);
}

// Needs no controlled character. The name is cut to 31 characters, and null becomes the empty
// string.
void ChCliSendCmd199(const char16_t *name, uint32_t value) {
    CharMsgSend199(ChCliCmdText(name, kChCliCmdName).chars, value);
}
