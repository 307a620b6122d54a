// The screen state machine as a table of scenarios on the headless screen:
// recording procs in every screen slot and a recording table of the client
// modules, driven by UI messages and the screens' notifications; what the
// machine creates, sends, asks and broadcasts is read back.
#include <algorithm>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "App/MainBlock.h"
#include "Client/Mission/MsnApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Client/Char/CharData.h"
#include "Crypt/CptApi.h"
#include "TestSupport/TestPaths.h"
#include "Ui/UiGameApi.h"

namespace ui_game_test {

// What the machine did, in order: service calls ("mode 1") and what the
// screens heard ("5:79").
std::vector<std::string> g_log;
// The screen procs, the services and the listener all append here, so the lines stand in the order
// the machine acted. The log only grows until a scenario clears it, which the tests do right
// before the step they want to judge.
void Log(const std::string &line) {
    g_log.push_back(line);
}
// Matches whole lines, not parts: "mode 1" is not found in a line "mode 12". It says nothing about
// order or number; use CountOf where a repeat would be wrong.
bool Logged(const std::string &line) {
    return std::find(g_log.begin(), g_log.end(), line) != g_log.end();
}
size_t CountOf(const std::string &line) {
    return size_t(std::count(g_log.begin(), g_log.end(), line));
}

// The world the services answer from, per scenario.
struct World {
    // Answers both hasReconnect and loginHasReconnect, so one value drives the offer after a login
    // and the offer after leaving a game.
    uint32_t reconnect = 0;
    uint32_t inGame = 0;
    // Starts equal to what getMapId answers. The pending-travel scenario relies on this and then
    // changes it to 33.
    uint32_t baseMap = 877;
    std::u16string account = u"player@example.com";
    MainStartBlock block{};
    bool withBlock = false;
    // ScreenProc hands this back when the machine asks the pre-game for the screen state.
    uint32_t pregameState = 3;
    uint32_t creationCancelled = 0;
    uint32_t resetmap = 0;
    int32_t districtLanguage = 2, districtRegion = 1;
    UiSummaryFacts facts{};
    bool factsOfEquipmentOnly = false;  // the live game knows the equipment alone
    // The bytes of the latest upload, kept so that a test can decode them after the service call
    // has returned.
    std::vector<uint8_t> lastSummary;
    // The return value of getSummaryFacts; 0 keeps a summary from being uploaded whatever the
    // other facts say.
    uint32_t equipment = 1;
    uint32_t skillTextOffer = 0;
} g_world;

// Writes the 16 bytes in decimal with dots between them, so kCharacterKey reads
// "1.2.3.4.0.0.0.0.0.0.0.0.0.0.0.0". The caller must supply at least 16 bytes, as no length is
// passed.
std::string Key(const uint8_t *key) {
    std::string s;
    for (int i = 0; i < 16; ++i)
        s += std::to_string(key[i]) + (i < 15 ? "." : "");
    return s;
}

// The twelve bytes not listed are zero by the rules of aggregate initialization.
const uint8_t kCharacterKey[16] = {1, 2, 3, 4};

// The lambdas capture nothing because they have to convert to plain function pointers. What they
// answer therefore comes from the global g_world, and what they are told goes to the global g_log.
const UiGameServices kServices = {
    .frontEndStart = [] { Log("start"); },
    .frontEndStop = [] { Log("stop"); },
    .setFriendStatus = [](uint32_t s) { Log("friend " + std::to_string(s)); },
    .setAccountName = [](const char16_t *) { Log("account"); },
    .getAccountName = [] { return g_world.account.c_str(); },
    .startBlock = [] { return g_world.withBlock ? &g_world.block : static_cast<const MainStartBlock *>(nullptr); },
    .isMapLoaded = [] { return 0u; },
    .getMapId = [] { return 877u; },
    .getBaseMapId = [] { return g_world.baseMap; },
    .getInstanceType = [] { return 0u; },
    .getMapType = [] { return 2u; },
    .getMapTypeOf = [](uint32_t m) { return m % 5 == 0 ? 21u : 2u; },  // as ui_play_model.py
    .getServerTag = [] { return 0u; },
    .inGame = [] { return g_world.inGame; },
    .connectPending = [] { return 0u; },
    .getDistrictLanguage = [] { return g_world.districtLanguage; },
    .getDistrictRegion = [] { return g_world.districtRegion; },
    .getLoginRegion = [] { return 1; },
    .getCharacterKey = [] { return kCharacterKey; },
    .getCharacterName = [] { return u"Hero"; },
    .setCharacter = [](const uint8_t *, const char16_t *) { Log("character"); },
    .playToMap = [](uint32_t map, int32_t region, uint32_t district,
                    int32_t language) {
        // The order in the log is map, region, district number, language, the same as the
        // parameters.
        Log("play " + std::to_string(map) + " " + std::to_string(region) + " " + std::to_string(district) + " " +
            std::to_string(language));
    },
    .playByKey = [](const uint8_t *key) { Log("play key " + Key(key)); },
    .playReturn = [] { Log("play return"); },
    .retryPlay = [] { Log("retry"); },
    .cancelPlay = [] { Log("cancel play"); },
    .cancelMapConnect = [] { Log("cancel connect"); },
    .requestCharCreate = [](const uint8_t *key) { Log(key ? "create keyed" : "create"); },
    .hasReconnect = [](const uint8_t *) { return g_world.reconnect; },
    .reconnect = [] {
        Log("reconnect");
        return 1u;
    },
    .declineReconnect = [] { Log("decline"); },
    .resetChapterMasks = nullptr,
    .partyTravel = [](const TravelRequest *r,
                      uint32_t confirm) {
        // Reads "party", the kind, the map, then the confirm flag: "party 1 549 confirm 1" is a
        // first request for map 549, and the same line with 0 is the request sent again after the
        // question.
        Log("party " + std::to_string(r->kind) + " " + std::to_string(r->mapId) + " confirm " +
            std::to_string(confirm));
    },
    .logout = [] { Log("logout"); },
    .closeChatLog = [] { Log("close chat"); },
    .applyAccount = [](const void *) { Log("apply account"); },
    .loginHasReconnect = [](const void *) { return g_world.reconnect; },
    .takeCurrentCharacter = [] { Log("current character"); },
    .sendSummary = [](const char16_t *, const uint8_t *key, const uint8_t *bytes,
                      uint32_t length) {
        // Copies the bytes, since the pointer belongs to the caller.
        g_world.lastSummary.assign(bytes, bytes + length);
        Log("summary " + std::to_string(length) + " for " + Key(key));
    },
    .getSummaryFacts = [](UiSummaryFacts *facts) {
        // Normally the whole struct is replaced. With factsOfEquipmentOnly just the appearance,
        // the items and itemsValid are written, and every other field keeps what the caller had
        // put there before asking.
        if (!g_world.factsOfEquipmentOnly) {
            *facts = g_world.facts;
            return g_world.equipment;
        }
        facts->appearance = g_world.facts.appearance;
        facts->itemCount = g_world.facts.itemCount;
        std::copy(g_world.facts.itemIds, g_world.facts.itemIds + kUiChSummaryItems, facts->itemIds);
        facts->itemsValid = 1;
        return g_world.equipment;
    },
    .guildHallKey = nullptr,
    .setDownloadMode = [](uint32_t m) { Log("mode " + std::to_string(m)); },
    .cancelDownloads = [] { Log("cancel downloads"); },
    .cancelBackgroundDownloads = [] { Log("cancel background"); },
    .setDownloadDisplay = nullptr,
    .loadMap = [](const void *) {
        Log("load map");
        return 1u;
    },
    .releaseMap = nullptr,
    .stopDistrictCounts = nullptr,
    .getFlagPref = [](uint32_t index) { return index == 37 ? g_world.skillTextOffer : 0u; },
    .setEnumPref = [](uint32_t i, uint32_t v) { Log("pref " + std::to_string(i) + " " + std::to_string(v)); },
    .resetMapOption = [] { return g_world.resetmap; },
    .territoryLocked = nullptr,
    .openUrlById = nullptr,
};

// A screen that records what it is sent (user messages 70 and up) and
// answers the pre-game's screen-state question.
template <uint32_t Id>
uintptr_t ScreenProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The slot number comes from the template argument, so each slot has its own instantiation and
    // its lines can be told apart without looking at the frame.
    if (msg->id == kFrMsgAttached)
        Log("create " + std::to_string(Id) + " style " + std::to_string(msg->style));
    if (msg->id == kFrMsgDetached) {
        // Asked while the game view goes, the screen state must not say "game".
        if (Id == kUiGameView)
            Log("state while leaving " + std::to_string(UiGetScreenState()));
        Log("destroy " + std::to_string(Id));
    }
    // Logged as "slot:message", for example "5:79" for message 79 to the pre-game. Ids from 0x100
    // up are left out, which keeps the log to the messages meant for a single screen.
    if (msg->id >= kFrMsgFirstUser && msg->id < 0x100) {
        Log(std::to_string(Id) + ":" + std::to_string(msg->id));
        // The answer goes through the out pointer, and the message still passes on to FrDefProc
        // below.
        if (Id == kUiGamePregame && msg->id == kUiPregameMsgScreenState && out)
            *static_cast<uint32_t *>(out) = g_world.pregameState;
        if (Id == kUiGamePregame && msg->id == kUiPregameMsgAutoLogin && value) {
            const auto *login = reinterpret_cast<const UiPregameAutoLogin *>(value);
            const std::u16string who = std::u16string(login->account) + u"/" + login->password + u"/" +
                                       login->character;
            // Each UTF-16 unit is narrowed to one char, which is exact for the ASCII names and
            // passwords used here and would garble others.
            Log("login " + std::string(who.begin(), who.end()));
        }
    }
    return FrDefProc(msg, value, out);
}

// The fold expression installs one ScreenProc instantiation per number in the sequence, so a slot
// that is not in the list gets no recording proc.
template <uint32_t... Ids>
void InstallScreens(std::integer_sequence<uint32_t, Ids...>) {
    (UiGameSetScreenProcForTest(Ids, ScreenProc<Ids>), ...);
}

// What the machine broadcasts.
uintptr_t BroadcastProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case UI_MSG_TRAVEL_CANCELLED:
        Log("travel cancelled");
        break;
    case UI_MSG_RATING_NOTICE_STOP:
        Log("rating stop");
        break;
    case UI_MSG_CHAT_LOG_STATE: {
        // Both words are logged, so "chat log 1 0" stands for a first word of 1 and a second of 0.
        const uint32_t *w = UiArg<UI_MSG_CHAT_LOG_STATE>(value);
        Log("chat log " + std::to_string(w[0]) + " " + std::to_string(w[1]));
        break;
    }
    // This one is a question rather than news: the reply is written through out from the world,
    // and nothing is logged.
    case UI_MSG_CHAR_CREATE_QUERY_CANCELLED:
        *static_cast<uint32_t *>(out) = g_world.creationCancelled;
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

// Builds a fresh world, the recording services, the recording screens and a listener for each
// test, but not the machine itself. A test calls Start when its world is ready, then drives the
// machine with UI messages or with Notify, and reads the result from the log and from which child
// screens exist.
class UiGame : public UiSkinTextFixture {
protected:
    // The services and screen procs have to be in place before Start, because the machine calls
    // services and creates the pre-game while its own frame is being created.
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        g_log.clear();
        g_world = World{};
        UiGameSetServices(&kServices);
        // Slot 8 is left out and gets no recording proc.
        InstallScreens(std::integer_sequence<uint32_t, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10>{});
        // The listener is a frame of its own outside the game, and it hears only the four codes
        // registered below.
        listener = FrCreate(0, 0, 7, BroadcastProc, 0, nullptr);
        for (UiMsg code : {UI_MSG_TRAVEL_CANCELLED, UI_MSG_RATING_NOTICE_STOP, UI_MSG_CHAT_LOG_STATE,
                           UI_MSG_CHAR_CREATE_QUERY_CANCELLED})
            FrRegisterMsg(listener, code);
    }
    // The game goes first, while the services and the listener still stand, because destroying it
    // still calls services such as frontEndStop. Only then are the procs and the table taken away,
    // so that nothing leaks into the next test.
    void TearDown() override {
        if (game)
            FrDestroy(game);
        FrDestroy(listener);
        for (uint32_t id = 0; id < kUiGameChildCount; ++id)
            UiGameSetScreenProcForTest(id, nullptr);
        UiGameSetServices(nullptr);
        UiSkinTextFixture::TearDown();
    }
    // A failed ASSERT in a helper returns from the helper only; the test that called it runs on.
    void Start() {
        game = FrCreate(0, kFrStyleFillParent, 2, UiGameFrameProc, 0, u"Game");
        ASSERT_TRUE(game);
    }
    // Gives a null handle when the slot is empty, which the tests use as a yes or no.
    HFrame Child(uint32_t id) const { return FrGetChild(game, int32_t(id)); }
    // Raises the notification as if the screen itself had sent it, so the screen has to exist.
    // Without it the helper reports the slot and sends nothing.
    void Notify(uint32_t child, uint32_t code, uintptr_t data = 0) {
        ASSERT_TRUE(Child(child)) << "no screen " << child;
        FrNotifyParent(Child(child), code, data, nullptr);
    }
    // Passes the address of its own parameter, which is good only during the call. The handler
    // must be done with it when FrPostUi returns, and the tests read the outcome right after the
    // call on the same ground.
    void Leave(uint32_t reason) { FrPostUi<UI_MSG_GAME_LEAVE>(&reason); }
    // Map 100, no snapshot, download set 1.
    void ShowLoadScreen() {
        const MsCliLoadScreenMsg m{100, 0, 1};
        FrPostUi<UI_MSG_LOAD_SCREEN_SHOW>(&m);
    }
    // The connect flags stand in both the message and its block. Point, block and message are
    // locals that refer to one another, so they are valid only until the post returns.
    void LoadMap(uint32_t connectFlags) {
        const MsCliMapLoadPoint point{0, 0, 0, 0};
        const MsCliMapLoadBlock block{&point, 0.0f, connectFlags, 0};
        const MsCliMapLoadMsg m{u"map", 100, 0, 0, 0, 0, connectFlags, &block};
        FrPostUi<UI_MSG_MAP_LOAD_BEGIN>(&m);
    }
    // The game view up next to the load screen.
    void EnterGame(uint32_t connectFlags = 0) {
        // The order is that of a real entry: the map load with its flags, the load screen, then
        // the agent report that opens the game view.
        LoadMap(connectFlags);
        ShowLoadScreen();
        FrPostUi<UI_MSG_AGENT_INIT_REPORTING>();
        ASSERT_TRUE(Child(kUiGameView));
    }

    HFrame game = 0;
    HFrame listener = 0;
};

// The three are the start block, a password and a character. The account name in the world is
// filled in throughout, so it is not what decides here.
TEST_F(UiGame, StartOpensThePregameAndItsLoginOnlyWithAllThree) {
    struct Case {
        bool block;
        const char16_t *password;
        const char16_t *character;
        bool login;
    };
    // The first row has no block at all, the second has everything, and the last two each lack one
    // of the two texts.
    const Case cases[] = {
        {false, u"", u"", false},
        {true, u"secret", u"Hero", true},
        {true, u"", u"Hero", false},
        {true, u"secret", u"", false},
    };
    for (const Case &c : cases) {
        // Cleared before Start, because the lines under test are written while the machine is
        // being created. The block is filled in first for the same reason.
        g_log.clear();
        g_world.withBlock = c.block;
        StrCopyW(g_world.block.password, c.password, 256);
        StrCopyW(g_world.block.character, c.character, 20);
        Start();
        ASSERT_TRUE(Child(kUiGamePregame));
        EXPECT_TRUE(Logged("create 5 style 128"));
        // Compared with the expected flag rather than just expected, so a row that should not log
        // in fails if it does.
        EXPECT_EQ(Logged("login player@example.com/secret/Hero"), c.login);
        EXPECT_EQ(Logged("5:79"), c.login);
        EXPECT_TRUE(Logged("rating stop"));
        // The pre-game's download mode two ticks later, the background
        // requests dropped with it.
        EXPECT_FALSE(Logged("mode 1"));
        // The first tick must leave the mode alone and the second must set it, exactly once.
        Frame();
        EXPECT_FALSE(Logged("mode 1"));
        Frame();
        EXPECT_EQ(CountOf("mode 1"), 1u);
        EXPECT_TRUE(Logged("cancel background"));
        FrDestroy(game);
        // Zeroed so that TearDown does not destroy the frame a second time.
        game = 0;
        EXPECT_TRUE(Logged("stop"));
    }
}

TEST_F(UiGame, TheInputScriptsStoreLineOpensTheStoreFromThePregame) {
    EXPECT_EQ(UiGameOpenStoreForTest(), 0u) << "no pre-game yet";
    Start();
    // Two ticks let the download mode asked for at the start go through before the store is
    // opened.
    Frame();
    Frame();
    EXPECT_FALSE(Child(kUiGameStore));
    EXPECT_EQ(UiGameOpenStoreForTest(), 1u);
    EXPECT_TRUE(Child(kUiGameStore));
    EXPECT_FALSE(FrIsEnabled(Child(kUiGamePregame))) << "the pre-game waits behind the store";
}

TEST_F(UiGame, ScenariosOfTheScreens) {
    Start();
    Frame();
    Frame();

    // A creation request waits behind the cancel dialog: a load screen then
    // is ignored, and the screens below stay disabled.
    Notify(kUiGamePregame, kUiGameNotifyCreateRequest);
    // Plain "create" rather than "create keyed": the request goes out with a null key.
    EXPECT_TRUE(Logged("create"));
    EXPECT_TRUE(Child(kUiGameNetCancel));
    EXPECT_FALSE(FrIsEnabled(Child(kUiGamePregame)));
    // Bit 0 of the flags stands while a creation request is open. It is set here and must be clear
    // again once the creation screen is left at the end of the test.
    EXPECT_EQ(UiGameFlags(game) & 1, 1u);
    ShowLoadScreen();
    EXPECT_FALSE(Child(kUiGameLoadScreen));
    // The creation opens: the cancel dialog goes, the pre-game is told.
    FrPostUi<UI_MSG_CHAR_CREATE_OPEN>();
    EXPECT_FALSE(Child(kUiGameNetCancel));
    EXPECT_TRUE(Child(kUiGameCharCreate));
    EXPECT_TRUE(Logged("5:71"));
    EXPECT_EQ(UiGetScreenState(), kUiScreenCharCreate);
    // A second open from the server is logged and leaves the screen.
    const HFrame creation = Child(kUiGameCharCreate);
    FrPostUi<UI_MSG_CHAR_CREATE_OPEN>();
    EXPECT_EQ(Child(kUiGameCharCreate), creation);
    // Creation is left: the request ends.
    Notify(kUiGameCharCreate, kUiGameNotifyNo);
    EXPECT_EQ(UiGameFlags(game) & 1, 0u);
}

TEST_F(UiGame, AgentReportAndLoadScreen) {
    Start();
    // Connect flag bit 0: the load screen waits for the cinematic.
    g_log.clear();
    // Bit 0 comes in with the map load. The game view is already up beside the load screen, yet
    // the load screen has not heard message 70, which arrives only with the start of the
    // cinematic.
    EnterGame(1);
    EXPECT_TRUE(Child(kUiGameLoadScreen));
    EXPECT_FALSE(Logged("0:70"));
    EXPECT_TRUE(Logged("create 6 style 128"));
    FrPostUi<UI_MSG_CINEMATIC_START>(0);
    EXPECT_TRUE(Logged("0:70"));
    EXPECT_EQ(UiGetScreenState(), kUiScreenGame);
    // The last visited district is kept.
    EXPECT_TRUE(Logged("pref 3 2"));
    // Preference 3 took the language and this one takes the region, which are 2 and 1 in the
    // default world.
    EXPECT_TRUE(Logged("pref 4 1"));
    EXPECT_TRUE(Logged("pref 6 1"));
    // A second report from the server is logged and changes nothing.
    const HFrame view = Child(kUiGameView);
    FrPostUi<UI_MSG_AGENT_INIT_REPORTING>();
    EXPECT_EQ(Child(kUiGameView), view);
    // The handle alone would not show a second creation if the old frame had stayed, so the
    // creations are counted too.
    EXPECT_EQ(CountOf("create 6 style 128"), 1u);
    // Leaving is flagged for the screen-state answer.
    const uint32_t leave[2] = {1, 1};
    FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
    EXPECT_EQ(UiGetScreenState(), kUiScreenGameLeaving);
}

// Both values come from the server and are stored as preferences, so one bad value of the pair
// keeps both from being stored.
TEST_F(UiGame, DistrictsFromTheServerOutOfRangeAreNotKept) {
    struct Case {
        int32_t language, region;
        bool kept, nonInternational;
    };
    // Languages 0 and 17 pass while -1 and 18 do not; regions 0 and 6 pass while 7 does not. Among
    // the negative regions -2 is kept and -1 and -3 are refused. For -2 the language goes to
    // preference 3 but not to preference 5.
    const Case cases[] = {{0, 0, true, true},   {17, 6, true, true},   {3, -2, true, false},
                          {18, 1, false, false}, {-1, 1, false, false}, {2, 7, false, false},
                          {2, -1, false, false}, {2, -3, false, false}};
    for (const Case &c : cases) {
        Start();
        // Can be set after Start, because the machine asks for the district when the game is
        // entered.
        g_world.districtLanguage = c.language;
        g_world.districtRegion = c.region;
        g_log.clear();
        EnterGame();
        EXPECT_EQ(Logged("pref 3 " + std::to_string(c.language)), c.kept) << c.language << " " << c.region;
        EXPECT_EQ(Logged("pref 5 " + std::to_string(c.language)), c.nonInternational) << c.language << " " << c.region;
        FrDestroy(game);
        game = 0;
    }
}

// One machine runs through the whole table, so the rows depend on their order: "the same again" is
// refused only because the row before it was uploaded, and "a new level" differs from that same
// upload.
TEST_F(UiGame, SummaryUploadOnlyOfValidChangedSummaries) {
    Start();
    const int32_t notice[3] = {120, 0, 55};
    struct Case {
        const char *what;
        uint32_t equipment, profession, secondary, itemsValid, level;
        bool uploaded;
    };
    // The first four rows each spoil one fact of the valid summary. Profession 11 and secondary
    // profession 12 are refused, and so is a summary whose items are marked not valid.
    const Case cases[] = {
        {"no equipment", 0, 3, 2, 1, 10, false},
        {"a profession the server refuses", 1, 11, 2, 1, 10, false},
        {"a secondary profession the server refuses", 1, 3, 12, 1, 10, false},
        {"an item the summary cannot hold", 1, 3, 2, 0, 10, false},
        {"a valid summary", 1, 3, 2, 1, 10, true},
        {"the same again", 1, 3, 2, 1, 10, false},
        {"a new level", 1, 3, 2, 1, 11, true},
    };
    for (const Case &c : cases) {
        g_world.equipment = c.equipment;
        g_world.facts = UiSummaryFacts{};
        // Field 3 of the packed appearance holds the profession.
        g_world.facts.appearance = CharAppearanceEncodeField(3, c.profession);
        g_world.facts.secondaryProfession = c.secondary;
        g_world.facts.itemsValid = c.itemsValid;
        g_world.facts.level = c.level;
        g_world.facts.itemCount = 1;
        g_world.facts.itemIds[0] = 77;
        // Needed in each round: every upload here has the same length and key and so the same log
        // line, and an earlier one would pass for the present one.
        g_log.clear();
        FrPostUi<UI_MSG_MISSION_NOTICE>(notice);
        EXPECT_EQ(Logged("summary 42 for 1.2.3.4.0.0.0.0.0.0.0.0.0.0.0.0"), c.uploaded) << c.what;
    }
}

// What the live game cannot tell (the campaign; the professions and level
// while the controlled agent is not valid) stays as the played character's
// summary has it, rather than going up as zero.
TEST_F(UiGame, TheUploadKeepsWhatTheLiveGameCannotTell) {
    // The played character supplies campaign 3, level 7, secondary profession 2 and the flag. The
    // live game then reports only the appearance and one item, and the upload has to carry both
    // halves.
    Start();
    UiChSummary played{};
    UiChSummaryReset(&played, 40);
    played.appearance = CharAppearanceEncodeField(3, 3);
    played.campaign = 3;
    played.level = 7;
    played.secondaryProfession = 2;
    played.charFlag3 = 1;
    CArray<uint8_t> blob;
    UiChSummaryEncode(&played, &blob);
    UiPlayCharacter p{};
    p.summaryLength = blob.Count();
    std::copy(blob.begin(), blob.end(), p.summary);
    // Playing the character makes its encoded summary the one that later facts are laid over.
    Notify(kUiGamePregame, kUiGameNotifyPlay, reinterpret_cast<uintptr_t>(&p));
    g_world.factsOfEquipmentOnly = true;
    g_world.facts = UiSummaryFacts{};
    // The same profession as in the played summary, so what is new is item 77, and that makes the
    // summary worth uploading.
    g_world.facts.appearance = CharAppearanceEncodeField(3, 3);
    g_world.facts.itemCount = 1;
    g_world.facts.itemIds[0] = 77;
    // Emptied so that bytes found later can only come from the notice below.
    g_world.lastSummary.clear();
    const int32_t notice[3] = {120, 0, 55};
    FrPostUi<UI_MSG_MISSION_NOTICE>(notice);
    g_world.factsOfEquipmentOnly = false;
    // An ASSERT, because decoding makes no sense without an upload.
    ASSERT_FALSE(g_world.lastSummary.empty()) << "a changed summary goes up";
    UiChSummary sent{};
    uint32_t error = 0;
    ASSERT_TRUE(UiChSummaryDecode(&sent, uint32_t(g_world.lastSummary.size()), g_world.lastSummary.data(), &error));
    EXPECT_EQ(sent.campaign, 3u);
    EXPECT_EQ(sent.level, 7u);
    EXPECT_EQ(sent.secondaryProfession, 2u);
    EXPECT_EQ(sent.charFlag3, 1u);
    // The count is asserted before the first item is read.
    ASSERT_EQ(sent.items.Count(), 1u);
    EXPECT_EQ(sent.items[0].id, 77u);
}

TEST_F(UiGame, LoginFinished) {
    struct Case {
        uint32_t reconnect, offer;
    };
    // One round with neither dialog and one with both, which shows that the two can be open
    // together.
    for (const Case &c : {Case{0, 0}, Case{1, 1}}) {
        Start();
        // Set after Start, since the machine asks for both when the login is reported done.
        g_world.reconnect = c.reconnect;
        g_world.skillTextOffer = c.offer;
        g_log.clear();
        const uint32_t record = 0;  // the login record, handed over unread
        Notify(kUiGamePregame, kUiGameNotifyLoginDone, reinterpret_cast<uintptr_t>(&record));
        EXPECT_TRUE(Logged("apply account"));
        EXPECT_TRUE(Logged("5:80"));
        // Checked for equality, so a dialog that opens without cause fails as well.
        EXPECT_EQ(bool(Child(kUiGameReconnectLogin)), c.reconnect == 1);
        EXPECT_EQ(bool(Child(kUiGameSkillTextOffer)), c.offer == 1);
        if (c.reconnect) {
            // "Yes" takes the account's current character and reconnects.
            Notify(kUiGameReconnectLogin, kUiGameNotifyYes);
            EXPECT_TRUE(Logged("current character"));
            EXPECT_TRUE(Logged("chat log 1 0"));
            EXPECT_TRUE(Logged("reconnect"));
            EXPECT_FALSE(Child(kUiGameReconnectLogin));
        }
        FrDestroy(game);
        game = 0;
    }
}

// A text from the server must be in the encoded form that TextEncodeId produces. The message
// carries the address of the text pointer, hence the extra level of indirection.
TEST_F(UiGame, ServerNoticesThatAreNoTextAreDropped) {
    Start();
    const char16_t *raw = u"plain words";
    FrPostUi<UI_MSG_MISSION_SERVER_TEXT>(&raw);
    EXPECT_FALSE(Child(kUiGameNotice));
    const char16_t *text = TextEncodeId(47342);
    FrPostUi<UI_MSG_MISSION_SERVER_TEXT>(&text);
    EXPECT_TRUE(Child(kUiGameNotice));
    // The text is the second word. The same message with an encoded text does open the question,
    // as the travel scenario shows.
    const uintptr_t question[2] = {0, reinterpret_cast<uintptr_t>(raw)};
    FrPostUi<UI_MSG_PARTY_SUCCESS_NOTICE>(question);
    EXPECT_FALSE(Child(kUiGameQuestion));
}

TEST_F(UiGame, AgentReportWithoutALoadScreenIsSurvived) {
    Start();
    // Posted with neither a map load nor a load screen before it; the game view still replaces the
    // pre-game.
    FrPostUi<UI_MSG_AGENT_INIT_REPORTING>();
    EXPECT_TRUE(Child(kUiGameView));
    EXPECT_FALSE(Child(kUiGamePregame));
}

TEST_F(UiGame, TwoSwitchesInOneFrameSetTheLastModeOnceTwoTicksLater) {
    Start();
    // Uses up the mode change asked for by Start, so that the log afterwards holds only the two
    // switches.
    Frame();
    Frame();
    g_log.clear();
    ShowLoadScreen();  // mode 3 asked
    Leave(0);          // back to the pre-game: mode 1 asked
    // The count runs from the last request: nothing on this tick, mode 1 on the next, and mode 3
    // is dropped because it was replaced before its turn.
    Frame();
    EXPECT_FALSE(Logged("mode 1"));
    Frame();
    EXPECT_EQ(CountOf("mode 1"), 1u);
    EXPECT_FALSE(Logged("mode 3"));
    // Two further ticks would bring out a second, late setting of the mode.
    Frame();
    Frame();
    EXPECT_EQ(CountOf("mode 1"), 1u);
}

TEST_F(UiGame, LeavingTheGame) {
    struct Case {
        uint32_t reason;
        uint32_t reconnect;
        bool pregame, reconnectDialog, resultDialog;
    };
    // With a saved record reason 7 leads to the offer, while reason 0 goes straight to the
    // pre-game. Without a record, reasons 7 and 5 show a message over the pre-game and reason 1
    // shows none.
    const Case cases[] = {
        {7, 1, false, true, false},  // a saved record: the offer, no pre-game
        {7, 0, true, false, true},
        {5, 0, true, false, true},   // the reason shown after the pre-game
        {0, 1, true, false, false},
        {1, 0, true, false, false},
    };
    for (const Case &c : cases) {
        Start();
        g_world.reconnect = c.reconnect;
        EnterGame();
        g_log.clear();
        Leave(c.reason);
        // Matches by prefix because the state number is open here. It also proves that the
        // question was asked, without which the check below would pass for nothing.
        EXPECT_TRUE(std::any_of(g_log.begin(), g_log.end(),
                                [](const std::string &l) { return l.rfind("state while leaving", 0) == 0; }));
        EXPECT_FALSE(Logged("state while leaving 8")) << c.reason;
        EXPECT_FALSE(Child(kUiGameView));
        EXPECT_EQ(bool(Child(kUiGamePregame)), c.pregame) << c.reason;
        EXPECT_EQ(bool(Child(kUiGameReconnect)), c.reconnectDialog) << c.reason;
        EXPECT_EQ(bool(Child(kUiGameMessage)), c.resultDialog) << c.reason;
        if (c.reconnectDialog) {
            // "No" declines and logs out.
            Notify(kUiGameReconnect, kUiGameNotifyNo);
            EXPECT_TRUE(Logged("decline"));
            EXPECT_TRUE(Logged("logout"));
            // The pre-game was held back while the offer stood and opens only now that it is
            // declined.
            EXPECT_TRUE(Child(kUiGamePregame));
        }
        FrDestroy(game);
        game = 0;
    }
}

TEST_F(UiGame, TravelAndThePartyQuestion) {
    Start();
    // Outside a game: the wait dialog and the play request.
    const int32_t district[4] = {120, 2, 3, 4};
    FrPostUi<UI_MSG_TRAVEL_DISTRICT>(district);
    // The message gives map, region, language and number, while the play request takes the number
    // before the language, so 2, 3, 4 becomes "2 4 3".
    EXPECT_TRUE(Logged("play 120 2 4 3"));
    EXPECT_TRUE(Child(kUiGameNetWait));
    EXPECT_FALSE(FrIsEnabled(Child(kUiGamePregame)));
    // A copy, so it can be compared whatever the machine does with its own request afterwards.
    const TravelRequest kept = UiGameLastTravel(game);
    EXPECT_EQ(kept.mapId, 120u);
    EXPECT_EQ(kept.kind, kUiTravelToMap);
    // Cancelled: the screens come back and the travel is called off.
    Notify(kUiGameNetWait, kUiGameNotifyNo);
    EXPECT_TRUE(Logged("cancel play"));
    EXPECT_TRUE(Logged("travel cancelled"));
    EXPECT_FALSE(Child(kUiGameNetWait));
    EXPECT_TRUE(FrIsEnabled(Child(kUiGamePregame)));

    // Inside a game the party travels; the question re-sends the kept
    // request with confirm 0, or calls the travel off.
    g_world.inGame = 1;
    g_log.clear();
    FrPostUi<UI_MSG_TRAVEL_MAP_549>();
    // The first request asks for confirmation with 1; kind 1 and map 549 are what the question
    // later has to repeat.
    EXPECT_TRUE(Logged("party 1 549 confirm 1"));
    const uintptr_t question[2] = {0, reinterpret_cast<uintptr_t>(TextEncodeId(25))};
    FrPostUi<UI_MSG_PARTY_SUCCESS_NOTICE>(question);
    ASSERT_TRUE(Child(kUiGameQuestion));
    // Code 11 is the answer that goes ahead.
    Notify(kUiGameQuestion, 11);
    EXPECT_TRUE(Logged("party 1 549 confirm 0"));
    // Without this the confirmed line from the first answer would still be in the log and fail the
    // last check of the refusal.
    g_log.clear();
    FrPostUi<UI_MSG_PARTY_SUCCESS_NOTICE>(question);
    // Code 9 refuses: the travel is called off and no request goes out.
    Notify(kUiGameQuestion, 9);
    EXPECT_TRUE(Logged("travel cancelled"));
    EXPECT_FALSE(Logged("party 1 549 confirm 0"));
    // A pending travel goes to the base map, when there is one.
    g_log.clear();
    // The base map still has its default of 877, the map the services report as the current one,
    // so nothing may happen.
    FrPostUi<UI_MSG_TRAVEL_PENDING>();
    EXPECT_TRUE(g_log.empty());
    g_world.baseMap = 33;
    FrPostUi<UI_MSG_TRAVEL_PENDING>();
    // The world is still inside a game, so the party travels, and it does so with confirm 0 from
    // the start.
    EXPECT_TRUE(Logged("party 1 33 confirm 0"));
}

TEST_F(UiGame, ReconnectShow) {
    struct Case {
        uint32_t result;
        uint32_t reconnect;
        bool dialog, retry, logout;
    };
    // The result counts as much as the record: 5 offers a reconnect with a record and a retry
    // without one, 40 offers the retry even with a record, 1 without a record logs out, and 0 does
    // nothing.
    const Case cases[] = {
        {0, 1, false, false, false}, {5, 1, true, false, false},   {187, 1, true, false, false},
        {5, 0, false, true, false},  {1, 0, false, false, true},   {40, 1, false, true, false},
    };
    for (const Case &c : cases) {
        Start();
        g_world.reconnect = c.reconnect;
        g_log.clear();
        MsCliReconnectMsg m{};
        m.result = c.result;
        FrPostUi<UI_MSG_RECONNECT_SHOW>(&m);
        EXPECT_EQ(bool(Child(kUiGameReconnect)), c.dialog) << c.result;
        EXPECT_EQ(bool(Child(kUiGameRetry)), c.retry) << c.result;
        EXPECT_EQ(Logged("logout"), c.logout) << c.result;
        FrDestroy(game);
        game = 0;
    }
}

TEST_F(UiGame, ScreenStateAnswers) {
    Start();
    // The pre-game answers for itself.
    g_world.pregameState = 5;
    // A value unlike the default 3, which shows that the pre-game's own answer is passed on
    // unchanged.
    EXPECT_EQ(UiGetScreenState(), 5u);
    ShowLoadScreen();
    EXPECT_EQ(UiGetScreenState(), kUiScreenLoad);
    FrPostUi<UI_MSG_AGENT_INIT_REPORTING>();
    EXPECT_EQ(UiGetScreenState(), kUiScreenGame);
}

// "0aff" gives the bytes 10 and 255. A lone "-" stands for no bytes, and an odd digit at the end
// is ignored.
std::vector<uint8_t> FromHex(const std::string &hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The request of a play against the independent model of its five steps,
// over generated characters whose summaries the model encodes itself.
TEST_F(UiGame, PlayStartsTheRequestOfTheModel) {
    // The model runs as a separate Python process and prints one case per line; a failed run stops
    // the test and shows its output.
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_play_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The login region 1 in the current region 1 with district language 0.
    static constexpr UiCtlWorldQueries kWorld = {[] { return 1; }, [] { return 1; }, [] { return 0u; }};
    // The table is static because only its address is handed over, and it must outlive the uses of
    // it.
    UiCtlSetWorldQueries(&kWorld);
    Start();
    std::istringstream lines(run.output);
    std::string line;
    size_t cases = 0, districts = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string source, blobHex, keyHex, district;
        uint32_t map = 0, kind = 0, target = 0;
        // The eight fields are separated by blanks, so an empty one could not be read; that is why
        // the model writes "-" for no bytes. The reset-map option goes straight into the world,
        // where the machine asks for it.
        f >> source >> map >> g_world.resetmap >> blobHex >> kind >> target >> keyHex >> district;
        const std::vector<uint8_t> blob = FromHex(blobHex);
        // Checked before the copy into the fixed summary array, which has no bound of its own.
        ASSERT_LE(blob.size(), 64u);
        g_log.clear();
        if (source == "pregame") {
            UiPlayCharacter p{};
            p.summaryLength = uint32_t(blob.size());
            std::copy(blob.begin(), blob.end(), p.summary);
            Notify(kUiGamePregame, kUiGameNotifyPlay, reinterpret_cast<uintptr_t>(&p));
        } else {
            // The creation screen is put straight into its slot, without the request and open
            // message, since only its notification matters here. It is created again only when an
            // earlier case has closed it.
            if (!Child(kUiGameCharCreate))
                FrCreate(game, 0, kUiGameCharCreate, ScreenProc<kUiGameCharCreate>, 0, nullptr);
            // The summary is lent, not copied, by this struct; blob lives to the end of the round.
            const UiCreatedCharacter c{{}, u"Hero", map, uint32_t(blob.size()), blob.data()};
            Notify(kUiGameCharCreate, kUiGameNotifyCreated, reinterpret_cast<uintptr_t>(&c));
        }
        std::string want;
        if (kind == kUiTravelByKey) {
            const std::vector<uint8_t> key = FromHex(keyHex);
            want = "play key " + Key(key.data());
        } else if (district == "summary") {
            // The default district, when the login region (1) may share it.
            int32_t region = -3, language = -1;
            // Region -3 and language -1 are also what a request carries when it names no district.
            UiGetTravelDistrict(target, &region, &language);
            const bool shared = RegionCompatible(1, region);
            // Adds 1 for a shared district, so the last check can tell whether that branch was
            // reached at all.
            districts += shared;
            want = "play " + std::to_string(target) + " " + std::to_string(shared ? region : -3) + " 0 " +
                   std::to_string(shared ? language : -1);
        } else {
            // Here the model expects no district, so the region is -3 and the language -1.
            want = "play " + std::to_string(target) + " -3 0 -1";
        }
        EXPECT_TRUE(Logged(want)) << line << "\nwanted: " << want << "\ngot: " << (g_log.empty() ? "" : g_log.back());
        EXPECT_TRUE(Logged("chat log 1 0")) << line;
        ++cases;
    }
    UiCtlSetWorldQueries(nullptr);
    // Guards against a model that ends early or prints nothing, which would leave the loop with
    // little or nothing to check.
    EXPECT_EQ(cases, 600u);
    EXPECT_GT(districts, 0u) << "the model's cases reach the default district";
}

}  // namespace ui_game_test
