// Link positions of models (where a weapon, a projectile's launch or a
// streak's edge hangs), and the effects' table of outside queries.
#include "App/PrefApi.h"
#include "Avatar/AvFxInt.h"
#include "Net/download/DnApi.h"

namespace {

// The link positions of one query: empty between calls, so that a query
// that re-enters another is caught.
CArray<Vec3> &FxLinkScratch() {
    static CArray<Vec3> scratch = [] {
        CArray<Vec3> a;
        ArrayInit(&a, 21);
        return a;
    }();
    return scratch;
}

// Fills the scratch with the model's link positions of the id; the caller
// empties it.
uint32_t FxLinkFill(HModel model, uint32_t linkId, CArray<Vec3> *scratch) {
    ASSERTMSG(scratch->count == 0, "AvUtil: link position scratch in use");
    ModelGetLinkLocations(model, linkId, scratch, nullptr);
    return scratch->count;
}

void FxTerrainLine(const Vec3 &from, const Vec3 &to, CArray<Vec3> *out) {
    if (MapIsLoaded())
        MapQueryTerrainLine(from, to, out);
}

uint32_t FxSunElevation(float *radians) {
    MapEnvSunRecord sun{};
    MapGetEnvRecord(1, &sun);
    *radians = sun.elevation;
    return MapIsLoaded();
}

void FxLightRecord(AvLightRecord *out) {
    MapGetEnvRecord(0, out);
}

uint32_t FxShadowCapable() {
    if (GrDeviceGetCurrentId() == 0xFFFFFFFFu)
        return 0;  // no device: blobs only
    return (GrDeviceGetParam(nullptr, kGrParamCaps) & 0x80000u) ? 1u : 0u;
}

uint32_t FxShadowQuality() {
    return PrefGetValue(kPrefValueShadowQuality);
}

void FxAttachStreak(uint32_t kind, HModel model, float seconds) {
    AvStreakCreate(kind, model, seconds, kAvStreakDetached);
}

constexpr AvFxQueries kFxDefaults{
    .terrainLine = FxTerrainLine,
    .sunElevation = FxSunElevation,
    .lightRecord = FxLightRecord,
    .shadowCapable = FxShadowCapable,
    .shadowQuality = FxShadowQuality,
    .download = DnQueueFiles,
    .attachStreak = FxAttachStreak,
    .playerComposite = CpsPlayerCreate,
    .setItem = CpsSetItem,
    .manifestAdd = CpsManifestAdd,
};

}  // namespace

AvFxQueries g_avFx = kFxDefaults;

void AvFxQueriesReset() {
    g_avFx = kFxDefaults;
}

uint32_t AvUtilGetLinkPosition(HModel model, uint32_t linkId, Vec3 *out) {
    CArray<Vec3> &scratch = FxLinkScratch();
    const uint32_t found = FxLinkFill(model, linkId, &scratch) != 0;
    *out = found ? scratch[0] : Vec3{0.0f, 0.0f, 0.0f};
    scratch.count = 0;
    return found;
}

uint32_t AvUtilGetLinkPositions(HModel model, uint32_t linkId, uint32_t count, Vec3 *out) {
    CArray<Vec3> &scratch = FxLinkScratch();
    const uint32_t found = FxLinkFill(model, linkId, &scratch) >= count;
    for (uint32_t i = 0; found && i < count; ++i)
        out[i] = scratch[i];
    scratch.count = 0;
    return found;
}

void AvLinkScratchClear() {
    ArrayDestroy(&FxLinkScratch());
    ArrayInit(&FxLinkScratch(), 21);
}
