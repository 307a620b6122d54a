// Sounds the server places in the world, and the reset that empties the
// character state when the player leaves a map while keeping what the next
// map needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "ChCliTableScope.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliEquip.h"
#include "Client/Char/ChCliSound.h"
#include "TestSupport/SndFixture.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace {

// One flat record serves all four operations, and each callback zeroes the fields it has no use
// for. The defaulted equality can then compare whole calls exactly, floats included, so an
// expected list must spell out those zeros too.
struct ResetSoundCall {
    std::string op;  // "altitude", "play", "stop", "close"
    std::u16string name;
    float x, y, z;  // altitude: the point and the radius
    uint32_t word;  // play: flags; stop: fade; altitude: plane
    float distance;
    uintptr_t handle;
    bool operator==(const ResetSoundCall &) const = default;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as the
// struct. The handle is printed in hex, and std::dec puts the stream back for whatever is printed
// next.
std::ostream &operator<<(std::ostream &out, const ResetSoundCall &c) {
    return out << c.op << "(" << c.x << "," << c.y << "," << c.z << "," << c.word << "," << c.distance << ",0x"
               << std::hex << c.handle << std::dec << ")";
}

// Handles above 32 bits, so that a store into a narrower word shows.
constexpr uintptr_t kResetFirstHandle = 0x1234500000010ull;

// `altitude` is the answer to the next altitude query and may be changed between messages. `next`
// is the handle the next play returns, moving on by 0x10 each time.
struct ResetSoundFake {
    std::vector<ResetSoundCall> calls;
    float altitude = -75.5f;
    uintptr_t next = kResetFirstHandle;
};
// The callbacks below capture nothing and reach the fake only through this pointer. It must be set
// before the first sound call and stay set until the context has closed its last handle.
ResetSoundFake *g_resetSoundFake = nullptr;

const ChCliSoundIo kResetSoundIo = {
    .altitude =
        [](const AgentPosition &p, float radius) {
            // The radius goes in the z slot and the plane in `word`, since an altitude query has
            // no height of its own.
            g_resetSoundFake->calls.push_back({"altitude", {}, p.x, p.y, radius, p.plane, 0, 0});
            return g_resetSoundFake->altitude;
        },
    .playAt =
        [](const char16_t *name, uint32_t flags, const Vec3 &at, float distance) {
            // The handle is a plain number cast to HSound and must not be dereferenced. The first
            // play returns 0x1234500000010, the second 0x1234500000020.
            const uintptr_t h = g_resetSoundFake->next;
            g_resetSoundFake->next += 0x10;
            g_resetSoundFake->calls.push_back({"play", name, at.x, at.y, at.z, flags, distance, h});
            return reinterpret_cast<HSound>(h);
        },
    .stop =
        [](HSound s, uint32_t fade) {
            g_resetSoundFake->calls.push_back({"stop", {}, 0, 0, 0, fade, 0, reinterpret_cast<uintptr_t>(s)});
        },
    .close =
        [](HSound s) {
            g_resetSoundFake->calls.push_back({"close", {}, 0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s)});
        },
};

// A table scope whose server sounds reach the fake and whose UI messages
// go nowhere. The fake and the world table outlive the context, which lets
// go of the handles it still holds and of its characters.
class ChResetScope {
public:
    // The world table is copied so that postUi alone is replaced and the other entries keep
    // working. The context then points into this object, so m_world has to live as long as the
    // context does.
    ChResetScope() {
        scope.context->soundIo = &kResetSoundIo;
        m_world = *scope.context->world;
        m_world.postUi = [](uint32_t, uintptr_t) {};
        scope.context->world = &m_world;
    }
    // Swapping leaves the log empty, so each check sees just the calls made since the last Take.
    std::vector<ResetSoundCall> Take() {
        std::vector<ResetSoundCall> out;
        out.swap(sounds.calls);
        return out;
    }
    // Handles come out in array order, so comparing the result also checks the order in which
    // sounds were started.
    std::vector<uintptr_t> Kept() const {
        std::vector<uintptr_t> out;
        for (HSound h : scope.context->serverSounds)
            out.push_back(reinterpret_cast<uintptr_t>(h));
        return out;
    }

    ResetSoundFake sounds;

private:
    // Sets the global pointer while the members are being built, before the context exists, and
    // clears it after the context is gone. Setting it in the constructor body would leave it null
    // while `scope` is constructed.
    struct Install {
        explicit Install(ResetSoundFake *fake) { g_resetSoundFake = fake; }
        ~Install() { g_resetSoundFake = nullptr; }
    } m_install{&sounds};
    ChCliWorld m_world{};

public:
    // Declared last so that it is destroyed first. The closes made while the context goes away
    // still find m_world, the installed pointer and the fake. Moving this member up would break
    // that.
    ChTableScope scope;
};

std::u16string ResetSoundName(uint32_t file) {
    return FileIdName(file).name;
}

// Building a u16string from a null pointer is undefined, so null becomes a visible marker that
// fails the comparison with readable text.
std::u16string ResetText(const char16_t *text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// Each message must ask for the altitude at its point with radius 1 and then play there with that
// answer as z, flags 1 and distance 0.
TEST(ChCliServerSound, PlaysAtTheMapsAltitudeAndKeepsEveryHandleInStartOrder) {
    ChResetScope s;
    const AgentPosition first{120.5f, -300.25f, 2, 0};
    const AgentPosition second{-8.0f, 16.0f, 0, 0};
    ChCliOnMsga9(&first, 4711);
    // Changed between the messages to prove the altitude is asked for each time: the second sound
    // must play at z 12, not at the first one's -75.5.
    s.sounds.altitude = 12.0f;
    // kFileMaxId is the last id accepted; the next test sends kFileMaxId + 1 and expects it to be
    // dropped.
    ChCliOnMsga9(&second, kFileMaxId);
    const uintptr_t h1 = kResetFirstHandle, h2 = kResetFirstHandle + 0x10;
    EXPECT_EQ(s.Take(), (std::vector<ResetSoundCall>{
                            {"altitude", {}, 120.5f, -300.25f, 1.0f, 2, 0, 0},
                            {"play", ResetSoundName(4711), 120.5f, -300.25f, -75.5f, 1, 0.0f, h1},
                            {"altitude", {}, -8.0f, 16.0f, 1.0f, 0, 0, 0},
                            {"play", ResetSoundName(kFileMaxId), -8.0f, 16.0f, 12.0f, 1, 0.0f, h2},
                        }));
    EXPECT_EQ(s.Kept(), (std::vector<uintptr_t>{h1, h2}));
}

// Bad ids and non-finite coordinates must be refused before any sound call, even the altitude
// query, and must leave a sound that is already kept untouched.
TEST(ChCliServerSound, AMessageItCannotPlaceIsDroppedWithOneLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *what;
        AgentPosition point;
        uint32_t file;
    };
    const Case cases[] = {
        {"file id 0", {1, 2, 0, 0}, 0},
        {"file id past the last", {1, 2, 0, 0}, kFileMaxId + 1},
        {"x not a number", {nan, 2, 0, 0}, 50},
        {"y infinite", {1, -inf, 0, 0}, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new scope for each case restarts the handle numbers, so the one kept sound is
        // kResetFirstHandle every time.
        ChResetScope s;
        const AgentPosition kept{5, 5, 0, 0};
        ChCliOnMsga9(&kept, 60);
        s.Take();
        // Capture starts after the good message, so the line count below covers the rejected one
        // alone.
        LogCapture log;
        ChCliOnMsga9(&c.point, c.file);
        const std::string lines = log.Take();
        EXPECT_TRUE(s.Take().empty());
        EXPECT_EQ(s.Kept(), (std::vector<uintptr_t>{kResetFirstHandle}));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
        EXPECT_NE(lines.find("ChCliOnMsga9"), std::string::npos) << lines;
    }
}

// Uses ChTableScope directly instead of ChResetScope, because the fake must still be readable
// after the context has been destroyed.
TEST(ChCliServerSound, TheContextLetsGoOfItsHandlesWithoutStoppingTheSounds) {
    ResetSoundFake sounds;
    g_resetSoundFake = &sounds;
    {
        ChTableScope scope;
        scope.context->soundIo = &kResetSoundIo;
        const AgentPosition at{1, 1, 0, 0};
        ChCliOnMsga9(&at, 70);
        // Drops the altitude and play calls, leaving only what the context's destruction adds.
        sounds.calls.clear();
    }
    // A single close with no stop before it: destroying the context gives up the handle but asks
    // for no fade, unlike ChCliReset.
    EXPECT_EQ(sounds.calls, (std::vector<ResetSoundCall>{{"close", {}, 0, 0, 0, 0, 0, kResetFirstHandle}}));
    g_resetSoundFake = nullptr;
}

// Everything the reset empties, filled through the modules' own operations
// where they have them.
void ResetFillMapState(ChResetScope &s) {
    ChCliContext *c = s.scope.context;
    ArrayPush(&c->chatLine, u'a');
    ArrayPush(&c->speechText, u'b');
    ArrayPush(&c->offersA, 1u);
    ArrayPush(&c->offersB, 2u);
    ArrayPush(&c->locationEntries, ChCliLocationEntry{{1, 2, 3, 4, 5, 6, 7, 8}});
    ArrayPush(&c->scoreStaging, 3u);
    ArraySetCount(&c->mapKnow.stream, 8, 1);
    c->mapKnow.fill = 4;
    c->mapKnow.width = 64;
    c->mapKnow.height = 2;
    ChCliIndexedTouch(&c->mapKnow.markers, 0);
    // A fatal assertion returns from this helper only. The calling test carries on with the state
    // half filled.
    ASSERT_NE(ChCliVitalsTouch(c, 30), nullptr);
    ArrayPush(&c->minions, ChCliMinionRecord{30, 4, 5});
    ChCliSortedFindOrInsert(&c->heroesActive, 30)->heroId = 5;
    StrCopyW(ChCliSortedFindOrInsert(&c->heroPool, 5)->name, u"Tolvaric", kChHeroNameChars);
    c->mapViewPosition[0] = 10.0f;
    c->mapViewPosition[1] = 20.0f;
    c->mapViewPlane = 3;
    ChCliAttribCreateRecord(c, 30, 5, 6);
    ChCliDamageEntry *damage = ChCliListInsert(&c->damage, 0);
    ChCliTextAssign(&damage->text, u"Tolvaric");
    BuffTargetAdd(30, 31, 100, 1, 7);
    c->displayFlags = 2;
    ArrayPush(&c->requestedFiles, 900u);
    c->effectStaging[4] = 9;
    ChCliObjectiveRecord *objective = ChCliListInsert(&c->objectives, 0);
    ChCliTextAssign(&objective->text, u"Vendral");
    ArrayPush(&c->availableAgents, AgentId(30));
    // Stores 44 as the value of agent 30, which the refill test reads back through
    // ChCliAgentValueGet.
    ChCliOnMsg94(30, 44);
    ChCliMoraleTableFindOrAdd(c, 30)->value = 7;
    c->stat10Value = 10;
    c->lastStopPosition[0] = 1.0f;
    c->lastStopPosition[1] = 2.0f;
    c->lastSyncPosition = AgentPosition{1.0f, 2.0f, 3, 4};
    c->pointsPublishCounter = 1;
    c->formationValue = 2;
    c->value7c = 3;
    c->value7d = 4;
    c->stat64Agent = 30;
    PetAdd(31, 30, u"Vendral", 1, 2, 3);
    ChCliProfessionSet(30, 1, 2, 0);
    // Only the first of the eight slots holds a skill, 100; the initialisers zero the rest and all
    // the copies.
    const uint32_t ids[8] = {100}, copies[8] = {};
    ChCliSkillBarLoad(30, 8, ids, 8, copies, 1);
    ChCliSkillKnowledgeLearn(100, 1);
    // Both numbers of each kind start above zero, from 1 and 2 at index 0 to 15 and 16 at index
    // 14, so a kind the reset missed would show.
    for (uint32_t i = 0; i < 15; ++i)
        c->points.kinds[i] = {i + 1, i + 2};
    for (uint32_t &v : c->singleValues)
        v = 5;
    ChCliIndexedTouch(&c->npcs, 2);
    ChCliTextAssign(&c->npcs[2].name, u"Tolvaric");
    ChCliTextAssign(&ChCliPlayerTouch(c, 4)->rawName, u"Vendral");
    // The slot has to be touched before it is indexed, as the array may not reach 1200 yet.
    ChCliIndexedTouch(&c->agents, 1200);
    ChCliTextAssign(&c->agents[1200].name, u"Tolvaric");
    c->valuePair[0] = 6;
    c->valuePair[1] = 7;
    const AgentPosition at{3, 4, 0, 0};
    // Two sounds, so that a reset handling just the first one would be caught.
    ChCliOnMsga9(&at, 80);
    ChCliOnMsga9(&at, 81);
}

TEST(ChCliReset, EmptiesTheMapStateAndKeepsWhatTheNextMapNeeds) {
    ChResetScope s;
    ChCliContext *c = s.scope.context;
    s.scope.Control();
    c->ownGroupKey = s.scope.fake.group;
    ChCliTextAssign(&c->ownNameOverride, u"Vendral the Bold");
    ResetFillMapState(s);
    // What outlives the map.
    const uint32_t explored[] = {0xF0F0F0F0u, 0x1}, location[] = {0x80000001u}, server[] = {0, 0x42};
    // The size is given in bytes: two 32-bit words are 8 bytes, or 64 bits, matching the 64 by 1
    // map set below.
    BitArrayAssign(&c->exploredMap, explored, sizeof explored);
    c->exploredWidth = 64;
    c->exploredHeight = 1;
    BitArrayAssign(&c->locationBits[0], location, sizeof location);
    BitArrayAssign(&c->locationBits[4], server, sizeof server);
    BitArrayAssign(&c->serverBits, server, sizeof server);
    c->playerFlags = 0x5;

    // Checks the state before the reset. Without this, the zero and null results afterwards could
    // pass on a context that was never filled.
    ASSERT_EQ(ChCliGetControlledAgentId(), 10u);
    EXPECT_EQ(ResetText(ChCliAgentGetName(10)), u"Vendral the Bold");
    EXPECT_EQ(ResetText(ChCliAgentGetName(1200)), u"Tolvaric");
    s.Take();

    ChCliReset();

    const uintptr_t h1 = kResetFirstHandle, h2 = kResetFirstHandle + 0x10;
    // Sounds go in start order, each stopped with a 500 ms fade and then closed. The stop has to
    // come first because it needs the handle that the close gives up.
    EXPECT_EQ(s.Take(), (std::vector<ResetSoundCall>{{"stop", {}, 0, 0, 0, 500, 0, h1},
                                                     {"close", {}, 0, 0, 0, 0, 0, h1},
                                                     {"stop", {}, 0, 0, 0, 500, 0, h2},
                                                     {"close", {}, 0, 0, 0, 0, 0, h2}}));
    EXPECT_TRUE(s.Kept().empty());

    EXPECT_EQ(ChCliGetControlledAgentId(), 0u);
    EXPECT_EQ(c->controlled, nullptr);
    // Agent 1200 is not the agent module's: with its record gone its name is the unknown one.
    EXPECT_EQ(ResetText(ChCliAgentGetName(1200)), std::u16string(TextEncodeId(3)));
    EXPECT_EQ(c->ownNameOverride, nullptr);

    // The values are copied into the table here, so it must be built after the reset. Morale is
    // not a count: the getter has to return 0 for agent 30, which was given 7.
    const std::pair<const char *, uint32_t> emptied[] = {
        {"chat line", c->chatLine.count},
        {"speech text", c->speechText.count},
        {"offers A", c->offersA.count},
        {"offers B", c->offersB.count},
        {"location entries", c->locationEntries.count},
        {"score staging", c->scoreStaging.count},
        {"explored-map staging", c->mapKnow.stream.count},
        {"map markers", c->mapKnow.markers.count},
        {"vitals", c->vitals.count},
        {"minions", c->minions.count},
        {"attributes", c->attributes.count},
        {"damage", c->damage.count},
        {"buffs", c->buffs.count},
        {"requested files", c->requestedFiles.count},
        {"objectives", c->objectives.count},
        {"available agents", c->availableAgents.count},
        {"agent values", c->agentValues.count},
        {"activated heroes", c->heroesActive.count},
        {"hero pool", c->heroPool.count},
        {"morale", ChCliMoraleTableGet(c, 30)},
        {"pets", c->pets.count},
        {"professions", c->professions.count},
        {"skill bars", c->skillBars.count},
        {"learned skills", c->skillKnowledge.learned.count},
        {"skill copies", c->skillKnowledge.copies.count},
        {"agents", c->agents.count},
        {"NPCs", c->npcs.count},
        {"players", c->players.count},
    };
    for (const auto &[what, count] : emptied)
        EXPECT_EQ(count, 0u) << what;
    // Kinds 0 and 14 are the two ends of the points array. The single-value labels count from 1,
    // so "single value 4" is index 3.
    const std::pair<const char *, uint32_t> zeroed[] = {
        {"display flags", c->displayFlags},
        {"explored-map fill", c->mapKnow.fill},
        {"announced width", c->mapKnow.width},
        {"announced height", c->mapKnow.height},
        {"effect staging", c->effectStaging[4]},
        {"stat 10", c->stat10Value},
        {"publish counter", c->pointsPublishCounter},
        {"own player", c->ownPlayerNumber},
        {"formation", c->formationValue},
        {"0x7c", c->value7c},
        {"0x7d", c->value7d},
        {"own group", c->ownGroupKey},
        {"stat-64 agent", c->stat64Agent},
        {"point 0", c->points.kinds[0].current},
        {"point 14 published", c->points.kinds[14].published},
        {"single value 1", c->singleValues[0]},
        {"single value 4", c->singleValues[3]},
        {"pair first", c->valuePair[0]},
        {"pair second", c->valuePair[1]},
        {"map view plane", c->mapViewPlane},
    };
    for (const auto &[what, value] : zeroed)
        EXPECT_EQ(value, 0u) << what;
    // Positions are emptied to a marker and not to zero, which is why they are missing from the
    // table above. The comparison is exact, so the marker cannot be a NaN.
    for (float f : {c->mapViewPosition[0], c->mapViewPosition[1], c->lastStopPosition[0], c->lastStopPosition[1]})
        EXPECT_EQ(f, kChCliNoCoordinate);
    EXPECT_FALSE(AgPositionIsValid(c->lastSyncPosition));
    EXPECT_EQ(c->lastSyncPosition.plane, 0u);

    using Words = std::vector<uint32_t>;
    // Copies the whole array, so a changed length fails as well as a changed word.
    auto words = [](const CBitArray &bits) { return Words(bits.data, bits.data + bits.count); };
    EXPECT_EQ(words(c->exploredMap), (Words{0xF0F0F0F0u, 0x1}));
    EXPECT_EQ(c->exploredWidth, 64u);
    EXPECT_EQ(c->exploredHeight, 1u);
    EXPECT_EQ(words(c->locationBits[0]), (Words{0x80000001u}));
    EXPECT_EQ(words(c->locationBits[4]), (Words{0, 0x42}));
    EXPECT_EQ(words(c->serverBits), (Words{0, 0x42}));
    EXPECT_EQ(c->playerFlags, 0x5u);
}

// Filling, emptying and filling again must give the same counts as a first fill. Leftovers would
// show as four sounds instead of two, or two minions instead of one.
TEST(ChCliReset, TheNextMapFillsTheContextAgain) {
    ChResetScope s;
    ChCliContext *c = s.scope.context;
    ResetFillMapState(s);
    ChCliReset();
    ChCliReset();  // nothing left to free
    s.Take();
    ResetFillMapState(s);
    EXPECT_EQ(c->serverSounds.count, 2u);
    EXPECT_EQ(ResetText(c->players[4].rawName), u"Vendral");
    EXPECT_EQ(c->minions.count, 1u);
    EXPECT_EQ(ChCliAgentValueGet(30), 44u);
}

// The reset's fade heard on the recording sound device: the sound system
// plays the server's sound (a file of the test's in place of the archive's)
// and the reset's stop lowers the voice to silence over 500 ms.
std::u16string *g_resetSndFile = nullptr;

TEST(ChCliReset, ServerSoundsFadeToSilenceOverHalfASecondOnTheDevice) {
    SndFixture f;
    f.Start();
    std::u16string file = f.File("chime.bin", 100);
    g_resetSndFile = &file;
    // Altitude and play are replaced, but stop and close are the real ones, so the fade being
    // measured is the one the reset really asks for. The lambdas capture nothing, hence the file
    // name passed through the global.
    static const ChCliSoundIo io = {
        .altitude = [](const AgentPosition &, float) { return -40.0f; },
        .playAt = [](const char16_t *, uint32_t flags, const Vec3 &at,
                     float distance) { return SndPlayAt(g_resetSndFile->c_str(), flags, at, distance); },
        .stop = ChCliSoundRealIo().stop,
        .close = ChCliSoundRealIo().close,
    };
    {
        ChTableScope scope;
        scope.context->soundIo = &io;
        const AgentPosition at{30.0f, 60.0f, 0, 0};
        ChCliOnMsga9(&at, 90);
        f.Load();
        SndVoice *voice = f.device.lastPlayed;
        ASSERT_NE(voice, nullptr);
        const SndDevCall *play = nullptr;
        // Keeps the last play recorded. The pointer refers into the device's call list, so it is
        // read before the reset and the updates can add more calls.
        for (const SndDevCall &call : f.device.calls)
            if (call.op == kSndOpPlay)
                play = &call;
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->position.x, 30.0f);
        EXPECT_EQ(play->position.y, 60.0f);
        EXPECT_EQ(play->position.z, -40.0f);
        // The level before the fade is the baseline for the half-way check.
        const int32_t full = f.device.Volume(voice);
        f.device.AddRef(voice);  // kept to be heard after the sound lets it go

        ChCliReset();
        EXPECT_EQ(scope.context->serverSounds.count, 0u);
        f.Update(250);
        // 250 of 500 ms leaves a gain of 0.5. Device volumes are logarithmic, so halving the gain
        // means adding SndVolumeToMb(0.5f) to the starting level, not dividing it.
        EXPECT_EQ(f.device.Volume(voice), full + SndVolumeToMb(0.5f)) << "half way";
        f.Update(250);
        EXPECT_LE(f.device.Volume(voice), kSndSilentMb) << "silent at 500 ms";
        // Balances the AddRef above, while the fixture that owns the device is still alive.
        f.device.Release(voice);
    }
    g_resetSndFile = nullptr;
}

}  // namespace
