// Line of sight through the current map's sight data, and the sound
// system's occlusion test asking it: the occlusion timeline of a voice
// behind a door that shuts and opens.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <string>
#include <vector>

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/MapQueryFixture.h"
#include "Engine/Map/SightApi.h"
#include "Engine/Map/SightInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Engine/Services/MsChunk.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Terrain/TrnPriv.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

constexpr uint32_t kDoorId = 7;

// Two solids: a door (blocks only while shut, state 1) and a plain wall,
// each a 100-unit cube about its model's origin.
uint32_t Shapes(const char16_t *model, CArray<uint32_t> *kinds, CArray<uint32_t> *counts, CArray<Plane> *planes) {
    const std::u16string name = model;
    uint32_t kind;
    if (name == u"door")
        kind = kSightKindA | kSightHullState1;
    else if (name == u"wall")
        kind = kSightKindB;
    else
        return 0;
    ArrayPush(kinds, kind);
    ArrayPush(counts, 6u);
    const Plane box[6] = {{1, 0, 0, -50}, {-1, 0, 0, -50}, {0, 1, 0, -50},
                          {0, -1, 0, -50}, {0, 0, 1, -50}, {0, 0, -1, -50}};
    for (const Plane &p : box)
        ArrayPush(planes, p);
    return 1;
}

class MapSight : public ::testing::Test {
protected:
    void SetUp() override {
        ModelResetForTest();
        SightSetShapeReaderForTest(Shapes);
        map = MakeQueryMap(0);
        // The door halfway between listener and source, the wall near the
        // source's end (x 800..900).
        const SightInput in[2] = {
            {u"door", {500, 0, -120}, {0, 1, 0}, {0, 0, -1}, 1.0f, kDoorId},
            {u"wall", {850, 3000, -120}, {0, 1, 0}, {0, 0, -1}, 1.0f, kSightNoId},
        };
        CArray<uint8_t> chunk;
        const uint32_t head[2] = {kSightMagic, kSightVersion};
        ArrayAppendBytes(&chunk, head, 8);
        SightBuildTables(map->settings.rect, in, 2, &chunk);
        MsChunkWriteTag(kMapFormBloated, kMsChunkEndTag, 0, nullptr, &chunk);
        SightData *sight = SightLoad(map->settings.guid, &map->settings, chunk.count, chunk.data);
        ASSERT_TRUE(sight);
        SightDestroy(map->sight);
        map->sight = sight;
    }
    void TearDown() override {
        MapSetCurrent(nullptr);
        SightSetShapeReaderForTest(nullptr);
        TrnResetForTest();
        ModelResetForTest();
    }
    CMap *map = nullptr;
};

}  // namespace

TEST_F(MapSight, LineOfSightStopsAtTheFirstSolidOfTheAskedKinds) {
    struct Case {
        Vec3 from, to;
        uint32_t flags;
        uint32_t doorState;
        uint32_t blocked;
        float fraction;
    };
    const Vec3 l{0, 0, -120}, s{1000, 0, -120}, w{0, 3000, -120}, ws{1000, 3000, -120};
    const Case cases[] = {
        {l, s, 0x1C, 1, 1, 0.45f},   // the shut door
        {l, s, 0x1C, 0, 0, 1.0f},    // the open door
        {l, s, 0x08, 1, 0, 1.0f},    // the door is not of kind 0x8
        {s, l, 0x0C, 1, 1, 0.45f},   // from the other side
        {w, ws, 0x1C, 0, 1, 0.8f},   // the wall near the end
        {w, ws, 0x04, 0, 0, 1.0f},   // the wall is not of kind 0x4
        {w, ws, 0x00, 0, 1, 0.8f},   // no kind: 0x8
        {{850, 3000, -120}, {850, 3000, -120}, 0x1C, 0, 0, 1.0f},  // inside, to itself
    };
    for (const Case &c : cases) {
        MapSetSightBlocker(kDoorId, c.doorState);
        float f = -1.0f;
        EXPECT_EQ(MapLineOfSight(c.from, c.to, c.flags, &f), c.blocked) << c.from.x << " " << c.flags;
        EXPECT_NEAR(f, c.fraction, 1e-4f);
    }
}

TEST_F(MapSight, OcclusionTimelineOfAVoiceBehindADoor) {
    SndFixture sound;
    sound.Start();
    SndSetEnvironmentEffects(1);
    SndSetQuality(3);
    MapSetCurrent(map);  // the map tells the sound system its queries when it becomes current
    // The listener's ear stands 120 units above its position: (0, 0, -120).
    ASSERT_EQ(SndGetListenerPosition().z, 0.0f);
    const Vec3 source{1000, 0, -120};
    const float d2 = 1000.0f * 1000.0f;
    const float occluded = 0.4f - 0.2f * d2 * 2.7822294e-8f;
    auto level = [](const SndVoiceEnv &r) { return std::bit_cast<int32_t>(r.word[8]); };

    SndVoiceEnv voice;
    SndVoiceEnvInit(&voice);
    float target = 1.0f, next = 0.0f;
    MapSetSightBlocker(kDoorId, 1);
    sound.Update(10);
    // First test: shut, so the occluded level at once.
    SndVoiceEnvUpdate(source, 0, &voice, &target, &next);
    EXPECT_FLOAT_EQ(target, occluded);
    EXPECT_EQ(level(voice), SndVolumeToMb(occluded));
    const float firstTest = SndGetTimeSeconds();
    EXPECT_GE(next, firstTest + 1.5f);
    EXPECT_LT(next, firstTest + 2.0f);

    // The door opens; before the next test the voice stays occluded.
    MapSetSightBlocker(kDoorId, 0);
    sound.Update(1000);
    SndVoiceEnvUpdate(source, 0, &voice, &target, &next);
    EXPECT_FLOAT_EQ(target, occluded);
    EXPECT_EQ(level(voice), SndVolumeToMb(occluded));

    // Past it, the way is clear: the level rises by half its range a second.
    sound.Update(1000);
    SndVoiceEnvUpdate(source, 0, &voice, &target, &next);
    EXPECT_EQ(target, 1.0f);
    const float step = SndGetElapsedSeconds() * 0.5f;
    EXPECT_GT(step, 0.0f);
    EXPECT_NEAR(level(voice), SndVolumeToMb(occluded + step), 2);
    for (int i = 0; i < 20; ++i) {
        sound.Update(100);
        SndVoiceEnvUpdate(source, 0, &voice, &target, &next);
    }
    EXPECT_EQ(level(voice), 0) << "fully open";

    // Without a map the test is not made and nothing is occluded.
    MapSetSightBlocker(kDoorId, 1);
    MapSetCurrent(nullptr);
    sound.Update(2100);
    SndVoiceEnvUpdate(source, 0, &voice, &target, &next);
    EXPECT_EQ(target, 1.0f);
    SndSetMapQueries(nullptr);
}
