// The zones in the map: the Zones row loads the generator's map with zones,
// the terrain reaches them, and the map's freeze, thaw and high-detail
// preference reach the zones object.
#include <gtest/gtest.h>

#include "Engine/Gr/GrPriv.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFrame.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapTestUtil.h"
#include "Engine/Map/ZnInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Loads a generated map through MapDataLoad and checks that its zones object is connected to the
// rest of the map. Freeze, thaw and preferences take no map argument, so a test has to make its
// map current before calling them. TearDown puts back the preferences, the zone detail, the
// current map and the module state that tests share.
class ZnChunkMap : public ::testing::Test {
protected:
    void SetUp() override { ModelResetForTest(); }
    void TearDown() override {
        MapResetPrefsForTest();
        // The detail is global and enters the fade starts of definitions as they are made, so a
        // leftover 2 would change the results of later tests.
        ZnSetDetail(1);
        MapSetCurrent(nullptr);
        TrnResetForTest();
        ModelResetForTest();
        GrIdResetForTest();
    }
    static CMap *Load(const char *name) {
        const Bytes full = Generated(name);
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        return MapDataLoad(kMapKindClient, u"zones", 0, uint32_t(full.size()), full.data(), &progress);
    }
};

}  // namespace

TEST_F(ZnChunkMap, TheMapsZonesChunkImportsWithTheTerrainHandedOn) {
    CMap *map = Load("zones19.bloated");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->zones, nullptr);
    const ZnPopulation &p = map->zones->population;
    EXPECT_EQ(p.zones.count, 3u) << "the zone of 101 vertices is skipped";
    EXPECT_EQ(map->zones->defs.defs.count, 3u);
    EXPECT_EQ(ZnGetTerrain(map->zones), map->terrain);
    MapDataDestroy(map);
}

TEST_F(ZnChunkMap, FreezeThawAndTheHighDetailPreferenceReachTheZones) {
    CMap *map = Load("zones19.bloated");
    ASSERT_NE(map, nullptr);
    MapSetCurrent(map);
    MapFreeze();
    EXPECT_EQ(map->zones->map.frozen, 1u);
    MapThaw();
    EXPECT_EQ(map->zones->map.frozen, 0u);
    // Preference values 0 and 1 arrive as details 1 and 2.
    MapSetPref(kMapPrefHighDetail, 1);
    EXPECT_EQ(ZnGetDetail(), 2u);
    MapSetPref(kMapPrefHighDetail, 0);
    EXPECT_EQ(ZnGetDetail(), 1u);
}
