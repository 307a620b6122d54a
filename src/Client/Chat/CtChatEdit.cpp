// The chat edit line's lasting state: two drafts, the history of sent lines
// with its browse position, the most recent whisper partners, and the names
// offered for completion, rebuilt from partners, the own party, friends and
// guild members whenever one of them changes.
#include <cstring>

#include "App/EvtApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtInt.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Frame/FrApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"

namespace {

constexpr uint32_t kEditGrowHint = 128;

// Once set, the text includes its terminator, so an empty draft has a count of 1.
struct EditDraft {
    CArray<char16_t> text{kEditGrowHint};
    uint32_t value = 0;
};

// Owns the strings in partners and history: each is a StrDupW copy and must be released with
// MemFree when it leaves its list. The completions are the list last announced to the user
// interface, kept so that a rebuild can tell whether anything changed.
struct EditState {
    uint32_t enabled = 0;
    CArray<char16_t *> partners;  // most recent first
    CArray<char16_t *> history;   // oldest first
    uint32_t browse = 0;          // an entry's index, or history.count: outside the list
    EditDraft draftA, draftB;
    CArray<char16_t> completions{kEditGrowHint};

    ~EditState() {
        for (char16_t *p : partners)
            MemFree(p);
        for (char16_t *h : history)
            MemFree(h);
    }
};

EditState g_edit;

// ---- the outside world ----------------------------------------------------

void EditNotifyHandler(EvtInfo *info, const void *payload) {
    EvtNotifyView view;
    // The view is looked at only after EvtNotifyRead has succeeded.
    if (EvtNotifyRead(info, payload, &view) &&
        (view.code == kGcNotifyFriendPending || view.code == kGcNotifyFriendRename))
        CtChatNamesRefresh();
}

// Below the friend table's handler (priority 0), so a rebuild sees the
// table the notification changed.
constexpr int32_t kEditNotifyPriority = -1;

void EditRealListen(uint32_t on) {
    if (on)
        EvtRegister(kEvtNotify, EditNotifyHandler, kEditNotifyPriority);
    else
        EvtUnregister(kEvtNotify, EditNotifyHandler);
}

void EditRealOwnName(char16_t *out, uint32_t outChars) {
    if (!outChars)
        return;
    const char16_t *name = GuCliGetPlayerName();
    StrCopyW(out, name ? name : u"", outChars);
}
const char16_t *EditRealGuildNext(uint32_t *cursor, uint32_t *status) {
    // At the end of the members status is left untouched, so callers must look at it only when a
    // name came back.
    const char16_t *name = GuCliNextMember(cursor);
    if (!name)
        return nullptr;
    const GuildMemberView *member = GuildMemberViewOf(name);
    *status = member->status;
    return member->displayName;
}
uint32_t EditRealPartyCount() {
    return PyCliPartyGetPlayerCount(0);
}
const PartyPlayer *EditRealPartyPlayer(uint32_t index) {
    return PyCliPartyGetPlayer(0, index);
}
void EditRealPostUi(uint32_t code, uintptr_t value) {
    FrSendUiMsg(code, value, nullptr);
}

// The entries are matched by position, so their order must follow the members of CtChatEditWorld.
const CtChatEditWorld kEditRealWorld = {EditRealListen,  EditRealOwnName,         EditRealPartyCount,
                                        EditRealPartyPlayer, MsCliGetOwnPlayerNumber, ChCliPlayerGetName,
                                        EditRealGuildNext,   EditRealPostUi};
const CtChatEditWorld *g_editWorld = &kEditRealWorld;

// ---- helpers ----------------------------------------------------------------

bool EditIsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

void EditSetText(CArray<char16_t> *array, const char16_t *text) {
    // The terminator is counted and copied too. The text must not lie inside the array being set,
    // since resizing can move its storage.
    const uint32_t n = StrLenW(text) + 1;
    ArraySetCount(array, n, 0);
    memcpy(array->data, text, n * sizeof(char16_t));
}

void EditFreeAll(CArray<char16_t *> *list) {
    for (char16_t *p : *list)
        MemFree(p);
    ArrayTruncate(list, 0);
}

void EditSetDraft(EditDraft *draft, const char16_t *text, uint32_t value) {
    ASSERT(text);
    EditSetText(&draft->text, text);
    draft->value = value;
}

uint32_t EditGetDraft(const EditDraft &draft, CArray<char16_t> *out, uint32_t *value) {
    ASSERT(out && value);
    // A draft never set yields an empty string with its terminator, so out always holds a
    // terminated text.
    EditSetText(out, draft.text.count ? draft.text.data : u"");
    *value = draft.value;
    return draft.value;
}

void EditAddName(CArray<char16_t> *list, const char16_t *name) {
    const char16_t *encoded = TextEncodeIdParams(kCtCompletionTextId, {{7, name}});
    // An offset is kept rather than a pointer, because growing the list can move its data. With 10
    // characters in the list and an encoded text of 6, the copy starts at 10 and the count becomes
    // 17.
    const uint32_t at = list->count;
    const uint32_t n = StrLenW(encoded) + 1;
    ArraySetCount(list, at + n, 0);
    memcpy(list->data + at, encoded, n * sizeof(char16_t));
}

bool EditSame(const CArray<char16_t> &a, const CArray<char16_t> &b) {
    // Two empty lists are equal without touching their data pointers.
    return a.count == b.count && (a.count == 0 || memcmp(a.data, b.data, a.count * sizeof(char16_t)) == 0);
}

// Collects the names from all four sources into a new list, then replaces and announces the stored
// one only if the two differ. Names are not compared between sources, so a partner who is also an
// online friend appears twice.
void EditRebuild() {
    // While disabled the stored list stays as it was.
    if (!g_edit.enabled)
        return;
    const CtChatEditWorld &w = *g_editWorld;
    CArray<char16_t> fresh{kEditGrowHint};
    char16_t own[kCtNameChars];
    w.ownName(own, kCtNameChars);
    // Guarantees a terminator whatever the world's function wrote, since the comparisons below
    // rely on it.
    own[kCtNameChars - 1] = 0;
    for (const char16_t *partner : g_edit.partners)
        if (StrCompareW(partner, own) != 0)
            EditAddName(&fresh, partner);
    const uint32_t ownNumber = w.ownPlayerNumber();
    const uint32_t players = w.partyPlayerCount();
    for (uint32_t i = 0; i < players; ++i) {
        const PartyPlayer *player = w.partyPlayer(i);
        ASSERT(player);
        // Players without the lowest flag bit are left out. The player is recognised by number
        // here, not by name as in the other sources.
        if (!(player->flags & 1) || player->playerNumber == ownNumber)
            continue;
        const char16_t *name = w.playerName(player->playerNumber);
        if (!name)
            continue;
        char16_t cut[kCtNameChars];
        // Drops a bracketed suffix and limits the length: "Some Hero [Abc]" becomes "Some Hero",
        // and a longer name is cut to 19 characters.
        CtParseCommandName(cut, name, kCtNameChars);
        EditAddName(&fresh, cut);
    }
    uint32_t cursor = 0;
    while (const FriendEntry *entry = FriendNext(&cursor))
        if (entry->status && StrCompareW(entry->displayName, own) != 0)
            EditAddName(&fresh, entry->displayName);
    // The friend loop has used the same cursor, so it must start again from 0 for the guild.
    cursor = 0;
    uint32_t status = 0;
    while (const char16_t *member = w.guildNextMember(&cursor, &status))
        if (status && StrCompareW(member, own) != 0)
            EditAddName(&fresh, member);
    // An unchanged list sends no message, so frequent refreshes cost the user interface nothing.
    if (EditSame(fresh, g_edit.completions))
        return;
    // Moved in before the message is sent, because the message carries the address of the stored
    // list, not a copy.
    g_edit.completions = static_cast<CArray<char16_t> &&>(fresh);
    w.postUi(UI_MSG_CHAT_NAMES_CHANGED, UiWord<UI_MSG_CHAT_NAMES_CHANGED>(&g_edit.completions));
}

}  // namespace

// ---------------------------------------------------------------------------

void CtInit() {
    CtChatLogCreate();
    CtChatEditInit();
}

void CtShutdown() {
    CtChatLogDestroy();
    CtChatEditShutdown();
}

void CtChatEditInit() {
    // Clears old state and removes the handler first, so a repeated start does not register it
    // twice. On the very first start this means listen(0) runs with nothing registered.
    CtChatEditShutdown();
    g_editWorld->listen(1);
    EditSetDraft(&g_edit.draftA, u"", 0);
    EditSetDraft(&g_edit.draftB, u"", 0);
}

void CtChatEditShutdown() {
    EditFreeAll(&g_edit.partners);
    EditFreeAll(&g_edit.history);
    g_edit.browse = 0;
    EditSetDraft(&g_edit.draftA, u"", 0);
    EditSetDraft(&g_edit.draftB, u"", 0);
    // The enabled flag survives shutdown. If it is set, the list is rebuilt without the partners
    // just freed, and the change is announced.
    EditRebuild();
    g_editWorld->listen(0);
}

void CtChatEditEnable() {
    g_edit.enabled = 1;
    // Friends, party or guild may have changed while rebuilds were skipped.
    EditRebuild();
}

void CtChatEditDisable() {
    // Partners and the last list are kept, and CtChatGetCompletions still returns that list.
    g_edit.enabled = 0;
}

void CtChatLogHold() {
    CtChatLogSetReady(0);
}

void CtChatNamesRefresh() {
    EditRebuild();
}

void CtChatGetCompletions(CArray<char16_t> *out) {
    ASSERTMSG(out, "CtChatEdit.cpp: no array for the completions");
    *out = g_edit.completions;
}

void CtChatRememberName(const char16_t *name) {
    if (!g_edit.enabled || !name)
        return;
    CArray<char16_t *> &partners = g_edit.partners;
    uint32_t at = 0;
    // Ends with at equal to the count when the name is not known yet.
    while (at < partners.count && StrCompareW(partners[at], name, kCtNameChars) != 0)
        ++at;
    char16_t *entry = nullptr;
    if (at < partners.count) {
        entry = partners[at];
        // Moves the entries before the match up one place, over the match's own slot, which is why
        // its pointer was saved first. A match at 2 turns A, B, C into C, A, B. No rebuild
        // follows, so the completions keep their previous order until the next one.
        ArrayMoveElements(&partners, 1, 0, at);
        partners[0] = entry;
        return;
    }
    // The list is full, so the least recent partner is freed before the new one is added.
    if (partners.count == kCtPartnerCount)
        MemFree(ArrayPop(&partners));
    entry = StrDupW(name);
    // The push only makes room at the end; the shift below overwrites that slot. Adding C to A, B
    // goes through A, B, C and A, A, B to C, A, B.
    ArrayPush(&partners, entry);
    ArrayMoveElements(&partners, 1, 0, partners.count - 1);
    partners[0] = entry;
    EditRebuild();
}

const char16_t *CtChatGetLastName() {
    // The pointer belongs to the list and dies when the name is pushed out or the lists are
    // cleared.
    return g_edit.partners.count ? g_edit.partners[0] : nullptr;
}

void CtChatHistoryAdd(const char16_t *line) {
    ASSERT(line && line[0]);
    CArray<char16_t *> &history = g_edit.history;
    // Only the newest line is compared, so a line sent earlier can appear again further back.
    if (!history.count || StrCompareW(history[history.count - 1], line) != 0) {
        ArrayPush(&history, StrDupW(line));
        if (history.count > kCtHistoryLines) {
            // Freed before the move overwrites its pointer. The 51st line shifts the other 50 down
            // one place and the count returns to 50.
            MemFree(history[0]);
            ArrayMoveElements(&history, 0, 1, history.count - 1);
            ArrayTruncate(&history, history.count - 1);
        }
    }
    // Also done for a repeated line, so browsing restarts at the newest after each one sent.
    g_edit.browse = history.count;
}

const char16_t *CtChatHistoryPrev() {
    // With three lines browse starts at 3 and the calls return entries 2, 1 and 0, then null while
    // browse stays at 0.
    if (g_edit.browse == 0 || g_edit.browse > g_edit.history.count)
        return nullptr;
    return g_edit.history[--g_edit.browse];
}

const char16_t *CtChatHistoryNext() {
    // Adding to browse instead of subtracting from the count avoids a wrap when the history is
    // empty. Going past the newest line leaves browse outside the list, so the next
    // CtChatHistoryPrev returns the newest again.
    if (g_edit.browse + 1 >= g_edit.history.count) {
        g_edit.browse = g_edit.history.count;
        return nullptr;
    }
    return g_edit.history[++g_edit.browse];
}

void CtChatHistoryReset() {
    g_edit.browse = g_edit.history.count;
}

void CtChatSetDraftA(const char16_t *text, uint32_t value) {
    EditSetDraft(&g_edit.draftA, text, value);
}

void CtChatSetDraftB(const char16_t *text, uint32_t value) {
    EditSetDraft(&g_edit.draftB, text, value);
}

uint32_t CtChatGetDraftA(CArray<char16_t> *out, uint32_t *value) {
    return EditGetDraft(g_edit.draftA, out, value);
}

uint32_t CtChatGetDraftB(CArray<char16_t> *out, uint32_t *value) {
    return EditGetDraft(g_edit.draftB, out, value);
}

uint32_t CtParseCommandName(char16_t *out, const char16_t *line, uint32_t maxChars) {
    ASSERTMSG(out && line && maxChars, "CtApi.cpp: a command name needs an output, a line and room");
    const uint32_t room = maxChars - 1;
    uint32_t n = 0;
    const char16_t *at = line;
    for (;;) {
        // Looks past the white space while at stays before it. The space is therefore copied only
        // together with a word that follows, and is dropped before a stop.
        const char16_t *word = at;
        while (EditIsSpace(*word))
            ++word;
        if (*word == 0 || *word == u'(' || *word == u'[') {
            out[n] = 0;
            return *word;
        }
        const char16_t *end = word;
        // Only white space ends a word, so a bracket inside one does not stop the parse: "Ab(c)"
        // is copied whole, "Ab (c)" gives "Ab".
        while (*end && !EditIsSpace(*end))
            ++end;
        while (at < end && n < room)
            out[n++] = *at++;
        // An exact fit counts as full: with maxChars 4 the line "abc" is copied whole and still
        // returns 1, not 0.
        if (n == room) {
            out[n] = 0;
            return 1;
        }
    }
}

#if VD_TEST_BUILD
void CtChatEditSetWorldForTest(const CtChatEditWorld *world) {
    // Null puts the real world back.
    g_editWorld = world ? world : &kEditRealWorld;
}

const CtChatEditWorld *CtChatEditRealWorldForTest() {
    return &kEditRealWorld;
}
#endif
