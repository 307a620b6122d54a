// The calls upward, registered at start-up: the network's expanders of
// fetched files by kind, the frame counter behind the server's frame-time
// question, the agents' game connection and pathing queries, and the game window an alert
// minimises before it opens the browser; the composites' questions to the
// client state; the game view's capture seam, the front end's; the
// preference store's broadcasts and key bindings to the frame system; the
// language slots' login region, instance flag and the languages they tell
// the network and mission clients. The
// network cannot name the modules above it, nor the game view the front end,
// nor the preferences the frame system, so the program hands them their
// entry points, as it hands the graphics core its back ends.
#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Dlg/DlgApi.h"
#include "Base/os/OsWindow.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Friend/FriendApi.h"
#include "Client/Gadget/GdCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Query/CliQueryApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Game/View/GvApi.h"
#include "Main/Diag.h"
#include "Main/MainApi.h"
#include "Net/download/DnApi.h"
#include "Net/download/DnBloat.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiIconApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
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

}  // namespace

void MainRegisterViewHooks() {
    GvSetCaptureSeam(&kViewCapture);
    GvGameRegister();
}

void MainRegisterFrontEndHooks() {
    // The product floor's services read the login region, the current region
    // and the current district's language of the network and mission clients.
    static constexpr UiCtlWorldQueries kWorld = {GcGetLoginRegion, GcGetRegion, MsCliGetDistrictRegion};
    UiCtlSetWorldQueries(&kWorld);
    // The contexts that live as long as the UI context (district counts, the
    // game view and its families) register here with UiContextRegister as
    // their floors land; until then the UI context has none to make.

    // The screen state machine reads the mission client and answers the
    // rejoin record. While the game scene still logs in, loads the map and
    // leaves the game itself, the machine does not attach the mission
    // client, load maps, travel or switch the downloader's mode: those
    // members stay empty until the screens that use them land.
    static constexpr UiGameServices kGame = {
        .startBlock = UiGetStartBlock,
        .getMapId = MsCliGetMapId,
        .getBaseMapId = MsCliGetBaseMapId,
        .getInstanceType = MsCliGetInstanceType,
        .getMapType = MsCliGetMapType,
        .getServerTag = MsCliGetServerValue,
        .inGame = [] { return MsCliIsInGame() && !MsCliIsObserving() && !MsCliIsTravelBusy() ? 1u : 0u; },
        .getLoginRegion = GcGetLoginRegion,
        .getCharacterKey = MsCliGetCharacterKey,
        .getCharacterName = MsCliGetCharacterName,
        .setCharacter =
            [](const uint8_t key[16], const char16_t *name) {
                MsCliSetCharacterKey(key);
                MsCliSetCharacterName(name);
            },
        .retryPlay = MsCliRepeatTravel,
        .cancelPlay = MsCliCancelTravel,
        .cancelMapConnect = MsCliCancelTravel,
        .hasReconnect = MsCliRejoinMatches,
        .reconnect = MsCliRejoin,
        .declineReconnect = MsCliDeleteRejoin,
        .resetChapterMasks = MsCliResetChapterMasks,
        .logout = GcLogout,
        .getFlagPref = PrefGetFlag,
        .setEnumPref = PrefSetEnum,
        .resetMapOption = [] { return ParamGetFlag(kParamResetMap); },
    };
    UiGameSetServices(&kGame);
    // The root's services. The program drives the sound update and the text
    // pump each frame already; the downloader's pump and the chat log join
    // when their screens do.
    static constexpr UiRootServices kRoot = {
        .registerWindowMoved = [](void (*handler)(EvtInfo *, const void *)) { EvtRegister(kEvtWindowMove, handler, 0); },
        .unregisterWindowMoved = [](void (*handler)(EvtInfo *, const void *)) { EvtUnregister(kEvtWindowMove, handler); },
        .chatPost = CommCliPostText,
        .cancelMapConnect = MsCliCancelTravel,
        .resetChapterMasks = MsCliResetChapterMasks,
        .isObserving = MsCliIsObserving,
        .loginRegion = GcGetLoginRegion,
        .instanceFlagC = MsCliGetInstanceFlagC,
        .stopEventLoop = EvtStop,
        .avatarsHideBegin = [] { AvHideBegin(); },
        .avatarsHideEnd = [] { AvHideEnd(); },
    };
    UiRootSetServices(&kRoot);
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
