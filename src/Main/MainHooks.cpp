// The calls upward, registered at start-up: the network's expanders of
// fetched files by kind, the frame counter behind the server's frame-time
// question, the agents' game connection and pathing queries, and the game window an alert
// minimises before it opens the browser; the composites' questions to the
// client state; the game view's capture seam, the front end's; the
// preference store's broadcasts and key bindings to the frame system; the
// language slots' login region, instance flag and the languages they tell
// the network and mission clients; the screen state machine's, the root
// frame's, the load screen's and the connection indicator's calls into the
// client modules. The
// network cannot name the modules above it, nor the game view the front end,
// nor the preferences the frame system, so the program hands them their
// entry points, as it hands the graphics core its back ends.
#include <cstring>

#include "App/EvtApi.h"
#include "App/InApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/exe/ExeNet.h"
#include "Base/files/File.h"
#include "Base/os/OsWindow.h"
#include "Base/rtl/Log.h"
#include "Dlg/DlgApi.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Chat/CtApi.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Gadget/GdCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Query/CliQueryApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/Chat/ChatWndApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmTipApi.h"
#include "Game/View/GvApi.h"
#include "Main/Diag.h"
#include "Main/MainApi.h"
#include "Main/MainHooksInt.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnBloat.h"
#include "Net/Msg/MsgApi.h"
#include "Net/gc/GcApi.h"
#include "Store/StoreApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiDistrictApi.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiIndicatorApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiLoadScreenApi.h"
#include "Ui/UiLoginApi.h"

namespace {

void ItemCompositeManifest(uint32_t fileId, CArray<uint32_t> *manifest) {
    CpsManifestAdd(1, &fileId, manifest);
}

int Texture(uint32_t, uint32_t size, const void *data, CArray<uint8_t> *output, void **pending) {
    return GrImageExpandQtex(size, data, output, pending);
}
int ClientMap(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *output, void **) {
    return MapBloatFile(fileId, size, data, output, nullptr, 0);
}
int Model(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *, void **pending) {
    return MdlBloat(fileId, size, data, pending);
}
int Terrain(uint32_t, uint32_t size, const void *data, CArray<uint8_t> *output, void **) {
    MapBloatTerrainTexture(size, data, output);
    return 1;  // counted as done whatever the terrain module says
}

uint32_t FramesInWindow() {
    return GrPerfGetCounter(kGrPerfFrames, kGrPerfWindow);
}

// The agents walk over the current map's pathing data (open ground where a
// map has none).
constexpr AgPathQueries kAgentPaths = {MapPathDistance, MapPathCast,   MapPathWalk,
                                       MapPathSweep,    MapPathIsValid, MapPathIsNear};

void MinimizeGameWindow() {
    if (GrDeviceExists())
        OsWindowMinimize(static_cast<PlatWindow *>(GrDeviceGetWindow(nullptr)));
}

// The composites' questions to the client state, in the composite module's
// own records.
uint32_t ItemData(uint32_t itemId, CpsItemData *out) {
    const ItCliItemData *item = ItCliItemGetData(itemId);
    if (!item)
        return 0;
    *out = CpsItemData{item->file, item->holdKind, item->colorPart, item->dye, item->word2, item->flags};
    return 1;
}

uint32_t GuildEmblemQuery(uint32_t guild, CpsEmblem *out) {
    const GuildEmblem *e = GuCliGuildGetEmblem(guild);
    if (!e)
        return 0;
    *out = CpsEmblem{e->backgroundColor, e->patternColor, e->emblemColor, e->shape, e->pattern, e->picture, e->trim};
    return 1;
}

// The own party (party id 0) holds the player / the hero or henchman agent.
uint32_t OwnPartyHasPlayer(uint32_t playerNumber) {
    return PyCliPartyHasPlayer(0, playerNumber) != nullptr;
}
uint32_t OwnPartyHasAgent(uint32_t agentId) {
    return PyCliPartyHasAgent(0, agentId) != nullptr;
}

// Cinematic scripts reach the avatars through these. Model sequences have
// only the mode-12 layer on the avatar face; equipment refreshes are not on
// it yet.
void CinematicAvatarPosition(float out[3], uint32_t agentId) {
    AvGetPosition(out, agentId);
}
void CinematicSequencePlay(uint32_t agentId, uint32_t sequence, uint32_t mode) {
    if (mode == 12)
        AvCharScript2(agentId, sequence);
}
const CiCliAvatarHooks kCinematicAvatars = {
    AvIsAgentValid, CinematicAvatarPosition, AvGetHeight,   AvCharSetAlpha, AvCharScript0, AvCharScript1,
    CinematicSequencePlay, AvCharScript3,    AvCharScript4, AvCharScript5,  nullptr,
};

// The game view captures its frames through the front end's seam.
constexpr GvCaptureSeam kViewCapture = {UiCaptureBegin, UiCaptureFrame, UiCaptureRequested, UiCaptureFrameAsked,
                                        UiCaptureEnd};

// The preference store's broadcasts: the data pointer is the message's
// value, and nothing is written back.
void PreferenceBroadcast(uint32_t code, const void *data) {
    FrSendUiMsg(code, reinterpret_cast<uintptr_t>(data), nullptr);
}

// The front end's wiring constants.
constexpr uint32_t kFrontEndMapNone = 877;
constexpr uint32_t kFrontEndReturnServiceKind = 1;
constexpr int32_t kFrontEndRegionKeep = -3;
constexpr int32_t kFrontEndLanguageAny = -1;
constexpr uint32_t kFrontEndTravelByKeyKind = 2;
// The game servers that hold character creation.
constexpr uint32_t kFrontEndCreationServiceKind = 5;
constexpr uint32_t kFrontEndSummaryBytesMax = 64;
constexpr int32_t kFrontEndLanguageNoText = 7;
constexpr int32_t kFrontEndTerritoryLast = 6;
constexpr uint32_t kFrontEndOwnGuild = 0;

}  // namespace

void MainPlayToMap(uint32_t mapId, int32_t region, uint32_t district, int32_t language) {
    const uint32_t kind =
        mapId < kFrontEndMapNone ? MsCliGetMapServiceKind(mapId, MsCliGetMapConnectFlag(mapId)) : kMsCliResultNoService;
    MsCliRedirectMission(kind, mapId, region, district, language);
}

void MainPlayReturn() {
    MsCliRedirectMission(kFrontEndReturnServiceKind, 0, kFrontEndRegionKeep, 0, kFrontEndLanguageAny);
}

void MainPartyTravel(const TravelRequest *request, uint32_t confirm) {
    switch (request->kind) {
    case kUiTravelToMap:
        PyCliTravel(request->mapId, uint32_t(request->region), request->district, uint32_t(request->language),
                    confirm);
        break;
    case kUiTravelByKey:
        PyCliTravelByBlob(request->key, confirm);
        break;
    case kUiTravelReturn:
        PyCliTravelSimple(confirm);
        break;
    default:
        break;
    }
}

void MainSendSummary(const char16_t *name, const uint8_t key[16], const uint8_t *bytes, uint32_t length) {
    if (!name || !name[0] || !key || !bytes || length > kFrontEndSummaryBytesMax) {
        LogPrintf(2, "Main: a character summary of %u bytes without a character was not uploaded", length);
        return;
    }
    GcCharacterCreate(name, key, length, bytes);
}

void MainSummaryFactsOfEquipment(const uint32_t equipment[17], UiSummaryFacts *facts) {
    constexpr uint32_t kItems = 2, kDyes = 7, kParts = 12;
    facts->appearance = equipment[0];
    facts->itemCount = equipment[1];
    facts->itemsValid = equipment[1] <= kUiChSummaryItems ? 1 : 0;
    for (uint32_t i = 0; i < kUiChSummaryItems; ++i) {
        const bool used = i < facts->itemCount;
        facts->itemIds[i] = used ? equipment[kItems + i] : 0;
        facts->dyes[i] = used ? equipment[kDyes + i] : 0;
        facts->extras[i] = used ? equipment[kParts + i] : 0;
        if (facts->itemIds[i] > 0xFFFF || facts->dyes[i] > 0xFFFF || facts->extras[i] > 0xFF)
            facts->itemsValid = 0;
    }
}

uint32_t MainSummaryFacts(UiSummaryFacts *facts) {
    uint32_t equipment[17];
    if (!CpsGetEquipment(nullptr, equipment))
        return 0;
    MainSummaryFactsOfEquipment(equipment, facts);
    facts->kindFlag = ChCliOwnPlayerGetFlag11();
    facts->charFlag3 = ChCliTestPlayerFlag(3);
    const uint32_t agent = ChCliGetControlledAgentId();
    if (agent && AvIsAgentValid(agent)) {
        uint32_t primary = 0;
        AvGetCharProfessions(agent, &primary, &facts->secondaryProfession);
        facts->level = AvGetCharLevel(agent);
    }
    return 1;
}

uint32_t MainTerritoryLocked() {
    const int32_t territory = InGetTerritory();
    return UiLanguageGet(0) == kFrontEndLanguageNoText && (territory == 5 || territory == 6) ? 1 : 0;
}

void MainShowPerfGraphs(uint32_t show) {
    if (show)
        GrDeviceSetDebugMode(nullptr, 1);
    else if (GrDeviceGetDebugMode(nullptr) == 1)
        GrDeviceSetDebugMode(nullptr, 0);
}

void MainSetAccountName(const char16_t *name) {
    MsCliSetParkedText(name);
    EdSetAccount(name);
}

void MainNetFigures(UiNetFigures *out) {
    out->bytesIn = float(MsgPerfRate(kMsgPerfRecv));
    out->bytesOut = float(MsgPerfRate(kMsgPerfSend));
    uint32_t last = 0, average = 0;
    GcGetPing(&last, &average);
    out->ping = float(last);
    out->pingAverage = float(average);
    // No client module keeps the server's CPU share yet.
    out->serverCpu = 0.0f;
}

void MainApplyAccount(const void *loginRecord) {
    const auto *record = static_cast<const GcLoginRecord *>(loginRecord);
    if (!record)
        return;
    UiContextSetAccount(record->loginKey);
    CArray<uint8_t> blob(256);
    GcPrefsGet(&blob);
    PrefLoadAccountBlob(blob.Count(), blob.Count() ? blob.data : nullptr);
    // The login region comes from the server.
    if (record->region < 0 || record->region > kFrontEndTerritoryLast) {
        LogPrintf(2, "Main: login region %d is no territory; not kept", record->region);
        return;
    }
    InSetTerritory(uint32_t(record->region));
    PrefSetEnum(kPrefEnumTerritory, uint32_t(record->region));
}

uint32_t MainGuildHallKey(uint32_t key[4]) {
    if (GuCliGuildGetStatus(kFrontEndOwnGuild) < kGuCliGuildHallStatus || !GuCliGetOwnGuildId() ||
        GuCliGuildIsFlagged(kFrontEndOwnGuild))
        return 0;
    memcpy(key, GuCliGetOwnGuildInfo()->words, 4 * sizeof(uint32_t));
    return 1;
}

namespace {

// The load screen's progress is the downloader's display values; what the
// downloader calls files left is what the screen's time text shows.
void MainLoadProgress(UiLoadProgress *out) {
    DnPollStatus(&out->counter, &out->percent, &out->state, &out->bytes, &out->rate, &out->left);
}

// The game server of the last connect, "a.b.c.d:port"; 0 before one.
uint32_t MainGameServerAddress(char16_t *out, uint32_t units) {
    ExeNetAddr address{};
    static_assert(sizeof address == 24);
    MsCliGetGameServerAddress(reinterpret_cast<uint8_t *>(&address));
    if (!address.ip)
        return 0;
    ExeAddrFormat(&address, out, units, 1);
    return 1;
}

// The friend table and the chat (the chat stand-in's frame) live while the
// screens do, beside the mission client's part of the game.
uint32_t g_chat = 0;

void FrontEndStart() {
    g_chat = ChatWndBegin();
    MsCliGameAttach();
}

void FrontEndStop() {
    MsCliGameDetach();
    ChatWndEnd(g_chat);
    g_chat = 0;
}

}  // namespace

void MainRegisterViewHooks() {
    GvSetCaptureSeam(&kViewCapture);
    GvGameRegister();
}

void MainRegisterFrontEndHooks() {
    // The product floor's services read the login region, the current region
    // and the current district's language of the network and mission clients.
    static constexpr UiCtlWorldQueries kWorld = {GcGetLoginRegion, GcGetRegion,
                                                 [] { return uint32_t(MsCliGetDistrictRegion()); }};
    UiCtlSetWorldQueries(&kWorld);
    // The contexts that live as long as the UI context register here with
    // UiContextRegister as their floors land: the district counts first (the
    // game view and its families to come).
    UiContextRegister(kUiContextDistrictCounts,
                      UiContextHooks{UiDistrictCountsCreate, UiDistrictCountsReset, UiDistrictCountsDestroy});

    // The screen state machine's calls into the client modules.
    static constexpr UiGameServices kGame = {
        .frontEndStart = FrontEndStart,
        .frontEndStop = FrontEndStop,
        .setFriendStatus = FriendSetMyStatus,
        .setAccountName = MainSetAccountName,
        .getAccountName = MsCliGetParkedText,
        .startBlock = UiGetStartBlock,
        .isMapLoaded = GvGameMapLoaded,
        .getMapId = MsCliGetMapId,
        .getBaseMapId = MsCliGetBaseMapId,
        .getInstanceType = MsCliGetInstanceType,
        .getMapType = MsCliGetMapType,
        .getMapTypeOf = [](uint32_t mapId) { return uint32_t(ConstGetMission(mapId)->type); },
        .getServerTag = MsCliGetServerValue,
        .inGame = [] { return MsCliIsInGame() && !MsCliIsObserving() && !MsCliIsTravelBusy() ? 1u : 0u; },
        .connectPending = MsCliIsTravelBusy,
        // The district's language is the mission client's, its region the
        // auth server's.
        .getDistrictLanguage = MsCliGetDistrictRegion,
        .getDistrictRegion = GcGetRegion,
        .getLoginRegion = GcGetLoginRegion,
        .getCharacterKey = MsCliGetCharacterKey,
        .getCharacterName = MsCliGetCharacterName,
        .setCharacter =
            [](const uint8_t key[16], const char16_t *name) {
                MsCliSetCharacterKey(key);
                MsCliSetCharacterName(name);
            },
        .playToMap = MainPlayToMap,
        .playByKey = [](const uint8_t key[16]) { MsCliRequestTravel(kFrontEndTravelByKeyKind, key); },
        .playReturn = MainPlayReturn,
        .retryPlay = MsCliRepeatTravel,
        .cancelPlay = MsCliCancelTravel,
        .cancelMapConnect = MsCliCancelTravel,
        // Creation opens on a creation game server the auth server picks.
        // What comes as the key is the play-style page's choice (its card
        // index: player-versus-player when not null), never a block to
        // read, so the travel carries none.
        .requestCharCreate = [](const uint8_t *) {
            const uint8_t none[16] = {};
            MsCliRequestTravel(kFrontEndCreationServiceKind, none);
        },
        .hasReconnect = MsCliRejoinMatches,
        .reconnect = MsCliRejoin,
        .declineReconnect = MsCliDeleteRejoin,
        .resetChapterMasks = MsCliResetChapterMasks,
        .partyTravel = MainPartyTravel,
        .logout = GcLogout,
        // The chat stand-in keeps the chat log while the screens live.
        .closeChatLog = nullptr,
        .applyAccount = MainApplyAccount,
        .loginHasReconnect =
            [](const void *record) {
                return record ? MsCliRejoinMatches(static_cast<const GcLoginRecord *>(record)->instance) : 0u;
            },
        .takeCurrentCharacter =
            [] {
                GcCharacterEntry current{};
                GcCharacterGetByName(nullptr, &current);
                MsCliSetCharacterKey(current.key);
                MsCliSetCharacterName(current.name);
            },
        .sendSummary = MainSendSummary,
        .getSummaryFacts = MainSummaryFacts,
        .guildHallKey = MainGuildHallKey,
        // The root pumps the downloader each frame, which sends the batch
        // a switched mode holds.
        .setDownloadMode = DnSetMode,
        .cancelDownloads = DnCancelAll,
        .cancelBackgroundDownloads = nullptr,
        // The connection indicators' background download display.
        .setDownloadDisplay = UiIndicatorSetDownloadAllowed,
        // The game view draws the map the machine loads.
        .loadMap = GvGameLoadMap,
        .releaseMap = GvGameReleaseMap,
        // Leaving the game forgets the counts no list asked for lately.
        .stopDistrictCounts = UiDistrictCountsPurge,
        .getFlagPref = PrefGetFlag,
        .setEnumPref = PrefSetEnum,
        .resetMapOption = [] { return ParamGetFlag(kParamResetMap); },
        .territoryLocked = MainTerritoryLocked,
        .openUrlById = UiOpenUrlById,
        .storeProc = StoreFrameProc,
    };
    UiGameSetServices(&kGame);
    // The root's services. The program drives the sound update and the text
    // pump each frame already, and the chat stand-in keeps the chat log and
    // its lines: those members stay empty, so nothing runs twice.
    static constexpr UiRootServices kRoot = {
        // The batch the machine's download mode holds goes out each frame.
        .downloadPump = [] { DnPump(); },
        .textAdvance = nullptr,
        .accountPump = GcRequestPump,
        .soundUpdate = nullptr,
        .registerWindowMoved = [](void (*handler)(EvtInfo *, const void *)) { EvtRegister(kEvtWindowMove, handler, 0); },
        .unregisterWindowMoved = [](void (*handler)(EvtInfo *, const void *)) { EvtUnregister(kEvtWindowMove, handler); },
        .crashReportProduct = [] { EdSetApplication("Vendral", FileIdExists(nullptr, 4, 0)); },
        .setDownloadDisplay = UiIndicatorSetDownloadAllowed,
        .chatLogOpen = nullptr,
        .chatLogClose = nullptr,
        // Play has begun: whispers that waited are shown.
        .chatLogPlayBegun = ChatWndPlayBegun,
        .chatLogWrite = nullptr,
        // The chat edit line's names follow the guild and the party.
        .chatEditNotify = [](uint32_t, uintptr_t) { CtChatNamesRefresh(); },
        .chatPost = CommCliPostText,
        .playerName = ChCliPlayerGetDisplayName,
        .cancelMapConnect = MsCliCancelTravel,
        .resetChapterMasks = MsCliResetChapterMasks,
        .isObserving = MsCliIsObserving,
        .loginRegion = GcGetLoginRegion,
        .instanceFlagC = MsCliGetInstanceFlagC,
        .accountType = GcGetAccountType,
        .netFigures = MainNetFigures,
        .showPerfGraphs = MainShowPerfGraphs,
        .stopEventLoop = EvtStop,
        .avatarsHideBegin = [] { AvHideBegin(); },
        .avatarsHideEnd = [] { AvHideEnd(); },
        .minimizeWindow = MinimizeGameWindow,
    };
    UiRootSetServices(&kRoot);
    // The load screen's downloader, game server and map. Nothing draws the
    // map for the front end from its overview camera yet: the load screen
    // shows the region's loading picture in place of a snapshot.
    static constexpr UiLoadServices kLoad = {
        .now = nullptr,
        .poll = MainLoadProgress,
        .queueStartManifest = DnQueueStartupManifest,
        .trackBegin = [](uint32_t downloadSet) { DnTrackBegin(downloadSet, 0); },
        .trackEnd = DnTrackEnd,
        .serverAddress = MainGameServerAddress,
        .mapLoaded = MapIsLoaded,
        .drawMapOverview = nullptr,
    };
    UiLoadSetServices(&kLoad);
    // The connection indicator's and the clock's downloader, latency, game
    // server and server time.
    static constexpr UiIndicatorServices kIndicator = {
        .amount = DnGetAmount,
        .backgroundWork = DnHasBackgroundWork,
        .trackBegin = [] { DnTrackBegin(0, 0); },
        .trackEnd = DnTrackEnd,
        .latency = GcGetPing,
        .serverAddress = MainGameServerAddress,
        .serverTime = MsCliGetServerTime,
    };
    UiIndicatorSetServices(&kIndicator);
    // The log-in screen's dialogs: the result messages' re-authentication
    // dialog; the login dialog's link to the network diagnostic, which runs
    // with its window until its report is written; what a new login resets;
    // the own character's name.
    UiErrorSetAuthDialogProc(ActDlgAuthProc);
    static constexpr UiLoginServices kLogin = {
        .runNetDiag = [](const char16_t *report) { DiagRun(report); },
        .resetFriends = FriendClear,
        .resetChapterMasks = MsCliResetChapterMasks,
        .ownCharacterName = [] {
            const uint32_t player = MsCliGetOwnPlayerNumber();
            return player ? ChCliPlayerGetCharName(player) : nullptr;
        },
    };
    UiLoginSetServices(&kLogin);
}

void MainRegisterPreferenceHooks() {
    static constexpr PrefFrameServices kFrames = {PreferenceBroadcast, FrSetKeyMap};
    PrefSetFrameServices(&kFrames);
}

void MainRegisterLanguageHooks() {
    static constexpr UiLanguageNeighbours kNeighbours = {MsCliGetInstanceFlagC, MsCliSetLanguage,
                                                         MsCliSetSecondLanguage, GcAuthSetLanguage};
    UiLanguageSetNeighbours(&kNeighbours);
    // The result messages' last game server.
    static constexpr UiResultNeighbours kResults = {MsCliGetRejoinAddress};
    UiResultSetNeighbours(&kResults);
    // The icons of items and PvP unlocks are the composite models'.
    static constexpr UiIconSources kIcons = {CpsLoadItemUiTexture, CpsLoadUiTextureDyed, CpsLoadUiTextureFlags};
    UiIconSetSources(&kIcons);
}

void MainRegisterGameControlHooks() {
    // The target the skill images' requirement badges watch is the
    // avatars'. The avatars keep no condition number of a character: that
    // member stays empty, so a condition requirement never counts as met.
    static constexpr GmCtlSkImageServices kSkillImages = {AvGetSelectedAgent, AvIsAgentValid, AvGetCharMode,
                                                          nullptr, AvGetCharFlags};
    GmCtlSkImageSetServices(&kSkillImages);
    static constexpr GmCtlItemTips kItemTips = {GmTipItemProc, GmTipItemCountProc, GmTipItemPvpProc,
                                                GmTipItemUnlockProc};
    GmCtlItemImageSetTips(&kItemTips);
}

void MainRegisterCompositeQueries() {
    CpsSetClientQueries(CpsClientQueries{
        .enumCompositeData = ChCliNpcEnumModels,
        .agentGetHue = ChCliAgentGetHue,
        .agentGetCharacterData = ChCliAgentGetCharacterData,
        .getCharacterData = ChCliGetCharacterData,
        .appearanceDecodeField = CharAppearanceDecodeField,
        .itemGetData = ItemData,
        .getInstanceType = MsCliGetInstanceType,
        .guildGetEmblem = GuildEmblemQuery,
    });
}

void MainRegisterNetworkHooks() {
    DnBloatRegister(kDnBloatTexture, Texture);
    DnBloatRegister(kDnBloatClientMap, ClientMap);
    DnBloatRegister(kDnBloatModel2, Model);
    DnBloatRegister(kDnBloatModel5, Model);
    DnBloatRegister(kDnBloatTerrainTexture, Terrain);
    GcSetFrameCounter(FramesInWindow);
    // The agents follow the game server: their slot in every context, their
    // messages on the game protocol (before any game connection exists) and
    // the connection their display clock reports a silent server on.
    AgModuleRegister();
    AgMsgRegister();
    AgSetPathQueries(&kAgentPaths);
    // The character client: its unit's tables join the game protocol, then
    // its slot (11, made after the agents') and, through each context, the
    // character agent type, before the first context exists.
    CharMsgRegisterChannel();
    ChCliModuleRegister();
    // The account client: its unit's receive tables, then its slot (10).
    AcctMsgRegisterChannel();
    AcctCliModuleRegister();
    // The mission client: its unit's send and receive tables, then its slot
    // (17).
    MsnMsgRegisterChannel();
    MsCliModuleRegister();
    // The item client: its unit's send and receive tables, then its slot
    // (16), whose contexts register the item agent type.
    ItCliMsgRegisterChannel();
    ItCliModuleRegister();
    // The party client: its unit's send and receive tables, then its slot
    // (19) with the party search list.
    PyCliMsgRegisterChannel();
    PyCliModuleRegister();
    // The client-state modules' queries of the modules a floor above them.
    CliQueryInstall();
    // The character client's relation queries ask the party client whether
    // a player or agent belongs to the own party.
    static const ChCliQueryWorld partyQueries = {OwnPartyHasPlayer, OwnPartyHasAgent, ChCliHeroNameOfAgent};
    ChCliSetQueryWorld(&partyQueries);
    // Composite models refresh the items they wear when an item changes,
    // and list a composite item's files when it is placed.
    ItCliInstallHooks(nullptr, CpsItemChanged, ItemCompositeManifest);
    // The communication texts' unit joins the game protocol; the party
    // client refreshes the avatars' party flags a floor above it.
    CommCliMsgRegisterChannel();
    PyCliInstallAvatarHooks(AvCharPartyChanged, AvCharAllPartyChanged);
    CiCliInstallAvatarHooks(&kCinematicAvatars);
    GcSetGameConnListener(AgSetStallConnection);
    DnSetMinimizeGameWindow(MinimizeGameWindow);
    // Composite models take the current map's cube map, a floor above them.
    CpsSetCubeMapQuery(MapGetCubeMap);
    // The trade client: its unit's tables, then its slot (22).
    TrdCliMsgRegisterChannel();
    TrdCliModuleRegister();
    // The gadget client: its unit's receive table, then its slot (14), whose
    // contexts register the gadget agent types.
    GdCliMsgRegisterChannel();
    GdCliModuleRegister();
    // The cinematic client: its unit's tables, then its slot (12), whose
    // contexts register the cinematic agent type; the avatars' cinematic
    // mode a floor above it.
    CiCliMsgRegisterChannel();
    CiCliModuleRegister();
    CiCliInstallCinematicAvatars(AvCinematicBegin, AvCinematicEnd);
    // The guild client: its unit's tables, then its slot (15).
    GuCliMsgRegisterChannel();
    GuCliModuleRegister();
}
