// GcSrv: the dispatcher of connection events on the game thread. Each
// posted connection event goes to the connection callback of its server
// kind (auth or game); a close comes as two steps in two events, so the
// session that a first step ends is freed only after every event queued
// behind the close has been seen.
#include <cstring>
#include <unordered_map>

#include "App/EvtApi.h"
#include "Base/exe/ExeApi.h"
#include "Net/gc/GcPriv.h"

namespace {

struct GcSrvRecord {
    uint32_t id;
    ExeSocket *socket;
    GcConn *conn;
    void *session;
    GcConnCallback callback;
};

// A stand-in until the game connection registers its own: it takes no
// connection and no data.
int RefuseGame(uint32_t type, ExeSocket *, uint32_t, const void *, void **) {
    return type == kGcConnUp || type == kGcConnData ? 0 : 1;
}

struct SrvState {
    std::unordered_map<uint32_t, GcSrvRecord *> records;
    GcConnCallback game = RefuseGame;
};
SrvState g_srv;

GcConnCallback CallbackOf(uint32_t kind) {
    if (kind == kGcServerAuth)
        return GcAuthOnConn;
    ASSERT(kind == kGcServerGame);
    return g_srv.game;
}

GcSrvRecord *Find(uint32_t id) {
    const auto it = g_srv.records.find(id);
    return it == g_srv.records.end() ? nullptr : it->second;
}

void FreeRecord(GcSrvRecord *record) {
    g_srv.records.erase(record->id);
    GcConnRelease(record->conn);
    delete record;
}

}  // namespace

void GcSrvOnNotify(EvtInfo *info, const void *payload) {
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    if (head.code < kGcNotifyUnreachable || head.code > kGcNotifyLookupDone)
        return;
    const uint8_t *data = static_cast<const uint8_t *>(payload) + sizeof head;
    switch (head.code) {
    case kGcNotifyUnreachable: {
        uint32_t kind;
        memcpy(&kind, data, sizeof kind);
        CallbackOf(kind)(kGcConnFailed, nullptr, 0, nullptr, nullptr);
        break;
    }
    case kGcNotifyConnected: {
        GcConnectedPayload p;
        ASSERT(head.size == sizeof p);
        memcpy(&p, data, sizeof p);
        auto *record = new GcSrvRecord{p.id, p.socket, p.conn, nullptr, CallbackOf(p.kind)};
        g_srv.records[p.id] = record;
        GcConnTake(p.conn);
        if (!record->callback(kGcConnUp, p.socket, sizeof p, &p, &record->session))
            ExeSocketShutdown(p.socket, 1);
        memset(&p, 0, sizeof p);
        break;
    }
    case kGcNotifyClosed:
        if (GcSrvRecord *record = Find(head.selector)) {
            record->callback(kGcConnClosed, record->socket, 0, nullptr, &record->session);
            EvtPost(EvtGetContext(), head.selector, kGcNotifyClosedFinal, nullptr, 0);
        }
        break;
    case kGcNotifyClosedFinal:
        if (GcSrvRecord *record = Find(head.selector)) {
            record->callback(kGcConnGone, record->socket, 0, nullptr, &record->session);
            FreeRecord(record);
        }
        break;
    case kGcNotifyData:
        if (GcSrvRecord *record = Find(head.selector)) {
            if (!record->callback(kGcConnData, record->socket, head.size, data, &record->session))
                ExeSocketShutdown(record->socket, 1);
        }
        break;
    default:
        break;
    }
    *info->handled = 1;
    GcRequestPump();
}

void GcSrvInit() {
    EvtRegister(kEvtNotify, GcSrvOnNotify, 1);
}

void GcSrvDisconnectAll() {
    for (auto &entry : g_srv.records)
        ExeSocketShutdown(entry.second->socket, 1);
}

void GcSrvShutdown() {
    while (!g_srv.records.empty()) {
        GcSrvRecord *record = g_srv.records.begin()->second;
        record->callback(kGcConnGone, record->socket, 0, nullptr, &record->session);
        FreeRecord(record);
    }
    if (EvtGetContext())
        EvtUnregister(kEvtNotify, GcSrvOnNotify);
    GcConnReleaseUndispatched();
}

void GcSrvSetGameCallback(GcConnCallback callback) {
    g_srv.game = callback ? callback : RefuseGame;
}
