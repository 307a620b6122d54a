// The interface's start and stop, the root frame, the adapter check and the
// device-error handler.
#include "Ui/UiApi.h"

#include <cstring>

#include "App/EvtApi.h"
#include "App/MainBlock.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Sound/SndApi.h"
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
constexpr int32_t kLanguageChosenLast = 10;
// The markup text's inline image and its art size, view position, placed
// size and offset.
constexpr uint32_t kTextImageFileId = 192402;
constexpr FrSize kTextImageArt = {16, 16}, kTextImageSize = {16, 16};
constexpr FrPoint kTextImageView = {0, 0}, kTextImageOffset = {0, 3};
constexpr uint32_t kFormFileId = 96337;


struct UiState {
    bool started;
    bool root;
    bool devicePassed;     // the steps after the adapter check ran
    bool mapView;          // the map view stands in for the screens
    HFrame rootFrame;
    UiStartCamera camera;  // read at start, for the game camera
    MainStartBlock block;  // holds the password: wiped at the stop
};
UiState g_ui;

float Percent(uint32_t value) {
    return float(value) * 0.01f;
}

// Step 8: the first language of 0..10 a slot accepts when the wanted one is
// refused.
void SelectLanguage(int32_t wanted, uint32_t slot) {
    if (UiLanguageTrySelect(wanted, slot, nullptr))
        return;
    for (int32_t language = 0; language <= kLanguageChosenLast; ++language) {
        if (UiLanguageTrySelect(language, slot, nullptr))
            return;
    }
}

}  // namespace

uint32_t UiStart(const MainStartBlock *startBlock) {
    ASSERT(startBlock);
    // 1. The UI context and the contexts registered with it.
    UiContextCreate();
    // 2. The start block, whole.
    memcpy(&g_ui.block, startBlock, sizeof g_ui.block);
    g_ui.started = true;
    // 3. The graphics device and its display mode.
    HGrDevice device = nullptr;
    if (!UiCreateDevice(&device, g_ui.block.modifierChord)) {
        AlertShow(ConstTxtEmbGet(kNoDeviceText), kNoDeviceLink);
        if (device)
            HandleClose(HandleOf(device));
        EvtQuit();
        return 0;
    }
    // 4. The adapter check.
    if (!UiCheckAdapter(device)) {
        HandleClose(HandleOf(device));
        EvtQuit();
        return 0;
    }
    g_ui.devicePassed = true;
    // 5. Device errors end the game.
    EvtRegister(kEvtDeviceError, UiOnDriverError, 0);
    // 6. The current device.
    GrDeviceSetCurrent(device);
    if (ParamGetFlag(kParamNoShaders))
        GrDeviceClearWindowFlags(device, kNoShadersMask);
    // 7. The frame system binds the device to the event context, which keeps
    // it as long as it runs, and registers its tick, render and input
    // handlers.
    UiFramesBegin(device);
    // 8. The interface and audio languages.
    SelectLanguage(int32_t(PrefGetEnum(kPrefEnumLanguage)), 0);
    SelectLanguage(int32_t(PrefGetFlag(kPrefFlagLanguageAudioMatchText) ? PrefGetEnum(kPrefEnumLanguage)
                                                                          : PrefGetEnum(kPrefEnumLanguageAudio)),
                   1);
    // 9. The text files and their download hook; the per-frame text pump.
    UiTextBegin();
    EvtRegister(kEvtTick, UiTickHandler, 0);
    // 10. The interface scale.
    FrSetUiSize(int32_t(PrefGetValue(kPrefValueUiScale)));
    // 11. The sound system plays on the game window; the binding holds the
    // device from here.
    SndSetWindow(GrDeviceGetWindow(device));
    HandleClose(HandleOf(device));
    // 12. "noui": the interface hidden one level, and no avatars shown.
    if (ParamGetFlag(kParamNoUi)) {
        FrShowInterface(0);
        AvHideBegin();
    }
    // 13. The default keys.
    UiSetDefaultKeys();
    // 14. Post-processing.
    if (g_ui.block.postProcess)
        PostProcInit();
    // 15. The graphics and sound settings the main routine gathered.
    UiApplyStartSettings(&g_ui.block);
    // 16. Impostors and the model effect file (when the archive holds it).
    ImpostorSystemInit();
    if (FileIdExists(nullptr, kMdlEffectFileId, 0))
        ModelEffectsLoad(kMdlEffectFileId, nullptr);
    // 17, 18. Fonts and text styles.
    UiFontsDefine();
    // 19. The markup text's inline image.
    const FileIdName image(kTextImageFileId);
    CtlTextMlSetBullet(image.name, &kTextImageArt, &kTextImageView, &kTextImageSize, &kTextImageOffset);
    // 20. The form file, own data of the road's world (when the archive
    // holds it; FrFormLoadFile logs a file it cannot read).
    const FileIdName forms(kFormFileId);
    FrFormLoadFile(forms.name);

    // The option "map" shows that map in place of the screens; else the
    // screens, which the root builds next, serve the captures and the input
    // script.
    const char16_t *map = ParamGetString(kParamMap);
    g_ui.mapView = map && *map;
    if (!g_ui.mapView)
        UiCaptureBegin();
    else if (!GvMapViewBegin(map))
        EvtQuit();
    return 1;
}

void UiStop() {
    if (g_ui.started && g_ui.devicePassed) {
        if (g_ui.mapView)
            GvMapViewEnd();
        if (g_ui.rootFrame)
            FrDestroy(g_ui.rootFrame);
        if (!g_ui.mapView)
            UiCaptureEnd();
        CtlTextMlSetBullet(nullptr, nullptr, nullptr, nullptr, nullptr);
        EvtUnregister(kEvtDeviceError, UiOnDriverError);
        EvtUnregister(kEvtTick, UiTickHandler);
        SndSetWindow(nullptr);
        PostProcShutdown();
        ImpostorSystemShutdown();
        UiFramesEnd();
    }
    UiContextDestroy();
    PlatWipe(&g_ui.block, sizeof g_ui.block);
    g_ui = UiState{};
}

void UiCreateRoot() {
    ASSERT(!g_ui.rootFrame);
    g_ui.root = true;
    if (!g_ui.devicePassed)
        return;
    g_ui.rootFrame = FrCreate(0, 0, 0, UiRootProc, 0, u"Root");
    FrSetForm(g_ui.rootFrame, u"SCREEN");
}

uint32_t UiMapViewShown() {
    return g_ui.mapView ? 1 : 0;
}

uint32_t UiHasRoot() {
    return g_ui.root;
}

const MainStartBlock *UiGetStartBlock() {
    return g_ui.started ? &g_ui.block : nullptr;
}

const UiStartCamera *UiGetStartCamera() {
    return g_ui.started ? &g_ui.camera : nullptr;
}

void UiOnDriverError(EvtInfo *, const void *) {
    AlertShow(ConstTxtEmbGet(kDeviceErrorText), kDeviceErrorLink);
    LogPrintf(2, "Driver internal error encountered.");
    EvtQuit();
}

void UiSetDefaultKeys() {
    FrSetKeyMap(kConstKeyCount, ConstKeyGetDefaultBindings());
}

void UiApplyStartSettings(const MainStartBlock *block) {
    // 1. The map's display.
    MapSetPref(kUiMapPrefReflection, block->reflections);
    MapSetPref(kUiMapPrefTerrain, block->terrainQuality);
    MapSetPref(kUiMapPrefHighDetail, block->noLod != 0);
    // 2. The camera's field of view and rotation speed wait for the game
    // camera; they are kept for it.
    g_ui.camera.fieldOfView = float(PrefGetEnum(kPrefEnumCameraFov));
    g_ui.camera.rotationSpeed = Percent(PrefGetEnum(kPrefEnumCameraRotationSpeed));
    // 3. The avatars' shadows.
    AvShadowSetLevel(block->shadowQuality);
    // 4. Sound: every volume in percent.
    SndSetMasterVolume(Percent(block->volMaster));
    SndSetVolume(kUiSndMusic, Percent(block->volMusic));
    SndSetVolume(kUiSndBackground, Percent(block->volBackground));
    SndSetVolume(kUiSndEffects, Percent(block->volEffect));
    SndSetVolume(kUiSndDialogue, Percent(block->volDialog));
    SndSetVolume(kUiSndInterface, Percent(block->volUi));
    SndSetQuality(int32_t(block->soundQuality));
    // Stereo optimisation: the devices' output held to two speakers.
    SndSetSpeakerOverride(block->soundOptimizeStereo);
    SndSetHardware3d(block->soundHardware3d);
    SndSetEnvironmentEffects(block->soundEax);
    SndSetPlayInBackground(block->soundGlobalFocus);
    // 5. Texture detail, windowed and full screen.
    for (uint32_t set : {kGrModeWindowed, kGrModeFullScreen})
        GrDeviceSetModeParam(nullptr, set, kGrParamTextureLod, block->textureLod);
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
