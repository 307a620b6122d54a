// Tournaments: the shown and the building table switched by 0x174/0x175,
// the records (0x176-0x179), the registrations (0x17a-0x17c), the match
// lists (0x17d, 0x17e) with their request gate, and the notice about the
// next tournament that concerns the player.
//
// Whatever the server sends is checked before it changes anything: a switch
// in the wrong state, a change to a tournament the building table lacks, an
// index past the table's room or a name that is no text id is logged and
// dropped, the tables as they were.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

// One filed match list. It owns the records in matches through raw pointers, so they must be
// deleted before the list is; TournFreeLists does both in that order.
struct MsnTournList {
    uint32_t index = 0;        // the list's number (a round)
    uint32_t requestedAt = 0;  // TimeGetMs of the last request or filing; 0 none
    // Arrives with 0x17e and is handed back in client message 157 while the list is fresh; this
    // code does not interpret it.
    uint32_t value = 0;
    CArray<MsnTournMatchRec *> matches{64};
};

struct MsnTournMatchRec {
    MsnTournMatch view;
};

// One table entry: the record together with the match lists filed for it. Freeing or replacing the
// slot takes its lists along, so a view or match pointer handed out by the read functions dies
// with it.
struct MsnTournSlot {
    MsnTourn view;
    // In arrival order, each with its number: the server's 16-bit list
    // number never sizes the array, only the lists that came do.
    CArray<MsnTournList *> lists{64};
};

// Several registrations may carry the same tournament number. Lookups by tournament take the first
// in array order, so that order decides which one the notice and the id query see.
struct MsnTournReg {
    uint32_t tournament;
    uint32_t id;
    uint32_t state;
    char16_t name[kMsCliTournNameChars];
};

namespace {

constexpr uint32_t kTournNameRoom = 64;  // wstr<64
constexpr uint32_t kTournTagRoom = 6;    // wstr<6
constexpr uint32_t kTournTagChars = 4;
// A list's matches name each other by a 16-bit index; matches past it
// (waiting for a filing that never comes) are dropped.
constexpr uint32_t kTournPendingMax = 0xffff;
// Registration states that concern the player: 1, 4, 6, 7, 8, 9, 10, 11, 12.
constexpr uint32_t kTournNoticeStates = 0x1fd2;
// The notice is computed on these two map types alone: type 4 for tournaments of kind 1, type 15
// for kind 0.
constexpr uint32_t kTournMapKind1 = 4;
constexpr uint32_t kTournMapKind0 = 15;

constexpr uint32_t kTournTextStage1 = 59884;
constexpr uint32_t kTournTextStage2Entered = 63053;
constexpr uint32_t kTournTextStage2Hold = 59885;
constexpr uint32_t kTournTextStage2 = 61782;
constexpr uint32_t kTournTextStage3 = 59901;

MsCliTournState &TournState() {
    return MsCliGetContext()->tournaments;
}

const MsCliTextSeam &TournSeam() {
    return *MsCliGetContext()->feats.seam;
}

// The data pointer travels as an integer and stays the caller's. The notice and the match list
// payload are locals of their functions, so the address is good only until those return.
void TournPost(uint32_t code, const void *data = nullptr) {
    MsCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(data));
}

void TournFreeMatches(CArray<MsnTournMatchRec *> *matches) {
    for (uint32_t i = 0; i < matches->count; ++i)
        delete matches->data[i];
    ArrayResize(matches, 0, 0);
}

void TournFreeLists(MsnTournSlot *slot) {
    for (uint32_t i = 0; i < slot->lists.count; ++i) {
        MsnTournList *list = slot->lists.data[i];
        TournFreeMatches(&list->matches);
        delete list;
    }
    ArrayResize(&slot->lists, 0, 0);
}

// Accepts null, so empty entries of a table can be passed without a test.
void TournFreeSlot(MsnTournSlot *slot) {
    if (slot)
        TournFreeLists(slot);
    delete slot;
}

// Removes every slot and resets count with them; count holds the number of filled entries, not the
// length of the array.
void TournEmptyTable(MsCliTournTable *table) {
    for (uint32_t i = 0; i < table->slots.count; ++i)
        TournFreeSlot(table->slots.data[i]);
    ArrayResize(&table->slots, 0, 0);
    table->count = 0;
}

void TournFreeRegistrations(MsCliTournState *state) {
    for (uint32_t i = 0; i < state->registrations.count; ++i)
        delete state->registrations.data[i];
    ArrayResize(&state->registrations, 0, 0);
}

// A tournament's number is its position in the array. A number past the end and an entry that was
// never filled or was removed both give null.
MsnTournSlot *TournFind(const MsCliTournTable &table, uint32_t index) {
    return index < table.slots.count ? table.slots.data[index] : nullptr;
}

// Null without a mission context, which lets the read functions answer "nothing" then. The message
// handlers go through TournState instead, which dereferences the context unchecked.
const MsCliTournTable *TournShown() {
    const MsCliContext *context = MsCliFindContext();
    return context ? &context->tournaments.tables[context->tournaments.shown] : nullptr;
}

// Outside an update, building equals shown, so the handlers change the visible table directly;
// between 0x174 and 0x175 the same calls fill the hidden one.
MsCliTournTable &TournBuilding() {
    MsCliTournState &state = TournState();
    return state.tables[state.building];
}

// Returns the array's count when there is no match; callers must compare against it before
// indexing.
uint32_t TournFirstRegistration(const MsCliTournState &state, uint32_t tournament) {
    for (uint32_t i = 0; i < state.registrations.count; ++i)
        if (state.registrations.data[i]->tournament == tournament)
            return i;
    return state.registrations.count;
}

// Silent while an update is built, because a change to the hidden table alters nothing the readers
// can see. MsCliOnMsg175 calls it after the switch to announce all of them at once.
void TournTableReady() {
    const MsCliTournState &state = TournState();
    if (state.shown == state.building)
        TournPost(UI_MSG_TOURNAMENT_TABLE_READY);
}

void TournChanged() {
    TournPost(UI_MSG_TOURNAMENTS_CHANGED);
    MsCliTournNotify();
}

// Removes the registration at i; the last one takes its place.
void TournRemoveRegistration(MsCliTournState *state, uint32_t i) {
    // Constant-time removal that does not keep the order, so it can change which registration is a
    // tournament's first: removing X from [X, T1, T2] leaves [T2, T1]. When i is the last index
    // the entry is copied onto itself and then cut off.
    CArray<MsnTournReg *> &list = state->registrations;
    delete list.data[i];
    list.data[i] = list.data[list.count - 1];
    ArrayTruncate(&list, list.count - 1);
}

// The first registration of a tournament goes, when it has one.
void TournRemoveFirstRegistration(uint32_t tournament) {
    MsCliTournState &state = TournState();
    const uint32_t i = TournFirstRegistration(state, tournament);
    if (i == state.registrations.count)
        return;
    TournRemoveRegistration(&state, i);
    TournChanged();
}

// Copies at most chars characters and at most room - 1, then terminates, so the target needs space
// for chars + 1. The room is the source's limit on the wire: a name with room 64 and chars 31
// fills at most the 32 units of its target, and a tag with room 6 and chars 4 is cut to four
// characters.
void TournCopyName(char16_t *to, const char16_t *from, uint32_t room, uint32_t chars) {
    uint32_t n = 0;
    for (; n < chars && n + 1 < room && from[n]; ++n)
        to[n] = from[n];
    to[n] = 0;
}

// The record of 0x176 and 0x179 in its slot of the building table.
void TournStore(const char *handler, const uint32_t (&f)[24]) {
    // The array f is indexed by the server's field number; f[0] is padding. Both checks come
    // before anything is allocated or freed, so a dropped record leaves the old slot in place.
    const uint32_t index = f[1];
    if (index >= kMsCliTournSlots || f[3] >= kTextIdCount) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: tournament %u named %u dropped", handler, index, f[3]);
        return;
    }
    auto *slot = new MsnTournSlot{};
    uint32_t *w = slot->view.words;
    w[0] = f[1];
    w[1] = f[2];
    w[2] = f[3];
    w[3] = f[4];
    for (uint32_t i = 0; i < 13; ++i)
        w[4 + i] = f[6 + i];  // fields 6..18
    // Fields 20 and 21 swap places here. Field 5 gets no word, since it goes into baseTime below;
    // that is why words 4 to 16 come from fields two higher, the start in word 6 from field 8, for
    // example.
    w[17] = f[19];
    w[18] = f[21];
    w[19] = f[20];
    w[20] = f[22];
    w[21] = f[23];
    // Turns the age into a point on the local clock, so that later reads need no new message. With
    // the clock at 1000 and an age of 30 the base time is 970.
    slot->view.baseTime = int64_t(TournSeam().nowSeconds()) - int64_t(int32_t(f[5]));

    MsCliTournTable &table = TournBuilding();
    // Grows the table just far enough to hold the index. The test below and the scans take entries
    // nobody filled to be null.
    if (index >= table.slots.count)
        ArraySetCount(&table.slots, index + 1, 1);
    // Replacing frees the old slot with its match lists and leaves count alone; only filling an
    // empty entry raises it.
    if (table.slots.data[index])
        TournFreeSlot(table.slots.data[index]);
    else
        ++table.count;
    table.slots.data[index] = slot;
    TournTableReady();
    MsCliTournNotify();
}

// The seconds left until a tournament's start; 0 once it has passed.
uint32_t TournRemaining(const MsnTourn &t, uint32_t now) {
    // Computed in 64 bits so that neither a negative offset nor a passed start wraps. With base
    // time 970, start 600 and now 1100, 970 + 600 - 1100 leaves 470 seconds; from 1570 on the
    // result is 0.
    const int64_t left = int64_t(int32_t(t.words[kMsCliTournWordStart])) + t.baseTime - int64_t(now);
    return left < 0 ? 0 : left > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(left);
}

// Kinds other than 0 and 1 fit both map types that MsCliTournNotify lets through.
bool TournKindFits(uint32_t kind, uint32_t mapType) {
    if (kind == 1)
        return mapType == kTournMapKind1;
    if (kind == 0)
        return mapType == kTournMapKind0;
    return true;
}

}  // namespace

MsCliTournState::~MsCliTournState() {
    MsCliTournClear(this);
}

// Works on the state it is given, not through the context, so the destructor can use it. It posts
// nothing: a notice still on display is forgotten, not withdrawn. Afterwards both indexes name
// table 0 and no update is open.
void MsCliTournClear(MsCliTournState *state) {
    TournEmptyTable(&state->tables[0]);
    TournEmptyTable(&state->tables[1]);
    TournFreeRegistrations(state);
    TournFreeMatches(&state->pending);
    state->shown = state->building = 0;
    state->noticeShown = 0;
}

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------
const MsnTourn *MsCliTournGet(uint32_t index) {
    const MsCliTournTable *table = TournShown();
    const MsnTournSlot *slot = table ? TournFind(*table, index) : nullptr;
    return slot ? &slot->view : nullptr;
}

// Start with *iterator at 0. With slots 0 and 3 filled, the calls return slot 0 (iterator 1), slot
// 3 (iterator 4), then null. Without a context the iterator is left unchanged.
const MsnTourn *MsCliTournNext(uint32_t *iterator) {
    const MsCliTournTable *table = TournShown();
    if (!table)
        return nullptr;
    for (uint32_t i = *iterator; i < table->slots.count; ++i) {
        if (const MsnTournSlot *slot = table->slots.data[i]) {
            *iterator = i + 1;
            return &slot->view;
        }
    }
    *iterator = table->slots.count;
    return nullptr;
}

uint32_t MsCliTournGetCount() {
    const MsCliTournTable *table = TournShown();
    return table ? table->count : 0;
}

namespace {

// Searches by the list's number, since lists sit in arrival order. A null slot ends the loop at
// once, so the result of TournFind can be passed straight in.
MsnTournList *TournSlotList(const MsnTournSlot *slot, uint32_t list) {
    for (uint32_t i = 0; slot && i < slot->lists.count; ++i)
        if (slot->lists.data[i]->index == list)
            return slot->lists.data[i];
    return nullptr;
}

const MsnTournList *TournFindList(uint32_t tournament, uint32_t list) {
    const MsCliTournTable *table = TournShown();
    return table ? TournSlotList(TournFind(*table, tournament), list) : nullptr;
}

}  // namespace

// Here n counts from 0, while the position stored in the match counts from 1: n = 0 gives the
// match with position 1.
const MsnTournMatch *MsCliTournGetMatch(uint32_t tournament, uint32_t list, uint32_t n) {
    const MsnTournList *matches = TournFindList(tournament, list);
    return matches && n < matches->matches.count ? &matches->matches.data[n]->view : nullptr;
}

bool MsCliTournHasMatchList(uint32_t tournament, uint32_t list) {
    return TournFindList(tournament, list) != nullptr;
}

uint32_t MsCliTournGetMatchCount(uint32_t tournament, uint32_t list) {
    const MsnTournList *matches = TournFindList(tournament, list);
    return matches ? matches->matches.count : 0;
}

uint32_t MsCliTournGetRegistrationId(uint32_t tournament) {
    const MsCliContext *context = MsCliFindContext();
    if (!context)
        return 0;
    const MsCliTournState &state = context->tournaments;
    const uint32_t i = TournFirstRegistration(state, tournament);
    return i < state.registrations.count ? state.registrations.data[i]->id : 0;
}

// The gate lives in the list's own record, so a list that is not in the shown table has nothing to
// hold back its request, which goes out with value 0.
void MsCliTournRequestMatches(uint32_t tournament, uint32_t list) {
    const MsCliTextSeam &seam = TournSeam();
    const uint32_t now = seam.nowMs();
    uint32_t value = 0;
    // The windows read the shown table; a request changes only its time.
    if (auto *matches = const_cast<MsnTournList *>(TournFindList(tournament, list))) {
        // Ticks wrap: the age is their difference.
        const uint32_t age = now - matches->requestedAt;
        // Say a list was filed at 10000 ms. A request at 11500 is swallowed (age 1500); one at
        // 13000 sends the stored value and moves the time to 13000; the next at 80000 is 67000 ms
        // old and sends 0. A swallowed request does not move the time.
        if (matches->requestedAt && age < kMsCliTournRequestGateMs)
            return;
        value = matches->requestedAt && age <= kMsCliTournListFreshMs ? matches->value : 0;
        matches->requestedAt = now;
    }
    seam.send157(tournament, list, value);
}

// ---------------------------------------------------------------------------
// The notice
// ---------------------------------------------------------------------------
void MsCliTournNotify() {
    MsCliContext *context = MsCliFindContext();
    if (!context)
        return;
    MsCliTournState &state = context->tournaments;
    const MsCliTournTable &table = state.tables[state.shown];
    const MsCliTextSeam &seam = *context->feats.seam;
    const uint32_t mapType = seam.mapType();
    // Leaves a notice that is already up as it is. During an update the registrations are already
    // being refilled while the shown table is still the old one, so the two do not belong together
    // until 0x175.
    if (state.shown != state.building || table.count == 0 || (mapType != kTournMapKind1 && mapType != kTournMapKind0))
        return;

    const uint32_t now = seam.nowSeconds();
    const MsnTourn *best = nullptr;
    const MsnTournReg *bestReg = nullptr;
    uint32_t bestLeft = 0;
    for (uint32_t i = 0; i < table.slots.count; ++i) {
        const MsnTournSlot *slot = table.slots.data[i];
        if (!slot)
            continue;
        const MsnTourn &t = slot->view;
        // The first registration speaks for the tournament: if its state does not qualify, the
        // tournament is passed over even when a later registration would.
        const uint32_t r = TournFirstRegistration(state, t.words[kMsCliTournWordIndex]);
        if (r == state.registrations.count)
            continue;
        const MsnTournReg *reg = state.registrations.data[r];
        const uint32_t stage = t.words[kMsCliTournWordStage];
        // The bound comes first because shifting a 32-bit value by 32 or more is undefined. State
        // 4 gives 0x1fd2 >> 4 = 0x1fd, lowest bit set, so it counts; state 5 gives 0xfe and does
        // not.
        if (reg->state > 31 || !(kTournNoticeStates >> reg->state & 1) ||
            !TournKindFits(t.words[kMsCliTournWordKind], mapType) || stage < 1 || stage > 3)
            continue;
        const uint32_t left = TournRemaining(t, now);
        // The strict comparison lets the lower slot win a tie. A tournament whose start has passed
        // has 0 left and so comes before those still to start.
        if (!best || left < bestLeft) {
            best = &t;
            bestReg = reg;
            bestLeft = left;
        }
    }

    if (!best) {
        // The empty notice is posted once, on the change from shown to none; later calls without a
        // candidate stay quiet.
        if (state.noticeShown) {
            const MsCliTournNotice none{nullptr, 0, 0, 0};
            TournPost(UI_MSG_TOURNAMENT_NOTICE, &none);
            state.noticeShown = 0;
        }
        return;
    }

    const uint32_t *w = best->words;
    const TextString name = TextEncodeId(w[kMsCliTournWordNameId]);
    // Priority 4 holds for stages 1 and 3; stage 2 may change it.
    MsCliTournNotice notice{nullptr, 4, w[kMsCliTournWordIndex], bestLeft};
    switch (w[kMsCliTournWordStage]) {
    case 1:
        notice.text = TextEncodeIdParams(kTournTextStage1, {{10, name}});
        break;
    // Registration state 1 is tested first and settles it at priority 4. For other states, no hold
    // gives 5; a hold gives 6 when the match is active and the own party flag is 1, otherwise 4.
    case 2: {
        uint32_t id = kTournTextStage2;
        notice.priority = 5;
        if (bestReg->state == 1) {
            id = kTournTextStage2Entered;
            notice.priority = 4;
        } else if (seam.matchHold() == 1) {
            id = kTournTextStage2Hold;
            notice.priority = seam.matchActive() == 1 && seam.ownPartyFlag() == 1 ? 6 : 4;
        }
        notice.text = TextEncodeIdParams(
            id, {{1, w[9]}, {2, w[11]}, {10, name}, {8, bestReg->name}, {12, ConstTournamentFormatStage(w)}});
        break;
    }
    default:
        notice.text = TextEncodeIdParams(kTournTextStage3,
                                         {{10, name}, {12, ConstTournamentFormatStage(w)}, {1, w[9]}, {2, w[11]}});
        break;
    }
    TournPost(UI_MSG_TOURNAMENT_NOTICE, &notice);
    state.noticeShown = 1;
}

// ---------------------------------------------------------------------------
// The update cycle
// ---------------------------------------------------------------------------
void MsCliOnMsg174() {
    // Opens an update. The shown table stays readable, but there is a single set of registrations,
    // so those are gone from here on and the server's following 0x17a messages fill them anew.
    MsCliTournState &state = TournState();
    if (state.shown != state.building) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg174: an update is already being built, dropped");
        return;
    }
    // Flips between the two tables: 0 gives 1, 1 gives 0. From now until 0x175 the two indexes
    // differ, which is the mark of an open update.
    state.building = 1 - state.shown;
    TournEmptyTable(&state.tables[state.building]);
    TournFreeRegistrations(&state);
}

void MsCliOnMsg175() {
    MsCliTournState &state = TournState();
    if (state.shown == state.building) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg175: no update is being built, dropped");
        return;
    }
    // Frees the old table, so pointers read from it before are dead. The index must move before
    // the calls below: TournTableReady and MsCliTournNotify both do nothing while shown and
    // building differ.
    TournEmptyTable(&state.tables[state.shown]);
    state.shown = state.building;
    TournPost(UI_MSG_TOURNAMENTS_CHANGED);
    TournTableReady();
    MsCliTournNotify();
}

void MsCliOnMsg176(uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7,
                   uint32_t f8, uint32_t f9, uint32_t f10, uint32_t f11, uint32_t f12, uint32_t f13, uint32_t f14,
                   uint32_t f15, uint32_t f16, uint32_t f17, uint32_t f18, uint32_t f19, uint32_t f20, uint32_t f21,
                   uint32_t f22, uint32_t f23) {
    // The leading 0 makes the array index equal the server's field number, which TournStore relies
    // on.
    const uint32_t fields[24] = {0,   f1,  f2,  f3,  f4,  f5,  f6,  f7,  f8,  f9,  f10, f11,
                                 f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23};
    TournStore("MsCliOnMsg176", fields);
}

void MsCliOnMsg179(uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t f5, uint32_t f6, uint32_t f7,
                   uint32_t f8, uint32_t f9, uint32_t f10, uint32_t f11, uint32_t f12, uint32_t f13, uint32_t f14,
                   uint32_t f15, uint32_t f16, uint32_t f17, uint32_t f18, uint32_t f19, uint32_t f20, uint32_t f21,
                   uint32_t f22, uint32_t f23) {
    // Replaces and never adds: the tournament must already be in the building table. The old
    // slot's match lists go with it, so they have to be filed again.
    if (!TournFind(TournBuilding(), f1)) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg179: no tournament %u to replace, dropped", f1);
        return;
    }
    const uint32_t fields[24] = {0,   f1,  f2,  f3,  f4,  f5,  f6,  f7,  f8,  f9,  f10, f11,
                                 f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23};
    TournStore("MsCliOnMsg179", fields);
}

void MsCliOnMsg177(uint32_t index) {
    MsCliTournTable &table = TournBuilding();
    if (!TournFind(table, index)) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg177: no tournament %u to remove, dropped", index);
        return;
    }
    TournRemoveFirstRegistration(index);
    TournFreeSlot(table.slots.data[index]);
    // The entry becomes null instead of being closed up, because the position is the tournament's
    // number and moving others would renumber them.
    table.slots.data[index] = nullptr;
    --table.count;
    TournTableReady();
}

void MsCliOnMsg178(uint32_t index) {
    MsnTournSlot *slot = TournFind(TournBuilding(), index);
    if (!slot) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg178: no tournament %u to clear, dropped", index);
        return;
    }
    // The record itself stays; its lists go, so MsCliTournHasMatchList answers false for them
    // until 0x17e files them again.
    TournFreeLists(slot);
    TournRemoveFirstRegistration(index);
    TournTableReady();
    MsCliTournNotify();
}

// ---------------------------------------------------------------------------
// Registrations
// ---------------------------------------------------------------------------
namespace {

void TournFillRegistration(MsnTournReg *reg, uint32_t id, uint32_t state, const char16_t *name) {
    reg->id = id;
    reg->state = state;
    TournCopyName(reg->name, name, kTournNameRoom, kMsCliTournNameChars - 1);
}

}  // namespace

// Appends without looking for an earlier registration of the same tournament, nor for the
// tournament in the table, so registrations may come before the record they belong to.
void MsCliOnMsg17a(uint32_t tournament, uint32_t id, uint32_t state, const char16_t *name) {
    auto *reg = new MsnTournReg{};
    reg->tournament = tournament;
    TournFillRegistration(reg, id, state, name);
    ArrayPush(&TournState().registrations, reg);
    TournChanged();
}

void MsCliOnMsg17b(uint32_t tournament, uint32_t id) {
    MsCliTournState &state = TournState();
    for (uint32_t i = 0; i < state.registrations.count; ++i) {
        const MsnTournReg *reg = state.registrations.data[i];
        // An id of 0 matches any registration of the tournament, so the first one goes. At most
        // one is removed per message, and the return is needed because the removal reorders the
        // array under the loop.
        if (reg->tournament == tournament && (id == 0 || reg->id == id)) {
            TournRemoveRegistration(&state, i);
            TournChanged();
            return;
        }
    }
}

void MsCliOnMsg17c(uint32_t tournament, uint32_t id, uint32_t regState, const char16_t *name) {
    MsCliTournState &state = TournState();
    const uint32_t i = TournFirstRegistration(state, tournament);
    if (i == state.registrations.count) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg17c: no registration for tournament %u, dropped", tournament);
        return;
    }
    // Overwrites id, state and name in place. The registration is found by tournament alone, so
    // the new id may differ from the old one, and its place in the order is kept.
    TournFillRegistration(state.registrations.data[i], id, regState, name);
    TournChanged();
}

// ---------------------------------------------------------------------------
// Matches
// ---------------------------------------------------------------------------
void MsCliOnMsg17d(uint32_t f1, const char16_t *name, const char16_t *tag, uint32_t f4, uint32_t f5, uint32_t f6,
                   uint32_t f7, uint32_t f8, uint32_t f9, uint32_t f10, uint32_t f11, uint32_t f12, uint32_t f13,
                   uint32_t f14, uint32_t f15, uint32_t f16, uint32_t f17, uint32_t f18, uint32_t f19, uint32_t f20) {
    // Matches carry no list number; they wait in pending until 0x17e names the list they belong
    // to. The limit keeps that queue from growing without end when no such message follows.
    if (TournState().pending.count >= kTournPendingMax) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg17d: more than %u matches wait for a list, dropped",
                       kTournPendingMax);
        return;
    }
    auto *rec = new MsnTournMatchRec{};
    MsnTournMatch &m = rec->view;
    m.field1 = f1;
    TournCopyName(m.name, name, kTournNameRoom, kMsCliTournNameChars - 1);
    TournCopyName(m.tag, tag, kTournTagRoom, kTournTagChars);
    m.field4 = f4 >= 0xffff ? -1 : int32_t(f4);
    const uint32_t fields5to8[4] = {f5, f6, f7, f8};
    const uint32_t fields11to14[4] = {f11, f12, f13, f14};
    const uint32_t fields17to19[3] = {f17, f18, f19};
    MemCopy(m.fields5to8, fields5to8, sizeof fields5to8);
    MemCopy(m.fields11to14, fields11to14, sizeof fields11to14);
    MemCopy(m.fields17to19, fields17to19, sizeof fields17to19);
    m.field10 = f10;
    m.field9 = f9;
    m.field16 = f16;
    m.field15 = f15;
    m.field20 = f20;
    ArrayPush(&TournState().pending, rec);
}

// Files all waiting matches as one list, replacing what the list held before. With none waiting
// the list is still created, or emptied, and counts as having come.
void MsCliOnMsg17e(uint32_t tournament, uint32_t list, uint32_t value) {
    MsCliTournState &state = TournState();
    MsnTournSlot *slot = TournFind(state.tables[state.building], tournament);
    if (!slot) {
        // The waiting matches must go even though the tournament is unknown; left in pending, they
        // would end up in the next list that is filed.
        TournFreeMatches(&state.pending);
        return;
    }
    MsnTournList *matches = TournSlotList(slot, list);
    if (!matches) {
        matches = new MsnTournList{};
        matches->index = list;
        ArrayPush(&slot->lists, matches);
    }
    // Filing counts as a request for the gate, so MsCliTournRequestMatches holds back for two
    // seconds after the list arrived.
    matches->requestedAt = TournSeam().nowMs();
    matches->value = value;
    TournFreeMatches(&matches->matches);
    for (uint32_t i = 0; i < state.pending.count; ++i) {
        // Positions follow arrival: three waiting matches get 1, 2 and 3.
        state.pending.data[i]->view.position = i + 1;
        ArrayPush(&matches->matches, state.pending.data[i]);
    }
    // The list owns the records now, so the queue is only cut to zero. TournFreeMatches here would
    // delete the matches just filed.
    ArrayTruncate(&state.pending, 0);
    const uint32_t payload[2] = {tournament, list};
    TournPost(UI_MSG_TOURNAMENT_MATCHES, payload);
}
