// The game view's context, which outlives single game views, and the entry
// points the front end and the game windows reach the view by without
// creating it: the key-capture edit, the camera settings, skill texts and
// pictures, map display types, text display times, item kind texts and the
// party-membership tests.
#include <new>

#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/View/GmViewInt.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_context {

// The single context shared by the functions below. GmContextInit sets it; GmContextDestroy frees
// it and puts it back to null, which lets a later GmContextCreate pass the assertion in
// GmContextInit.
GmContext *g_context = nullptr;

constexpr uint32_t kCommandersReserved = 7;
constexpr float kZoomReset = 1.0f;
constexpr uint32_t kGuideBattleTypeNone = 11;
constexpr uint32_t kSkillImagesKept = 100;

// Leaves one zero character, not an empty array, so the data can be read as a terminated string of
// length 0.
void EmptyText(CArray<char16_t> *text) {
    ArrayTruncate(text, 0);
    ArrayPush(text, char16_t(0));
}

}  // namespace gm_context

// Takes a record whose constructor has already run, because it grows an array in it. The record
// must come from MemAlloc, since GmContextDestroy hands it to MemFree.
GmContext *GmContextInit(GmContext *record) {
    using namespace gm_context;
    ASSERTMSG(!g_context, "GmContext: a context exists");
    ArrayGrow(&record->commanders, kCommandersReserved, 0);
    g_context = record;
    GmContextReset(record);
    return record;
}

// Puts an existing record back to its starting values without freeing it. Two of those values are
// not zero: the zoom is 1.0 and the battle type is 11, so zeroed memory alone would not stand for
// a reset context.
void GmContextReset(GmContext *record) {
    using namespace gm_context;
    for (uint32_t &s : record->deckSelections)
        s = 0;
    ArrayTruncate(&record->commanders, 0);
    for (uint32_t &s : record->commanderSlots)
        s = 0;
    record->worldMapZoom = kZoomReset;
    EmptyText(&record->guideTextA);
    EmptyText(&record->guideTextB);
    record->guideBattleType = kGuideBattleTypeNone;
    record->partySearchTab = 0;
}

// The caller borrows the pointer. It dangles once GmContextDestroy has run, so fetch it again
// rather than keep it.
GmContext *GmContextGet() {
    using namespace gm_context;
    ASSERTMSG(g_context, "GmContext: no context");
    return g_context;
}

void GmContextCreate() {
    using namespace gm_context;
    // Placement new on a MemAlloc block is matched by the explicit destructor call and MemFree in
    // GmContextDestroy; a plain delete would not fit this allocation.
    void *block = MemAlloc(sizeof(GmContext), kMemZero, __FILE__, __LINE__);
    GmContextInit(new (block) GmContext);
}

// Resets the state behind the view hooks first, then the context itself. Nothing is destroyed, so
// pointers from GmContextGet stay valid.
void GmContextResetAll() {
    using namespace gm_context;
    const GmViewHooks &h = GmViewHook();
    h.tournamentReset();
    h.guildReset();
    h.helpGuideReset();
    h.observerReset();
    h.personListReset();
    h.skillListsClear();
    ASSERTMSG(g_context, "GmContext: no context to reset");
    if (g_context)
        GmContextReset(g_context);
}

// The hooks run even when no context exists. A second call therefore repeats the hook calls but
// does not free the context twice.
void GmContextDestroy() {
    using namespace gm_context;
    const GmViewHooks &h = GmViewHook();
    h.tournamentDestroy();
    h.guildDestroy();
    h.helpGuideDestroy();
    h.observerDestroy();
    h.personListDestroy();
    if (!g_context)
        return;
    // The destructor must run before the block is released, as MemFree takes a raw block and the
    // record owns arrays. Clearing the pointer comes last, because both calls need it.
    g_context->~GmContext();
    MemFree(g_context);
    g_context = nullptr;
}

#if VD_TEST_BUILD
// Frees the context like GmContextDestroy but calls no view hook, so a test needs no hooks for it.
void GmContextForgetForTest() {
    using namespace gm_context;
    if (!g_context)
        return;
    g_context->~GmContext();
    MemFree(g_context);
    g_context = nullptr;
}
#endif

// ---------------------------------------------------------------------------
// The key-capture edit
// ---------------------------------------------------------------------------
namespace gm_context {

// Key ids of the frame system the capture treats apart.
constexpr uint32_t kKeyEscape = 9, kKeyEnter = 20, kKeyTab = 22;
constexpr uint32_t kKeyBackspace = 18;
constexpr uint32_t kKeyNone = 116;
// An inclusive range of twelve key ids, 32 to 43, which OnFocus registers one by one.
constexpr uint32_t kKeyFirstKeep = 32, kKeyLastKeep = 43;
constexpr uint32_t kHotkeyFlagsEscape = 1, kHotkeyFlagsKeep = 4;

// The key's name does not enter the edit here. It comes back as kFrMsgTextDecoded, where
// GmKeyEditProc writes it into the edit; the parent gets the key id itself from the notification.
void Capture(HFrame frame, uint32_t key) {
    FrDecodeText(frame, ConstKeyGetName(key), 0);
    FrNotifyParent(frame, kGmKeyEditNotifyKey, key, nullptr);
}

// 1 when the key was handled.
uint32_t OnKey(HFrame frame, uint32_t key) {
    const uint32_t filled = CtlEditGetLength(frame) != 0;
    if (key == kKeyNone)
        return 1;
    // With text in the edit these three keys are left to the base procedure. With an empty edit
    // they fall through to Capture, so they can be chosen as keys too.
    if ((key == kKeyEscape || key == kKeyEnter || key == kKeyTab) && filled)
        return 0;
    // Backspace on a filled edit clears it and reports uint32_t(-1), which tells the parent that
    // no key is set. On an empty edit Backspace is captured like another key.
    if (key == kKeyBackspace && filled) {
        CtlEditSetText(frame, u"");
        FrNotifyParent(frame, kGmKeyEditNotifyKey, uint32_t(-1), nullptr);
        return 1;
    }
    Capture(frame, key);
    return 1;
}

// Registers the hotkeys while the edit has the focus and takes them away when it leaves. Both
// branches must name the same keys with the same flags, or a hotkey would stay behind after the
// focus is gone.
void OnFocus(HFrame frame, uint32_t gained) {
    if (gained) {
        FrAddHotkey(frame, kKeyEscape, kHotkeyFlagsEscape);
        for (uint32_t k = kKeyFirstKeep; k <= kKeyLastKeep; ++k)
            FrAddHotkey(frame, k, kHotkeyFlagsKeep);
    } else {
        FrRemoveHotkey(frame, kKeyEscape, kHotkeyFlagsEscape);
        for (uint32_t k = kKeyFirstKeep; k <= kKeyLastKeep; ++k)
            FrRemoveHotkey(frame, k, kHotkeyFlagsKeep);
    }
}

}  // namespace gm_context

uintptr_t GmKeyEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace gm_context;
    switch (msg->id) {
    // Swallows typed characters so the base edit does not insert them; the text comes from the
    // decoded key name instead.
    case kFrMsgChar:
        return 0;
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlEditProc;
        break;
    // An unhandled key leaves the switch and reaches FrDefProc, which is how Escape, Enter and Tab
    // keep their usual effect on a filled edit.
    case kFrMsgKeyDown:
        if (OnKey(msg->frame, UiArg<kFrMsgKeyDown>(value)->key))
            return 0;
        break;
    case kFrMsgFocus:
        OnFocus(msg->frame, value != 0);
        break;
    case kFrMsgTextDecoded:
        CtlEditSetText(msg->frame, UiArg<kFrMsgTextDecoded>(value)->text);
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// ---------------------------------------------------------------------------
// Camera settings, skill texts and pictures, kind tables
// ---------------------------------------------------------------------------
void GmApiStartTimer(HFrame frame, uint32_t timerId) {
    using namespace gm_context;
    FrSetTimer(frame, timerId, 0.0f);
}

void GmApiGetStartView(const Vec3 &mapPoint, float yaw, Vec3 *eye, Vec3 *lookAt) {
    using namespace gm_context;
    GmViewCamGetStartView(mapPoint, yaw, eye, lookAt);
}

// Returns the argument as it was passed, not a value read back from the camera.
float GmApiSetFov(float degrees) {
    using namespace gm_context;
    GmViewCamSetFov(degrees);
    return degrees;
}

void GmApiSetSensitivity(float value) {
    using namespace gm_context;
    GmViewCamSetSensitivity(value);
}

const char16_t *GmApiSkillDescription(uint32_t skill, uint32_t concise) {
    return GmViewHook().skillDescription(skill, concise);
}

void *GmApiAcquireSkillImageCache() {
    using namespace gm_context;
    return GmViewHook().skillImageCacheAcquire();
}

void GmApiTrimSkillImageCache() {
    using namespace gm_context;
    // The trim stands outside the assertion so that it also runs where assertions are compiled
    // out.
    const uint32_t existed = GmViewHook().skillImageCacheTrim(kSkillImagesKept);
    ASSERTMSG(existed, "GmCtlSkImage: no skill image cache to trim");
    (void)existed;
}

// Asks the hook for kinds 0, 16, 17 and 18; kind 15, for example, gives a null table and a count
// of 0. A null table is paired with a zero count even if the hook wrote one, so callers may loop
// on the count alone.
void GmApiGetKindTable(uint32_t kind, const void **table, uint32_t *count) {
    using namespace gm_context;
    *table = nullptr;
    *count = 0;
    if (kind == 0 || (kind >= 16 && kind <= 18))
        *table = GmViewHook().kindTable(kind, count);
    if (!*table)
        *count = 0;
}

// ---------------------------------------------------------------------------
// Map display types
// ---------------------------------------------------------------------------
namespace gm_context {

constexpr uint32_t kMapPeaks = 38;
constexpr uint32_t kPeaksLocations[] = {116, 117, 118};
constexpr uint32_t kDisplayAllSeen = 5, kDisplayHidden = 10;
constexpr uint32_t kMapFlagHidden = 0x100;
constexpr uint32_t kUnlockNone = 1440;
// Word 3 holds bits 96 to 127, so the bits 116 to 118 tested below need four words.
constexpr uint32_t kSetMinWords = 4;

// A location bit in a set; a set shorter than four words reads clear.
uint32_t LocationIn(const CBitArray *set, uint32_t bit) {
    // The second size test covers bits past word 3, which the four-word minimum does not guard.
    if (!set || set->count < kSetMinWords || bit / 32 >= set->count)
        return 0;
    // Bit 116 is in word 116 / 32 = 3 at position 116 - 96 = 20.
    return (set->data[bit / 32] >> (bit % 32)) & 1;
}

}  // namespace gm_context

// Gives the mission's own type unless one of two rules replaces it: map 38 is judged by three
// locations, and flagged maps of worlds 4 and 5 stay hidden until reached or unlocked. A map id
// past the table gives 0 before the table is read.
uint32_t GmMapGetDisplayType(uint32_t mapId) {
    using namespace gm_context;
    if (mapId >= kConstMissionCount)
        return 0;
    const MissionDef *def = ConstGetMission(mapId);
    if (mapId == kMapPeaks) {
        // Each location may come from either set. With 116 in set 1, 117 in set 3 and 118 in
        // neither, the third pass returns 10; the result is 5 when all three are found.
        for (uint32_t bit : kPeaksLocations) {
            if (!LocationIn(ChCliGetLocationSet1(), bit) && !LocationIn(ChCliGetLocationSet3(), bit))
                return kDisplayHidden;
        }
        return kDisplayAllSeen;
    }
    // All the conditions must hold to hide the map. The test against 1440 has to precede the hook
    // call, so that the value for "no unlock bit" is not looked up as a real bit.
    if ((def->world == 4 || def->world == 5) && (def->flags & kMapFlagHidden) && ChCliGetLocationBitsA(mapId) == 0 &&
        def->unlockBit != kUnlockNone && !GmViewHook().unlockBitSet(def->unlockBit))
        return kDisplayHidden;
    return def->type;
}

float GmTextDisplaySeconds(const char16_t *text) {
    using namespace gm_context;
    ASSERTMSG(text, "GmApi: no text to time");
    if (!text)
        return 1.0f;
    // One second plus 0.075 for each character: 40 characters give 4 seconds, an empty text gives
    // 1.
    return 0.075f * float(StrLenW(text)) + 1.0f;
}

// ---------------------------------------------------------------------------
// Item kind texts
// ---------------------------------------------------------------------------
namespace gm_context {

constexpr uint32_t kItemFlagBound = 0x4000000, kItemFlagA = 0x10000, kItemFlagB = 0x100000;
constexpr uint32_t kTextBound = 39906;

// One row: the types, then the texts with A set, with A clear and B set,
// with neither; a row with bRequired needs B for its A column too.
struct KindRow {
    uint32_t type;
    uint32_t withA, withB, neither;
    bool bRequired;
};
constexpr KindRow kKindRows[] = {
    {0, 53717, 8629, 8629, false},       {4, 53717, 8629, 8629, false},      {7, 53717, 8629, 8629, false},
    {13, 53717, 8629, 8629, false},      {16, 53717, 8629, 8629, false},     {19, 53717, 8629, 8629, false},
    {2, 8624, 8636, kGmTextNone, false}, {5, 8625, 8637, kGmTextNone, false}, {12, 39659, 39659, kGmTextNone, true},
    {15, 8626, 8638, kGmTextNone, false}, {22, 39660, 39660, kGmTextNone, true}, {24, 39661, 39661, kGmTextNone, true},
    {26, 8627, 8639, kGmTextNone, false}, {27, 8628, 8640, kGmTextNone, false}, {32, 21694, 21697, kGmTextNone, false},
    {35, 39535, 39539, kGmTextNone, false}, {36, 39536, 39540, kGmTextNone, false},
};

}  // namespace gm_context

// The bound flag wins over the item type. After that, type 2 gives 8624 with A, 8636 with B alone
// and kGmTextNone with neither. A type without a row also gives kGmTextNone.
uint32_t GmItemKindText(uint32_t itemType, uint32_t itemFlags) {
    using namespace gm_context;
    if (itemFlags & kItemFlagBound)
        return kTextBound;
    const bool a = itemFlags & kItemFlagA, b = itemFlags & kItemFlagB;
    for (const KindRow &row : kKindRows) {
        if (row.type != itemType)
            continue;
        // A is tested before B, so an item with both flags takes the A column. For type 12, A
        // alone gives kGmTextNone, while B, with or without A, gives 39659.
        if (a)
            return row.bRequired && !b ? kGmTextNone : row.withA;
        return b ? row.withB : row.neither;
    }
    return kGmTextNone;
}

// ---------------------------------------------------------------------------
// Party membership
// ---------------------------------------------------------------------------
namespace gm_context {

constexpr uint32_t kCharFlagDead = 0x10;

// Agent 0 counts as not dead, and its flags are not asked for.
uint32_t Dead(uint32_t agent) {
    return agent && (AvGetCharFlags(agent) & kCharFlagDead) ? 1 : 0;
}

}  // namespace gm_context

// Narrower than the name suggests: while the own character lives, only the own number passes.
// Other members of the party pass once the own character is dead. An observer gets 1 for any
// number but 0.
uint32_t GmPlayerIsPartyMember(uint32_t playerNumber) {
    using namespace gm_context;
    if (!playerNumber)
        return 0;
    if (MsCliIsObserving())
        return 1;
    const uint32_t own = MsCliGetOwnPlayerNumber();
    if (!own)
        return 0;
    if (playerNumber == own)
        return 1;
    // The death test comes first, so the party is searched only when its answer matters.
    if (Dead(ChCliPlayerGetAgentId(own)) && PyCliPartyFindPlayer(PyCliGetOwnPartyId(), playerNumber))
        return 1;
    return 0;
}

uint32_t GmAgentIsPartyMember(uint32_t agentId) {
    using namespace gm_context;
    if (!agentId)
        return 0;
    // Agents that belong to a player are judged by player number. What follows therefore deals
    // with agents without one, under the same rules: observer, own agent, then the party when the
    // own agent is dead.
    if (const uint32_t player = AvGetPlayerNumber(agentId))
        return GmPlayerIsPartyMember(player);
    if (MsCliIsObserving())
        return 1;
    const uint32_t own = ChCliGetControlledAgentId();
    if (!own)
        return 0;
    if (agentId == own)
        return 1;
    if (Dead(own)) {
        const uint32_t party = PyCliGetOwnPartyId();
        // An agent without a player number can be in the party as a hero or as another agent
        // member, so both lists are searched.
        if (PyCliPartyFindHero(party, agentId) || PyCliPartyFindAgentMember(party, agentId))
            return 1;
    }
    return 0;
}
