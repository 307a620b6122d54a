// The hooks the game view calls in other folders and floors above: the
// program registers their owners' procedures at start-up; until an owner
// registers, its hook does nothing, answers 0 and says so once a run.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Game/View/GmViewInt.h"

namespace gm_hooks {

// Slots are the numbers the neutral hooks pass to Note. They are identities, not positions in the
// table: 48 stands between 19 and 20 there, and what matters is that no two hooks share one. The
// highest in use is 70, so numbers up to 95 fit before this has to grow.
enum : uint32_t { kHookSlots = 96 };
// Indexed by slot and zeroed at start-up. A flag stays set once its line is out; replacing the
// hooks does not clear it, so a hook that falls back to its neutral procedure later stays quiet.
bool g_noted[kHookSlots];

// The neutral answer's line, once a run a hook, named by its owner's
// procedure.
void Note(uint32_t slot, const char *name) {
    // The call is recorded before the once-a-run check, so a test's list gets an entry for every
    // call while the log gets one line.
    GmViewLogCall(name);
    // A slot of 96 or more would lie past g_noted, so it gets no line. Slots, not names, decide
    // what has been said: the two hooks named GmItemSplit use 52 and 65 and each get a line of
    // their own.
    if (slot < kHookSlots && !g_noted[slot]) {
        g_noted[slot] = true;
        LogPrintf(0, "GmView: %s is not registered yet; the view goes on without it", name);
    }
}

// The rows are matched to the members of GmViewHooks by position alone. Many hooks share a
// signature, so two swapped rows would still compile and answer for each other; a new member needs
// its row at the same place here and its own line in GmViewSetHooks. The start menu's two rows and
// the interaction's call the view's own functions instead of Note, so they act without an owner.
const GmViewHooks kNeutral = {
    [] { Note(0, "AtnContextReset"); },
    [] { Note(1, "AtnContextDestroy"); },
    [] { Note(2, "GuildContextReset"); },
    [] { Note(3, "GuildContextDestroy"); },
    [] { Note(4, "GmHelpGuideReset"); },
    [] { Note(5, "GmHelpGuideDestroy"); },
    [] { Note(6, "ObContextReset"); },
    [] { Note(7, "ObContextDestroy"); },
    [] { Note(8, "GmPersonListReset"); },
    [] { Note(9, "GmPersonListDestroy"); },
    [] { Note(10, "GmCtlSkListCtxClear"); },
    [] { Note(11, "GmCtlSkListCtxResyncAll"); },
    [](uint32_t, uint32_t) -> const char16_t * {
        Note(12, "GmSkDescriptionText");
        return nullptr;
    },
    []() -> void * {
        Note(13, "GmSkImageCacheAcquire");
        return nullptr;
    },
    [](uint32_t) -> uint32_t {
        Note(14, "GmSkImageCacheTrim");
        return 0;
    },
    [](uint32_t, uint32_t *count) -> const void * {
        Note(15, "AtnKindTable, GmSkListKindTable");
        *count = 0;
        // The count is zeroed along with the null table, so a caller that loops by count runs no
        // turn. count is written on every call and must not be null.
        return nullptr;
    },
    [] { Note(16, "GmWalkReset"); },
    [](uint32_t) { Note(17, "GmWalkSetOption"); },
    [](float) { Note(18, "GmWalkTick"); },
    [](float, float) { Note(19, "GmWalkSetMoveInput"); },
    [] { Note(48, "GmWalkClearFollow"); },
    [](uint32_t, uint32_t) { Note(20, "GmHelpGuideStart"); },
    [](float) { Note(21, "GmPersonTick"); },
    [] { Note(22, "CtChatMapBegin"); },
    [] { Note(23, "CtChatMapEnd"); },
    [](float) { Note(24, "MsCliTick"); },
    [](HFrame) { Note(25, "AtInit"); },
    [] { Note(26, "AtShutdown"); },
    [](float) { Note(27, "AtTick"); },
    [](uint32_t, uint32_t, uint32_t) { Note(28, "AvSetDisplayOptionB, AvSetDisplayOptionC, AvSetDisplayOption"); },
    [](uint32_t, uint32_t) { Note(29, "AvSetDisplayBit"); },
    [](uint32_t) { Note(30, "AvSetHoverAgent"); },
    []() -> uint32_t {
        Note(31, "FrCacheIsActive");
        return 0;
    },
    [](uint32_t) { Note(32, "ChCliObserveSelect"); },
    [](uint32_t) -> uint32_t {
        Note(33, "ChCliGetUnlockBits");
        return 0;
    },
    [](uint32_t) -> uint32_t {
        Note(34, "ItCliAccountHasBag");
        return 0;
    },
    [](uint32_t, uint32_t *, uint32_t *) -> uint32_t {
        // The two out words are left as the caller set them, so the answer 0 has to be tested
        // before they are read. GmViewCreateTeamMarker does both: it zeroes them first and stops
        // at 0.
        Note(35, "ChCliPlayerGetTeam");
        return 0;
    },
    []() -> uint32_t {
        Note(36, "MsCliGetObservablePartyCount");
        return 0;
    },
    [](HFrame) { Note(37, "GmMatchShow"); },
    [](HFrame) { Note(38, "GmLabelShowMapTitle"); },
    [](uint32_t) -> uint32_t {
        Note(39, "GuCliGetOutpostCounter");
        return 0;
    },
    GmViewOnStartMenuNotify,
    GmViewStartMenuSelect,
    nullptr,  // the world map: none until its window lands
    nullptr,  // the party window
    nullptr,  // the party labels
    nullptr,  // the cinematic effects layer
    [](uint32_t *) -> uint32_t {
        Note(41, "ChCliNextUsedEntry");
        return 0;
    },
    [](float, float) { Note(42, "GmWalkMouseMove"); },
    [] { Note(43, "GmWalkTwoButtonRun"); },
    [](uint32_t, uint32_t) { Note(47, "GmWalkMouseButtons"); },
    [](float, float) { Note(49, "GmWalkClickToMove"); },
    [] { Note(50, "GmWalkLeftRelease"); },
    [](HFrame) { Note(51, "GmGoldSplit"); },
    [](HFrame, uint32_t) { Note(52, "GmItemSplit"); },
    [](HFrame, uint32_t, uint32_t, uint32_t) { Note(65, "GmItemSplit"); },
    [](HFrame) { Note(54, "GmWalkRegisterKeys"); },
    [](uint32_t) -> uint32_t {
        Note(55, "GmWalkKeyDown");
        return 0;
    },
    [](uint32_t) { Note(56, "GmWalkKeyUp"); },
    [](uint32_t agent, uint32_t interactFlags, uint32_t modifiers) { GmViewInteract(agent, interactFlags, modifiers); },
    [](const AgentPosition &) { Note(57, "GmWalkGoToPoint"); },
    [] { Note(58, "GmWalkSuspend"); },
    [](uint32_t, uint32_t) { Note(59, "GmSkUseBarSlot"); },
    [](uint32_t) { Note(60, "GmWalkSetPlayer"); },
    [] { Note(61, "GmWalkStop"); },
    [](uint32_t, uint32_t) { Note(62, "GmSkListRefresh"); },
    [](uint32_t, uint32_t) { Note(63, "ItCliUpgradeRequest"); },
    [](uint32_t, uint32_t, uint32_t) { Note(64, "ItCliContainerMove"); },
    [](const char16_t *, const char16_t *) { Note(66, "GmPersonFriendOnline"); },
    [](const char16_t *, const char16_t *) { Note(67, "GmPersonFriendOffline"); },
    [](const char16_t *, const char16_t *) { Note(68, "GmPersonMemberOnline"); },
    [](const char16_t *, const char16_t *) { Note(69, "GmPersonMemberOffline"); },
    // The frames of later work: none until their owners register.
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    [](HFrame) { Note(70, "CompassCaptureNote"); },
};

// The live table, a copy so that kNeutral stays whole as the source to fall back to. It is defined
// after kNeutral because objects of one source file are initialised in the order they are written.
GmViewHooks g_hooks = kNeutral;

// The frame procedures of later work, by owner's name, each said once a run.
enum : uint32_t { kProcNames = 32 };
// Filled from the front without gaps, so the first null entry is the end of the list. It holds the
// owners' pointers, not copies of their text.
const char *g_procNoted[kProcNames];

// One type parameter for all three arguments makes the compiler reject a line that mixes hooks of
// different signatures. Hooks of the same signature still pass, so the member names on each line
// have to agree.
template <typename T>
void Keep(T &slot, T given, T neutral) {
    // A null given puts the neutral procedure back; it does not leave the earlier registration in
    // place.
    slot = given ? given : neutral;
}

}  // namespace gm_hooks

// The pointer is stored, so owner has to stay valid for the rest of the run, as a string literal
// does.
void GmViewNoteUnregistered(const char *owner) {
    using namespace gm_hooks;
    GmViewLogCall(owner);
    // The walk ends at a match or at the first free entry. With A and B noted, a call for B stops
    // at entry 1 and says nothing, and a call for C takes entry 2 and prints its line. When all 32
    // entries hold other names the loop runs out and nothing is printed.
    for (const char *&noted : g_procNoted) {
        // Compared by text, since the same name written in two source files may have two
        // addresses.
        if (noted && strcmp(noted, owner) == 0)
            return;
        if (!noted) {
            noted = owner;
            LogPrintf(0, "GmView: %s is not registered yet; its frame is not made", owner);
            return;
        }
    }
}

// This is a reference to the live table, so a caller that holds on to it sees later registrations.
// The frame procedures in it can be null and need a test before use, unlike the hooks that have a
// neutral row.
const GmViewHooks &GmViewHook() {
    return gm_hooks::g_hooks;
}

// The whole table is replaced at each call: what h leaves null goes back to neutral, or to null
// for a frame procedure, even if an earlier call had set it. To change one hook and keep the
// others, start from a copy of GmViewHook() and pass that.
void GmViewSetHooks(const GmViewHooks &h) {
    using namespace gm_hooks;
    const GmViewHooks &n = kNeutral;
    GmViewHooks &k = g_hooks;
    Keep(k.tournamentReset, h.tournamentReset, n.tournamentReset);
    Keep(k.tournamentDestroy, h.tournamentDestroy, n.tournamentDestroy);
    Keep(k.guildReset, h.guildReset, n.guildReset);
    Keep(k.guildDestroy, h.guildDestroy, n.guildDestroy);
    Keep(k.helpGuideReset, h.helpGuideReset, n.helpGuideReset);
    Keep(k.helpGuideDestroy, h.helpGuideDestroy, n.helpGuideDestroy);
    Keep(k.observerReset, h.observerReset, n.observerReset);
    Keep(k.observerDestroy, h.observerDestroy, n.observerDestroy);
    Keep(k.personListReset, h.personListReset, n.personListReset);
    Keep(k.personListDestroy, h.personListDestroy, n.personListDestroy);
    Keep(k.skillListsClear, h.skillListsClear, n.skillListsClear);
    Keep(k.skillListsResync, h.skillListsResync, n.skillListsResync);
    Keep(k.skillDescription, h.skillDescription, n.skillDescription);
    Keep(k.skillImageCacheAcquire, h.skillImageCacheAcquire, n.skillImageCacheAcquire);
    Keep(k.skillImageCacheTrim, h.skillImageCacheTrim, n.skillImageCacheTrim);
    Keep(k.kindTable, h.kindTable, n.kindTable);
    Keep(k.walkReset, h.walkReset, n.walkReset);
    Keep(k.walkSetOption, h.walkSetOption, n.walkSetOption);
    Keep(k.walkTick, h.walkTick, n.walkTick);
    Keep(k.walkSetMoveInput, h.walkSetMoveInput, n.walkSetMoveInput);
    Keep(k.walkClearFollow, h.walkClearFollow, n.walkClearFollow);
    Keep(k.helpGuideStart, h.helpGuideStart, n.helpGuideStart);
    Keep(k.personTick, h.personTick, n.personTick);
    Keep(k.chatMapBegin, h.chatMapBegin, n.chatMapBegin);
    Keep(k.chatMapEnd, h.chatMapEnd, n.chatMapEnd);
    Keep(k.missionTick, h.missionTick, n.missionTick);
    Keep(k.anchoredInit, h.anchoredInit, n.anchoredInit);
    Keep(k.anchoredShutdown, h.anchoredShutdown, n.anchoredShutdown);
    Keep(k.anchoredTick, h.anchoredTick, n.anchoredTick);
    Keep(k.avatarDisplayOptions, h.avatarDisplayOptions, n.avatarDisplayOptions);
    Keep(k.avatarDisplayFilter, h.avatarDisplayFilter, n.avatarDisplayFilter);
    Keep(k.avatarSetHover, h.avatarSetHover, n.avatarSetHover);
    Keep(k.renderCacheActive, h.renderCacheActive, n.renderCacheActive);
    Keep(k.observeSelect, h.observeSelect, n.observeSelect);
    Keep(k.unlockBitSet, h.unlockBitSet, n.unlockBitSet);
    Keep(k.accountHasBag, h.accountHasBag, n.accountHasBag);
    Keep(k.playerTeam, h.playerTeam, n.playerTeam);
    Keep(k.observablePartyCount, h.observablePartyCount, n.observablePartyCount);
    Keep(k.matchPanelOpen, h.matchPanelOpen, n.matchPanelOpen);
    Keep(k.mapTitleShow, h.mapTitleShow, n.mapTitleShow);
    Keep(k.outpostCounter, h.outpostCounter, n.outpostCounter);
    Keep(k.startMenuNotify, h.startMenuNotify, n.startMenuNotify);
    Keep(k.startMenuSelect, h.startMenuSelect, n.startMenuSelect);
    Keep(k.charUsedEntryNext, h.charUsedEntryNext, n.charUsedEntryNext);
    Keep(k.walkMouseMove, h.walkMouseMove, n.walkMouseMove);
    Keep(k.walkTwoButtonRun, h.walkTwoButtonRun, n.walkTwoButtonRun);
    Keep(k.walkMouseButtons, h.walkMouseButtons, n.walkMouseButtons);
    Keep(k.walkClickToMove, h.walkClickToMove, n.walkClickToMove);
    Keep(k.walkLeftRelease, h.walkLeftRelease, n.walkLeftRelease);
    Keep(k.goldSplitOpen, h.goldSplitOpen, n.goldSplitOpen);
    Keep(k.itemSplitOpen, h.itemSplitOpen, n.itemSplitOpen);
    Keep(k.itemMoveSplitOpen, h.itemMoveSplitOpen, n.itemMoveSplitOpen);
    Keep(k.walkRegisterKeys, h.walkRegisterKeys, n.walkRegisterKeys);
    Keep(k.walkKeyDown, h.walkKeyDown, n.walkKeyDown);
    Keep(k.walkKeyUp, h.walkKeyUp, n.walkKeyUp);
    Keep(k.interact, h.interact, n.interact);
    Keep(k.walkGoToPoint, h.walkGoToPoint, n.walkGoToPoint);
    Keep(k.walkSuspend, h.walkSuspend, n.walkSuspend);
    Keep(k.skillUseBarSlot, h.skillUseBarSlot, n.skillUseBarSlot);
    Keep(k.walkSetPlayer, h.walkSetPlayer, n.walkSetPlayer);
    Keep(k.walkStop, h.walkStop, n.walkStop);
    Keep(k.skillListRefresh, h.skillListRefresh, n.skillListRefresh);
    Keep(k.itemUpgradeRequest, h.itemUpgradeRequest, n.itemUpgradeRequest);
    Keep(k.itemContainerMove, h.itemContainerMove, n.itemContainerMove);
    Keep(k.personFriendOnline, h.personFriendOnline, n.personFriendOnline);
    Keep(k.personFriendOffline, h.personFriendOffline, n.personFriendOffline);
    Keep(k.personMemberOnline, h.personMemberOnline, n.personMemberOnline);
    Keep(k.personMemberOffline, h.personMemberOffline, n.personMemberOffline);
    Keep(k.captureNote, h.captureNote, n.captureNote);
    // These go in as given, null included, because null is how the view learns that there is no
    // frame to make; a neutral procedure would hide that. A procedure member that is missing from
    // this list would never reach g_hooks.
    for (FrProc GmViewHooks::*proc :
         {&GmViewHooks::floatTextProc, &GmViewHooks::floatNumberProc, &GmViewHooks::floatLabelProc,
          &GmViewHooks::speechBubbleProc, &GmViewHooks::namePlateProc, &GmViewHooks::overlayProc,
          &GmViewHooks::creditsProc, &GmViewHooks::bookProc, &GmViewHooks::scoreSummaryProc,
          &GmViewHooks::questCompleteProc, &GmViewHooks::redirectProc, &GmViewHooks::notifyTextProc,
          &GmViewHooks::hintProc, &GmViewHooks::unlockBlurbProc, &GmViewHooks::messageBoxProc,
          &GmViewHooks::agentDialogueProc, &GmViewHooks::promotionProc})
        k.*proc = h.*proc;
    // These four follow the same rule as the loop above, so a null clears an earlier procedure.
    k.worldMapProc = h.worldMapProc;
    k.partyProc = h.partyProc;
    k.partyLabelProc = h.partyLabelProc;
    k.cinematicLayerProc = h.cinematicLayerProc;
}

#if VD_TEST_BUILD
namespace gm_hooks {
// Null means that nothing is recorded. The list belongs to the test, which has to set null here
// before it destroys the list.
CArray<const char *> *g_callLog = nullptr;
}  // namespace gm_hooks

void GmViewSetCallLogForTest(CArray<const char *> *log) {
    gm_hooks::g_callLog = log;
}

void GmViewLogCall(const char *name) {
    if (gm_hooks::g_callLog)
        ArrayPush(gm_hooks::g_callLog, name);
}

// The call list stays attached, so a test can reset the hooks in the middle of a recording.
void GmViewResetHooksForTest() {
    using namespace gm_hooks;
    g_hooks = kNeutral;
    for (bool &noted : g_noted)
        noted = false;
    for (const char *&noted : g_procNoted)
        noted = nullptr;
}
#else
// The empty body lets the callers stay free of build checks.
void GmViewLogCall(const char *) {}
#endif
