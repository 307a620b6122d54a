// The cinematic client's context (slot 12): the script collected from the
// server's chunks, the running cinematic and the switches of the world into
// and out of cinematic mode, the handlers of the cinematic messages, the
// camera the game view takes each frame while a cinematic runs, the skip
// request and the reset between maps. Every handler's fields come from the
// server: a message that needs a running cinematic and finds none is
// logged and dropped.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Prop.h"
#include "Client/Cinematic/CiCliInt.h"
#include "Client/Cinematic/CiCliScript.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Map/MapApi.h"
#include "Net/download/DnApi.h"

namespace {

void (*g_ciAvatarsBegin)() = nullptr;
void (*g_ciAvatarsEnd)() = nullptr;

void CiRealPostUi(uint32_t code, uintptr_t data) {
    FrSendUiMsg(code, data, nullptr);
}

void CiRealAvatarsBegin() {
    if (g_ciAvatarsBegin)
        g_ciAvatarsBegin();
}

void CiRealAvatarsEnd() {
    if (g_ciAvatarsEnd)
        g_ciAvatarsEnd();
}

constexpr CiCliClientWorld kCiRealClientWorld = {
    CiRealPostUi,       MapGetId,        MapSetCinematicMode, CiRealAvatarsBegin,
    CiRealAvatarsEnd,   DnSetCinematicMode, CiCliMsgSend105,  CiCliScriptCreate,
};
const CiCliClientWorld *g_ciWorld = &kCiRealClientWorld;

void *CiCliCreate() {
    AgRegisterType(kCiCliAgentType, CiCliAgentCreate);
    return new CiCliContext;
}

void CiCliDestroy(void *value) {
    auto *context = static_cast<CiCliContext *>(value);
    // The context goes with its program or its game: the modes the
    // cinematic switched are the leave-game reset's to restore.
    CiCliScriptDestroy(context->script);
    delete context;
}

// The context a server message works on; null (with a line) without one.
CiCliContext *CiContextFor(const char *handler) {
    CiCliContext *context = CiCliFindContext();
    if (!context)
        LogPrintf(2, "%s: no cinematic client in this context, dropped", handler);
    return context;
}

// The running cinematic's script; null (with a line) when none runs.
CiCliScript *CiRunningFor(const char *handler) {
    CiCliContext *context = CiContextFor(handler);
    if (!context)
        return nullptr;
    if (!context->script)
        LogRateLimited(2, __FILE__, __LINE__, "CiCliApi.cpp: %s without a running cinematic, dropped", handler);
    return context->script;
}

void CiBegin(CiCliContext *context, uint32_t startValue) {
    const CiCliClientWorld &w = *g_ciWorld;
    CiCliScriptSaveGameState(context->script);
    context->begun = true;
    w.mapCinematicMode(1);
    w.avatarsBegin();
    w.postUi(UI_MSG_CINEMATIC_START, startValue);
    w.downloaderCinematicMode(1);
}

void CiEnd(CiCliContext *context, bool notify) {
    const CiCliClientWorld &w = *g_ciWorld;
    // A cinematic that never began switched nothing: switching the modes
    // off would hand the avatars a shadow level nobody saved and the
    // downloader its requests a second time.
    const bool begun = context->begun;
    CiCliScriptRestoreVolumes(context->script);
    if (begun) {
        w.mapCinematicMode(0);
        w.avatarsEnd();
    }
    CiCliScript *script = context->script;
    context->script = nullptr;
    context->begun = false;
    context->cameraLogged = false;
    CiCliScriptDestroy(script);
    if (notify)
        w.postUi(UI_MSG_CINEMATIC_END, 0);
    if (begun)
        w.downloaderCinematicMode(0);
}

// A new cinematic while one runs: the old one ends as if aborted.
void CiReplaceRunning(CiCliContext *context) {
    if (!context->script)
        return;
    LogRateLimited(0, __FILE__, __LINE__, "Cinematic already running (map #%d)", int32_t(g_ciWorld->mapId()));
    CiCliScriptAbort(context->script);
    CiEnd(context, true);
}

bool CiFinite(const float *v, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

}  // namespace

void CiCliModuleRegister() {
    // Start-up runs on one thread, before the first context is made.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AgModuleRegister();
    PropRegisterCreate(kCiCliPropSlot, CiCliCreate);
    PropRegisterDestroy(kCiCliPropSlot, CiCliDestroy);
}

void CiCliInstallCinematicAvatars(void (*begin)(), void (*end)()) {
    g_ciAvatarsBegin = begin;
    g_ciAvatarsEnd = end;
}

CiCliContext *CiCliFindContext() {
    return static_cast<CiCliContext *>(PropGet(kCiCliPropSlot));
}

uint32_t CiCliIsCinematicActive() {
    const CiCliContext *context = CiCliFindContext();
    return context && context->script ? 1 : 0;
}

uint32_t CiCliGetCinematicAgent() {
    const CiCliContext *context = CiCliFindContext();
    return context ? context->cinematicAgent : 0;
}

void CiCliUpdateCamera(float cameraPos[3], float lookAt[3], float seconds, float *fov, uint32_t *flags) {
    *flags = 0;
    CiCliContext *context = CiCliFindContext();
    if (!context || !context->script) {
        LogRateLimited(2, __FILE__, __LINE__, "CiCliApi.cpp: a cinematic camera without a running cinematic");
        return;
    }
    CiCliScript *script = context->script;
    CiCliScriptAdvance(script, seconds);
    // Until it begins the script has no start camera: the view keeps its own.
    if (context->begun) {
        float position[3], target[3], angle;
        uint32_t cameraFlags = 0;
        CiCliScriptGetCamera(script, position, target, &angle, &cameraFlags);
        *flags = cameraFlags;
        if (CiFinite(position, 3) && CiFinite(target, 3) && std::isfinite(angle)) {
            for (uint32_t i = 0; i < 3; ++i) {
                cameraPos[i] = position[i];
                lookAt[i] = target[i];
            }
            *fov = angle;
        } else if (!context->cameraLogged) {
            // Keys from the server can put the camera nowhere; the frame
            // keeps the game camera rather than draw from infinity.
            context->cameraLogged = true;
            LogRateLimited(2, __FILE__, __LINE__, "Cinematic camera unusable (map #%d): the game camera stays",
                           int32_t(g_ciWorld->mapId()));
        }
    } else if (CiCliScriptGetFlags(script) & kCiScriptLookAtMoving) {
        *flags = 2;
    }
    if ((CiCliScriptGetFlags(script) & kCiScriptEnding) && CiCliScriptEventCount(script) == 0) {
        *flags |= 1;
        CiEnd(context, true);
    }
}

void CiCliRequestSkip() {
    if (CiCliIsCinematicActive())
        g_ciWorld->sendSkip();
}

void CiCliReset() {
    CiCliContext *context = CiCliFindContext();
    if (!context)
        return;
    if (context->script)
        CiEnd(context, false);
    ArrayDestroy(&context->scriptBuffer);
    context->scriptTooLong = false;
    context->cinematicAgent = 0;
}

// ---------------------------------------------------------------------------
// Server messages
// ---------------------------------------------------------------------------
void CiCliOnMsg100() {
    CiCliContext *context = CiContextFor("CiCliOnMsg100");
    if (context && context->script)
        CiCliScriptAbort(context->script);
}

void CiCliOnMsg101(uint32_t a, uint32_t b) {
    CiCliContext *context = CiContextFor("CiCliOnMsg101");
    if (!context || !context->script || !(CiCliScriptGetFlags(context->script) & kCiScriptStateSaved))
        return;
    const CiCliMsgSignal signal{a, b};
    g_ciWorld->postUi(UI_MSG_CINEMATIC_SIGNAL, UiWord<UI_MSG_CINEMATIC_SIGNAL>(&signal));
}

void CiCliOnMsg102(uint32_t scene) {
    CiCliScript *script = CiRunningFor("CiCliOnMsg102");
    if (!script)
        return;
    if (scene >= script->scenes.size()) {
        LogRateLimited(2, __FILE__, __LINE__, "CiCliOnMsg102: scene %u of a script with %u, dropped", scene,
                       uint32_t(script->scenes.size()));
        return;
    }
    CiCliScriptPlayScene(script, scene);
}

void CiCliOnMsg103(uint32_t flag) {
    CiCliContext *context = CiContextFor("CiCliOnMsg103");
    if (!context)
        return;
    CiReplaceRunning(context);
    context->script = g_ciWorld->createScript(nullptr, 0);
    ArrayTruncate(&context->scriptBuffer, 0);
    context->scriptTooLong = false;
    CiBegin(context, 0);
    if (flag)
        g_ciWorld->postUi(UI_MSG_CINEMATIC_QUICK_START, 0);
}

void CiCliOnMsg104(uint32_t token, uint32_t agentId, const char16_t *name) {
    if (CiCliScript *script = CiRunningFor("CiCliOnMsg104"))
        CiCliScriptBindActor(script, token, agentId, name);
}

void CiCliOnMsg105() {
    CiCliScript *script = CiRunningFor("CiCliOnMsg105");
    if (!script)
        return;
    CiCliContext *context = CiCliFindContext();
    // A second begin would save the game's state over the saved one: the
    // avatars' shadow level and the sound volumes would end as the
    // cinematic set them.
    if (context->begun) {
        LogRateLimited(2, __FILE__, __LINE__, "CiCliOnMsg105: the cinematic has begun already, dropped");
        return;
    }
    CiBegin(context, 1);
}

void CiCliOnMsg106(uint32_t count, const uint8_t *bytes) {
    CiCliContext *context = CiContextFor("CiCliOnMsg106");
    if (!context)
        return;
    CiReplaceRunning(context);
    CArray<uint8_t> &buffer = context->scriptBuffer;
    if (count > 0) {
        if (context->scriptTooLong)
            return;
        if (uint64_t(buffer.count) + count > kCiCliMaxScriptBytes) {
            LogRateLimited(2, __FILE__, __LINE__, "CiCliOnMsg106: a cinematic script past %u bytes, dropped",
                           kCiCliMaxScriptBytes);
            context->scriptTooLong = true;
            ArrayDestroy(&buffer);
            return;
        }
        // Chunks are larger than the growth step, which would make every
        // chunk move the whole script: the room at least doubles instead.
        const uint32_t need = buffer.count + count;
        if (need > buffer.capacity)
            ArrayGrow(&buffer, need > 2 * buffer.capacity ? need : 2 * buffer.capacity, buffer.count);
        ArrayAppendBytes(&buffer, bytes, count);
        return;
    }
    if (context->scriptTooLong) {
        context->scriptTooLong = false;
        return;
    }
    context->script = g_ciWorld->createScript(buffer.data, buffer.count);
    ArrayTruncate(&buffer, 0);
}

void CiCliOnMsg107() {
    if (CiCliScript *script = CiRunningFor("CiCliOnMsg107"))
        CiCliScriptSetEnding(script);
}

#if VD_TEST_BUILD
void CiCliSetWorldForTest(const CiCliClientWorld *world) {
    static CiCliClientWorld test;
    if (!world) {
        g_ciWorld = &kCiRealClientWorld;
        return;
    }
    test = kCiRealClientWorld;
    auto take = [](auto &member, auto replacement) {
        if (replacement)
            member = replacement;
    };
    take(test.postUi, world->postUi);
    take(test.mapId, world->mapId);
    take(test.mapCinematicMode, world->mapCinematicMode);
    take(test.avatarsBegin, world->avatarsBegin);
    take(test.avatarsEnd, world->avatarsEnd);
    take(test.downloaderCinematicMode, world->downloaderCinematicMode);
    take(test.sendSkip, world->sendSkip);
    take(test.createScript, world->createScript);
    g_ciWorld = &test;
}
#endif
