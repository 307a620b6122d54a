// Observer mode: the observable games the server sends (0x19f), publishes
// (0x1a0), and the two requests the player makes (150, 148).
#include <cstddef>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

namespace {

// A side's row: the flag byte, six bytes, the 16-bit value, the last byte,
// then the name's characters to the row's end.
constexpr uint32_t kObsRowFlags = 0;
constexpr uint32_t kObsRowValue = 1;
// Words 2 to 6 hold one byte field each, which is why the next field starts at 7.
constexpr uint32_t kObsRowBytes = 2;
constexpr uint32_t kObsRowNumber = 7;
constexpr uint32_t kObsRowLast = 8;
constexpr uint32_t kObsRowNameWord = 9;

uint32_t ObsHash(uint32_t id) {
    return HashBytes(&id, sizeof id);
}

void ObsFreeGames(CArray<MsnObsGame *> *games) {
    for (uint32_t i = 0; i < games->count; ++i)
        delete games->data[i];
    ArrayTruncate(games, 0);
}

// The table links games through a member of the game itself, so each game leaves the table before
// it is deleted; the other order would leave the table pointing at freed memory.
void ObsFreePublished(MsCliObserverState *state) {
    for (uint32_t i = 0; i < state->published.count; ++i)
        HashRemove(&state->byId, state->published.data[i]);
    ObsFreeGames(&state->published);
}

MsCliObserverState &ObsState() {
    return MsCliGetContext()->observer;
}

void ObsPostReady() {
    MsCliGetContext()->world->postUi(UI_MSG_OBSERVE_LIST_READY, 0);
}

// The name's characters up to its terminator or the row's end, whichever
// comes first: the row's space bounds what is read.
uint32_t ObsNameLength(const uint32_t *row, uint32_t rowWords) {
    // A row of 9 words ends just before the name and gives an empty one.
    if (rowWords <= kObsRowNameWord)
        return 0;
    const auto *name = reinterpret_cast<const char16_t *>(row + kObsRowNameWord);
    // Two characters fit in a word: a row of 12 words has 3 left for the name, so at most 6
    // characters are read. From 33 words on, the limit of 48 takes over.
    const uint32_t room = (rowWords - kObsRowNameWord) * 2;
    const uint32_t limit = room < kMsCliObserveNameChars ? room : kMsCliObserveNameChars;
    uint32_t n = 0;
    while (n < limit && name[n])
        ++n;
    return n;
}

}  // namespace

MsCliObserverState::MsCliObserverState() : seam(&MsCliObserveRealSeam()), byId(offsetof(MsnObsGame, link), 8) {}

MsCliObserverState::~MsCliObserverState() {
    MsCliObserveClear(this);
}

const MsCliObserveSeam &MsCliObserveRealSeam() {
    static const MsCliObserveSeam seam{.nowMs = TimeGetMs, .send148 = MsnMsgSend148, .send150 = MsnMsgSend150};
    return seam;
}

// Works only on the state passed in, so the destructor can use it without going through the
// context. The seam is kept, and with the refreshed flag down the next refresh sends at once.
void MsCliObserveClear(MsCliObserverState *state) {
    ObsFreePublished(state);
    ObsFreeGames(&state->pending);
    state->lastRefresh = 0;
    state->refreshed = 0;
}

void MsCliObserveRefresh() {
    MsCliObserverState &state = ObsState();
    const uint32_t now = state.seam->nowMs();
    // Ticks wrap: the age is their difference.
    if (state.refreshed && now - state.lastRefresh < kMsCliObserveRefreshGateMs) {
        ObsPostReady();
        return;
    }
    state.seam->send150();
    state.lastRefresh = now;
    state.refreshed = 1;
}

uint32_t MsCliObserveGetCount() {
    return ObsState().published.count;
}

// The view is part of the game, so the pointer holds only until the next 0x1a0 or a clear frees
// that game.
const MsnObsGameView *MsCliObserveGetGame(uint32_t index) {
    const MsCliObserverState &state = ObsState();
    return index < state.published.count ? &state.published.data[index]->view : nullptr;
}

const MsnObsGameView *MsCliObserveFindGame(uint32_t id) {
    // The table answers the oldest match, so the first arrival wins.
    const MsnObsGame *game =
        HashFind(&ObsState().byId, ObsHash(id), [id](const MsnObsGame *g) { return g->hashId == id; });
    return game ? &game->view : nullptr;
}

void MsCliObserveGame(uint32_t id) {
    if (!MsCliObserveFindGame(id)) {
        LogPrintf(2, "MsCliObserveGame: no published game %u, nothing sent", id);
        return;
    }
    ObsState().seam->send148(id);
}

// Builds a game from one message and parks it in the pending list, where the getters can't see it
// until 0x1a0 publishes it.
void MsCliOnMsg19f(uint32_t id, uint32_t value1, uint32_t value2, uint32_t byte1, uint32_t byte2, uint32_t byte3,
                   const MsnMsgGroup *teams) {
    // Checked before anything is allocated. With no sides the row width doesn't matter; otherwise
    // a row needs at least 9 words, so the fixed fields read below exist.
    if (teams->count > kMsCliObserveTeams || (teams->count && teams->rowWords <= kObsRowLast)) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg19f: %u sides of %u words, game %u dropped", teams->count,
                       teams->rowWords, id);
        return;
    }
    auto *game = new MsnObsGame{};
    game->hashId = id;
    MsnObsGameView &view = game->view;
    // The empty team list zeroes both sides, so one the server did not send keeps a null name.
    view = MsnObsGameView{id, {value1, value2}, {byte1, byte2, byte3}, teams->count, {}};
    // The names go in first and are pointed to afterwards, since the buffer
    // may move while it grows.
    uint32_t nameAt[kMsCliObserveTeams] = {};
    for (uint32_t t = 0; t < teams->count; ++t) {
        const uint32_t *row = teams->rows + size_t(t) * teams->rowWords;
        MsnObsTeam &team = view.teams[t];
        team.value = row[kObsRowValue];
        team.flag0 = row[kObsRowFlags] & 1;
        team.flag1 = (row[kObsRowFlags] >> 1) & 1;
        for (uint32_t b = 0; b < 5; ++b)
            team.bytes[b] = row[kObsRowBytes + b];
        team.number = row[kObsRowNumber];
        team.lastByte = row[kObsRowLast];
        const uint32_t length = ObsNameLength(row, teams->rowWords);
        const auto *name = reinterpret_cast<const char16_t *>(row + kObsRowNameWord);
        // An offset survives the buffer moving: after a first name of 3 characters and its 0, the
        // second starts at 4.
        nameAt[t] = game->text.count;
        for (uint32_t c = 0; c < length; ++c)
            ArrayPush(&game->text, name[c]);
        // Pushed for an empty name too, so a side that was sent always has a non-null name.
        ArrayPush(&game->text, char16_t(0));
    }
    for (uint32_t t = 0; t < teams->count; ++t)
        view.teams[t].name = game->text.data + nameAt[t];
    ArrayPush(&ObsState().pending, game);
}

void MsCliOnMsg1a0() {
    MsCliObserverState &state = ObsState();
    // The old list goes even when nothing is pending, which then publishes an empty list.
    ObsFreePublished(&state);
    for (uint32_t i = 0; i < state.pending.count; ++i) {
        MsnObsGame *game = state.pending.data[i];
        // Inserted in arrival order, which the lookup by id relies on when two games share one.
        HashInsert(&state.byId, game, ObsHash(game->hashId));
        ArrayPush(&state.published, game);
    }
    // The games now belong to the published list, so the pending one is emptied without deleting
    // them.
    ArrayTruncate(&state.pending, 0);
    ObsPostReady();
}

#if VD_TEST_BUILD
void MsCliObserveSetSeamForTest(const MsCliObserveSeam *seam) {
    ObsState().seam = seam ? seam : &MsCliObserveRealSeam();
}
#endif
