// The screen state machine: the "Game" frame holds the client's current
// screen as its child and replaces it as the network and world clients
// report progress (UI messages) and as the screens report what the user did
// (their notifications). It keeps the last travel request, switches the
// content downloader's mode to fit the screen two ticks after a change,
// uploads the character summary when play ends and keeps the last visited
// district in the preferences.
//
// Orders that come from the server (a second agent report, an agent report
// without a load screen, a second creation screen) are logged and leave the
// screens as they are; so are out-of-range districts and summaries the
// server would refuse.
#include <cstring>

#include "App/EvtApi.h"
#include "App/MainBlock.h"
#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Char/CharData.h"
#include "Client/Lang/LangApi.h"
#include "Client/Mission/MsnApi.h"
#include "Crypt/CptApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/View/GmViewApi.h"
#include "Game/View/GvApi.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiAccountApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"
#include "Ui/UiLoadScreenApi.h"
#include "Ui/UiPregameApi.h"

namespace ui_game {

// s_flags
enum : uint32_t {
    // A character creation was asked for and is not finished. While it is set, load-screen
    // messages are ignored and PlayCleanup uploads no summary. It goes when the character is made,
    // when creation is left, or when the pre-game is rebuilt.
    kFlagPending = 0x1,
    // The creation request carried data. The creation screen receives this as the first of its two
    // parameter words.
    kFlagKeyed = 0x2,
    // Makes OnGameLeave log the account out instead of returning to the pre-game with the session
    // kept.
    kFlagLogoutOnLeave = 0x4,
    // Changes nothing but the answer of ScreenState, which then reports the game as being left.
    kFlagLeaving = 0x8,
};
// Download modes.
enum : uint32_t {
    // SwitchDownloadMode applies a mode on the second tick after the change. kModeMap is the
    // exception: the start of a map load sets it at once.
    kModePregame = 1,
    kModeCreation = 2,
    kModeLoad = 3,
    kModeMap = 4,
};
// Screen styles and texts.
constexpr uint32_t kStyleScreen = 0x80;
constexpr uint32_t kStyleDialog = 0x20;
constexpr uint32_t kStyleStore = 0x40;
constexpr uint32_t kStyleAccountCreateNew = 0x8000;
constexpr uint32_t kStyleAccountManageNew = 0x2000;
constexpr uint32_t kStyleNotice = 0x288000;
constexpr uint32_t kStyleQuestion = 0x294000;
constexpr uint32_t kTextOk = 23, kTextYes = 25, kTextNo = 26;
constexpr uint32_t kTextReconnectLeave = 47342, kTextReconnectShow = 47343, kTextReconnectLogin = 47344;
constexpr uint32_t kTextReconnectFailed = 47358;
constexpr uint32_t kTextLanguageRefused = 1382;
// The result-code dialogs' kinds: a leave reason, a reconnect record.
constexpr uint32_t kKindLeave = 31, kKindReconnect = 29;
// Leave and reconnect reasons.
constexpr uint32_t kLeaveLost = 7;
constexpr uint32_t kReconnectLogout = 1;
// Either result offers to rejoin, but only when a reconnect record exists for the current
// character's key; without one they go the way of other failures.
constexpr uint32_t kReconnectMayRejoin = 5, kReconnectMayRejoinToo = 187;
// Enumerated preferences of the last visited district and the territory.
constexpr uint32_t kPrefDistrictLanguage = 3, kPrefDistrictRegion = 4;
constexpr uint32_t kPrefDistrictLanguageNonInt = 5, kPrefDistrictRegionNonInt = 6;
constexpr uint32_t kPrefFlagSkillTextOffer = 37;
constexpr int32_t kRegionInternational = -2;
constexpr int32_t kRegionLast = 6;
constexpr int32_t kDistrictLanguageLast = 17;
// Map types the machine tells apart.
constexpr uint32_t kMapTypeGuildHall = 4, kMapTypeNoDistrict = 19, kMapTypeNoTravel = 21;
constexpr uint32_t kMapFirstKeyedTravel = 549;
constexpr uint32_t kProfessionLast = 10;
constexpr uint32_t kProfessionField = 3;
// The buffers of the summary blob grow by this much.
constexpr uint32_t kBlobStep = 256;

// The web address the account creation opens in place of the wizard.
constexpr uint32_t kUrlAccountCreate = 26;
constexpr uint32_t kUrlAccountManage = 48;

// The children disabled while a network dialog waits.
constexpr uint32_t kBusyScreens[] = {kUiGameCharCreate, kUiGamePregame, kUiGameView};

// Besides filling the place of a screen, its address is a mark: ScreenProc lets the store service
// replace this proc and no other.
uintptr_t EmptyScreenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

// One row per screen: the proc its frame is created with. Screens that have
// not landed are empty frames of their id; the dialogs 11, 12, 16 and 17 are
// made by the message dialogs and have no row.
FrProc g_screenProcs[kUiGameChildCount] = {
    UiLoadScreenProc, // 0 load screen
    ActCreateWizardProc,  // 1 account creation wizard
    ActEditWizardProc,    // 2 account management wizard
    CharCreateFrameProc,  // 3 character creation
    EmptyScreenProc,  // 4 store
    UiPregameFrameProc,  // 5 pre-game
    GmViewFrameProc,  // 6 game view
    ActDlgConciseSkillTextOffer,  // 7 concise skill text offer
    DlgNetCancelProc, // 8 network cancel
    nullptr,          // 9 reconnect (UiReconnectProc: ScreenProc)
    nullptr,          // 10 reconnect after login
    nullptr,          // 11 notice
    nullptr,          // 12 yes / no
    DlgNetCancelProc, // 13 network wait
    nullptr,
    nullptr,
    nullptr,          // 16 result code with retry
    nullptr,          // 17 message
};

const UiGameServices &S();

// Picks the proc at the moment a frame is created, so services and test procs set later still
// count. An entry put into the table wins: the store service is used only while the store's row is
// the empty proc, and UiReconnectProc only while the reconnect rows are null.
FrProc ScreenProc(uint32_t id) {
    if (id == kUiGameStore && S().storeProc && g_screenProcs[id] == EmptyScreenProc)
        return S().storeProc;
    if (id == kUiGameReconnect || id == kUiGameReconnectLogin)
        return g_screenProcs[id] ? g_screenProcs[id] : UiReconnectProc;
    return g_screenProcs[id];
}

// With every member null this table stands for "no services", so g_services always points to a
// table and S() needs no check. Code that uses a member must still allow for its being null, which
// Call and Ask do.
const UiGameServices kNoServices = {};
const UiGameServices *g_services = &kNoServices;
uint32_t g_gameFrames = 0;

const UiGameServices &S() {
    return *g_services;
}

// The answers of "none" while a member is missing.
uint32_t MapId() {
    return S().getMapId ? S().getMapId() : kUiMapNone;
}
// Answers 0 for kUiMapNone and above before asking anyone, so an id that names no map does not
// reach the constants' table.
uint32_t MapTypeOf(uint32_t mapId) {
    if (mapId >= kUiMapNone)
        return 0;
    return S().getMapTypeOf ? S().getMapTypeOf(mapId) : ConstGetMission(mapId)->type;
}
// Runs a service for its effect and does nothing when the member is null. Use Ask where a missing
// service must yield a particular answer.
template <typename F, typename... A>
void Call(F f, A... args) {
    if (f)
        f(args...);
}
// The first argument is the answer for a missing member and also fixes the result type: Ask(0u, f)
// gives a uint32_t, while pointer results need the type spelled out. Choose it with care, as some
// callers want a missing service to read as success or as "not an ordinary district".
template <typename R, typename F, typename... A>
R Ask(R none, F f, A... args) {
    return f ? f(args...) : none;
}

// The registered UI messages, in the order they are registered.
constexpr UiMsg kMessages[] = {
    UI_MSG_AGENT_INIT_REPORTING, UI_MSG_OBSERVED_AGENT_SET, UI_MSG_CINEMATIC_START,  UI_MSG_MAP_CONNECT_CANCEL,
    UI_MSG_CHAR_CREATE_OPEN,     UI_MSG_MAP_LOAD_BEGIN,     UI_MSG_MISSION_NOTICE,   UI_MSG_LEAVE_REQUEST,
    UI_MSG_GAME_LEAVE,           UI_MSG_RECONNECT_SHOW,     UI_MSG_LOAD_SCREEN_SHOW, UI_MSG_MANIFEST_SKILL_FILES,
    UI_MSG_PARTY_SUCCESS_NOTICE, UI_MSG_MISSION_SERVER_TEXT, UI_MSG_SCREEN_STATE_QUERY, UI_MSG_TRAVEL_MAP_549,
    UI_MSG_TRAVEL_BY_KEY,        UI_MSG_TRAVEL_PENDING,     UI_MSG_TRAVEL_RETURN,    UI_MSG_TRAVEL_DISTRICT,
};
// A message handled in OnMessage but absent from the list is not registered by OnInitialize. The
// count makes a change to the list a deliberate one.
static_assert(std::size(kMessages) == 20);

// The screen-state answer's names (the pre-game answers its page code), as
// the program logs each change: the road follows the screens by them.
const char *ScreenName(uint32_t state) {
    // Several values come straight from the pre-game's page code, so a code without a case here is
    // logged as "none".
    switch (state) {
    case kUiScreenAccountWizard: return "account-wizard";
    case kUiPregamePageLogin: return "log-in";
    case kUiPregamePageSelect: return "character-select";
    case kUiPregamePagePlayStyle: return "play-style";
    case kUiScreenCharCreate: return "character-create";
    case kUiScreenStore: return "store";
    case kUiScreenLoad: return "load-screen";
    case kUiScreenGame: return "game";
    case kUiScreenGameLeaving: return "game-leaving";
    default: return "none";
    }
}

bool KeyIsZero(const uint8_t key[16]) {
    for (uint32_t i = 0; i < 16; ++i) {
        if (key[i])
            return false;
    }
    return true;
}

// Screens are looked up by child id each time instead of being kept as handles, so a screen that
// has gone leaves no stale handle behind. Messages enter through OnMessage and the screens'
// answers through OnNotifyChild; both end in the private methods that create and destroy children.
// The flags tell these paths which answer or message is still expected.
class GameFrame : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiGame";

    GameFrame() {
        // The destructor lowers the count again, so a new frame may follow once the old one is
        // gone, but two may not exist together.
        ASSERTMSG(g_gameFrames == 0, "UiGame: a second \"Game\" frame");
        ++g_gameFrames;
        // The skill icons stay loaded while the screens live, so that a map
        // change finds the icons it had.
        GmCtlTexCacheAddRef();
        UiChSummaryReset(&m_summary, kUiMapNone);
    }
    ~GameFrame() {
        GmCtlTexCacheReleaseModule();
        --g_gameFrames;
    }

    // The front end starts before anything else is asked of the services. Messages are registered
    // before the first screen opens, so nothing it causes is missed.
    void OnInitialize() {
        Call(S().frontEndStart);
        if (Ask(0u, S().isMapLoaded))
            LogPrintf(2, "UiGame: a map was loaded when the screens started");
        for (UiMsg code : kMessages)
            FrRegisterMsg(frame, code);
        FrRegisterMsg(frame, kFrMsgRenderDone);
        // Must come before OpenPregameWithLogin, which reads the account name back through
        // getAccountName and needs it for the automatic login.
        if (const MainStartBlock *block = Ask<const MainStartBlock *>(nullptr, S().startBlock))
            Call(S().setAccountName, static_cast<const char16_t *>(block->email));
        OpenPregameWithLogin();
    }

    // The cleanup still uses the services for the summary and the map, so the front end is stopped
    // after it.
    void OnDestroy() override {
        PlayCleanup();
        Call(S().frontEndStop);
    }

    // Counts the ticks since the last change of mode. The first raises m_ticks to 1 and returns;
    // the second raises it to 2 and applies the mode. A further change in between sets the count
    // back to 0, so of several quick changes only the last is applied.
    void OnTick(const FrTickMsg &) override {
        if (!m_switching)
            return;
        ++m_ticks;
        ASSERTMSG(m_ticks <= 2, "UiGame: the download mode switch missed its tick");
        if (m_ticks < 2)
            return;
        Call(S().setDownloadMode, m_mode);
        if (m_mode == kModePregame)
            Call(S().cancelBackgroundDownloads);
        // The tick message is given up until the next switch. The flag and the registration change
        // together, here as in SwitchDownloadMode and CancelSwitch, so neither a double
        // registration nor a stray removal occurs.
        m_switching = false;
        FrUnregisterMsg(frame, kFrMsgTick);
    }

    // Each frame's end: a change of screen is logged, and the screens serve
    // the road's captures and input script (the game view's state lines
    // with a captured frame).
    void OnRenderDone() {
        ++m_frames;
        const uint32_t state = ScreenState();
        // m_loggedAny makes the first frame log its screen even when the state is kUiScreenNone,
        // which is also the starting value of m_loggedState.
        if (state != m_loggedState || !m_loggedAny)
            LogPrintf(1, "Ui: screen %s", ScreenName(state));
        if (state != m_loggedState)
            UiRateLogReset();  // a screen's rate is its own
        m_loggedState = state;
        m_loggedAny = true;
        if (m_rateLog)
            UiRateLogFrame(TimeGetRealMs());
        // Runs before UiCaptureFrame so that the game's state lines are written for the same frame
        // number as the capture.
        if (UiCaptureDue(m_frames))
            GvGameNote(m_frames);
        // UiCaptureFrame is called for each frame, even after quitting was asked for; m_quitting
        // only keeps EvtQuit from being repeated.
        if (UiCaptureFrame(m_frames, "") && !m_quitting) {
            m_quitting = true;
            EvtQuit();
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override;
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out);

    // Kept so that a yes to the question box can repeat the request. Travel sets it whether or not
    // the request succeeds.
    TravelRequest lastTravel = kUiTravelFresh;
    uint32_t flags = 0;

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    // A frame may still be found by its id while it is being destroyed. Such a screen no longer
    // counts for ScreenState.
    bool Live(uint32_t id) const {
        const HFrame c = Child(id);
        return c && !FrIsDestroying(c);
    }
    void Destroy(uint32_t id) {
        if (const HFrame c = Child(id))
            FrDestroy(c);
    }
    // Replaces an existing child of the same id, so an id does not stand for two screens. The
    // parameter is often the address of a caller's local variable: a screen must take what it
    // needs from it during creation and not keep the pointer.
    HFrame Create(uint32_t id, uint32_t style, uintptr_t param) {
        Destroy(id);
        return FrCreate(frame, style, id, ScreenProc(id), param, nullptr);
    }
    // Each call covers only the screens that exist now; one created later starts with its own
    // state.
    void EnableBusyScreens(uint32_t enable) {
        for (uint32_t id : kBusyScreens) {
            if (const HFrame c = Child(id))
                FrEnable(c, enable);
        }
    }
    // Does nothing without a pre-game. The message is sent and not posted, so values that point to
    // locals of the caller are still alive when it is handled.
    void SendPregame(uint32_t msg, uintptr_t value) {
        if (const HFrame p = Child(kUiGamePregame))
            FrSendMsg(p, msg, value, nullptr);
    }
    // Starts the two-tick wait, or restarts it with the new mode if one is running.
    void SwitchDownloadMode(uint32_t mode) {
        m_mode = mode;
        m_ticks = 0;
        if (!m_switching)
            FrRegisterMsg(frame, kFrMsgTick);
        m_switching = true;
    }
    // Drops a waiting mode without applying it. A map load needs this, since the old switch would
    // otherwise replace kModeMap up to two ticks later.
    void CancelSwitch() {
        if (m_switching)
            FrUnregisterMsg(frame, kFrMsgTick);
        m_switching = false;
    }
    void OpenReconnect(uint32_t id, uint32_t countdown, uint32_t text) {
        const ReconnectDlgParam param{countdown, TextEncodeId(text)};
        Create(id, kStyleDialog, reinterpret_cast<uintptr_t>(&param));
    }
    // Disables the screens beneath until the dialog reports that it was destroyed or cancelled, or
    // until a reply to the request enables them.
    void OpenNetWait(uint32_t id) {
        Create(id, kStyleDialog, 0);
        EnableBusyScreens(0);
    }

    // The order of the tests decides, since several screens can exist at once. Creation and the
    // store are opened over a pre-game that stays alive, so they are asked first; likewise the
    // game view comes before a load screen that is still finishing.
    uint32_t ScreenState() const {
        if (Live(kUiGameCharCreate))
            return kUiScreenCharCreate;
        if (Live(kUiGameStore))
            return kUiScreenStore;
        if (Live(kUiGameView))
            return (flags & kFlagLeaving) ? kUiScreenGameLeaving : kUiScreenGame;
        if (Live(kUiGameLoadScreen))
            return kUiScreenLoad;
        if (Live(kUiGameAccountManage))
            return kUiScreenAccountWizard;
        // The pre-game overwrites this with its page code. If there is no pre-game, or it does not
        // answer, the state stays "none".
        uint32_t state = kUiScreenNone;
        if (Live(kUiGamePregame))
            FrSendMsg(Child(kUiGamePregame), kUiPregameMsgScreenState, 0, &state);
        return state;
    }

    void OpenPregameWithLogin();
    void ReturnToPregame();
    void Logout();
    void PlayCleanup();
    void UploadSummary(uint32_t mapId, uint32_t serverTag);
    void Travel(const TravelRequest &request, uint32_t confirm);
    void Play(uint32_t mapId, const uint8_t key[16], uint32_t friendStatus, uint32_t length, const uint8_t *bytes);
    void OnAgentReported();
    void OnGameLeave(uint32_t reason);
    void OnReconnectShow(const MsCliReconnectMsg &msg);
    void OnLoginDone(uintptr_t record);
    void OpenAccountCreate(uint32_t style, uintptr_t value);
    void OpenAccountManage(uint32_t style);
    void Reconnect(bool afterLogin);
    // The answer starts at 0, so when nobody replies the query counts as a no.
    uint32_t QueryCreation(UiMsg code) {
        uint32_t answer = 0;
        FrSendUiMsg(code, UiWord<UI_MSG_CHAR_CREATE_QUERY_CANCELLED>(), &answer);
        return answer;
    }

    // Decoded from the character's record in Play and updated by UploadSummary. It supplies the
    // values the live game cannot tell at the next upload.
    UiChSummary m_summary{};
    // Taken from the map-load message. Bit 0 decides who ends the load screen: clear, the game
    // view's creation does; set, the start of the cinematic does.
    uint32_t m_missionConnectFlags = 0;
    uint32_t m_mode = 0;
    uint32_t m_ticks = 0;
    bool m_switching = false;
    uint32_t m_frames = 0;  // frames drawn
    uint32_t m_loggedState = kUiScreenNone;
    bool m_loggedAny = false;
    bool m_rateLog = UiRateLogWanted() != 0;  // VD_FPS_LOG: the frame-rate log
    bool m_quitting = false;
};

// Discards all children, open dialogs included, so a dialog meant to stay visible must be created
// after this call. Clearing the flags also ends a pending creation.
void GameFrame::OpenPregameWithLogin() {
    flags = 0;
    SwitchDownloadMode(kModePregame);
    FrDestroyChildren(frame);
    const char16_t *account = Ask<const char16_t *>(nullptr, S().getAccountName);
    Create(kUiGamePregame, kStyleScreen, reinterpret_cast<uintptr_t>(account));
    const MainStartBlock *block = Ask<const MainStartBlock *>(nullptr, S().startBlock);
    // The automatic login needs an account name, a password and a character name, none of them
    // empty. If one is missing the login page simply waits for the player.
    if (block && account && account[0] && block->password[0] && block->character[0]) {
        const UiPregameAutoLogin login{account, static_cast<const char16_t *>(block->password),
                                       static_cast<const char16_t *>(block->character)};
        SendPregame(kUiPregameMsgAutoLogin, reinterpret_cast<uintptr_t>(&login));
    }
    FrPostUi<UI_MSG_RATING_NOTICE_STOP>();
}

// Leaves the account logged in: unlike Logout it does not call the logout service, passes no
// account name to the pre-game and starts no automatic login.
void GameFrame::ReturnToPregame() {
    Call(S().setFriendStatus, 0u);
    const uint32_t off[2] = {0, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(off);
    flags = 0;
    SwitchDownloadMode(kModePregame);
    FrDestroyChildren(frame);
    Create(kUiGamePregame, kStyleScreen, 0);
}

// The chat log, friend status and session are closed first, and the pre-game is built on the
// logged-out state. All children go with it, including the dialog whose answer may have led here.
void GameFrame::Logout() {
    Call(S().closeChatLog);
    Call(S().setFriendStatus, 0u);
    Call(S().logout);
    const uint32_t off[2] = {0, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(off);
    OpenPregameWithLogin();
}

// The summary is gathered before the map is released, because its facts come from the live game.
// No summary is sent for a pending or cancelled creation, where no character was played.
void GameFrame::PlayCleanup() {
    if (!(flags & kFlagPending) && !QueryCreation(UI_MSG_CHAR_CREATE_QUERY_CANCELLED))
        UploadSummary(kUiMapNone, 0);
    Call(S().releaseMap);
}

// With kUiMapNone the place is read from the live game, together with the server tag and, for a
// guild hall, its key. With a real map id, as from a mission notice, the caller's map and tag are
// used and the hall key stays zero. Each early return leaves the account server's copy as it was.
void GameFrame::UploadSummary(uint32_t mapId, uint32_t serverTag) {
    // What the live game cannot tell (the campaign, and the professions and
    // level while the controlled agent is not valid) stays as the
    // character's summary has it.
    UiSummaryFacts facts{};
    facts.campaign = m_summary.campaign;
    facts.level = m_summary.level;
    facts.secondaryProfession = m_summary.secondaryProfession;
    facts.charFlag3 = m_summary.charFlag3;
    if (!Ask(0u, S().getSummaryFacts, &facts))
        return;
    uint32_t withLocation = 1;
    uint32_t hallKey[4] = {};
    // A game that cannot name a valid map either gives up the upload. Instance type 1 or map type
    // 0 still uploads, but without a location.
    if (mapId == kUiMapNone) {
        mapId = MapId();
        serverTag = Ask(0u, S().getServerTag);
        if (mapId >= kUiMapNone)
            return;
        if (Ask(0u, S().getInstanceType) == 1 || Ask(0u, S().getMapType) == 0)
            withLocation = 0;
        // If the key cannot be had, whatever the failed call left in the buffer is cleared before
        // it goes into the summary.
        if (Ask(0u, S().getMapType) == kMapTypeGuildHall && !Ask(0u, S().guildHallKey, hallKey))
            memset(hallKey, 0, sizeof hallKey);
    }
    // The account server would refuse such a summary: its copy stays.
    const uint32_t profession = CharAppearanceDecodeField(kProfessionField, facts.appearance);
    // Both professions must lie in 0..10. A primary of 3 with a secondary of 11, for example, is
    // logged and not sent.
    if (profession > kProfessionLast || facts.secondaryProfession > kProfessionLast) {
        LogPrintf(2, "Character summary profession invalid (%u, %u): not uploaded", profession,
                  facts.secondaryProfession);
        return;
    }
    if (!facts.itemsValid || facts.itemCount > kUiChSummaryItems) {
        LogPrintf(2, "Character summary item invalid: not uploaded");
        return;
    }
    // When the update returns zero, nothing is encoded and nothing is sent.
    if (!UiChSummaryUpdate(&m_summary, facts.kindFlag, withLocation, mapId, serverTag, hallKey, facts.appearance,
                           facts.campaign, facts.itemCount, facts.itemIds, facts.dyes, facts.extras,
                           facts.secondaryProfession, facts.level, facts.charFlag3))
        return;
    // The buffer belongs to this function and ends with it, so the sending service has to finish
    // with the bytes before it returns.
    CArray<uint8_t> blob(kBlobStep);
    UiChSummaryEncode(&m_summary, &blob);
    Call(S().sendSummary, Ask<const char16_t *>(nullptr, S().getCharacterName),
         Ask<const uint8_t *>(nullptr, S().getCharacterKey), static_cast<const uint8_t *>(blob.data), blob.Count());
}

// Inside a game the request goes to the party, together with confirm; outside one, the wait dialog
// opens and the kind selects a play service, and confirm has no effect. The request is stored
// before either, and may be lastTravel itself when a question box repeats it.
void GameFrame::Travel(const TravelRequest &request, uint32_t confirm) {
    lastTravel = request;
    if (Ask(0u, S().inGame)) {
        Call(S().partyTravel, &request, confirm);
        return;
    }
    // The dialog opens and the screens are disabled before the request leaves. When the journey
    // succeeds, the load screen removes the dialog with all the other children.
    OpenNetWait(kUiGameNetWait);
    switch (request.kind) {
    case kUiTravelToMap:
        Call(S().playToMap, request.mapId, request.region, request.district, request.language);
        break;
    case kUiTravelByKey:
        Call(S().playByKey, request.key);
        break;
    case kUiTravelReturn:
        Call(S().playReturn);
        break;
    default:
        break;
    }
}

// Chooses the destination in a fixed order: the map given, the key given, map 0 if the reset
// option is on, the summary's guild hall, the summary's map, and map 0 when the summary cannot be
// decoded. A given map therefore wins over a guild hall kept in the summary.
void GameFrame::Play(uint32_t mapId, const uint8_t key[16], uint32_t friendStatus, uint32_t length,
                     const uint8_t *bytes) {
    const uint32_t on[2] = {1, 0};
    FrPostUi<UI_MSG_CHAT_LOG_STATE>(on);
    // Status 4 is sent as 1; other values pass unchanged. A newly created character comes in with
    // 4 and so appears with status 1.
    Call(S().setFriendStatus, friendStatus == 4 ? 1u : friendStatus);
    uint32_t error = 0;
    // Decoded even when the destination is already given, because UploadSummary later starts from
    // the values in m_summary.
    const bool decoded = UiChSummaryDecode(&m_summary, length, bytes, &error) != 0;
    TravelRequest r = kUiTravelFresh;
    r.kind = kUiTravelToMap;
    bool summaryMap = false;
    uint8_t hall[16];
    memcpy(hall, m_summary.guildHallKey, sizeof hall);
    if (mapId != kUiMapNone) {
        r.mapId = mapId;
    } else if (key && !KeyIsZero(key)) {
        r.kind = kUiTravelByKey;
        memcpy(r.key, key, sizeof r.key);
    } else if (Ask(0u, S().resetMapOption)) {
        r.mapId = 0;
    } else if (decoded && !KeyIsZero(hall)) {
        r.kind = kUiTravelByKey;
        memcpy(r.key, hall, sizeof r.key);
    } else if (decoded) {
        r.mapId = m_summary.mapId;
        summaryMap = true;
    } else {
        r.mapId = 0;
    }
    // A summary keeps 877 when the character was last between maps, and a
    // map of type 21 is never travelled to: both go to map 0, before the
    // default district is asked, and only for the map travelled to.
    if (r.kind == kUiTravelToMap && (r.mapId >= kUiMapNone || MapTypeOf(r.mapId) == kMapTypeNoTravel)) {
        r.mapId = 0;
        summaryMap = false;
    }
    // The preferred district applies only to a map taken from the summary. If its region does not
    // fit the login region, the request keeps the district values of kUiTravelFresh.
    if (summaryMap) {
        int32_t region = -3, language = -1;
        UiGetTravelDistrict(r.mapId, &region, &language);
        if (RegionCompatible(Ask(-1, S().getLoginRegion), region)) {
            r.district = 0;
            r.language = language;
            r.region = region;
        }
    }
    Travel(r, 0);
}

// Turns the loading phase into play: removes the other screens, creates the game view, tells the
// load screen to finish and remembers the district. A second report changes nothing, so a running
// view is not rebuilt.
void GameFrame::OnAgentReported() {
    if (Child(kUiGameView)) {
        LogPrintf(2, "UiGame: the agent was reported again while the game view exists");
        return;
    }
    // Starts at 1 to spare child 0, the load screen, which must survive until it is told to finish
    // below.
    for (uint32_t id = 1; id < kUiGameChildCount; ++id)
        Destroy(id);
    if (const HFrame view = Create(kUiGameView, kStyleScreen, m_missionConnectFlags))
        FrSetOrder(view, -1);
    if (!(m_missionConnectFlags & 1)) {
        if (const HFrame load = Child(kUiGameLoadScreen))
            FrSendMsg(load, kUiLoadScreenMsgFinish, 0, nullptr);
        else
            LogPrintf(2,
                      "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. (s_flags = %u) "
                      "(s_missionConnectFlags = %u)",
                      flags, m_missionConnectFlags);
    }
    Call(S().setDownloadDisplay, 1u);
    const uint32_t mapType = Ask(0u, S().getMapType);
    // Only instance type 0 has a district worth keeping, and guild halls and map type 19 are left
    // out. A missing getInstanceType reads as 1, so then nothing is kept.
    if (!S().getDistrictLanguage || !S().getDistrictRegion || Ask(1u, S().getInstanceType) != 0 || mapType == kMapTypeGuildHall || mapType == kMapTypeNoDistrict)
        return;
    const int32_t language = Ask(-1, S().getDistrictLanguage);
    const int32_t region = Ask(-3, S().getDistrictRegion);
    // Languages 0..17 and regions 0..6 are accepted, and region -2 as the one negative value.
    // Language 2 with region -1 is logged and dropped, and the preferences keep the earlier
    // district.
    if (language < 0 || language > kDistrictLanguageLast || (region > kRegionLast) ||
        (region < 0 && region != kRegionInternational)) {
        LogPrintf(2, "UiGame: the server's district (language %d, region %d) was not kept", language, region);
        return;
    }
    Call(S().setEnumPref, kPrefDistrictLanguage, uint32_t(language));
    Call(S().setEnumPref, kPrefDistrictRegion, uint32_t(region));
    // The second pair holds the last district outside the international region. After region 2 and
    // then region -2, the first pair says -2 and the second still says 2.
    if (region != kRegionInternational) {
        Call(S().setEnumPref, kPrefDistrictLanguageNonInt, uint32_t(language));
        Call(S().setEnumPref, kPrefDistrictRegionNonInt, uint32_t(region));
    }
}

// Cleans up after play and then picks the next screen, in this order: stay for a creation or
// connection still under way, return from a cancelled creation, offer to reconnect, log out, or go
// back to the pre-game. The order matters, as the last two destroy all children.
void GameFrame::OnGameLeave(uint32_t reason) {
    LogPrintf(reason > 1 ? 2 : 1, "Ui: the game ended (status %u)", reason);
    Destroy(kUiGameView);
    Call(S().stopDistrictCounts);
    PlayCleanup();
    if (QueryCreation(UI_MSG_CHAR_CREATE_QUERY_KEEP) || Ask(0u, S().connectPending))
        return;
    // The pre-game was kept beneath the creation screen, so it is told to resume and not built
    // anew.
    if (QueryCreation(UI_MSG_CHAR_CREATE_QUERY_CANCELLED)) {
        Destroy(kUiGameCharCreate);
        SendPregame(kUiPregameMsgBackFromCreation, 0);
        SwitchDownloadMode(kModePregame);
        return;
    }
    const uint8_t *key = Ask<const uint8_t *>(nullptr, S().getCharacterKey);
    // A lost connection (reason 7) leaves the character and session alone while the player
    // decides. The answer arrives in OnNotifyChild, where a no logs out.
    if (reason == kLeaveLost && key && Ask(0u, S().hasReconnect, key)) {
        OpenReconnect(kUiGameReconnect, 0, kTextReconnectLeave);
        return;
    }
    if (flags & (kFlagPending | kFlagLogoutOnLeave)) {
        flags &= ~(kFlagPending | kFlagLogoutOnLeave);
        Logout();
    } else {
        ReturnToPregame();
    }
    // Comes after the screens were rebuilt, since the rebuild would destroy the dialog. Reasons 0
    // and 1 end the game without a message.
    if (reason > 1) {
        UiResultRecord record{};
        record.result = reason;
        UiErrorDlgCreate(frame, kUiGameMessage, kKindLeave, &record);
    }
}

// Any answer closes the wait dialog. Result 0 stops there and leaves the rest to the messages that
// follow; other results enable the screens again and lead to a rejoin offer, a logout or the retry
// dialog.
void GameFrame::OnReconnectShow(const MsCliReconnectMsg &msg) {
    Destroy(kUiGameNetWait);
    if (msg.result == 0)
        return;
    Destroy(kUiGameNetCancel);
    EnableBusyScreens(1);
    const uint8_t *key = Ask<const uint8_t *>(nullptr, S().getCharacterKey);
    if ((msg.result == kReconnectMayRejoin || msg.result == kReconnectMayRejoinToo) && key &&
        Ask(0u, S().hasReconnect, key)) {
        OpenReconnect(kUiGameReconnect, 1, kTextReconnectShow);
        return;
    }
    Call(S().cancelPlay);
    // During a pending creation the logout is left out, and the screens stay as they are.
    if (msg.result == kReconnectLogout) {
        if (!(flags & kFlagPending))
            Logout();
        return;
    }
    UiResultRecord record{};
    record.result = msg.result;
    record.flags = msg.lastWord;
    // The address is copied as raw bytes, so the two fields must have the same size.
    static_assert(sizeof record.serverAddress == sizeof msg.address);
    memcpy(&record.serverAddress, msg.address, sizeof msg.address);
    UiErrorDlgCreate(frame, kUiGameRetry, kKindReconnect, &record);
}

// For a locked territory a web page opens and the pre-game stays usable. Otherwise the pre-game is
// disabled until the wizard notifies that it is done.
void GameFrame::OpenAccountCreate(uint32_t style, uintptr_t value) {
    if (Ask(0u, S().territoryLocked)) {
        Call(S().openUrlById, kUrlAccountCreate);
        return;
    }
    SendPregame(kUiPregameMsgEnable, 0);
    Create(kUiGameAccountCreate, style, value);
}

void GameFrame::OpenAccountManage(uint32_t style) {
    SendPregame(kUiPregameMsgEnable, 0);
    Create(kUiGameAccountManage, style, 0);
}

// The account is applied before all else, as the steps after it read its preferences and login
// region. The reconnect dialog and the skill text offer have different ids, so both may be open
// together.
void GameFrame::OnLoginDone(uintptr_t record) {
    // 1-3, 5: the account's identity, preferences, guild data, name and
    // territory are the program's to apply.
    Call(S().applyAccount, reinterpret_cast<const void *>(record));
    SendPregame(kUiPregameMsgLoginDone, record);
    // 6. The interface language must pass again for the login region.
    uint32_t reason = 0;
    const int32_t language = UiLanguageGet(0);
    // A negative language is not tested, since no language is set then.
    if (language >= 0 && !UiLanguageAccept(language, 0, &reason)) {
        UiLanguageReset();
        if (reason == kUiLanguageReasonNoText) {
            // The name comes from the value read before the reset, so the message names the
            // refused language and not its replacement.
            const char16_t *name = TextEncodeId(LangGetTextId(uint32_t(language)));
            // Child 0 of the root, where the options dialog also lives.
            UiMsgDlgCreate(FrGetParent(frame), 0, TextEncodeIdParams(kTextLanguageRefused, {{10, name}}), 0, 0);
        }
    }
    // 7, 8.
    if (Ask(0u, S().loginHasReconnect, reinterpret_cast<const void *>(record)))
        OpenReconnect(kUiGameReconnectLogin, 0, kTextReconnectLogin);
    if (Ask(0u, S().getFlagPref, kPrefFlagSkillTextOffer))
        Create(kUiGameSkillTextOffer, 0, 0);
}

// After a login no character is in play yet, so the current one is taken over and the chat log and
// friend status are switched on first; a failure leaves the pre-game open with a message. After a
// lost game a failure logs out, and the message is created last because Logout destroys all
// children.
void GameFrame::Reconnect(bool afterLogin) {
    if (afterLogin) {
        Destroy(kUiGameReconnectLogin);
        Call(S().takeCurrentCharacter);
        const uint32_t on[2] = {1, 0};
        FrPostUi<UI_MSG_CHAT_LOG_STATE>(on);
        Call(S().setFriendStatus, 1u);
        if (!Ask(0u, S().reconnect))
            UiMsgDlgCreate(frame, kUiGameMessage, TextEncodeId(kTextReconnectFailed), 0, 0);
        return;
    }
    Destroy(kUiGameReconnect);
    if (!Ask(0u, S().reconnect)) {
        Logout();
        UiMsgDlgCreate(frame, kUiGameMessage, TextEncodeId(kTextReconnectFailed), 0, 0);
    }
}

// The child is examined before the code, because a code means different things to different
// screens: a yes from the reconnect dialog rejoins, while a yes from the retry dialog logs out.
void GameFrame::OnNotifyChild(FrNotifyRecord &n) {
    const uint32_t code = n.code;
    switch (n.childId) {
    case kUiGameAccountCreate:
    case kUiGameAccountManage:
        if (code == kUiGameNotifyYes)
            SendPregame(kUiPregameMsgEnable, 1);
        else if (n.childId == kUiGameAccountManage && code == kUiGameNotifyNo)
            Call(S().openUrlById, kUrlAccountManage);
        break;
    case kUiGameCharCreate:
        if (code == kUiGameNotifyYes) {
            Logout();
        } else if (code == kUiGameNotifyNo) {
            // Cleared first, so that the load screen of the return to the pre-game is no longer
            // ignored. The posted request has a zero first word, which leaves the flags alone when
            // it comes back through OnMessage.
            flags &= ~kFlagPending;
            const uint32_t leave[2] = {0, 0};
            FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
        } else if (code == kUiGameNotifyCreated && n.data) {
            flags &= ~kFlagPending;
            const auto *c = reinterpret_cast<const UiCreatedCharacter *>(n.data);
            uint8_t key[16];
            memcpy(key, c->key, sizeof key);
            Call(S().setCharacter, static_cast<const uint8_t *>(key), c->name);
            // The summary also reaches m_summary this way, so the first upload of the new
            // character has its values. The null key means that the map given or the summary
            // decides the destination.
            Play(c->mapId, nullptr, 4, c->summaryLength, c->summary);
        }
        break;
    case kUiGameStore:
        if (code == kUiGameNotifyYes) {
            // Undoes both steps taken when the store opened: the frame was disabled, and the
            // pre-game was told so by message.
            if (const HFrame p = Child(kUiGamePregame))
                FrEnable(p, 1);
            SendPregame(kUiPregameMsgEnable, 1);
            SendPregame(kUiPregameMsgStoreClosed, 0);
        }
        break;
    case kUiGamePregame:
        switch (code) {
        // Codes 6 and 7 open the creation and management wizards in their plain style, 8 and 9 the
        // same wizards with the "new" style bit. Only 6 passes data on to its wizard.
        case 6:
            OpenAccountCreate(0, n.data);
            break;
        case 7:
            OpenAccountManage(0);
            break;
        case 8:
            OpenAccountCreate(kStyleAccountCreateNew, 0);
            break;
        case 9:
            OpenAccountManage(kStyleAccountManageNew);
            break;
        case kUiGameNotifyStore:
            // Running downloads stop at once, while the new mode takes effect on the second tick.
            Call(S().cancelDownloads);
            SwitchDownloadMode(kModeCreation);
            if (const HFrame p = Child(kUiGamePregame))
                FrEnable(p, 0);
            SendPregame(kUiPregameMsgEnable, 0);
            Create(kUiGameStore, kStyleStore, n.data);
            break;
        case kUiGameNotifyLoginDone:
            OnLoginDone(n.data);
            break;
        case kUiGameNotifyPlay:
            if (n.data) {
                const auto *p = reinterpret_cast<const UiPlayCharacter *>(n.data);
                uint8_t key[16];
                memcpy(key, p->key, sizeof key);
                Call(S().setCharacter, static_cast<const uint8_t *>(key), static_cast<const char16_t *>(p->name));
                // The length is limited to the size of the buffer, so a larger value in the record
                // cannot make the decoder read past it.
                const uint32_t length = p->summaryLength < sizeof p->summary ? p->summaryLength : sizeof p->summary;
                Play(kUiMapNone, nullptr, p->status, length, p->summary);
            }
            break;
        case kUiGameNotifyAccountName:
            Call(S().setAccountName, reinterpret_cast<const char16_t *>(n.data));
            break;
        case kUiGameNotifyCreateRequest: {
            OpenNetWait(kUiGameNetCancel);
            // Must be set before the request goes out, because the message that opens the creation
            // screen is ignored without it. The keyed flag is set or cleared each time, so an
            // earlier request leaves no trace.
            flags |= kFlagPending;
            if (n.data)
                flags |= kFlagKeyed;
            else
                flags &= ~kFlagKeyed;
            Call(S().requestCharCreate, reinterpret_cast<const uint8_t *>(n.data));
            break;
        }
        default:
            break;
        }
        break;
    case kUiGameNetCancel:
    case kUiGameNetWait:
        if (code == kUiGameNotifyDestroyed) {
            EnableBusyScreens(1);
        } else if (code == kUiGameNotifyNo) {
            Call(S().cancelPlay);
            EnableBusyScreens(1);
            Destroy(n.childId);
            // Only the travel dialog reports a cancelled journey; giving up a creation request is
            // not one.
            if (n.childId == kUiGameNetWait)
                FrPostUi<UI_MSG_TRAVEL_CANCELLED>();
        }
        break;
    case kUiGameReconnect:
        if (code == kUiGameNotifyNo) {
            Call(S().declineReconnect);
            Logout();
        } else if (code == kUiGameNotifyYes) {
            Reconnect(false);
        }
        break;
    case kUiGameReconnectLogin:
        // Refusing here closes the dialog and leaves the player in the pre-game, whereas refusing
        // after a lost game also logs out.
        if (code == kUiGameNotifyNo) {
            Destroy(kUiGameReconnectLogin);
            Call(S().declineReconnect);
        } else if (code == kUiGameNotifyYes) {
            Reconnect(true);
        }
        break;
    case kUiGameQuestion:
        // Code 11 repeats the last request, now with confirm 0; code 9 reports the journey as
        // cancelled.
        if (code == 11)
            Travel(lastTravel, 0);
        else if (code == 9)
            FrPostUi<UI_MSG_TRAVEL_CANCELLED>();
        break;
    case kUiGameRetry:
        // In this dialog a yes gives up and logs out, and a no tries again behind a new wait
        // dialog.
        if (code == kUiGameNotifyYes) {
            Logout();
            FrPostUi<UI_MSG_TRAVEL_CANCELLED>();
        } else if (code == kUiGameNotifyNo) {
            OpenNetWait(kUiGameNetWait);
            Call(S().retryPlay);
        }
        break;
    default:
        break;
    }
}

// True means the message was dealt with, even when its payload was missing or refused; false
// leaves it to others.
bool GameFrame::OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case UI_MSG_AGENT_INIT_REPORTING:
        OnAgentReported();
        return true;
    case UI_MSG_OBSERVED_AGENT_SET:
        // Checked here because a change of the observed agent during play is normal and must not
        // be logged as a second report.
        if (!Child(kUiGameView))
            OnAgentReported();
        return true;
    case UI_MSG_CINEMATIC_START:
        if (m_missionConnectFlags & 1) {
            if (const HFrame load = Child(kUiGameLoadScreen))
                FrSendMsg(load, kUiLoadScreenMsgFinish, 0, nullptr);
        }
        return true;
    case UI_MSG_MAP_CONNECT_CANCEL:
        Call(S().cancelMapConnect);
        return true;
    case UI_MSG_CHAR_CREATE_OPEN:
        Destroy(kUiGameNetCancel);
        EnableBusyScreens(1);
        // Without a pending request this message just closes the dialog and frees the screens.
        if (!(flags & kFlagPending))
            return true;
        if (Child(kUiGameCharCreate)) {
            LogPrintf(2, "UiGame: character creation opened again while it is open");
            return true;
        }
        Call(S().cancelDownloads);
        SwitchDownloadMode(kModeCreation);
        SendPregame(kUiPregameMsgCreationOpened, 0);
        {
            // The two words live on the stack until Create returns: whether the request was keyed,
            // and the handle of the pre-game beneath.
            const uintptr_t creation[2] = {(flags & kFlagKeyed) ? 1u : 0u, uintptr_t(Child(kUiGamePregame))};
            if (const HFrame c = Create(kUiGameCharCreate, kStyleScreen, reinterpret_cast<uintptr_t>(creation)))
                FrSetOrder(c, 1);
        }
        return true;
    case UI_MSG_MAP_LOAD_BEGIN: {
        CancelSwitch();
        Call(S().setDownloadMode, kModeMap);
        const MsCliMapLoadMsg *load = UiArg<UI_MSG_MAP_LOAD_BEGIN>(value);
        // A missing loader counts as success, so the connect flags are still taken. A failed load
        // leaves the flags of the previous map.
        if (!load || !Ask(1u, S().loadMap, static_cast<const void *>(load)))
            return true;
        // The value in the attached block has precedence over the message's own.
        m_missionConnectFlags = load->block ? load->block->startValue : load->startValue;
        return true;
    }
    case UI_MSG_MISSION_NOTICE: {
        const int32_t *words = UiArg<UI_MSG_MISSION_NOTICE>(value);
        // Word 0 is the map id and word 2 the server tag. A negative map id uploads nothing.
        if (words && words[0] >= 0)
            UploadSummary(uint32_t(words[0]), uint32_t(words[2]));
        return true;
    }
    case UI_MSG_LEAVE_REQUEST: {
        const uint32_t *words = UiArg<UI_MSG_LEAVE_REQUEST>(value);
        // A second word other than 0 means leaving without a logout and withdraws an earlier
        // logout; 0 asks for one. From flags 0x5, the words {1, 1} give 0x9 and {1, 0} give 0xD;
        // the pending bit survives both.
        if (words && words[0])
            flags = words[1] ? ((flags & ~kFlagLogoutOnLeave) | kFlagLeaving)
                             : (flags | kFlagLogoutOnLeave | kFlagLeaving);
        return true;
    }
    case UI_MSG_MISSION_SERVER_TEXT: {
        const char16_t *const *text = UiArg<UI_MSG_MISSION_SERVER_TEXT>(value);
        // The text comes from the server: a damaged one is not shown.
        if (text && *text && !TextIsEncoded(*text)) {
            LogPrintf(2, "UiGame: a server notice that is no text was dropped");
            return true;
        }
        if (text && *text) {
            if (const HFrame box = UiMsgBoxCreate(frame, kUiGameNotice, kStyleNotice, *text))
                UiMsgBoxSetLabel(box, 5, kTextOk);
        }
        return true;
    }
    case UI_MSG_GAME_LEAVE: {
        const uint32_t *reason = UiArg<UI_MSG_GAME_LEAVE>(value);
        // A message without a reason counts as reason 0. The shared icons are trimmed afterwards,
        // when the game view that used them has been told to go.
        OnGameLeave(reason ? *reason : 0);
        GmCtlTexCacheTrimShared();
        return true;
    }
    case UI_MSG_LOAD_SCREEN_SHOW: {
        // A creation in progress keeps its screens: without this test the step below would destroy
        // them along with the pre-game.
        if (flags & kFlagPending)
            return true;
        flags = 0;
        Call(S().setDownloadDisplay, 0u);
        FrDestroyChildren(frame);
        const MsCliLoadScreenMsg *m = UiArg<UI_MSG_LOAD_SCREEN_SHOW>(value);
        if (const HFrame load = Create(kUiGameLoadScreen, kStyleScreen, reinterpret_cast<uintptr_t>(m)))
            FrSetOrder(load, 0);
        SwitchDownloadMode(kModeLoad);
        return true;
    }
    case UI_MSG_RECONNECT_SHOW:
        if (const MsCliReconnectMsg *m = UiArg<UI_MSG_RECONNECT_SHOW>(value))
            OnReconnectShow(*m);
        return true;
    case UI_MSG_MANIFEST_SKILL_FILES:
        GmCtlTexCachePreloadList(UiArg<UI_MSG_MANIFEST_SKILL_FILES>(value));
        return true;
    case UI_MSG_PARTY_SUCCESS_NOTICE: {
        const uintptr_t *words = UiArg<UI_MSG_PARTY_SUCCESS_NOTICE>(value);
        // The text must be present and pass TextIsEncoded, otherwise no box opens. The answer
        // comes back as a notification of kUiGameQuestion, which repeats or cancels lastTravel.
        if (words && words[1] && TextIsEncoded(reinterpret_cast<const char16_t *>(words[1]))) {
            const auto *text = reinterpret_cast<const char16_t *>(words[1]);
            if (const HFrame box = UiMsgBoxCreate(frame, kUiGameQuestion, kStyleQuestion, text)) {
                UiMsgBoxSetLabel(box, 4, kTextNo);
                UiMsgBoxSetLabel(box, 6, kTextYes);
            }
        }
        return true;
    }
    case UI_MSG_SCREEN_STATE_QUERY: {
        uint32_t *state = static_cast<uint32_t *>(out);
        ASSERTMSG(state, "UiGame: a screen-state query without its answer");
        // The assertion reports the mistake; this test keeps a build that goes on after it from
        // writing through null.
        if (!state)
            return true;
        *state = ScreenState();
        return true;
    }
    case UI_MSG_TRAVEL_MAP_549: {
        TravelRequest r = kUiTravelFresh;
        r.kind = kUiTravelToMap;
        r.mapId = kMapFirstKeyedTravel;
        Travel(r, 1);
        return true;
    }
    case UI_MSG_TRAVEL_BY_KEY: {
        TravelRequest r = kUiTravelFresh;
        r.kind = kUiTravelByKey;
        if (const uint8_t *key = UiArg<UI_MSG_TRAVEL_BY_KEY>(value))
            memcpy(r.key, key, sizeof r.key);
        Travel(r, 1);
        return true;
    }
    case UI_MSG_TRAVEL_PENDING: {
        // A missing service reads as "no map", and then no journey starts.
        const uint32_t base = Ask(kUiMapNone, S().getBaseMapId);
        if (base != kUiMapNone) {
            TravelRequest r = kUiTravelFresh;
            r.kind = kUiTravelToMap;
            r.mapId = base;
            Travel(r, 0);
        }
        return true;
    }
    case UI_MSG_TRAVEL_RETURN: {
        TravelRequest r = kUiTravelFresh;
        r.kind = kUiTravelReturn;
        Travel(r, 1);
        return true;
    }
    case UI_MSG_TRAVEL_DISTRICT: {
        const int32_t *w = UiArg<UI_MSG_TRAVEL_DISTRICT>(value);
        if (!w)
            return true;
        TravelRequest r = kUiTravelFresh;
        r.kind = kUiTravelToMap;
        // The message orders its words as map, region, language, district. The words {55, 2, 0, 1}
        // ask for map 55 in region 2, language 0, district 1.
        r.mapId = uint32_t(w[0]);
        r.region = w[1];
        r.language = w[2];
        r.district = uint32_t(w[3]);
        Travel(r, 1);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace ui_game

const FrProc UiGameFrameProc = UiCtlInstance<ui_game::GameFrame>::Proc;

// Only the pointer is kept, so the table must stay alive until another one, or null, is set. Null
// brings back the table without services.
void UiGameSetServices(const UiGameServices *services) {
    ui_game::g_services = services ? services : &ui_game::kNoServices;
}

// A frame that has no such control yields a fresh request, so the caller need not check the handle
// first.
TravelRequest UiGameLastTravel(HFrame game) {
    const ui_game::GameFrame *g = CtlInstanceOf<ui_game::GameFrame>(game);
    return g ? g->lastTravel : kUiTravelFresh;
}

uint32_t UiGameFlags(HFrame game) {
    const ui_game::GameFrame *g = CtlInstanceOf<ui_game::GameFrame>(game);
    return g ? g->flags : 0;
}

// Gives the proc ScreenProc would use now, with the services and replacements in force. An id past
// the table asserts and yields null.
FrProc UiGameScreenProc(uint32_t id) {
    ASSERT(id < kUiGameChildCount);
    return id < kUiGameChildCount ? ui_game::ScreenProc(id) : nullptr;
}

#if VD_TEST_BUILD
// Opens the store through the pre-game's own notification, so the whole path through OnNotifyChild
// runs, with downloads, mode switch and disabled pre-game. Returns 0 when no pre-game exists.
uint32_t UiGameOpenStoreForTest() {
    const HFrame game = UiTreeFindShown(ui_game::GameFrame::kProcName);
    const HFrame pregame = game ? FrGetChild(game, kUiGamePregame) : 0;
    if (!pregame)
        return 0;
    // Static, so the data is still valid if the store reads it after this function has returned.
    static const uint32_t kOpening[3] = {0, 0, 0};
    FrNotifyParent(pregame, kUiGameNotifyStore, reinterpret_cast<uintptr_t>(kOpening), nullptr);
    return 1;
}

void UiGameSetScreenProcForTest(uint32_t id, FrProc proc) {
    static FrProc kept[kUiGameChildCount];
    static bool saved = false;
    // The first call copies the table before changing it, so a null proc can later restore any
    // row. A replaced store row also takes precedence over the store service, as it is no longer
    // the empty proc.
    if (!saved) {
        memcpy(kept, ui_game::g_screenProcs, sizeof kept);
        saved = true;
    }
    if (id < kUiGameChildCount)
        ui_game::g_screenProcs[id] = proc ? proc : kept[id];
}
#endif
