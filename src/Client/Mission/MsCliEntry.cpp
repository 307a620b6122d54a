// The mission context's server messages: map entry (0x19b, 0x1a6), the
// instance flags, the chapter masks, the character name, the district and
// the values the server hands to other modules.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"

namespace {

// A player number is the index part of a character key (its low 28 bits):
// a larger own number names no player the character client can hold.
constexpr uint32_t kMsCliPlayerNumberBound = 0x10000000;

// The six environment files of the override, in argument order.
constexpr uint32_t kMsCliEnvOverrideFiles[6] = {158346, 277110, 33265, 277110, 277110, 158358};

// A map entry's stored part: refused whole when the map id is one the
// client's tables do not hold, so that no map is half entered.
bool MsCliEnterMap(const char *handler, uint32_t own, uint32_t mapId, uint32_t instanceType, uint32_t district,
                   uint32_t language, uint32_t observer) {
    if (!MsCliMapIdOk(mapId)) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: map id %u out of range, entry refused", handler, mapId);
        return false;
    }
    if (own >= kMsCliPlayerNumberBound) {
        LogRateLimited(2, __FILE__, __LINE__, "%s: own player number past 0x10000000, entry refused", handler);
        return false;
    }
    MsCliContext *context = MsCliGetContext();
    context->districtNumber = int32_t(district);
    context->districtLanguage = int32_t(language);
    context->ownPlayerNumber = own;
    context->mapId = mapId;
    context->instanceType = instanceType;
    // Only the reset clears the observing bit.
    if (observer) {
        context->missionState |= kMsCliStateObserving;
    } else {
        context->baseMapId = mapId;
        context->baseInstanceType = instanceType;
    }
    return true;
}

}  // namespace

void MsCliOnMsg19b(uint32_t own, uint32_t mapId, uint32_t instanceType, uint32_t district, uint32_t language,
                   uint32_t observer) {
    if (!MsCliEnterMap("MsCliOnMsg19b", own, mapId, instanceType, district, language, observer))
        return;
    MsCliGetContext()->gameFlags |= kMsCliGameEntryReceived;
    MsCliReadyStep();
}

void MsCliOnMsg1a6(uint32_t own, uint32_t mapId, uint32_t instanceType, uint32_t district, uint32_t language,
                   uint32_t observer, uint32_t mapFileId, const AgentPosition *start, uint32_t heading,
                   uint32_t startValue, const char16_t *name, const MsnMsgBlob<8> *serverTime) {
    if (!MsCliMapLoadOk("MsCliOnMsg1a6", mapFileId, *start) ||
        !MsCliEnterMap("MsCliOnMsg1a6", own, mapId, instanceType, district, language, observer))
        return;
    MsCliSetServerClock(serverTime->bytes);
    StrCopyW(MsCliGetContext()->characterName, name, kMsCliNameChars);
    const AgentPosition at{start->x, start->y, start->plane, 0};
    MsCliMapLoadStep(mapFileId, at, MsCliHeadingRadians(heading), startValue, 0);
}

void MsCliOnMsg173(uint32_t flags) {
    MsCliContext *context = MsCliGetContext();
    uint32_t state = context->missionState & ~(kMsCliStateFlagA | kMsCliStateFlagB | kMsCliStateFlagC);
    if (flags & 1)
        state |= kMsCliStateFlagA;
    if (flags & 2)
        state |= kMsCliStateFlagB;
    if (flags & 4)
        state |= kMsCliStateFlagC;
    context->missionState = state;
    if (!context->world->pathingInSync()) {
        LogRateLimited(2, __FILE__, __LINE__,
                       "Client pathing data out of sync with server.  You may observe your character 'warping' "
                       "during movement.");
        context->world->useServerPositions();
    }
    context->world->postUi(UI_MSG_INSTANCE_FLAGS_CHANGED, 0);
}

void MsCliOnMsg181(uint32_t mask3, uint32_t mask4, uint32_t mask1, uint32_t mask2) {
    // The server's bytes stand as they came until the masks are reset.
    MsCliContext *context = MsCliGetContext();
    context->chapterMasks[2] = int32_t(mask3 & 0xff);
    context->chapterMasks[3] = int32_t(mask4 & 0xff);
    context->chapterMasks[0] = int32_t(mask1 & 0xff);
    context->chapterMasks[1] = int32_t(mask2 & 0xff);
    context->world->postUi(UI_MSG_CHAPTERS_CHANGED, 0);
}

void MsCliOnMsg182(const char16_t *name) {
    StrCopyW(MsCliGetContext()->characterName, name, kMsCliNameChars);
}

void MsCliOnMsg189(uint32_t value) {
    MsCliGetContext()->eventNumber = value;
}

void MsCliOnMsg19c(uint32_t value) {
    MsCliGetContext()->world->setServerValue(value);
}

void MsCliOnMsg19d(uint32_t costume) {
    MsCliGetContext()->world->setMusicByCostume(costume);
}

void MsCliOnMsg191(uint32_t sourceTag, uint32_t targetTag, uint32_t milliseconds) {
    // The environment belongs to a loaded map.
    const MsCliWorld &world = *MsCliGetContext()->world;
    if (!world.mapLoaded()) {
        LogRateLimited(2, __FILE__, __LINE__, "MsCliOnMsg191: no map loaded, fade dropped");
        return;
    }
    world.envFade(sourceTag, targetTag, float(int32_t(milliseconds)) * 0.001f);
}

void MsCliOnMsg1ac(uint32_t mode) {
    const MsCliWorld &world = *MsCliGetContext()->world;
    if (mode == 0 || mode == 1)
        world.envOverrideSet(kMsCliEnvOverrideFiles, mode);
    else if (mode == 2)
        world.envOverrideClear();
}

void MsCliOnMsg1ad(uint32_t value) {
    MsCliContext *context = MsCliGetContext();
    context->world->enableItemFileNotify();
    context->serverValue = value;
}

void MsCliOnMsg1b2(uint32_t district) {
    MsCliContext *context = MsCliGetContext();
    context->districtNumber = int32_t(district);
    context->world->postUi(UI_MSG_DISTRICT_CHANGED, district);
}

void MsCliOnMsg1b3(uint32_t value16, uint32_t value8, uint32_t value32) {
    // The record lives for the post only; the signed fields keep their sign.
    const int32_t words[3] = {int16_t(value16), int8_t(value8), int32_t(value32)};
    MsCliGetContext()->world->postUi(UI_MSG_MISSION_NOTICE, UiWord<UI_MSG_MISSION_NOTICE>(words));
}
