// Client preferences: the value selections and enumerated numbers.
#include "App/PrefApi.h"

#include "App/PrefPriv.h"
#include "Base/exe/ExeBase.h"

namespace {

// Where a preference is kept: the account blob, the character blob or the
// local file.
enum PrefStorage : uint32_t { kAccount = 0, kCharacter = 1, kLocal = 2 };

struct PrefValueDef {
    const char16_t *name;
    uint32_t count;
    uint32_t values[5];
    uint32_t id;
    PrefStorage storage;
    uint32_t defaultValue;
    bool hasDefault;  // false: set by the hardware probe or left alone
};

// The hardware-derived selections ("Reflections", "ShadowQuality",
// "TerrainQuality") are set by the hardware probe, which comes with the
// graphics device; until then they keep position 0.
constexpr PrefValueDef kValueDefs[kPrefValueCount] = {
    {u"CharSortOrder", 3, {0, 1, 2}, 7, kLocal, 0, false},
    {u"MultiSample", 5, {0, 1, 2, 3, 4}, 3, kLocal, 0, true},
    {u"Reflections", 4, {0, 1, 2, 3}, 0, kLocal, 0, false},
    {u"ShaderQuality", 4, {0, 1, 2, 3}, 6, kLocal, 3, true},
    {u"ShadowQuality", 5, {0, 1, 2, 3, 4}, 2, kLocal, 0, false},
    {u"TerrainQuality", 5, {0, 1, 2, 3, 4}, 1, kLocal, 0, false},
    {u"UiScale", 4, {0xFFFFFFFFu, 0, 1, 2}, 5, kLocal, 0, true},
    {u"FpsLimit", 4, {0, 1, 2, 3}, 8, kLocal, 0, true},
};

struct Store {
    uint32_t selections[kPrefValueCount];
    uint32_t enums[kPrefEnumCount];
    uint32_t loaded;
};
Store g_store;

uint32_t PositionOf(const PrefValueDef &def, uint32_t value) {
    for (uint32_t i = 0; i < def.count; ++i) {
        if (def.values[i] == value)
            return i;
    }
    return 0;
}

void CheckLoaded() {
    ASSERTMSG(g_store.loaded, "preferences used before they were loaded");
}

}  // namespace

void PrefLoad() {
    if (g_store.loaded)
        return;
    g_store.loaded = 1;
    for (uint32_t i = 0; i < kPrefValueCount; ++i) {
        if (kValueDefs[i].hasDefault)
            g_store.selections[i] = PositionOf(kValueDefs[i], kValueDefs[i].defaultValue);
    }
    // "Territory" has no default step: it stays 0 from the start.
}

void PrefFlushLocal() {
    if (!g_store.loaded)
        return;
    // A local save is scheduled only by a setter of a local preference; the
    // setters come with the local file, so there is nothing to write yet.
}

uint32_t PrefGetValue(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefValueCount);
    const PrefValueDef &def = kValueDefs[index];
    const uint32_t selection = g_store.selections[index];
    return def.values[selection < def.count ? selection : 0];
}

uint32_t PrefGetEnum(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefEnumCount);
    return g_store.enums[index];
}

void PrefSetValueForTest(uint32_t index, uint32_t value) {
    ASSERT(index < kPrefValueCount);
    g_store.selections[index] = PositionOf(kValueDefs[index], value);
}

void PrefSetEnumForTest(uint32_t index, uint32_t value) {
    ASSERT(index < kPrefEnumCount);
    g_store.enums[index] = value;
}

void PrefResetForTest() {
    g_store = Store{};
}
