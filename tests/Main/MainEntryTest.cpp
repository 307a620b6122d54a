// The main routine against a recording table of the entry points it calls,
// and once against the real ones inside a context driven by hand.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "App/InApi.h"
#include "App/InPriv.h"
#include "Main/MainApi.h"
#include "Net/download/DnApi.h"
#include "Main/MainServices.h"
#include "App/ParamApi.h"
#include "App/ParamPriv.h"
#include "App/PrefApi.h"
#include "App/PrefPriv.h"
#include "Base/os/OsApi.h"
#include "Base/files/File.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "Net/gc/GcApi.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiInt.h"

namespace {

// What the recording entry points saw and what they answer.
struct Recorder {
    // Each entry appends its name with its arguments in decimal, so comparing this list checks
    // which calls were made, their order and their values at once.
    std::vector<std::string> calls;
    // The defaults are the answers of a start that goes well; a test sets one of them to 0 to make
    // that step fail.
    uint32_t dnStart = 1, gcInit = 1, uiStart = 1;
    // 3 lies inside the accepted range 0 to 6, so by default the entry never asks for the
    // preference. The preference's answer is 4, a different number, so "InSetTerritory 4" can only
    // have come from it.
    int32_t territory = 3;
    uint32_t territoryPref = 4;
    uint32_t grMode = kGrModeWindowed;
    const MainStartBlock *uiBlock = nullptr;
    // Kept apart from the call list, which holds just "DnStart" without its arguments.
    uint32_t dnArgs[4] = {};
    // Only the address matters: grDeviceGetWindow hands it out and sndSetWindow compares what it
    // gets against it.
    uint32_t window = 0;  // stands for the interface's window
    uint32_t stopping = 0;
    // The composite data file's loads in turn (1 loaded, 0 missing or
    // corrupt; past the list: loaded) and whether its fetch succeeds.
    std::vector<uint32_t> cpsLoads;
    uint32_t dnFetch = 1;
};
// The table's entries are lambdas without captures, turned into plain function pointers, so this
// global is their only way to the recorder. Each test points it at its own recorder before the
// first call.
Recorder *g_r;

void Call(const std::string &name) {
    g_r->calls.push_back(name);
}
std::string N(uint32_t v) {
    return std::to_string(v);
}

// Three entries answer without leaving a record: evtIsStopping, grDeviceGetWindow and
// grDeviceGetMode. The expected lists therefore say nothing about when or how often they are
// asked. A new entry that should show up in the lists has to go through Call.
const MainServices kRecording = {
    .evtRegister = [](uint32_t type, EvtHandlerProc, int32_t priority) { Call("EvtRegister " + N(type) + " " + N(priority)); },
    .evtSetFrameRate = [](uint32_t fps) { Call("EvtSetFrameRate " + N(fps)); },
    .evtStop = [] { Call("EvtStop"); },
    .evtIsStopping = [] { return g_r->stopping; },
    .randomSetSeeds = [](uint32_t, uint32_t) { Call("RandomSetSeeds"); },
    .textSetSecuredIds = [](uint32_t count, const uint32_t *words) {
        // Compares the pointers, not the contents: the text module must be given the constant
        // table itself.
        EXPECT_EQ(words, ConstTextGetSecuredIds());
        Call("TextSetSecuredIds " + N(count));
    },
    .constTextGetSecuredIds = [] {
        Call("ConstTextGetSecuredIds");
        return ConstTextGetSecuredIds();
    },
    .modelSetKeepCaches = [](uint32_t flag) { Call("ModelSetKeepCaches " + N(flag)); },
    .inGetTerritory = [] {
        Call("InGetTerritory");
        return g_r->territory;
    },
    .inSetTerritory = [](uint32_t value) { Call("InSetTerritory " + N(value)); },
    .prefGetEnum = [](uint32_t index) {
        Call("PrefGetEnum " + N(index));
        return g_r->territoryPref;
    },
    .mainInstRunningInstalled = [] {
        Call("MainInstRunningInstalled");
        return 0u;
    },
    .dnStart = [](uint32_t installMode, uint32_t imageMode, uint32_t rebuild, uint32_t fqdn) {
        // The order here is the order EntryRunsEveryStepInOrder compares: install mode, image
        // mode, rebuild, fqdn.
        const uint32_t args[4] = {installMode, imageMode, rebuild, fqdn};
        memcpy(g_r->dnArgs, args, sizeof args);
        Call("DnStart");
        return g_r->dnStart;
    },
    .cpsDataLoad = [](uint32_t fileId) {
        Call("CpsDataLoad " + N(fileId));
        if (g_r->cpsLoads.empty())
            return 1u;
        // Each load takes one answer off the front. With {0, 1} the first load answers 0, the
        // second 1, and a third would find the list empty and answer 1 as well.
        const uint32_t loaded = g_r->cpsLoads.front();
        g_r->cpsLoads.erase(g_r->cpsLoads.begin());
        return loaded;
    },
    .fcDeleteFile = [](uint32_t fileId) { Call("FcDeleteFile " + N(fileId)); },
    .dnFetchFiles = [](uint32_t count, const uint32_t *ids) {
        Call("DnFetchFiles " + N(count) + " " + N(ids[0]));
        return g_r->dnFetch;
    },
    .exeSetExitCode = [](int code) { Call("ExeSetExitCode " + std::to_string(code)); },
    .fcGetClientPort = [] {
        Call("FcGetClientPort");
        return 6113u;
    },
    .gcInit = [](uint32_t port) {
        Call("GcInit " + N(port));
        return g_r->gcInit;
    },
    .uiStart = [](const MainStartBlock *block) {
        g_r->uiBlock = block;
        Call("UiStart");
        return g_r->uiStart;
    },
    .sndSetDeviceType = [](uint32_t type) { Call("SndSetDeviceType " + N(type)); },
    .sndSetGlobalVar = [](uint32_t id, int32_t value) { Call("SndSetGlobalVar " + N(id) + "=" + std::to_string(value)); },
    .grDeviceGetWindow = [](HGrDevice) { return static_cast<void *>(&g_r->window); },
    .sndSetWindow = [](void *window) { Call(window == &g_r->window ? "SndSetWindow ui" : "SndSetWindow other"); },
    .sndLoadCategoryFile = [](const char16_t *name) { Call("SndLoadCategoryFile " + N(FileIdFromName(name))); },
    .sndLoadEnvironmentFile = [](const char16_t *name) { Call("SndLoadEnvironmentFile " + N(FileIdFromName(name))); },
    .sndInit = [](uint32_t seed) { Call("SndInit " + N(seed)); },
    .uiCreateRoot = [] { Call("UiCreateRoot"); },
    .modelForceHighestLod = [](bool on) { Call("ModelForceHighestLod " + N(on)); },
    .modelSuppressImpostors = [](bool on) { Call("ModelSuppressImpostors " + N(on)); },
    .dnSplashClose = [] { Call("DnSplashClose"); },
    .prefFlushLocal = [] { Call("PrefFlushLocal"); },
    .uiStop = [] { Call("UiStop"); },
    .agShutdown = [](uint32_t final) { Call("AgShutdown " + N(final)); },
    .gcShutdown = [] { Call("GcShutdown"); },
    .cpsShutdown = [] {
        Call("CpsShutdown");
        // An arbitrary mark that nothing else in the table returns: "ModelShutdown 77" in the quit
        // list proves that this result is passed on to the model shutdown.
        return 77u;
    },
    .modelShutdown = [](uint32_t value) { Call("ModelShutdown " + N(value)); },
    .sndShutdown = [] { Call("SndShutdown"); },
    .grDeviceGetMode = [](HGrDevice) { return g_r->grMode; },
    .sndSetAppActive = [](uint32_t active) { Call("SndSetAppActive " + N(active)); },
    .uiSetFrameCap = [](uint32_t cap) { Call("UiSetFrameCap " + N(cap)); },
    .sndUpdate = [] {
        Call("SndUpdate");
        return 0u;
    },
    .agTick = [](int32_t elapsedMs) { Call("AgTick " + N(uint32_t(elapsedMs))); },
};

// The start event's payload: the header and a start block.
struct StartPayload {
    // The header has to come first and the block right behind it, because MainEntry receives the
    // address of the whole payload and the UI must end up with the address of the block.
    EvtStartHeader header{};
    MainStartBlock block{};
};

class MainRoutine : public testing::Test {
protected:
    void SetUp() override {
        // Must be set before the table is installed and used, since every recording entry writes
        // through g_r.
        g_r = &r;
        MainResetForTest();
        MainSetServicesForTest(&kRecording);
        ParamParseForTest(u"");
    }
    void TearDown() override {
        // A null table puts the real entry points back, so that later tests in the process do not
        // call into this fixture's recorder.
        MainSetServicesForTest(nullptr);
        MainResetForTest();
        ParamParseForTest(u"");
    }
    void Enter() {
        // The header states the size of the block alone, while the event info below states the
        // size of header and block together.
        payload.header.blockSize = sizeof payload.block;
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, kEvtStart, sizeof payload, &handled, nullptr};
        MainEntry(&info, &payload);
        EXPECT_EQ(handled, 0u);
    }
    // The calls after the first n (the steps that always run).
    std::vector<std::string> CallsFrom(const std::string &first) const {
        // The match is on the whole recorded text, arguments included, and the matching call is
        // the first element of the result. If the call was never made the result is empty, so a
        // comparison with a non-empty list fails instead of passing by accident.
        for (size_t i = 0; i < r.calls.size(); ++i) {
            if (r.calls[i] == first)
                return {r.calls.begin() + i, r.calls.end()};
        }
        return {};
    }
    // Sends one 32-bit value as the payload. The handlers read it in their own way: as the active
    // flag for an activation, as the elapsed milliseconds for a tick.
    void Event(void (*handler)(EvtInfo *, const void *), uint32_t type, uint32_t value = 0) {
        uint32_t handled = 0;
        EvtInfo info{kEvtInfoLive, type, sizeof value, &handled, nullptr};
        handler(&info, &value);
        EXPECT_EQ(handled, 0u) << "the main routine's handlers never mark an event handled";
    }

    Recorder r;
    // A member and not a local of Enter, so that the address kept in uiBlock still points at a
    // live block when a test compares it afterwards.
    StartPayload payload;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(MainRoutine, EntryRunsEveryStepInOrder) {
    // The last three options surface in dnArgs. No sound option is given, so the expected list has
    // no SndSetDeviceType or SndSetGlobalVar between UiStart and SndSetWindow.
    ParamParseForTest(u"-lodfull -image -repair -fqdn");
    Enter();
    const Calls expected = {
        "EvtRegister 6 0", "EvtRegister 0 0", "EvtRegister 36 0", "EvtRegister 27 0", "EvtRegister 1 0",
        "EvtSetFrameRate 60", "RandomSetSeeds", "ConstTextGetSecuredIds", "TextSetSecuredIds 100298",
        "ModelSetKeepCaches 1", "InGetTerritory", "MainInstRunningInstalled", "DnStart", "CpsDataLoad 13290",
        "FcGetClientPort", "GcInit 6113", "UiStart", "SndSetWindow ui", "SndLoadCategoryFile 175192",
        "SndLoadEnvironmentFile 175191",
        "SndInit 0", "UiCreateRoot", "ModelForceHighestLod 1", "ModelSuppressImpostors 1", "DnSplashClose",
    };
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(r.uiBlock, &payload.block) << "the UI gets the start block behind the header";
    // The first 1 is the opposite of the 0 that mainInstRunningInstalled answers; the other three
    // come from the options.
    const uint32_t dnArgs[4] = {1, 1, 1, 1};  // not installed, image, repair, fqdn
    EXPECT_EQ(memcmp(r.dnArgs, dnArgs, sizeof dnArgs), 0);
}

// The composite data file comes from the file servers: one that is missing
// or corrupt is dropped and fetched again once; only when it still cannot be
// had does the start stop, with a failure code and no assertion.
TEST_F(MainRoutine, AMissingOrCorruptCompositeDataFileIsFetchedAgainOnce) {
    const Calls going = {"FcGetClientPort", "GcInit 6113", "UiStart"};
    const Calls stop = {"ExeSetExitCode 1", "EvtStop"};
    // Takes its first list by value, so the shared lists below can be used in several rows without
    // changing.
    auto join = [](Calls a, const Calls &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The beginning common to the three rows whose first load fails. The bad file is deleted
    // before the fetch, and the fetch asks for exactly that one id.
    const Calls fetched = {"DnStart", "CpsDataLoad 13290", "FcDeleteFile 13290", "DnFetchFiles 1 13290"};
    const struct {
        const char *what;
        std::vector<uint32_t> loads;
        uint32_t fetch;
        Calls tail;
    } cases[] = {
        {"intact", {1}, 1, join({"DnStart", "CpsDataLoad 13290"}, going)},
        {"fetched again intact", {0, 1}, 1, join(join(fetched, {"CpsDataLoad 13290"}), going)},
        {"the fetch fails", {0}, 0, join(fetched, stop)},
        {"fetched again corrupt", {0, 0}, 1, join(join(fetched, {"CpsDataLoad 13290"}), stop)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        r.calls.clear();
        // For {0, 0} the first load fails, the file is deleted and fetched, the second load fails
        // too, and the start ends with the exit code and EvtStop. A second fetch would add calls
        // to the list and fail the comparison.
        r.cpsLoads = c.loads;
        r.dnFetch = c.fetch;
        r.uiStart = 0;  // the tail ends at the UI's start
        Enter();
        EXPECT_EQ(CallsFrom("DnStart"), c.tail);
    }
}

TEST_F(MainRoutine, EarlyExitsStopWhereTheStepFailed) {
    // The failures do not all end alike: a failed DnStart or GcInit is followed by EvtStop, while
    // a failed UiStart is simply the last call.
    const struct {
        uint32_t dnStart, gcInit, uiStart;
        Calls tail;  // from DnStart on
    } cases[] = {
        {0, 1, 1, {"DnStart", "EvtStop"}},
        {1, 0, 1, {"DnStart", "CpsDataLoad 13290", "FcGetClientPort", "GcInit 6113", "EvtStop"}},
        {1, 1, 0, {"DnStart", "CpsDataLoad 13290", "FcGetClientPort", "GcInit 6113", "UiStart"}},
    };
    for (const auto &c : cases) {
        // One recorder serves all rows, so the calls of the row before have to go first; otherwise
        // CallsFrom would find the earlier DnStart.
        r.calls.clear();
        r.dnStart = c.dnStart;
        r.gcInit = c.gcInit;
        r.uiStart = c.uiStart;
        Enter();
        // The three answers print as one group of digits that names the row: 011 is the failed
        // download start, 101 the failed GcInit, 110 the failed UI start.
        EXPECT_EQ(CallsFrom("DnStart"), c.tail) << c.dnStart << c.gcInit << c.uiStart;
    }
}

TEST_F(MainRoutine, QuitEndsTheModulesInReverse) {
    // The entry has not run in this test, so the list also shows that the quit handler calls every
    // step without checking which ones were started.
    Event(MainShutdownHandler, kEvtQuit);
    // CpsShutdown has to come before ModelShutdown, which takes its result.
    EXPECT_EQ(r.calls, (Calls{"PrefFlushLocal", "UiStop", "AgShutdown 1", "GcShutdown", "CpsShutdown",
                              "ModelShutdown 77", "SndShutdown"}));
}

TEST_F(MainRoutine, EveryQuitStepIsSafeWhenItsStartNeverRan) {
    // From here on the handler calls the real modules, none of which this test has started.
    MainSetServicesForTest(nullptr);
    LogCapture log;
    EXPECT_NO_THROW(Event(MainShutdownHandler, kEvtQuit));
    EXPECT_NO_THROW(Event(MainShutdownHandler, kEvtQuit)) << "and safe twice";
    EXPECT_EQ(UiGetStartBlock(), nullptr);
    // UiContextGet asserts when there is no context, whereas the getters around it answer null,
    // hence the different check.
    EXPECT_ASSERTS(UiContextGet()) << "the stop destroyed the UI context";
    EXPECT_EQ(GcGetContext(), nullptr);
    EXPECT_NE(log.Take().find("Main: game modules ended"), std::string::npos);
}

TEST_F(MainRoutine, SoundDeviceComesFromTheFirstGivenOption) {
    // The place in the command line does not decide. In "-sndwinmm -mute" the second option gives
    // device type 3, yet -sndwinmm beside -sndfastbuf gives its variable and type 1. The rows show
    // -nosound beating -sndasio, and -dsound and -sndwinmm each beating -sndfastbuf, which alone
    // sets a variable and leaves the device type untouched.
    const struct {
        const char16_t *options;
        Calls sound;
    } cases[] = {
        {u"", {}},
        {u"-nosound -sndasio", {"SndSetDeviceType 4"}},
        {u"-sndwinmm -mute", {"SndSetDeviceType 3"}},
        {u"-dsound -sndfastbuf", {"SndSetDeviceType 2"}},
        {u"-sndasio", {"SndSetGlobalVar 805469162=1", "SndSetDeviceType 1"}},
        {u"-sndwinmm -sndfastbuf", {"SndSetGlobalVar 808525008=1", "SndSetDeviceType 1"}},
        {u"-sndfastbuf", {"SndSetGlobalVar 1668284175=1"}},
    };
    for (const auto &c : cases) {
        ParamParseForTest(c.options);
        r.calls.clear();
        Enter();
        Calls sound;
        for (const auto &call : r.calls) {
            // rfind with position 0 can match only at the start, so this is a prefix test. It
            // keeps the device type and the variables and leaves out SndSetWindow, which is called
            // whatever the options are.
            if (call.rfind("SndSet", 0) == 0 && call.rfind("SndSetWindow", 0) != 0)
                sound.push_back(call);
        }
        EXPECT_EQ(sound, c.sound) << std::string(c.options, c.options + std::char_traits<char16_t>::length(c.options));
        // Index 0 is UiStart, then come the sound calls, then SndSetWindow, then the category
        // file. With -sndasio there are two sound calls, so the file is expected at index 4. A
        // sound call made later would shift it.
        EXPECT_EQ(CallsFrom("UiStart").at(sound.size() + 2), "SndLoadCategoryFile 175192")
            << "chosen right after the UI start, before the sound files";
    }
}

TEST_F(MainRoutine, ARegionOutsideZeroToSixIsReplacedByThePreference) {
    const struct {
        int32_t territory;
        bool replaced;
    } cases[] = {{-1, true}, {-7, true}, {0, false}, {6, false}, {7, true}, {INT32_MAX, true}};
    for (const auto &c : cases) {
        r.calls.clear();
        r.territory = c.territory;
        Enter();
        const Calls tail = CallsFrom("InGetTerritory");
        const Calls want = c.replaced ? Calls{"InGetTerritory", "PrefGetEnum 21", "InSetTerritory 4"}
                                      : Calls{"InGetTerritory"};
        // Compares only as many calls as are wanted; the check after it makes sure that the next
        // step follows at once, so a region in range shows no PrefGetEnum or InSetTerritory.
        EXPECT_EQ(Calls(tail.begin(), tail.begin() + want.size()), want) << c.territory;
        EXPECT_EQ(tail.at(want.size()), "MainInstRunningInstalled");
    }
}

TEST_F(MainRoutine, ActivationActsOnlyInFullScreenFocusAlwaysAndOnlyOnChange) {
    // The recorder starts in windowed mode, where the activation event is ignored but the focus
    // event below is not.
    Event(MainActivationHandler, kEvtActivate, 1);
    EXPECT_TRUE(r.calls.empty()) << "windowed: activation changes nothing";
    EXPECT_EQ(MainIsActive(), 0u);
    Event(MainFocusHandler, kEvtFocus);
    Event(MainFocusHandler, kEvtFocus);
    EXPECT_EQ(r.calls, (Calls{"SndSetAppActive 1", "UiSetFrameCap 0"})) << "two focus events change the state once";
    Event(MainBlurHandler, kEvtBlur);
    // The repeated blur must add nothing: the list from the first "SndSetAppActive 0" on holds
    // just the one pair.
    Event(MainBlurHandler, kEvtBlur);
    EXPECT_EQ(CallsFrom("SndSetAppActive 0"), (Calls{"SndSetAppActive 0", "UiSetFrameCap 60"}));

    r.calls.clear();
    r.grMode = kGrModeFullScreen;
    // Any value other than zero means active: 7 is recorded as 1.
    Event(MainActivationHandler, kEvtActivate, 7);
    Event(MainActivationHandler, kEvtActivate, 0);
    // Without a device the activation is ignored, as in a window. The four calls expected below
    // come from the two full-screen events alone.
    r.grMode = kGrModeNoDevice;
    Event(MainActivationHandler, kEvtActivate, 1);
    EXPECT_EQ(r.calls, (Calls{"SndSetAppActive 1", "UiSetFrameCap 0", "SndSetAppActive 0", "UiSetFrameCap 60"}));
    r.calls.clear();
    // The last event that counted was the deactivation in full screen, so the tick sets the cap to
    // 60 and not to 0.
    Event(MainTickHandler, kEvtTick, 16);
    EXPECT_EQ(r.calls, (Calls{"UiSetFrameCap 60", "SndUpdate", "AgTick 16"}))
        << "the tick keeps the inactive cap, runs the sound update and steps the agents by the frame's time";
}

TEST(UiSetFrameCap, ActiveAndInactiveRatesFollowTheOptionThePreferenceAndTheDisplay) {
    struct Case {
        const char16_t *options;
        uint32_t fpsLimit, refresh;
        uint32_t active, inactive;
    };
    // In every row the inactive rate is the smaller of the active rate and 60: 100 gives 60, 25
    // stays 25. The active rate is the option if given, else the preference's limit, held between
    // 15 and 400. Limit 3 follows the display, so 75 gives 75, and a refresh rate of 0 leaves the
    // 400.
    const Case cases[] = {
        {u"", 0, 0, 400, 60},       {u"-fps=20", 0, 0, 20, 20},  {u"-fps=10", 0, 0, 15, 15},
        {u"-fps=100", 1, 0, 100, 60}, {u"", 1, 0, 30, 30},      {u"", 2, 0, 60, 60},
        {u"", 3, 75, 75, 60},       {u"", 3, 0, 400, 60},      {u"-fps=500", 0, 0, 400, 60},
        {u"-fps=25", 2, 0, 25, 25},   // the option wins over the preference, active or not
    };
    // Still needed although this test checks no calls: the entries copied from kRecording write to
    // it.
    Recorder r;
    g_r = &r;
    GrRecorder backEnd;
    GrRecorderScope scope(&backEnd);
    HGrDevice display = GrDeviceCreate(kDdiTypeDx8, 0, nullptr);
    ASSERT_TRUE(display);
    GrDeviceSetMode(display, kGrModeWindowed);
    MainServices services = kRecording;
    // The one real entry in the copied table, so that the cap reaches the event system's frame
    // rate, where EvtGetFrameRate can read it back.
    services.uiSetFrameCap = MainRealServices().uiSetFrameCap;
    MainSetServicesForTest(&services);
    PrefResetForTest();
    PrefLoad();
    for (const Case &c : cases) {
        ParamParseForTest(c.options);
        PrefSetValueForTest(kPrefValueFpsLimit, c.fpsLimit);
        GrDeviceSetModeParam(display, kGrModeWindowed, kGrParamRefreshRate, c.refresh);
        // Puts the state back to inactive, so that MainSetActive(1) is a change again in each row.
        MainResetForTest();
        MainSetActive(1);
        EXPECT_EQ(EvtGetFrameRate(), c.active) << c.fpsLimit << " " << c.refresh;
        MainSetActive(0);
        EXPECT_EQ(EvtGetFrameRate(), c.inactive) << c.fpsLimit << " " << c.refresh;
        // 1 is a rate no row expects, so the check after the tick passes only if the tick has set
        // the cap itself.
        EvtSetFrameRate(1);
        uint32_t elapsed = 16, handled = 0;
        EvtInfo info{kEvtInfoLive, kEvtTick, 4, &handled, nullptr};
        MainTickHandler(&info, &elapsed);
        EXPECT_EQ(EvtGetFrameRate(), c.inactive) << "the tick applies the cap again";
    }
    // The clamp of the rule itself.
    EXPECT_EQ(FrameRateCapRule(0, 0, 0, 0), 400u);
    EXPECT_EQ(FrameRateCapRule(1000, 0, 0, 0), 400u);
    EXPECT_EQ(FrameRateCapRule(5, 0, 0, 0), 15u);
    EXPECT_EQ(FrameRateCapRule(10, 0, 0, 0), 15u);
    EXPECT_EQ(FrameRateCapRule(20, 0, 1, 0), 20u) << "FpsLimit 1 acts only from 30 up";
    EXPECT_EQ(FrameRateCapRule(50, 0, 2, 0), 50u) << "FpsLimit 2 acts only from 60 up";
    // The device is closed while the recording back end, a local of this test, is still alive.
    HandleClose(HandleOf(display));
    PrefResetForTest();
    ParamParseForTest(u"");
    // The table is a local too, so it is taken out before the test returns.
    MainSetServicesForTest(nullptr);
    MainResetForTest();
    EvtResetForTest();
}

namespace {

uint64_t g_perf = 3000000000ull;
// Every reading moves the clock by 10 units, so time goes forward even within a frame. FakeTick
// divides by 10000, which makes 10000 units one millisecond, and the tests' steps of 20 * 10000
// are 20 ms.
uint64_t FakePerf() { return g_perf += 10; }
uint32_t FakeTick() { return static_cast<uint32_t>(g_perf / 10000); }
uint64_t FakeFileTime() { return 0x01DA000000000000ull; }
// Returns at once: time moves only by readings and by the steps the test adds, so the run does not
// depend on the machine's speed.
void FakeSleep(uint32_t) {}
void FakePump(ExePumpProc) {}
void FakeStop() {}
const EvtPlatform kFakeHost = {FakePerf, FakeTick, FakeFileTime, FakeSleep, FakeSleep, FakePump, FakePump, FakeStop};

// Probe is a plain event handler with no data of its own, so it leaves what it saw in these
// globals for the test to check.
EvtContext *g_game;
const uint32_t *g_textBits;
uint32_t g_textCount;
std::vector<TextString> g_probeStrings;
char16_t g_textFile[3];
void TextProbeCallback(void *, const char16_t *) {}
void Probe(EvtInfo *, const void *) {
    g_game = EvtGetContext();
    g_textBits = TextGetSecuredIds(&g_textCount);
    // Only the first tick does this part; the string added at the end of the handler is what marks
    // it as done.
    if (g_probeStrings.empty()) {
        // The fetch callback and the strings per file are installed: a row
        // can be registered, and a string of it asks for its file.
        FileIdToName(4242, g_textFile);
        const FileName names[] = {g_textFile};
        TextSetLanguageFiles(16, 1, names);
        TextSetLanguage(16);
        // Asks for a string of the row just registered, which leads to the log line about file
        // 4242 that the test looks for at its end.
        TextDecodeRequest(TextEncodeId(3), TextProbeCallback, nullptr);
        TextSetLanguage(0);
    }
    // One string a frame: the tick gives its buffers back to the pool, and
    // the one handed out last is the first reused.
    g_probeStrings.push_back(TextEncodeId(1));
}

}  // namespace

TEST(MainRoutineReal, StartsAndQuitsThroughTheRealEntryPoints) {
    TempDir dir;
    // Set before anything is loaded, so that settings kept under the user's configuration folder
    // are looked up in the temporary directory.
    EnvScope config("XDG_CONFIG_HOME", dir.Path());
    // The start's auth connection looks its server up without asking DNS.
    EnvScope strict("VD_RESOLVE_STRICT", "1");
    EnvScope hosts("VD_HOSTS", dir.Path() + "/hosts");
    InResetForTest();
    MainInitInstaller();
    // The screens' pre-game needs the client modules this start does not
    // register: its row stays an empty frame.
    UiGameSetScreenProcForTest(kUiGamePregame, FrDefProc);
    // An installation whose recorded region is out of range.
    OsRegKey *product = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
    OsRegWriteString(product, u"Path", u"\\opt\\Vd");
    // 9 is outside 0 to 6, so the start has to replace it; the preference is at its default here,
    // and the region reads 0 afterwards.
    OsRegWriteDword(product, u"Territory", 9);
    PrefResetForTest();
    PrefLoad();
    ParamParseForTest(u"-nosound");
    EvtResetForTest();
    EvtSetPlatformForTest(&kFakeHost);
    // No archive and no file server here: the downloader is off, so its
    // start-up check lets the start go on at once.
    DnEnable(0);
    // The interface's graphics device: a recording back end stands for the
    // Direct3D one.
    GrDdiResetForTest();
    GrRecorder backEnd;
    GrRecorderScope backEndScope(&backEnd);

    MainStartBlock block{};
    StrCopyW(block.email, u"player@example.com", 256);
    LogCapture log;
    // Takes the bare block, without the header the fixture builds by hand. The entry does not run
    // yet: the pump below delivers the start event.
    EvtRunContext(MainEntry, sizeof block, &block);
    EvtSchedulerPump(FakeTick(), 1);  // the start event
    EXPECT_EQ(EvtGetFrameRate(), 60u);
    ASSERT_NE(UiGetStartBlock(), nullptr);
    EXPECT_EQ(std::u16string(UiGetStartBlock()->email), u"player@example.com");
    EXPECT_EQ(ModelGetKeepCaches(), 1u);
    ASSERT_NE(GcGetContext(), nullptr);
    EXPECT_EQ(InGetTerritory(), 0) << "the preference replaced the recorded region";
    EXPECT_EQ(UiHasRoot(), 1u);
    // The front end's start: the UI context, the adapter check's device id
    // (the recording back end reports none), the camera's preferences kept
    // for the game camera (their defaults).
    EXPECT_NE(UiContextGet(), nullptr);
    EXPECT_EQ(PrefGetEnum(kPrefEnumLastDevice), 0u);
    ASSERT_NE(UiGetStartCamera(), nullptr);
    EXPECT_EQ(UiGetStartCamera()->fieldOfView, 75.0f);
    EXPECT_FLOAT_EQ(UiGetStartCamera()->rotationSpeed, 1.0f);
    // The test runs outside any event, so it makes the game's context current by hand for the
    // registration and clears it again afterwards. Probe reports the context it ran in, which must
    // be the same one.
    PropSetContext(GcGetContext()->prop);
    EvtRegister(kEvtTick, Probe, -1);
    PropSetContext(nullptr);

    // At 60 frames a second a frame takes about 16.7 ms, so a step of 20 ms makes the next one
    // due.
    g_perf += 20 * 10000ull;
    EvtSchedulerPump(FakeTick(), 1);  // one frame: the tick applies the inactive cap
    EXPECT_EQ(g_game, GcGetContext());
    EXPECT_EQ(g_textCount, kTextIdCount);
    EXPECT_EQ(g_textBits, ConstTextGetSecuredIds());
    EXPECT_EQ(EvtGetFrameRate(), 60u);
    g_perf += 20 * 10000ull;
    EvtSchedulerPump(FakeTick(), 1);
    // One string for each of the two frames pumped, so the count also proves that the probe ran
    // once in each.
    ASSERT_EQ(g_probeStrings.size(), 2u);
    EXPECT_EQ(g_probeStrings[0], g_probeStrings[1]);

    // Only asks for the end; the modules shut down when the next pump delivers the quit event,
    // which is why the clock is moved once more.
    EvtStop();
    g_perf += 20 * 10000ull;  // past the paced frame's period
    EvtSchedulerPump(FakeTick(), 1);  // the quit frame
    EXPECT_EQ(EvtContextCountForTest(), 0u);
    EXPECT_EQ(UiGetStartBlock(), nullptr);
    EXPECT_ASSERTS(UiContextGet()) << "the stop destroyed the UI context";
    EXPECT_EQ(GcGetContext(), nullptr);
    const std::string lines = log.Take();
    // The built-in portal binds.
    const size_t portal = lines.find("Portal initialized = 1");
    const size_t ended = lines.find("Main: game modules ended");
    // Both positions are checked before they are compared: npos is the largest value, so a missing
    // end line alone would still satisfy the order check.
    EXPECT_NE(portal, std::string::npos) << lines;
    EXPECT_NE(ended, std::string::npos) << lines;
    EXPECT_LT(portal, ended);
    EXPECT_NE(lines.find("Ui: text string file 4242 wanted"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Sound failed to init"), std::string::npos) << "-nosound asks for no device";

    EXPECT_FALSE(GrDeviceExists()) << "the event context released the interface's device";

    OsRegCloseKey(product);
    // From here on the globals the start touched are put back for later tests, among them the host
    // functions, the parsed options and the replaced screen procedure.
    EvtSetPlatformForTest(nullptr);
    EvtResetForTest();
    ParamParseForTest(u"");
    PrefResetForTest();
    ModelResetForTest();
    SndResetForTest();
    InResetForTest();
    UiGameSetScreenProcForTest(kUiGamePregame, nullptr);
}
