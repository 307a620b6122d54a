// A mission client context, current for one scope, whose game flow reaches
// a recording world: every call the flow makes outside the module (travel
// and connect requests, cancels, sends, the rejoin file, the module resets,
// the timer) and every UI message it posts is written down in order as one
// line of text. The map types come from a table the test fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliFlow.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Net/gc/GcApi.h"

namespace msflow {

// Points at the lines of the current FlowScope and is null outside one. There is a single pointer,
// so only one scope may be alive at a time.
inline std::vector<std::string> *g_lines = nullptr;
// This table and the values below are reset by the FlowScope constructor, so a test must fill them
// after it has created its scope.
inline std::map<uint32_t, uint32_t> g_mapTypes;
inline uint32_t g_mapLoaded = 0;
inline uint32_t g_minutes = 1000;
inline uint32_t g_prefs[12] = {};
inline std::vector<uint8_t> g_rejoinFile;
// Kept apart from the bytes: a delete only drops this flag, and readRejoin then returns 0 whatever
// g_rejoinFile still holds.
inline bool g_rejoinExists = false;

// Joins the words with single spaces: Line("cancel", 2) gives "cancel 2". Words go through a
// stream, which prints a uint8_t as a character, so callers widen bytes first.
template <typename... Words>
std::string Line(const char *what, Words... words) {
    std::ostringstream s;
    s << what;
    ((s << ' ' << words), ...);
    return s.str();
}

// Without a current scope the line is dropped, so the recorders may also run while a scope is
// being set up or torn down.
inline void Note(const std::string &line) {
    if (g_lines)
        g_lines->push_back(line);
}

// The first word of an address record, enough to tell the servers apart.
inline uint32_t AddrWord(const void *address) {
    // Copies bytes 4 to 7 of the record; memcpy makes no demand on the pointer's alignment.
    uint32_t w;
    memcpy(&w, static_cast<const uint8_t *>(address) + 4, 4);
    return w;
}

// The data word is the address of a struct whose layout depends on the code. It is read only in
// the cases that know the layout; any other code is recorded by its number alone.
inline void RecordUi(uint32_t code, uintptr_t data) {
    const auto *w = reinterpret_cast<const uint32_t *>(data);
    switch (code) {
    case UI_MSG_LOAD_SCREEN_SHOW:
        Note(Line("ui load-screen", w[0], w[1], w[2]));
        return;
    case UI_MSG_RECONNECT_SHOW: {
        const auto *m = reinterpret_cast<const MsCliReconnectMsg *>(data);
        Note(Line("ui reconnect", m->result, AddrWord(m->address), m->lastWord));
        return;
    }
    case UI_MSG_GAME_LEAVE:
        Note(Line("ui game-leave", w[0]));
        return;
    case UI_MSG_MAP_LOAD_BEGIN: {
        const auto *m = reinterpret_cast<const MsCliMapLoadMsg *>(data);
        Note(Line("ui map-load", m->mapId, m->instanceType, m->x, m->y, m->heading, m->startValue,
                  m->block->requestFlag));
        return;
    }
    default:
        Note(Line("ui", code));
        return;
    }
}

// A map missing from the table has type 0. Using find rather than [] keeps the lookup from adding
// an entry.
inline uint32_t MapType(uint32_t mapId) {
    const auto it = g_mapTypes.find(mapId);
    return it == g_mapTypes.end() ? 0 : it->second;
}

// The position is the reset step: slot N of the world's resets writes name N, so reordering the
// names changes what the lines claim.
inline const char *const kResetNames[kMsCliResetSteps] = {"acct", "cine", "comm",  "party",
                                                          "char", "item", "guild", "trade"};
// A reset slot is a function without arguments, so the step number has to be part of the function
// itself.
template <uint32_t N>
void RecordReset() {
    Note(Line("reset", kResetNames[N]));
}

// Lambdas without captures fit the world's function pointers, which is why their state sits in the
// globals above. The named members must stay in the order the struct declares them, and a pointer
// member left out would be null.
inline const MsCliFlowWorld kRecordingWorld{
    .mapType = MapType,
    .mapIsLoaded = [] { return g_mapLoaded; },
    .minutes = [] { return g_minutes; },
    .build = [] { return 4711u; },
    .prefEnum = [](uint32_t index) { return g_prefs[index]; },
    .requestEnter = [] { Note("enter"); },
    .requestTravel =
        [](uint32_t kind, uint32_t map, uint32_t target, int32_t district, const char16_t *, const uint8_t key[16],
           const uint8_t block[16], uint32_t word) {
            // Only the first byte of the key and of the block is recorded, and the text is
            // ignored. The word is printed signed, so 0xffffffff reads as -1.
            Note(Line("travel", kind, map, target, district, int32_t(word), uint32_t(key[0]), uint32_t(block[0])));
        },
    .requestConnect = [](uint32_t kind, uint32_t map, const ExeNetAddr *address, uint32_t a, uint32_t stamp,
                         uint32_t b) { Note(Line("connect", kind, map, address->ip, a, stamp, b)); },
    .cancel = [](uint32_t kind) { Note(Line("cancel", kind)); },
    .gameLeave =
        [] {
            Note("leave");
            return 1;
        },
    .setRegion = [](int32_t region) { Note(Line("region", region)); },
    .setMapId = [](uint32_t map) { Note(Line("evt-map", map)); },
    .timerStart = [] { Note("timer start"); },
    .timerStop = [] { Note("timer stop"); },
    .send = [](uint32_t code, uint32_t a,
               uint32_t b) { Note(code == 152 ? Line("send 152", a, b) : Line("send", code)); },
    .readRejoin =
        [](uint8_t *out, uint32_t room) {
            if (!g_rejoinExists)
                return 0u;
            // Copies no more than the room but returns the full size: a 100-byte file read into 65
            // bytes fills 65 and reports 100, so the caller can tell that it did not fit.
            memcpy(out, g_rejoinFile.data(), g_rejoinFile.size() < room ? g_rejoinFile.size() : room);
            return uint32_t(g_rejoinFile.size());
        },
    .writeRejoin =
        [](const uint8_t *bytes, uint32_t size) {
            g_rejoinFile.assign(bytes, bytes + size);
            g_rejoinExists = true;
            Note("rejoin write");
            return true;
        },
    .deleteRejoin =
        [] {
            g_rejoinExists = false;
            Note("rejoin delete");
        },
    .resets = {RecordReset<0>, RecordReset<1>, RecordReset<2>, RecordReset<3>, RecordReset<4>, RecordReset<5>,
               RecordReset<6>, RecordReset<7>},
};

// Records how many bytes the known-maps set has, not which maps are in it.
inline void ManifestKnown(const uint8_t *, uint32_t count) {
    Note(Line("send 153", count));
}
inline const MsnManifestSender kRecordingSender{ManifestKnown, [](int32_t map) { Note(Line("send 154", map)); },
                                                [] { Note("send 142"); }};

// Makes a fresh property context current, points the mission client, the flow and the manifest
// sender at the recorders, and undoes this in its destructor.
class FlowScope {
public:
    FlowScope() {
        TimeRegister();
        MsCliModuleRegister();
        // Read before the new context replaces it, so that the destructor can put it back.
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        TimeContextEnable();
        // A fixed start time keeps the context's clock independent of the day the test runs.
        TimeContextStart(1, TimeSecondsToFileTime(800000000));
        // Starts as a copy of the real world with only the UI call replaced. It is a member
        // because its address is handed over and has to stay valid for the whole scope.
        m_world = MsCliRealWorld();
        m_world.postUi = RecordUi;
        MsCliSetWorldForTest(&m_world);
        MsCliFlowSetWorldForTest(&kRecordingWorld);
        MsnManifestSetSender(&kRecordingSender);
        // Set after the worlds are in place, so a line noted during the setup above does not reach
        // the test.
        g_lines = &lines;
        g_mapTypes.clear();
        g_mapLoaded = 0;
        g_minutes = 1000;
        memset(g_prefs, 0, sizeof g_prefs);
        g_rejoinFile.clear();
        g_rejoinExists = false;
        // Fetched while the new context is current, since the getter takes no argument to say
        // which one is meant.
        context = MsCliGetContext();
    }
    ~FlowScope() {
        // Cleared first, so that nothing noted during the teardown lands in a vector that is about
        // to go.
        g_lines = nullptr;
        MsnManifestSetSender(nullptr);
        MsCliFlowSetWorldForTest(nullptr);
        // Time is disabled while the scope's context is still current. The previous context comes
        // back next, and only then is the scope's own destroyed.
        TimeContextDisable();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    // A copy would destroy the same context a second time, and g_lines would still point at the
    // first object.
    FlowScope(const FlowScope &) = delete;
    FlowScope &operator=(const FlowScope &) = delete;

    // The lines written since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        // The swap empties the member without replacing it, so g_lines stays valid and recording
        // goes on.
        out.swap(lines);
        return out;
    }

    MsCliContext *context = nullptr;
    std::vector<std::string> lines;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
    MsCliWorld m_world{};
};

// Notifications as the auth-server layer posts them.
inline void TravelReply(uint32_t result, uint32_t kind, uint32_t map, uint32_t target, uint32_t ip, uint32_t wordA) {
    // Fields not set below are zero. The record lives only until the notification returns.
    GcGameServerRecord r{};
    r.result = result;
    r.mode = kind;
    r.a = map;
    r.b = target;
    r.address.family = 2;
    r.address.ip = ip;
    r.replyValue = wordA;
    MsCliFlowNotifyForTest(kGcNotifyGameServer, &r, sizeof r);
}

inline void ConnectResult(uint32_t result, uint32_t ip) {
    // Only the result and the ip are filled in; the address family stays 0 here, unlike in
    // TravelReply.
    GcGameConnectRecord r{};
    r.result = result;
    r.address.ip = ip;
    MsCliFlowNotifyForTest(kGcNotifyGameConnect, &r, sizeof r);
}

inline void GameClosed(uint32_t reason) {
    // The payload is the bare four-byte reason, not a record.
    MsCliFlowNotifyForTest(kGcNotifyGameClosed, &reason, 4);
}

}  // namespace msflow
