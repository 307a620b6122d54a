// The game flow: travel requests, the auth-server layer's travel replies and
// connect results, the connect step with its deferred redirect, the ready
// step, map load, the start of the manifest exchange and of rejoin saving,
// and the leave-game reset.
#include <cstring>

#include "App/EvtApi.h"
#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/os/Path.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Lang/LangApi.h"
#include "Client/Mission/MsCliFlow.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Map/MapApi.h"
#include "Net/gc/GcApi.h"

namespace {

constexpr uint32_t kFlowNotifyEvent = 35;
constexpr int32_t kDistrictLast = -3;
constexpr int32_t kNoConnectWord = -1;
constexpr uint32_t kNoTarget = 0;
constexpr uint32_t kEnterServiceKind = 1;
constexpr uint32_t kFlowResultOk = 0;
constexpr uint32_t kFlowResultNothing = 1;
constexpr uint32_t kFlowResultRedirect = 20;
constexpr uint32_t kFlowLanguageLast = 10;
constexpr uint32_t kReasonLost = 7;

// One row of the service-kind table: the first row whose flag and map type
// match wins.
struct FlowServiceRow {
    uint32_t flag;
    uint32_t serviceKind;
    uint32_t mapTypes[5];
    // Unused places in mapTypes are zero, and 0 is a real map type, so a search must stop at this
    // count. Otherwise type 0 with flag 1 would match the row of type 20 and get kind 16 instead
    // of 6.
    uint32_t typeCount;
};
// No map type occurs twice under one flag, so the order decides nothing as the rows stand; a
// repeated type would make it matter. MsCliGetMapConnectFlag gives 1 for types 2, 14 and 18 alone,
// so message 0x193 reaches just one row of the flag 1 half.
constexpr FlowServiceRow kFlowServiceRows[] = {
    {0, 5, {1, 0, 6, 7, 15}, 5},
    {0, 15, {19}, 1},
    {0, 0, {13}, 1},
    {0, 3, {5, 8, 9, 10, 11}, 5},
    {0, 2, {4}, 1},
    {0, 7, {12}, 1},
    {1, 16, {20}, 1},
    {1, 6, {16, 1, 0, 6, 7}, 5},
    {1, 4, {5, 8, 9, 11}, 4},
    {1, 1, {2, 14, 18}, 3},
    {1, 10, {3}, 1},
    {1, 8, {12}, 1},
};

// Null selects the real world. FlowWorld looks at it on each call, so a change takes effect at
// once.
const MsCliFlowWorld *g_flowWorld = nullptr;

const MsCliFlowWorld &FlowWorld() {
    return g_flowWorld ? *g_flowWorld : MsCliFlowRealWorld();
}

void FlowPostUi(uint32_t code, const void *data) {
    MsCliGetContext()->world->postUi(code, reinterpret_cast<uintptr_t>(data));
}

// A null address leaves the message's address bytes zero.
void PostReconnect(uint32_t result, const uint8_t *address, uint32_t lastWord) {
    MsCliReconnectMsg msg{};
    msg.result = result;
    if (address)
        memcpy(msg.address, address, sizeof msg.address);
    msg.lastWord = lastWord;
    FlowPostUi(UI_MSG_RECONNECT_SHOW, &msg);
}

// Only the low five bits are compared: 16 passes, 17 is refused, and 0x25 passes as 5.
bool ServiceKindOk(uint32_t serviceKind) {
    return (serviceKind & 0x1f) <= 16;
}

// The connect step: the load screen, the target, the event context's map
// id, and the connect request.
void ConnectStep(const MsCliServerTarget &to, uint32_t loadScreenWord) {
    MsCliContext *context = MsCliGetContext();
    const MsCliFlowWorld &world = FlowWorld();
    // The load screen is told of a same-map connect only if a map is loaded, the ids agree, the
    // current instance type is 0 and the target's flag is 1.
    const uint32_t sameMap =
        world.mapIsLoaded() && to.mapId == context->mapId && context->instanceType == 0 && to.flag == 1;
    const MsCliLoadScreenMsg screen{to.mapId, sameMap, loadScreenWord};
    FlowPostUi(UI_MSG_LOAD_SCREEN_SHOW, &screen);

    // The copy brings a zero travel stamp from FlowTarget; the next line puts in the guild
    // client's current one, which the request then carries. The target also feeds the rejoin
    // record later.
    context->target = to;
    context->target.travelStamp = GuCliGetTravelStamp();
    // From here until the connect result, a 0x1a7 redirect is deferred instead of starting a
    // second connect, and MsCliCancelTravel has something to cancel.
    context->gameFlags |= kMsCliGameConnectPending;
    world.setMapId(to.mapId);
    ExeNetAddr address;
    memcpy(&address, to.address, sizeof address);
    world.requestConnect(to.serviceKind, to.mapId, &address, to.wordA, context->target.travelStamp, to.wordB);
}

// The address must have as many readable bytes as the target's address field. The travel stamp
// stays zero until ConnectStep sets it.
MsCliServerTarget FlowTarget(uint32_t serviceKind, uint32_t mapId, uint32_t flag, const void *address, uint32_t wordA,
                             uint32_t wordB) {
    MsCliServerTarget t{};
    t.serviceKind = serviceKind;
    t.mapId = mapId;
    t.flag = flag;
    memcpy(t.address, address, sizeof t.address);
    t.wordA = wordA;
    t.wordB = wordB;
    return t;
}

// Notification 29: the auth server's answer to a travel request.
void OnTravelReply(const GcGameServerRecord &reply) {
    MsCliContext *context = MsCliGetContext();
    // The id is tested before anything uses it, because the connect flag is read from the mission
    // record, which FlowRealMapType dereferences without a test. Other results do not take this
    // word as a map id.
    if (reply.result == kFlowResultOk && !MsCliMapIdOk(reply.a)) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliTravelReply: map id %d out of range, reply dropped",
                       int32_t(reply.a));
        return;
    }
    // The cancelled bit goes together with the pending one, so that the next request can be
    // cancelled again.
    context->gameFlags &= ~(kMsCliGameTravelPending | kMsCliGameTravelCancelled);
    switch (reply.result) {
    case kFlowResultOk:
        // The reply's mode becomes the service kind and its replyValue the first word. The second
        // word is the enter option, which is 0 unless the request was of kind 1, since NewTravel
        // zeroes the record.
        ConnectStep(FlowTarget(reply.mode, reply.a, MsCliGetMapConnectFlag(reply.a), &reply.address, reply.replyValue,
                               context->travel.enterOption),
                    1);
        return;
    case kFlowResultRedirect:
        // A redirect is followed once. The new request is recorded as kind 3 with map 0, so if it
        // too is answered with 20, neither test holds and the result is shown instead of asking
        // again.
        if (context->travel.kind == 2 || context->travel.mapId != 0) {
            MsCliRedirectMission(kEnterServiceKind, 0, kDistrictLast, kNoTarget, kNoConnectWord);
            return;
        }
        break;
    // Result 1 ends the request without a message to the windows.
    case kFlowResultNothing:
        return;
    default:
        break;
    }
    PostReconnect(reply.result, reinterpret_cast<const uint8_t *>(&reply.address), reply.b);
}

// The in-game step of a successful connect.
void EnterGame() {
    MsCliContext *context = MsCliGetContext();
    // A connect result of an earlier game may still be on its way when the
    // next connect ends: the client stays in game rather than stop.
    if (context->missionState & kMsCliStateInGame)
        LogRateLimited(2, __FILE__, __LINE__, "MsCliConnectResult: a game was entered while in game");
    context->missionState |= kMsCliStateInGame;
    GuCliClearOwnGuild();
    MsnSkillFilesBuild();
    AcctCliGameStart();
}

// Notification 30: the result of a game-server connect.
void OnConnectResult(const GcGameConnectRecord &result) {
    MsCliContext *context = MsCliGetContext();
    // Both bits are cleared whatever the result, before a deferred connect can set the pending bit
    // again.
    context->gameFlags &= ~(kMsCliGameConnectPending | kMsCliGameConnectCancelled);
    if (result.result == kFlowResultOk)
        EnterGame();
    PostReconnect(result.result, reinterpret_cast<const uint8_t *>(&result.address), 0);
    // A redirect that came during the connect is carried out now. The ended bit and the ready step
    // are left to the result of that next connect, so the client does not report ready to a server
    // it is about to leave.
    if (context->gameFlags & kMsCliGameDeferred) {
        context->gameFlags &= ~kMsCliGameDeferred;
        ConnectStep(context->deferred, 1);
        return;
    }
    // The entry message may have come before this result; the ready step acts only when both are
    // in.
    context->gameFlags |= kMsCliGameConnectEnded;
    MsCliReadyStep();
}

// The leave-game reset, only while in game.
void LeaveGameReset() {
    MsCliContext *context = MsCliGetContext();
    // The in-game bit lets the resets run once per game: a detach after the connection closed
    // finds it clear and returns here.
    if (!(context->missionState & kMsCliStateInGame))
        return;
    // The manifest exchange is stopped while the context still holds the game's state; the other
    // modules' resets run after the context's own.
    MsnManifestStop();
    MsCliContextReset();
    for (void (*reset)() : FlowWorld().resets)
        reset();
    context->missionState &= ~kMsCliStateInGame;
}

void StopRejoinSaving() {
    MsCliContext *context = MsCliGetContext();
    // The bit stands for a running timer, so a call without one does nothing. It must be called
    // before the context reset, which clears the bit and would leave the timer running.
    if (!(context->gameFlags & kMsCliGameRejoinSaving))
        return;
    context->gameFlags &= ~kMsCliGameRejoinSaving;
    FlowWorld().timerStop();
}

// Notification 31: the game connection closed.
void OnGameClosed(uint32_t reason) {
    MsCliContext *context = MsCliGetContext();
    context->gameFlags |= kMsCliGameConnectEnded;
    // A lost connection (reason 7) writes the record a last time, so that the game can be
    // rejoined; another reason deletes it. The test needs the saving bit, so it comes before
    // StopRejoinSaving.
    if (reason == kReasonLost && (context->gameFlags & kMsCliGameRejoinSaving))
        MsCliRejoinTimerFired();
    else
        MsCliDeleteRejoin();
    StopRejoinSaving();
    const uint32_t payload = reason;
    // The windows hear of the leave before the reset, while the context still describes the game.
    FlowPostUi(UI_MSG_GAME_LEAVE, &payload);
    LeaveGameReset();
}

// A known code with too few bytes breaks out of the switch to the log line at the end; an unknown
// code returns silently. Records are copied out of the payload, so its alignment does not matter.
void FlowNotify(uint32_t code, const void *data, uint32_t size) {
    switch (code) {
    case kGcNotifyGameServer:
        if (size < sizeof(GcGameServerRecord))
            break;
        GcGameServerRecord reply;
        memcpy(&reply, data, sizeof reply);
        OnTravelReply(reply);
        return;
    case kGcNotifyGameConnect:
        if (size < sizeof(GcGameConnectRecord))
            break;
        GcGameConnectRecord result;
        memcpy(&result, data, sizeof result);
        OnConnectResult(result);
        return;
    case kGcNotifyGameClosed:
        if (size < 4)
            break;
        uint32_t reason;
        memcpy(&reason, data, 4);
        OnGameClosed(reason);
        return;
    default:
        return;
    }
    LogRateLimited(2, __FILE__, __LINE__, "MsCliGameNotify: notification %u of %u bytes dropped", code, size);
}

void FlowNotifyHandler(EvtInfo *info, const void *payload) {
    if (!payload || info->size < sizeof(EvtNotifyHead))
        return;
    EvtNotifyHead head;
    memcpy(&head, payload, sizeof head);
    // The size in the head is not believed beyond what arrived: a head that claims 100 bytes with
    // 20 left passes on 20, and FlowNotify then checks that against the record.
    const uint32_t room = info->size - uint32_t(sizeof head);
    FlowNotify(head.code, static_cast<const uint8_t *>(payload) + sizeof head, head.size < room ? head.size : room);
}

// The travel request's common start: the pending request zeroed and marked.
MsCliTravelRequest &NewTravel(uint32_t kind) {
    MsCliContext *context = MsCliGetContext();
    context->gameFlags |= kMsCliGameTravelPending;
    // Zeroing the record would also wipe an argument that points into it, which is why
    // MsCliRepeatTravel works from a copy.
    context->travel = {};
    context->travel.kind = kind;
    return context->travel;
}

// The real world's pieces that are more than a plain call.
uint32_t FlowRealMapType(uint32_t mapId) {
    // The record is used without a null test, so the id must have passed MsCliMapIdOk.
    return ConstGetMission(mapId)->type;
}

// Declared ahead because the timer's start names the handler and the handler calls the start
// again.
void RejoinTimer(EvtInfo *, const void *);

void FlowRealTimerStart() {
    EvtTimerAdd(RejoinTimer, 0, 60.0f);
}

void FlowRealTimerStop() {
    EvtTimerRemove(RejoinTimer, 0);
}

// A timer that outlived its saving (removed too late) writes nothing.
void RejoinTimer(EvtInfo *, const void *) {
    if (!(MsCliGetContext()->gameFlags & kMsCliGameRejoinSaving))
        return;
    // Each firing writes the record and then adds the timer for the next 60 seconds.
    MsCliRejoinTimerFired();
    FlowRealTimerStart();
}

// Only message 152 uses the two words; the other codes ignore them.
void FlowRealSend(uint32_t code, uint32_t a, uint32_t b) {
    switch (code) {
    case 143:
        MsnMsgSend143();
        return;
    case 144:
        MsnMsgSend144();
        return;
    case 151:
        MsnMsgSend151();
        return;
    case 152:
        MsnMsgSend152(a, b);
        return;
    default:
        ASSERTMSG(false, "a client message the game flow does not send");
    }
}

// Returns the file's full size even if only room bytes were copied, so the caller can tell that
// the file was longer. A file that cannot be opened or read gives 0.
uint32_t FlowRealReadRejoin(uint8_t *out, uint32_t room) {
    uint32_t error = 0;
    HFile file = FileOpenId(kMsCliRejoinFileId, kFileRead, &error);
    if (!file)
        return 0;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    if (data) {
        memcpy(out, data, size < room ? size : room);
        // The data was obtained through the file, so it is given back before the handle is closed.
        FileFreeData(file, data);
    }
    HandleClose(HandleOf(file));
    return data ? size : 0;
}

bool FlowRealWriteRejoin(const uint8_t *bytes, uint32_t size) {
    uint32_t error = 0;
    HFile file = FileOpenId(kMsCliRejoinFileId, kFileWrite, &error);
    if (!file)
        return false;
    const bool ok = FileWrite(file, bytes, size);
    // The handle is closed whether or not the write succeeded.
    HandleClose(HandleOf(file));
    return ok;
}

void FlowRealDeleteRejoin() {
    FileDeleteId(nullptr, kMsCliRejoinFileId);
}

void FlowRealSetRegion(int32_t region) {
    GcSetRegion(region);
}

void FlowRealRequestTravel(uint32_t serviceKind, uint32_t mapId, uint32_t target, int32_t district,
                           const char16_t *name, const uint8_t key[16], const uint8_t block[16], uint32_t connectWord) {
    GcRequestTravel(serviceKind, mapId, target, district, name, key, block, connectWord);
}

void FlowRealRequestConnect(uint32_t serviceKind, uint32_t mapId, const ExeNetAddr *address, uint32_t wordA,
                            uint32_t travelStamp, uint32_t wordB) {
    GcRequestGameConnect(serviceKind, mapId, address, wordA, travelStamp, wordB);
}

// The manifest's sends go out as the mission unit's client messages.
void FlowManifestSend153(const uint8_t *bits, uint32_t count) {
    // The sender's form has the bits first and the message has the count first, so the arguments
    // change places here.
    MsnMsgSend153(count, bits);
}

void FlowManifestSend154(int32_t mapId) {
    MsnMsgSend154(uint32_t(mapId));
}

// The character client sits a floor above the mission client: the client's
// cross-module floor installs its reset (MsCliFlowInstallResets); until
// then its step resets nothing.
void FlowNoReset() {}
// Starts at a function that does nothing, so a leave-game reset may call it before one is
// installed.
void (*g_flowCharReset)() = FlowNoReset;
// The world table is built once and keeps this function's address. Reading the pointer at call
// time lets a reset installed later still take effect.
void FlowCharReset() {
    g_flowCharReset();
}

// The manifest is given this object's address, so it has static storage.
constexpr MsnManifestSender kFlowManifestSender{FlowManifestSend153, FlowManifestSend154, MsnMsgSend142};

}  // namespace

const MsCliFlowWorld &MsCliFlowRealWorld() {
    static const MsCliFlowWorld world{
        .mapType = FlowRealMapType,
        .mapIsLoaded = MapIsLoaded,
        .minutes = TimeGetMinutes,
        .build = ProductGetBuild,
        .prefEnum = PrefGetEnum,
        .requestEnter = GcRequestEnter,
        .requestTravel = FlowRealRequestTravel,
        .requestConnect = FlowRealRequestConnect,
        .cancel = GcCancel,
        .gameLeave = GcGameLeave,
        .setRegion = FlowRealSetRegion,
        .setMapId = EvtSetMapId,
        .timerStart = FlowRealTimerStart,
        .timerStop = FlowRealTimerStop,
        .send = FlowRealSend,
        .readRejoin = FlowRealReadRejoin,
        .writeRejoin = FlowRealWriteRejoin,
        .deleteRejoin = FlowRealDeleteRejoin,
        .resets = {AcctCliGameEnd, CiCliReset, CommCliReset, PyCliReset, FlowCharReset, ItCliReset,
                   GuCliClearGuildTable, TrdCliReset},
    };
    return world;
}

// Null puts the empty reset back, so the stored pointer can be called without a test.
void MsCliFlowInstallResets(void (*charReset)()) {
    g_flowCharReset = charReset ? charReset : FlowNoReset;
}

const MsCliFlowWorld &MsCliFlowGetWorld() {
    return FlowWorld();
}

#if VD_TEST_BUILD
void MsCliFlowSetWorldForTest(const MsCliFlowWorld *world) {
    g_flowWorld = world;
}

void MsCliFlowNotifyForTest(uint32_t code, const void *data, uint32_t size) {
    FlowNotify(code, data, size);
}
#endif

// Gives 1 for map types 2, 14 and 18. The id must be a valid one, as the real mapType reads the
// record directly.
uint32_t MsCliGetMapConnectFlag(uint32_t mapId) {
    const uint32_t type = FlowWorld().mapType(mapId);
    return type == 2 || type == 14 || type == 18 ? 1 : 0;
}

void MsCliGameAttach() {
    // The sender is in place before the first notification can lead to a game and its manifest
    // exchange.
    MsnManifestSetSender(&kFlowManifestSender);
    EvtRegister(kFlowNotifyEvent, FlowNotifyHandler, 0);
}

void MsCliGameDetach() {
    EvtUnregister(kFlowNotifyEvent, FlowNotifyHandler);
    // The timer must not write the record again after it was deleted.
    StopRejoinSaving();
    // Follows StopRejoinSaving because the reset clears the bit that tells of the running timer.
    LeaveGameReset();
    MsCliDeleteRejoin();
}

void MsCliRequestEnter(uint32_t flag) {
    // The flag is kept as the enter option, for a repeat and for the second word of the connect
    // that follows the reply.
    NewTravel(1).enterOption = flag;
    FlowWorld().requestEnter();
}

void MsCliRequestTravel(uint32_t serviceKind, const uint8_t block[16]) {
    MsCliTravelRequest &travel = NewTravel(2);
    travel.serviceKind = serviceKind;
    memcpy(travel.block, block, sizeof travel.block);
    MsCliContext *context = MsCliGetContext();
    // This kind names no map: it sends map 0 and district -3. The connect word -1 goes out as
    // 0xffffffff.
    FlowWorld().requestTravel(serviceKind, 0, kNoTarget, kDistrictLast, context->characterName, context->characterKey,
                              travel.block, uint32_t(kNoConnectWord));
}

void MsCliRedirectMission(uint32_t serviceKind, uint32_t mapId, int32_t district, uint32_t target,
                          int32_t connectWord) {
    // A bad kind is refused before NewTravel, so the earlier request stays recorded and the travel
    // pending bit is not set.
    if (!ServiceKindOk(serviceKind)) {
        LogRateLimited(2, __FILE__, __LINE__, "RedirectMission: %d %08x", int32_t(mapId), serviceKind);
        PostReconnect(kMsCliResultNoService, nullptr, 0);
        return;
    }
    MsCliTravelRequest &travel = NewTravel(3);
    travel.mapId = mapId;
    travel.district = district;
    travel.connectWord = connectWord;
    travel.serviceKind = serviceKind;
    travel.target = target;
    MsCliContext *context = MsCliGetContext();
    // A redirect carries no block of its own; the request takes sixteen zero bytes in its place.
    const uint8_t zeros[16] = {};
    FlowWorld().requestTravel(serviceKind, mapId, target, district, context->characterName, context->characterKey,
                              zeros, uint32_t(connectWord));
}

void MsCliRepeatTravel() {
    // A copy is needed: each of the calls below goes through NewTravel, which zeroes the stored
    // request while its arguments, such as the block, are still in use.
    const MsCliTravelRequest travel = MsCliGetContext()->travel;
    switch (travel.kind) {
    case 1:
        MsCliRequestEnter(travel.enterOption);
        return;
    case 2:
        MsCliRequestTravel(travel.serviceKind, travel.block);
        return;
    case 3:
        MsCliRedirectMission(travel.serviceKind, travel.mapId, travel.district, travel.target, travel.connectWord);
        return;
    default:
        return;
    }
}

namespace {

void CancelConnect() {
    MsCliContext *context = MsCliGetContext();
    // The cancelled bit makes a repeated cancel send nothing. The pending bit stays until the
    // connect result clears both.
    if ((context->gameFlags & kMsCliGameConnectPending) && !(context->gameFlags & kMsCliGameConnectCancelled)) {
        context->gameFlags |= kMsCliGameConnectCancelled;
        FlowWorld().cancel(16);
    }
}

}  // namespace

void MsCliCancelTravel() {
    MsCliContext *context = MsCliGetContext();
    if ((context->gameFlags & kMsCliGameTravelPending) && !(context->gameFlags & kMsCliGameTravelCancelled)) {
        context->gameFlags |= kMsCliGameTravelCancelled;
        FlowWorld().cancel(15);
    }
    // Runs whether or not a travel request was open, because a connect may already have followed
    // the reply.
    CancelConnect();
}

int MsCliLeaveGame() {
    CancelConnect();
    return FlowWorld().gameLeave();
}

// A cancelled request still counts as busy until its answer arrives, since cancelling leaves the
// pending bits set.
uint32_t MsCliIsTravelBusy() {
    return MsCliGetContext()->gameFlags & (kMsCliGameTravelPending | kMsCliGameConnectPending) ? 1 : 0;
}

uint32_t MsCliGetGameFlag0() {
    return MsCliGetContext()->gameFlags & kMsCliGameEnterReady ? 1 : 0;
}

// Any non-zero flag counts as 1. Map type 4 with flag 0 gives kind 2; with flag 1 no row matches
// and kMsCliResultNoService is returned, which callers must compare with before using the kind.
uint32_t MsCliGetMapServiceKind(uint32_t mapId, uint32_t flag) {
    const uint32_t type = FlowWorld().mapType(mapId);
    const uint32_t wanted = flag != 0 ? 1 : 0;
    for (const FlowServiceRow &row : kFlowServiceRows) {
        if (row.flag != wanted)
            continue;
        for (uint32_t i = 0; i < row.typeCount; ++i)
            if (row.mapTypes[i] == type)
                return row.serviceKind;
    }
    return kMsCliResultNoService;
}

void MsCliGetGameServerAddress(uint8_t out[24]) {
    memcpy(out, MsCliGetContext()->target.address, 24);
}

// The connect result and the entry message may come in either order. Each handler calls this, and
// the one that completes the pair triggers the send. The bits stay set, so a later entry message
// sends again at once.
void MsCliReadyStep() {
    MsCliContext *context = MsCliGetContext();
    constexpr uint32_t both = kMsCliGameConnectEnded | kMsCliGameEntryReceived;
    if ((context->gameFlags & both) != both)
        return;
    const MsCliFlowWorld &world = FlowWorld();
    // After 0x18b the answer is 143; an ordinary entry answers with the two languages.
    if (context->gameFlags & kMsCliGameEnterReady) {
        world.send(143, 0, 0);
        return;
    }
    // A stored preference above 10, or one the language module refuses for this use, is sent as 0.
    // The range test comes first, so the language module is asked only about 0 to 10.
    uint32_t language = world.prefEnum(10);
    if (language > kFlowLanguageLast || !LangIsTextLanguage(language))
        language = 0;
    uint32_t second = world.prefEnum(11);
    if (second > kFlowLanguageLast || !LangIsSecondLanguage(second))
        second = 0;
    world.send(152, language, second);
}

// The map and the start point reach the map's loading, the culling grid
// and the sounds' cells: a file id that names no archive file, or a start
// point that is no number or lies far past any map, cannot be loaded.
bool MsCliMapLoadOk(const char *handler, uint32_t mapFileId, const AgentPosition &start) {
    if (mapFileId != 0 && mapFileId <= kFileMaxId && MsCliStartPointOk(start.x) && MsCliStartPointOk(start.y))
        return true;
    LogRateLimited(2, __FILE__, __LINE__, "%s: a map file id or a start point no map has, entry dropped", handler);
    return false;
}

void MsCliMapLoadStep(uint32_t mapFileId, const AgentPosition &start, float heading, uint32_t startValue,
                      uint32_t requestFlag) {
    // Message 0x197 comes here directly, so the test is needed here; 0x1a6 has already run it
    // once, before storing its entry.
    if (!MsCliMapLoadOk("MsCliMapLoadStep", mapFileId, start))
        return;
    MsCliContext *context = MsCliGetContext();
    char16_t name[3];
    FileIdToName(mapFileId, name);
    const MsCliMapLoadPoint point{start.x, start.y, start.plane, 0};
    const MsCliMapLoadBlock block{&point, heading, startValue, requestFlag};
    // The message points at the name, the block and the point, all locals of this call, so a
    // window must take what it needs during the post.
    const MsCliMapLoadMsg msg{name,       context->mapId, context->instanceType, start.x, start.y, heading,
                              startValue, &block};
    FlowPostUi(UI_MSG_MAP_LOAD_BEGIN, &msg);
    // Only 0x197 passes 1 and so sends message 151, after the windows have handled the load; 0x1a6
    // passes 0.
    if (requestFlag == 1)
        FlowWorld().send(151, 0, 0);
}

// ---------------------------------------------------------------------------
// Server messages
// ---------------------------------------------------------------------------
void MsCliOnMsg18b() {
    // Counts as the entry message and also chooses the 143 answer in the ready step. While the
    // second bit is set, the rejoin step deletes the record instead of writing it.
    MsCliGetContext()->gameFlags |= kMsCliGameEntryReceived | kMsCliGameEnterReady;
    MsCliReadyStep();
}

void MsCliOnMsg190() {
    MsCliContext *context = MsCliGetContext();
    // Maps are exchanged only for instance type 0, and not while observing.
    if (context->instanceType == 0 && !(context->missionState & kMsCliStateObserving))
        MsnManifestBegin();
    // A second 0x190 restarts the one timer rather than add another.
    StopRejoinSaving();
    context->gameFlags |= kMsCliGameRejoinSaving;
    // The first record is written at once, so a connection lost within the first minute can be
    // rejoined too. The saving bit is set before the timer starts because RejoinTimer ignores a
    // firing without it.
    MsCliRejoinTimerFired();
    FlowWorld().timerStart();
}

void MsCliOnMsg193(uint32_t mapWord) {
    // Only the low 16 bits count, with their sign: 0xffff becomes -1 and is refused, 0x10005
    // becomes 5.
    const int32_t mapId = int16_t(mapWord);
    if (mapId < 0 || !MsCliMapIdOk(uint32_t(mapId))) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg193: map id %d out of range, redirect dropped", mapId);
        return;
    }
    const uint32_t flag = MsCliGetMapConnectFlag(uint32_t(mapId));
    const uint32_t kind = MsCliGetMapServiceKind(uint32_t(mapId), flag);
    // Reached for map types without a row under their flag: type 3 gets flag 0, and only flag 1
    // has a row for it.
    if (kind == kMsCliResultNoService) {
        LogRateLimited(2, __FILE__, __LINE__, "OnErrorRedirect: ms%d mp%d", mapId, flag);
        PostReconnect(kMsCliResultNoService, nullptr, 0);
        return;
    }
    MsCliRedirectMission(kind, uint32_t(mapId), kDistrictLast, kNoTarget, kNoConnectWord);
}

void MsCliOnMsg197(uint32_t mapFileId, const AgentPosition *start, uint32_t heading, uint32_t startValue,
                   const MsnMsgBlob<8> *serverTime) {
    // The clock is set first, so that a window asking for the server time during the load message
    // gets this server's.
    MsCliSetServerClock(serverTime->bytes);
    MsCliMapLoadStep(mapFileId, *start, MsCliHeadingRadians(heading), startValue, 1);
}

void MsCliOnMsg1a7(const MsnMsgBlob<24> *address, uint32_t serviceKind, uint32_t region, uint32_t mapId, uint32_t flag,
                   uint32_t wordA) {
    MsCliContext *context = MsCliGetContext();
    // The region is a signed byte, so 0xfe becomes -2. It is set at once, even if the connect
    // itself is deferred.
    FlowWorld().setRegion(int32_t(int8_t(region)));
    const MsCliServerTarget to = FlowTarget(serviceKind, mapId, flag, address->bytes, wordA, 0);
    if (context->gameFlags & kMsCliGameConnectPending) {
        context->gameFlags |= kMsCliGameDeferred;
        // There is room for one deferred target: a further redirect during the same connect
        // replaces it.
        context->deferred = to;
        return;
    }
    ConnectStep(to, 1);
}

// ---------------------------------------------------------------------------
// The rejoin record
// ---------------------------------------------------------------------------
void MsCliRejoinTimerFired() {
    MsCliContext *context = MsCliGetContext();
    // A target with flag 0, or a game that answered 0x18b, is not to be rejoined, so an older
    // record is removed as well.
    if (context->target.flag == 0 || (context->gameFlags & kMsCliGameEnterReady)) {
        MsCliDeleteRejoin();
        return;
    }
    const MsCliFlowWorld &world = FlowWorld();
    MsCliRejoinRecord record{};
    // The build and the minutes are handed to the decoder again at reading time, next to the then
    // current values. The key lets MsCliRejoinMatches tell whose record it is.
    record.build = world.build();
    record.serviceKind = context->target.serviceKind;
    record.mapId = context->target.mapId;
    record.flag = context->target.flag;
    memcpy(record.address, context->target.address, sizeof record.address);
    record.wordA = context->target.wordA;
    record.wordB = context->target.wordB;
    memcpy(record.key, context->characterKey, sizeof record.key);
    record.minutes = world.minutes();
    uint8_t bytes[kMsCliRejoinBytes];
    MsCliRejoinEncode(record, bytes);
    // A failed write is only logged; the timer goes on and the next firing tries again.
    if (!world.writeRejoin(bytes, kMsCliRejoinBytes))
        LogPrintf(2, "MsCliRejoin: the rejoin record cannot be written");
}

namespace {

// The valid record, if any.
bool FlowReadRejoin(MsCliRejoinRecord *out) {
    const MsCliFlowWorld &world = FlowWorld();
    // The size is the file's: a longer file is refused unread.
    uint8_t bytes[kMsCliRejoinBytes];
    // A missing file gives size 0, which goes to the decoder like any other size.
    const uint32_t size = world.readRejoin(bytes, sizeof bytes);
    return MsCliRejoinDecode(bytes, size, world.build(), world.minutes(), out) != 0;
}

}  // namespace

uint32_t MsCliRejoin() {
    MsCliRejoinRecord record;
    if (!FlowReadRejoin(&record))
        return 0;
    // The guild client is reset before ConnectStep, which reads the travel stamp from it.
    GuCliReset();
    ConnectStep(FlowTarget(record.serviceKind, record.mapId, record.flag, record.address, record.wordA, record.wordB),
                0);
    return 1;
}

uint32_t MsCliGetRejoinAddress(uint8_t out[24]) {
    MsCliRejoinRecord record;
    if (!FlowReadRejoin(&record)) {
        // The buffer is filled on failure too, so a caller that ignores the result reads zeros and
        // not stale bytes.
        memset(out, 0, 24);
        return 0;
    }
    memcpy(out, record.address, 24);
    return 1;
}

uint32_t MsCliRejoinMatches(const uint8_t key[16]) {
    MsCliRejoinRecord record;
    // The key is compared only after the record decoded; without a valid record the answer is 0.
    return FlowReadRejoin(&record) && memcmp(record.key, key, sizeof record.key) == 0 ? 1 : 0;
}

void MsCliDeleteRejoin() {
    FlowWorld().deleteRejoin();
}
