// The interface's start and end, the root frame and the frame-rate cap.
#include "Ui/UiApi.h"

#include <cstring>

#include "App/EvtApi.h"
#include "App/MainBlock.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Game/View/GvApi.h"
#include "Net/download/DnApi.h"
#include "Net/gc/GcApi.h"
#include "Platform/PlatApi.h"
#include "Text/TextApi.h"
#include "Ui/UiInt.h"

namespace {

constexpr uint32_t kDeviceErrorText = 58;
constexpr uint32_t kDeviceErrorLink = 6;
constexpr uint32_t kNoDeviceText = 59;
constexpr uint32_t kNoDeviceLink = 1;
// The capabilities taken from the device with the option "noshaders".
constexpr uint32_t kNoShadersMask = 0xC08000;
constexpr uint32_t kTextStringsPerFile = 1024;
constexpr uint32_t kUiLanguageRows[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 7, 9, 10};

struct UiState {
    bool started;
    bool root;
    bool mapView;          // the map view stands in for the start-up screen
    uint32_t startScreen;  // its frame while it shows
    MainStartBlock block;  // holds the password: wiped at the end
};
UiState g_ui;

}  // namespace

uint32_t UiStart(const MainStartBlock *startBlock) {
    ASSERT(startBlock);
    memcpy(&g_ui.block, startBlock, sizeof g_ui.block);
    HGrDevice device = nullptr;
    if (!UiCreateDevice(&device, g_ui.block.modifierChord)) {
        AlertShow(ConstTxtEmbGet(kNoDeviceText), kNoDeviceLink);
        if (device)
            HandleClose(HandleOf(device));
        EvtQuit();
        return 0;
    }
    EvtRegister(kEvtDeviceError, UiDeviceErrorHandler, 0);
    GrDeviceSetCurrent(device);
    if (ParamGetFlag(kParamNoShaders))
        GrDeviceClearWindowFlags(device, kNoShadersMask);
    // The frame system binds the device to the event context, which keeps
    // it as long as it runs, and registers its tick, render and input
    // handlers.
    UiFramesBegin(device);
    UiTextBegin();
    UiFontsDefine();
    EvtRegister(kEvtTick, UiTickHandler, 0);
    g_ui.started = true;
    // The option "map" shows that map in place of the start-up screen.
    // With "email", "password" and "character" (the start block holds
    // them; only the password must come from the options) the registered
    // game scene logs in and enters the game in its place.
    const char16_t *map = ParamGetString(kParamMap);
    const bool game = GvGetGameScene() && g_ui.block.email[0] && g_ui.block.password[0] && g_ui.block.character[0];
    g_ui.mapView = game || (map && *map);
    if (!g_ui.mapView)
        g_ui.startScreen = UiStartScreenBegin();
    else if (game ? !GvMapViewBeginGame(&g_ui.block) : !GvMapViewBegin(map))
        EvtQuit();
    HandleClose(HandleOf(device));  // the binding holds the device from here
    return 1;
}

void UiEnd() {
    if (g_ui.started) {
        if (g_ui.mapView)
            GvMapViewEnd();
        else
            UiStartScreenEnd(g_ui.startScreen);
        UiFramesEnd();
        EvtUnregister(kEvtDeviceError, UiDeviceErrorHandler);
        EvtUnregister(kEvtTick, UiTickHandler);
    }
    PlatWipe(&g_ui.block, sizeof g_ui.block);
    g_ui.started = false;
    g_ui.root = false;
    g_ui.startScreen = 0;
}

void UiCreateRoot() {
    g_ui.root = true;
}

uint32_t UiHasRoot() {
    return g_ui.root;
}

const MainStartBlock *UiGetStartBlock() {
    return g_ui.started ? &g_ui.block : nullptr;
}

void UiDeviceErrorHandler(EvtInfo *, const void *) {
    LogPrintf(2, "%s", ConstTxtEmbGet(kDeviceErrorText));
    AlertShow(ConstTxtEmbGet(kDeviceErrorText), kDeviceErrorLink);
    LogPrintf(2, "Driver internal error encountered.");
    EvtQuit();
}

void UiTextBegin() {
    TextSetFetchCallback(UiTextFetch, kTextStringsPerFile);
    // The interface's languages first, then the rest.
    for (uint32_t row : kUiLanguageRows)
        TextSetLanguageFiles(row, kConstTextFilesPerRow, ConstTextGetLanguageFiles(row));
}

void UiTextFetch(uint32_t fileId) {
    // Wanted now: the text cache polls the archive until the file is there.
    LogPrintf(0, "Ui: text string file %u wanted", fileId);
    DnQueueFiles(1, &fileId, kDnQueueUrgent);
}

void UiTickHandler(EvtInfo *, const void *payload) {
    uint32_t elapsed = 0;
    memcpy(&elapsed, payload, sizeof elapsed);
    TextPump(elapsed);
    TextBufferReleaseAll();
    // The root's per-frame services: the auth and game connections' buffered
    // messages (the keep-alive and whatever follows the hello) leave only
    // when the connection list runs, and the program connects to the auth
    // server at start-up, long before any screen asks for anything.
    if (g_ui.root)
        GcConnListService();
}

uint32_t FrameRateCapRule(uint32_t requested, uint32_t fps, uint32_t fpsLimit, uint32_t refresh) {
    uint32_t rate = requested ? requested : kUiMaxFrameRate;
    if (fps) {
        if (rate > fps)
            rate = fps;
    } else if (fpsLimit == 1) {
        if (rate >= 30)
            rate = 30;
    } else if (fpsLimit == 2) {
        if (rate >= 60)
            rate = 60;
    } else if (fpsLimit == 3) {
        if (refresh && rate > refresh)
            rate = refresh;
    }
    if (rate == 0 || rate > kUiMaxFrameRate)
        rate = kUiMaxFrameRate;
    if (rate < kUiMinFrameRate)
        rate = kUiMinFrameRate;
    return rate;
}

void FrameRateCap(uint32_t requested) {
    EvtSetFrameRate(FrameRateCapRule(requested, ParamGetInt(kParamFps), PrefGetValue(kPrefValueFpsLimit),
                                     GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamRefreshRate) : 0));
}
