#include "GameStream.h"

#include <cstring>

#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Avatar/AvCharInt.h"
#include "Avatar/AvFxInt.h"
#include "Avatar/AvIfaceInt.h"
#include "Avatar/AvInt.h"
#include "Avatar/AvatarApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Mission/MsCliFlow.h"
#include "Engine/Agent/AgApi.h"
#include "Main/MainApi.h"
#include "Net/Msg/MsgApi.h"
#include "Net/Msg/MsgPriv.h"
#include "Net/download/DnApi.h"
#include "Net/filecache/FcInt.h"
#include "Net/gc/GcApi.h"
#include "WorldGame.h"

namespace {

constexpr uint32_t kGameProtocol = 0;
constexpr uint32_t kReasonLost = 7;
// The flat map the avatars stand on: the agents' world and the avatars'
// partition over one square around the origin, wide enough for the
// opening's walks (a few hundred units) and small enough that building and
// freeing its 8 x 8 cells stays a small part of a stream's life.
constexpr float kStreamRect[4] = {-3072.0f, -3072.0f, 3072.0f, 3072.0f};

uint32_t g_allVisible[400];
uint32_t g_mapRequests = 0;  // client messages 151: a map load the client went on with
constexpr uint32_t kMapLoadAnswer = 151;

// The game flow without the auth server, the event context's timer and the
// archive's rejoin record: the real table with those entries neutral.
MsCliFlowWorld StreamFlowWorld() {
    MsCliFlowWorld world = MsCliFlowRealWorld();
    world.mapIsLoaded = [] { return 1u; };
    world.requestEnter = [] {};
    world.requestTravel = [](uint32_t, uint32_t, uint32_t, int32_t, const char16_t *, const uint8_t *,
                             const uint8_t *, uint32_t) {};
    world.requestConnect = [](uint32_t, uint32_t, const ExeNetAddr *, uint32_t, uint32_t, uint32_t) {};
    world.cancel = [](uint32_t) {};
    world.gameLeave = [] { return 0; };
    world.setRegion = [](int32_t) {};
    world.setMapId = [](uint32_t) {};
    world.timerStart = [] {};
    world.timerStop = [] {};
    world.send = [](uint32_t code, uint32_t, uint32_t) {
        if (code == kMapLoadAnswer)
            ++g_mapRequests;
    };
    world.readRejoin = [](uint8_t *, uint32_t) { return 0u; };
    world.writeRejoin = [](const uint8_t *, uint32_t) { return true; };
    world.deleteRejoin = [] {};
    return world;
}

// The avatars' map: flat ground at altitude 0, every cell in sight, no
// markers and no terrain to hit; composite models are empty (no data
// files), so a character avatar stands without a model.
void AvatarsOnAFlatMap() {
    for (uint32_t &word : g_allVisible)
        word = 0xffffffffu;
    g_avWorld.queryAltitude = [](const MapPoint &, float *altitude, float, Vec3 *normal) -> int {
        if (altitude)
            *altitude = 0.0f;
        if (normal)
            *normal = Vec3{0.0f, 0.0f, -1.0f};
        return 1;
    };
    g_avWorld.mapMarker = [](uint32_t, float *, float *, uint32_t *) -> uint32_t { return 0; };
    g_avWorld.visBits = [](uint32_t, uint32_t) -> const uint32_t * { return g_allVisible; };
    g_avWorld.terrainHit = [](const Vec3 &, const Vec3 &, float *) -> int { return 0; };
    g_avFx.shadowQuality = []() -> uint32_t { return 0; };
    g_avCharWorld.playerComposite = [](uint32_t, uint32_t, uint32_t, const Vec3 &, HModel *model,
                                       float *scale) -> HComposite {
        *model = HModel{};
        *scale = 1.0f;
        return HComposite{};
    };
    g_avCharWorld.monsterComposite = [](uint32_t, uint32_t, const Vec3 &, HModel *model, float *scale) -> HComposite {
        *model = HModel{};
        *scale = 1.0f;
        return HComposite{};
    };
}

// Once a process: the program's own start-up registrations of the game
// protocol and the client modules.
void RegisterOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The event context's random generator, as every game context has one,
    // and the preferences at their defaults, saved nowhere.
    RandomRegister();
    static constexpr PrefSaveHooks kNoSaves = {[] { return 0u; }, [](uint32_t, float) {}, [](uint32_t) {}};
    PrefResetForTest();
    PrefSetSaveHooksForTest(&kNoSaves);
    PrefLoad();
    MainRegisterNetworkHooks();
    MainRegisterCompositeQueries();
    AvInterfaceInit();
    static const MsCliFlowWorld flow = StreamFlowWorld();
    MsCliFlowSetWorldForTest(&flow);
}

}  // namespace

std::vector<uint8_t> GameStream::FromHex(const std::string &hex) {
    std::vector<uint8_t> out;
    int high = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

GameStream::GameStream() {
    RegisterOnce();
    TimeRegister();
    m_previous = PropGetContext();
    // The game runs in an interactive context (it may make textures).
    m_context = PropContextCreate(kPropInteractive);
    PropSetContext(m_context);
    TimeContextStart(ExeTimeGetMs(), ExeTimeGetFileTime());
    AgSetWorldRect(kStreamRect);
    AvatarsOnAFlatMap();
    AvMapEnter();
    AvManagerBuildPartition(kStreamRect);
    AvSetCameraPosition(Vec3{0.0f, -900.0f, -250.0f}, Vec3{0.0f, 0.0f, 0.0f});
    m_mapRequestsBefore = g_mapRequests;
    Open();
}

GameStream::~GameStream() {
    if (m_conn)
        MsgConnDestroy(m_conn, 0, 0);
    // The downloads the stream's messages asked for end with it: the file
    // client's batches are the process's and remember this context, which
    // goes below; kept, they would pile up over a fuzzer's millions of
    // streams and make every later queueing walk them.
    DnCancelAll();
    FcResetForTest(nullptr);
    AvMapLeave();
    AvWorldQueriesReset();
    AvFxQueriesReset();
    AvCharQueriesReset();
    PropSetContext(m_previous);
    PropContextDestroy(m_context);
    // The avatars' test records of their calls, posts, floating numbers and
    // plate notices (the context's end adds the last ones) go too: nobody
    // reads them after a stream, and over a fuzzer's million streams they
    // grew its memory by a gigabyte.
    AvClearCallsForTest();
    ArrayTruncate(AvUiPostsForTest(), 0);
    ArrayTruncate(CharFloatsForTest(), 0);
    ArrayTruncate(AvPlateNoticesForTest(), 0);
}

// A connection keyed without a server: no key block, so the key is the
// nonce of the key record fed to it.
void GameStream::Open() {
    const uint8_t seed[20] = {};
    m_conn = MsgConnCreate(nullptr, kGameProtocol, nullptr, 0, nullptr, sizeof seed, seed);
    uint8_t reply[22] = {1, 22, 'g', 'a', 'm', 'e'};
    if (!m_conn || MsgConnReceive(m_conn, reply, sizeof reply, nullptr) != 1 ||
        MsgConnGetState(m_conn) != kMsgStateEstablished)
        FATAL("GameStream: the game connection does not key");
    // The connection layer reports the connect: the client is in game.
    GcGameConnectRecord connected{};
    MsCliFlowNotifyForTest(kGcNotifyGameConnect, &connected, sizeof connected);
}

bool GameStream::Receive(const uint8_t *data, size_t size) {
    if (size == 0)
        return true;
    // Enciphered from a copy of the receive state: the connection deciphers
    // from the same state, as it would the server's cipher text.
    std::vector<uint8_t> bytes(data, data + size);
    MsgCipher mirror = m_conn->recvCipher;
    MsgCipherCrypt(&mirror, uint32_t(bytes.size()), bytes.data(), bytes.data());
    uint32_t zeros[2] = {0, 0};  // the game layer's argument
    if (MsgConnReceive(m_conn, bytes.data(), uint32_t(bytes.size()), zeros))
        return true;
    MsgConnDestroy(m_conn, 0, 0);
    m_conn = nullptr;
    Close();
    Open();
    return false;
}

bool GameStream::ReceiveHex(const std::string &hex) {
    return Receive(FromHex(hex));
}

uint32_t GameStream::MapLoads() const {
    return g_mapRequests - m_mapRequestsBefore;
}

void GameStream::EnterMapAgain() {
    AvMapLeave();
    AvMapEnter();
    AvManagerBuildPartition(kStreamRect);
}

void GameStream::Frame(float seconds) {
    AvTick(seconds);
    // A running cinematic's script moves the camera, and ends it.
    if (CiCliIsCinematicActive()) {
        float position[3] = {0.0f, -900.0f, -250.0f}, lookAt[3] = {0.0f, 0.0f, 0.0f};
        float fov = 0.6f;
        uint32_t flags = 0;
        CiCliUpdateCamera(position, lookAt, seconds, &fov, &flags);
    }
}

void GameStream::Close() {
    const uint32_t reason = kReasonLost;
    MsCliFlowNotifyForTest(kGcNotifyGameClosed, &reason, sizeof reason);
    ++m_ends;
}

std::vector<std::vector<uint8_t>> GameStreamOpening() {
    RegisterOnce();
    const MsgChannel *channel = MsgChannelAcquire(kGameProtocol, 0, nullptr);
    std::vector<std::vector<uint8_t>> out;
    for (const MsgPeerStep &step : WorldGameScript(0)) {
        if (step.kind != MsgPeerStep::kSend)
            continue;
        uint32_t code;
        std::memcpy(&code, step.bytes.data(), 4);
        const MsgLayout *layout = MsgChannelRecvLayout(channel, code);
        if (layout)
            out.push_back(MsgPeerEncode(layout, step.bytes));
    }
    MsgChannelRelease(const_cast<MsgChannel *>(channel));
    return out;
}
