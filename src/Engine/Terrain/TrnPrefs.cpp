// The terrain preferences: the texture quality every terrain draws with and
// a second value the map keeps here. Process-wide, changed from the map's
// thread only.
#include "Base/rtl/ExeBase.h"
#include "Engine/Terrain/TrnApi.h"
#include "Engine/Terrain/TrnInt.h"
#include "Engine/Terrain/TrnPriv.h"

namespace {

struct Prefs {
    uint32_t quality = 2;  // type 2, 0..4
    uint32_t second = 1;   // type 1, 0..3
};
Prefs g_prefs;

}  // namespace

uint32_t TrnPrefsGet(uint32_t type) {
    ASSERTMSG(type == 1 || type == 2, "terrain preference 1 or 2");
    return type == 2 ? g_prefs.quality : type == 1 ? g_prefs.second : 0;
}

void TrnPrefsSet(uint32_t type, uint32_t value) {
    if (type == 2) {
        ASSERTMSG(value <= 4, "terrain texture quality 0..4");
        g_prefs.quality = value <= 4 ? value : 4;
    } else if (type == 1) {
        ASSERTMSG(value <= 3, "terrain preference 1 is 0..3");
        g_prefs.second = value <= 3 ? value : 3;
    }
}

void TrnPrefsApply(CTerrain *terrain) {
    ASSERT(terrain && terrain->reserved == 0);
    if (g_prefs.quality == terrain->tex.quality)
        return;
    terrain->tex.quality = g_prefs.quality;
    TrnTexSetQualityFlags(g_prefs.quality);
    TrnTerrainRequeueBand(terrain, terrain->update.window, 0);
    terrain->updateFlags |= kTrnUpdateRerate;
    TrnTerrainFinishWork(terrain);
}

#if VD_TEST_BUILD
void TrnPrefsResetForTest() {
    g_prefs = Prefs{};
    TrnTexSetQualityFlags(g_prefs.quality);
    TrnSetRadiusScale(1);
}
#endif
