// GcGameCmd: the one game-server connection (protocol 0). The game-connection
// request opens it with its opening record; every game module sends on the
// connection GcGetGameConn returns. This file owns its life cycle and the
// base messages that belong to the connection itself: the leave message,
// the server's end-of-connection reason, the frame-time question, the
// round-trip value and the server's texts.
//
// Thread rules: the game's event context's thread only (connection events
// through the dispatcher, messages through MsgConnReceive, the close timer
// through an event timer).
#include <atomic>
#include <cstring>
#include <iterator>

#include "App/EvtApi.h"
#include "Base/rtl/ExeBase.h"
#include "Net/Msg/MsgApi.h"
#include "Net/gc/GcPriv.h"
#include "Platform/PlatApi.h"

namespace {

struct GameState {
    MsgConn *conn = nullptr;
    uint32_t id = 0;
    uint32_t serial = 0;
    // 0 while being made or up; else why it ended. Nothing has been opened
    // yet: as if a connect had failed.
    int32_t status = 5;
    bool established = false;
    bool leavePending = false;
    bool closeTimer = false;
};
GameState g_game;

// The connection's session marker: only the connection this module took
// (type 1 answered with 1) has it, so the close of a refused socket does
// not touch the live one.
char g_sessionMark;

uint32_t Load32(const void *record, uint32_t at) {
    uint32_t v;
    memcpy(&v, static_cast<const uint8_t *>(record) + at, 4);
    return v;
}

int GameRecvResult(const void *record, void *) {
    GcReplyResult(Load32(record, 4), Load32(record, 8));
    return 1;
}

int RecvReason(const void *record, void *) {
    if (g_game.status == 0)
        g_game.status = static_cast<int32_t>(Load32(record, 4));
    // The server ends the connection: stop receiving, so it is dropped.
    return 0;
}

std::atomic<GcFrameCountProc> g_frameCounter{nullptr};
std::atomic<GcGameConnListener> g_gameConnListener{nullptr};

void TellGameConn(MsgConn *conn) {
    if (GcGameConnListener listener = g_gameConnListener.load(std::memory_order_acquire))
        listener(conn);
}

int RecvFrameTime(const void *, void *) {
    const GcFrameCountProc counter = g_frameCounter.load(std::memory_order_acquire);
    const uint32_t frames = counter ? counter() : 0;
    const uintptr_t values[] = {11, frames ? 1000 / frames : 40};
    if (g_game.conn)
        MsgConnSendFields(g_game.conn, values, 2);
    return 1;
}

int RecvPing(const void *record, void *) {
    GcOnPing(Load32(record, 4));
    return 1;
}

int GameRecvServerText(const void *record, void *) {
    const auto *p = static_cast<const uint8_t *>(record);
    GcOnServerText(Load32(record, 4), Load32(record, 8), reinterpret_cast<const char16_t *>(p + 12),
                   reinterpret_cast<const char16_t *>(p + 12 + 2 * 256));
    return 1;
}

constexpr MsgFieldDesc kGameInt = MsgField(kMsgFieldInt, 4);
constexpr MsgFieldDesc GameStr(uint32_t max) { return MsgField(kMsgFieldString, max, 1); }

const MsgFieldDesc kGameSend9[] = {9};
const MsgFieldDesc kGameSend11[] = {11, kGameInt};
const MsgFieldDesc kGameRecv10[] = {10, kGameInt, kGameInt};
const MsgFieldDesc kGameRecv11[] = {11, kGameInt};
const MsgFieldDesc kGameRecv12[] = {12};
const MsgFieldDesc kGameRecv13[] = {13, kGameInt};
const MsgFieldDesc kGameRecv14[] = {14, kGameInt, kGameInt, GameStr(256), GameStr(256)};

#define GC_LAYOUT(table, code, handler) {table##code, uint32_t(std::size(table##code)), handler}
const MsgLayout kGameSendTable[] = {GC_LAYOUT(kGameSend, 9, nullptr), GC_LAYOUT(kGameSend, 11, nullptr)};
const MsgLayout kGameRecvTable[] = {GC_LAYOUT(kGameRecv, 10, GameRecvResult), GC_LAYOUT(kGameRecv, 11, RecvReason),
                                GC_LAYOUT(kGameRecv, 12, RecvFrameTime), GC_LAYOUT(kGameRecv, 13, RecvPing),
                                GC_LAYOUT(kGameRecv, 14, GameRecvServerText)};
#undef GC_LAYOUT

int KeyDone(void *, uint32_t code) {
    GcReplyResult(g_game.serial, code);
    if (code != 0) {
        // The server refused: the connection ends with its code.
        if (g_game.status == 0)
            g_game.status = static_cast<int32_t>(code);
        return 0;
    }
    MsgConnSetNoDelay(g_game.conn, 0);
    GcConnAttach(g_game.conn);
    g_game.established = true;
    g_game.leavePending = true;
    TellGameConn(g_game.conn);
    return 1;
}

void CloseTimer(EvtInfo *, const void *) {
    g_game.closeTimer = false;
    GcConnCloseKind(kGcServerGame);
}

}  // namespace

const MsgLayout *GcGameSendTable(uint32_t *count) {
    *count = static_cast<uint32_t>(std::size(kGameSendTable));
    return kGameSendTable;
}

const MsgLayout *GcGameRecvTable(uint32_t *count) {
    *count = static_cast<uint32_t>(std::size(kGameRecvTable));
    return kGameRecvTable;
}

void GcGameInit() {
    MsgChannelRegister(kGcGameProtocol, 0, kGameSendTable, static_cast<uint32_t>(std::size(kGameSendTable)), kGameRecvTable,
                       static_cast<uint32_t>(std::size(kGameRecvTable)));
}

void GcGameShutdown() {
    MsgChannelUnregister(kGcGameProtocol, 0);
}

void GcGameOpen(uint32_t serial, const ExeNetAddr *address, uint32_t preambleBytes, const void *preamble) {
    ASSERTMSG(!GcGameConnPending(), "a game connection is pending");
    g_game.serial = serial;
    g_game.status = 0;
    GcConnOpen(kGcServerGame, address, preamble, preambleBytes);
}

uint32_t GcGameConnPending() {
    return g_game.serial != 0 ? 1 : 0;
}

MsgConn *GcGetGameConn() {
    return g_game.conn;
}

int32_t GcGameStatus() {
    return g_game.status;
}

int GcGameLeave() {
    if (g_game.status == 0)
        g_game.status = 1;
    if (g_game.leavePending && g_game.conn) {
        g_game.leavePending = false;
        const uintptr_t values[] = {9};
        MsgConnSendFields(g_game.conn, values, 1);
        MsgConnFlushPending(g_game.conn);
    }
    if (!g_game.conn) {
        GcConnCloseKind(kGcServerGame);
        return 0;
    }
    if (!g_game.closeTimer) {
        // The server may close first; the timer makes sure the socket goes.
        EvtTimerAdd(CloseTimer, 0, kGcGameCloseSeconds);
        g_game.closeTimer = true;
    }
    return 1;
}

int GcGameOnConn(uint32_t type, ExeSocket *socket, uint32_t size, const void *data, void **session) {
    ASSERTMSG(type <= kGcConnData, "unknown connection event");
    const bool ours = session && *session == &g_sessionMark;
    switch (type) {
    case kGcConnFailed:
        if (g_game.status == 0)
            g_game.status = 5;
        g_game.serial = 0;
        return 1;
    case kGcConnUp: {
        if (g_game.status != 0 || g_game.conn)
            return 0;
        GcConnectedPayload p;
        ASSERT(size == sizeof p);
        memcpy(&p, data, sizeof p);
        uint32_t paramsSize = 0;
        const void *params = MsgKeyExchangeParams(&paramsSize);
        g_game.conn = MsgConnCreate(socket, kGcGameProtocol, KeyDone, paramsSize, params, sizeof p.seed, p.seed);
        PlatWipe(&p.seed, sizeof p.seed);
        if (!g_game.conn)
            return 0;
        g_game.id = p.id;
        *session = &g_sessionMark;
        return 1;
    }
    case kGcConnClosed:
        if (!ours)
            return 1;
        if (g_game.status == 0)
            g_game.status = 7;
        if (g_game.established) {
            const uint32_t status = static_cast<uint32_t>(g_game.status);
            GcPost(kGcNotifyGameClosed, &status, sizeof status);
        }
        return 1;
    case kGcConnGone:
        if (!ours)
            return 1;
        MsgConnDestroy(g_game.conn, 0, 0);
        g_game.conn = nullptr;
        g_game.id = 0;
        g_game.serial = 0;
        g_game.established = false;
        g_game.leavePending = false;
        if (g_game.closeTimer && EvtGetContext())
            EvtTimerRemove(CloseTimer, 0);
        g_game.closeTimer = false;
        TellGameConn(nullptr);
        *session = nullptr;
        return 1;
    default: {
        if (!ours || !g_game.conn)
            return 0;
        uint32_t zeros[2] = {0, 0};
        return MsgConnReceive(g_game.conn, static_cast<const uint8_t *>(data), size, zeros);
    }
    }
}

#if VD_TEST_BUILD
void GcGameResetForTest() {
    g_game = GameState{};
}
#endif

void GcSetFrameCounter(GcFrameCountProc proc) {
    g_frameCounter.store(proc, std::memory_order_release);
}

GcGameConnListener GcSetGameConnListener(GcGameConnListener listener) {
    return g_gameConnListener.exchange(listener, std::memory_order_acq_rel);
}
