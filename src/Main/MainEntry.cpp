// The main routine: the handler of the game context's start event, which
// brings the game up in order, the quit handler, which takes it down in
// reverse, and the activation handlers, which lower the frame rate and the
// sound focus while the game is in the background.
//
// Every step of the quit handler is safe when its start never ran: the
// early exits of the start (a failed start-up check, server client or UI)
// quit through the same handler.
//
// Thread rules: everything here runs on the game context's thread; the
// active flag needs no lock.
#include <cstring>

#include "App/EvtApi.h"
#include "App/InApi.h"
#include "Main/MainApi.h"
#include "Main/MainServices.h"
#include "Main/MainTestRows.h"
#include "Platform/PlatApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/files/File.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Sound/SndApi.h"
#include "Game/View/GvApi.h"
#include "Net/download/DnApi.h"
#include "Net/filecache/FcApi.h"
#include "Net/gc/GcApi.h"
#include "Text/TextApi.h"
#include "Ui/UiApi.h"

namespace {

constexpr uint32_t kMainFrameRate = 60;
// The cap of the inactive application; 0 asks for the active game's.
constexpr uint32_t kInactiveFrameRate = 60;
constexpr int32_t kTerritoryLast = 6;
// The longest frame the event system reports.
constexpr uint32_t kMainMaxFrameMs = 600000;

// The agents step once a frame, unless the map view's walk steps them on its
// own frame times (it stands in for the server's clock as well) or the game
// scene's avatars step them.
void TickAgents(int32_t elapsedMs) {
    if (!GvWalkRunning() && !GvGameRunning())
        AgTick(elapsedMs);
}

const MainServices kReal = {
    .evtRegister = EvtRegister,
    .evtSetFrameRate = EvtSetFrameRate,
    .evtStop = EvtStop,
    .evtIsStopping = EvtIsStopping,
    .randomSetSeeds = RandomSetSeeds,
    .textSetSecuredIds = TextSetSecuredIds,
    .constTextGetSecuredIds = ConstTextGetSecuredIds,
    .modelSetKeepCaches = ModelSetKeepCaches,
    .inGetTerritory = InGetTerritory,
    .inSetTerritory = InSetTerritory,
    .prefGetEnum = PrefGetEnum,
    .mainInstRunningInstalled = MainInstRunningInstalled,
    .dnStart = DnStart,
    .cpsDataLoad = CpsDataLoad,
    .fcDeleteFile = FcDeleteFile,
    .dnFetchFiles = DnFetchFiles,
    .exeSetExitCode = ExeSetExitCode,
    .fcGetClientPort = FcGetClientPort,
    .gcInit = GcInit,
    .uiStart = UiStart,
    .sndSetDeviceType = SndSetDeviceType,
    .sndSetGlobalVar = SndSetGlobalVar,
    .grDeviceGetWindow = GrDeviceGetWindow,
    .sndSetWindow = SndSetWindow,
    .sndLoadCategoryFile = SndLoadCategoryFile,
    .sndLoadEnvironmentFile = SndLoadEnvironmentFile,
    .sndInit = SndInit,
    .uiCreateRoot = UiCreateRoot,
    .modelForceHighestLod = ModelForceHighestLod,
    .modelSuppressImpostors = ModelSuppressImpostors,
    .dnSplashClose = DnSplashClose,
    .prefFlushLocal = PrefFlushLocal,
    .uiStop = UiStop,
    .agShutdown = AgRemoveAll,
    .gcShutdown = GcShutdown,
    .cpsShutdown = CpsShutdown,
    .modelShutdown = ModelShutdown,
    .sndShutdown = SndShutdown,
    .grDeviceGetMode = GrDeviceGetMode,
    .sndSetAppActive = SndSetAppActive,
    .uiSetFrameCap = UiSetFrameCap,
    .sndUpdate = SndUpdate,
    .agTick = TickAgents,
};
const MainServices *g_services = &kReal;

const MainServices &S() {
    return *g_services;
}

// The application's active flag, written only on the context's thread.
uint32_t g_active = 0;

// The sound device from the options: the first row whose option is given
// wins.
constexpr uint32_t kKeepDevice = 0xFFFFFFFF;
struct SoundOptionRow {
    uint32_t option;
    uint32_t deviceType;  // kKeepDevice: unchanged
    uint32_t variable;    // 0: none; else set to 1 before the device type
};
constexpr SoundOptionRow kSoundOptions[] = {
    {kParamNoSound, kSndDeviceOff, 0},
    {kParamMute, kSndDeviceSilent, 0},
    {kParamDsound, kSndDeviceDirectSound, 0},
    {kParamSndAsio, kSndDeviceKit, 0x30027BEA},
    {kParamSndWinMm, kSndDeviceKit, 0x30311CD0},
    {kParamSndFastBuf, kKeepDevice, 0x636FFF0F},
};

uint32_t HashWord(uint32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));  // little-endian, whatever the host
    return HashBytes(bytes, sizeof bytes);
}

// The context's generator, seeded from the calendar time of the context's
// event time (started from the real time by the start event).
void MainSeedRandom() {
    const uint64_t f = TimeGetFileTime();
    const uint32_t low = static_cast<uint32_t>(f);
    const uint32_t high = static_cast<uint32_t>(f >> 32);
    const uint32_t a = static_cast<uint32_t>(f >> 10) ^ ~low;
    const uint32_t b = ~high ^ low;
    S().randomSetSeeds(HashWord(a), HashWord(b));
}

// A region outside 0..6 (or none) is replaced by the territory preference.
void MainCheckTerritory() {
    const int32_t territory = S().inGetTerritory();
    if (territory < 0 || territory > kTerritoryLast)
        S().inSetTerritory(S().prefGetEnum(kPrefEnumTerritory));
}

void MainChooseSoundDevice() {
    for (const SoundOptionRow &row : kSoundOptions) {
        if (!ParamGetFlag(row.option))
            continue;
        if (row.variable)
            S().sndSetGlobalVar(row.variable, 1);
        if (row.deviceType != kKeepDevice)
            S().sndSetDeviceType(row.deviceType);
        return;
    }
}

void MainStartSound() {
    char16_t categories[3];
    char16_t environments[3];
    FileIdToName(kSndCategoryFileId, categories);
    FileIdToName(kSndEnvironmentFileId, environments);
    S().sndLoadCategoryFile(categories);
    S().sndLoadEnvironmentFile(environments);
    S().sndInit(0);
}

// The composite data file is downloaded data: one that is missing or does
// not parse is dropped from the archive (both its forms) and fetched again,
// once, before anything else starts. 0 when it still cannot be had: the
// splash showed why, and the program ends with a failure code.
uint32_t LoadCompositeData() {
    const uint32_t id = kMdlCompositeFileId;
    if (S().cpsDataLoad(id))
        return 1;
    S().fcDeleteFile(id);
    if (S().dnFetchFiles(1, &id) && S().cpsDataLoad(id))
        return 1;
    LogPrintf(2, "Main: the composite data file %u could not be fetched intact", id);
    return 0;
}

uint32_t CapRequest() {
    return g_active ? 0 : kInactiveFrameRate;
}

}  // namespace

void MainEntry(EvtInfo *info, const void *payload) {
    ASSERT(info->size >= sizeof(EvtStartHeader) + sizeof(MainStartBlock));
    const auto *block =
        reinterpret_cast<const MainStartBlock *>(static_cast<const uint8_t *>(payload) + sizeof(EvtStartHeader));

    S().evtRegister(kEvtQuit, MainShutdownHandler, 0);
    S().evtRegister(kEvtActivate, MainActivationHandler, 0);
    S().evtRegister(kEvtFocus, MainFocusHandler, 0);
    S().evtRegister(kEvtBlur, MainBlurHandler, 0);
    S().evtRegister(kEvtTick, MainTickHandler, 0);
    S().evtSetFrameRate(kMainFrameRate);
    MainSeedRandom();
#if VD_TEST_BUILD
    MainSupplyTestRows(PlatGetEnv("VD_TEST_SKILL"));
    MainSupplyTestMap(PlatGetEnv("VD_TEST_MAP"));
    MainSupplyTestLocation(PlatGetEnv("VD_TEST_LOCATION"));
#endif
    S().textSetSecuredIds(kTextIdCount, S().constTextGetSecuredIds());
    S().modelSetKeepCaches(1);
    MainCheckTerritory();

    const uint32_t installMode = S().mainInstRunningInstalled() == 0;
    const uint32_t rebuild = ParamGetFlag(kParamUpdate) || ParamGetFlag(kParamRepair);
    if (!S().dnStart(installMode, ParamGetFlag(kParamImage), rebuild, ParamGetFlag(kParamFqdn))) {
        S().evtStop();
        return;
    }
    if (!LoadCompositeData()) {
        S().exeSetExitCode(1);
        S().evtStop();
        return;
    }
    if (!S().gcInit(S().fcGetClientPort())) {
        S().evtStop();
        return;
    }
    // A failed UI start has shown its message and asked the context to quit.
    if (!S().uiStart(block))
        return;
    // The devices open their output on the interface's window.
    S().sndSetWindow(S().grDeviceGetWindow(nullptr));
    MainChooseSoundDevice();
    MainStartSound();
    S().uiCreateRoot();
    if (ParamGetFlag(kParamLodFull)) {
        S().modelForceHighestLod(true);
        S().modelSuppressImpostors(true);
    }
    S().dnSplashClose();
}

void MainShutdownHandler(EvtInfo *, const void *) {
    S().prefFlushLocal();
    S().uiStop();
    S().agShutdown(1);
    S().gcShutdown();
    S().modelShutdown(S().cpsShutdown());
    S().sndShutdown();
    LogPrintf(1, "Main: game modules ended");
}

void MainActivationHandler(EvtInfo *info, const void *payload) {
    if (S().grDeviceGetMode(nullptr) != kGrModeFullScreen)
        return;
    uint32_t active = 0;
    if (info->size >= sizeof active)
        memcpy(&active, payload, sizeof active);
    MainSetActive(active);
}

void MainFocusHandler(EvtInfo *, const void *) {
    MainSetActive(1);
}

void MainBlurHandler(EvtInfo *, const void *) {
    MainSetActive(0);
}

void MainTickHandler(EvtInfo *info, const void *payload) {
    // Every frame, so that a change of the fps option's effect or of the
    // FpsLimit preference takes effect at the next one.
    S().uiSetFrameCap(CapRequest());
    S().sndUpdate();
    // The agents step once a frame: the display clock follows the server's.
    uint32_t elapsed = 0;
    if (info->size >= sizeof elapsed)
        memcpy(&elapsed, payload, sizeof elapsed);
    S().agTick(static_cast<int32_t>(elapsed < kMainMaxFrameMs ? elapsed : kMainMaxFrameMs));
}

void MainSetActive(uint32_t active) {
    const uint32_t flag = active != 0;
    if (g_active == flag)
        return;
    g_active = flag;
    S().sndSetAppActive(flag);
    S().uiSetFrameCap(CapRequest());
}

uint32_t MainIsActive() {
    return g_active;
}

const MainServices &MainRealServices() {
    return kReal;
}

#if VD_TEST_BUILD
void MainSetServicesForTest(const MainServices *services) {
    g_services = services ? services : &kReal;
}

void MainResetForTest() {
    g_active = 0;
}
#endif
