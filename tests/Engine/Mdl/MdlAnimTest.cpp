// Key tracks and the skeleton walk: the slots of random skeletons with
// random tracks, single and cross-faded, against a numpy float32 model
// (mdl_anim_model.py); the sampling edge cases and the track shapes a file
// may hold as tables; the texture transforms' looping and fading rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Holds at most one graphics model with the geoset and material it is built from. SlotModel
// overwrites the three handles without closing earlier ones, so a test calls it once.
class MdlAnimTest : public MdlModelFixture {
protected:
    // A graphics model of count transform slots (one single-bone group each).
    HGrModel SlotModel(uint32_t count) {
        // Lays out one vertex per slot as three position floats and a matrix index, 16 bytes in
        // all. Group g has one bone, and that bone is slot g, so the transform of bone j can be
        // read back at index j.
        std::vector<float> v;
        std::vector<uint16_t> index;
        std::vector<uint32_t> blend(count, 1), slots;
        for (uint32_t g = 0; g < count; ++g) {
            const float p[3] = {float(g), 1.0f, 2.0f};
            v.insert(v.end(), p, p + 3);
            float f;
            // The matrix index is an integer in the vertex, so its bits are copied into the float
            // array. Converting with float(g) would store 0x3F800000 for group 1.
            memcpy(&f, &g, 4);
            v.push_back(f);
            // One triangle per group with all corners on the same vertex: enough to give the group
            // indices, with no area.
            index.insert(index.end(), {uint16_t(g), uint16_t(g), uint16_t(g)});
            slots.push_back(g);
        }
        geoset = GrGeosetCreateEx(count, GR_FVF_POSITION | GR_FVF_MATRIX_INDEX, v.data(), uint32_t(index.size()),
                                  index.data(), count, blend.data(), count, slots.data(), 0);
        material = GrBuildColorMaterial(0xFFFFFFFFu, 0, 0);
        const HHandle g = HandleOf(geoset);
        model = GrModelCreate(1, &g, &material, nullptr, nullptr);
        return model;
    }
    void TearDown() override {
        // Tests that never call SlotModel leave all three null, hence the check. The handles are
        // closed before the base fixture takes its world down.
        for (HHandle h : {HandleOf(model), HandleOf(geoset), HandleOf(material)}) {
            if (h)
                HandleClose(h);
        }
        MdlModelFixture::TearDown();
    }
    HGrGeoset geoset = nullptr;
    HGrMaterial material = nullptr;
    HGrModel model = nullptr;
};

// Writes the bit pattern, 1.0f as 3f800000, so the script reads exactly the float the code used
// and no decimal rounding comes between them.
std::string Hex(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    char text[12];
    snprintf(text, sizeof text, "%08x", bits);
    return text;
}

void PutF32(std::vector<uint8_t> *out, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    MdlPutU32(out, bits);
}

// One track as the file holds it.
struct Keys {
    // The width is not stored: it is values.size() / times.size(), 3 for positions and scales, 4
    // for rotations. Empty lists mean the track is absent.
    std::vector<int32_t> times;
    std::vector<float> values;  // width per key
};

// All times come first, then all values. The key count is not written here, because the records
// put their counts ahead of the tracks.
void PutTrack(std::vector<uint8_t> *out, const Keys &k) {
    for (int32_t t : k.times)
        MdlPutU32(out, uint32_t(t));
    for (float f : k.values)
        PutF32(out, f);
}

// The track refers to the caller's bytes, so the vector must outlive it and stay unchanged. The
// size is in bytes per key: 4 stands for one float as well as for a four-byte colour.
MdlTrack TrackOf(const std::vector<uint8_t> &bytes, uint32_t count, uint32_t size) {
    const uint8_t *end;
    return MdlTrackAt(bytes.data(), count, size, &end);
}

// A skeleton record of bones with their climb counts and {position,
// rotation, scale} keys, holding its own bytes.
struct Skeleton {
    // The record points into table and tracks below. A copied Skeleton would still refer to the
    // vectors of the first, so one is built in place and used there.
    MdlSkelRecord record{};
    std::vector<uint8_t> table, tracks;
    void Build(const std::vector<float> &pivots, const std::vector<uint32_t> &flags,
               const std::vector<std::array<Keys, 3>> &bones) {
        table.clear();
        tracks.clear();
        // Collects offsets and not pointers, because tracks may move to new memory whenever it
        // grows.
        std::vector<size_t> at;
        for (size_t j = 0; j < bones.size(); ++j) {
            for (int c = 0; c < 3; ++c)
                PutF32(&table, pivots[3 * j + c]);
            // A bone's table entry is 16 bytes: three pivot floats and the flags word, which
            // carries the climb count.
            MdlPutU32(&table, flags[j]);
            at.push_back(tracks.size());
            // The three 16-bit key counts come together, ahead of the position, rotation and scale
            // tracks. A count of 0 marks an absent track with no bytes after it.
            for (int k = 0; k < 3; ++k)
                MdlPutU16(&tracks, uint16_t(bones[j][k].times.size()));
            for (const Keys &k : bones[j])
                PutTrack(&tracks, k);
        }
        // Pointers are taken once both vectors have their final size.
        record.boneTable = table.data();
        record.boneTracks.clear();
        for (size_t a : at)
            record.boneTracks.push_back(tracks.data() + a);
    }
};

// The count leads, so the script knows how many numbers belong to the track; an absent track is
// written as a lone 0.
void WriteTrack(std::ofstream &out, const Keys &k) {
    out << ' ' << k.times.size();
    for (int32_t t : k.times)
        out << ' ' << t;
    for (float f : k.values)
        out << ' ' << Hex(f);
}

// Builds 60 random skeletons, runs the walk on each, and writes the inputs together with the
// resulting slot matrices to a text file. The script computes the matrices again from the inputs
// and compares, so the random draws need not be repeated there.
TEST_F(MdlAnimTest, SkeletonSlotsMatchTheNumpyModelSingleAndCrossFaded) {
    uint32_t seed = 2024;
    auto next = [&seed]() {
        // A small generator with a fixed seed: each run sees the same cases, and a failing one can
        // be found again by its number. Unsigned overflow wraps by definition; the shift drops the
        // low bits, which vary least. Adding or moving a call changes all cases after it.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // A value from -1 to 1 in steps of 0.001.
    auto unit = [&next]() { return float(int32_t(next() % 2001) - 1000) / 1000.0f; };
    // Eight slots hold the largest skeleton drawn below. Smaller ones use the first few, and only
    // those are written out.
    SlotModel(8);
    const std::string casesPath = testing::TempDir() + "mdl_anim_cases.txt";
    std::ofstream out(casesPath);
    const uint32_t kCases = 60;
    for (uint32_t n = 0; n < kCases; ++n) {
        const uint32_t count = 1 + next() % 8;
        std::vector<float> pivots;
        std::vector<uint32_t> flags;
        std::vector<uint32_t> climbs;
        std::array<std::vector<std::array<Keys, 3>>, 2> sets;
        std::vector<int32_t> keyTimes;
        uint32_t depth = 0;
        for (uint32_t j = 0; j < count; ++j) {
            for (int c = 0; c < 3; ++c)
                pivots.push_back(unit() * 50.0f);
            // The climb is the number of levels to go up from the previous bone before attaching
            // this one: 0 makes it a child, 1 a sibling. It never exceeds the depth, so the walk
            // stays inside the skeleton. At depth 3 a climb of 2 leaves the new bone at depth 3 +
            // 1 - 2 = 2.
            const uint32_t climb = j == 0 ? 0 : next() % (depth + 1);
            depth = depth + 1 - climb;
            climbs.push_back(climb);
            flags.push_back(climb);
            // Two sequences over the same bones: pivots and climbs are shared, the tracks are
            // drawn separately.
            for (auto &set : sets) {
                std::array<Keys, 3> bone;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t keys = next() % 5;  // 0 absent, 1 a single key
                    // Starts between -200 and 99 and grows by at least 1 per key, so times may be
                    // negative but rise strictly.
                    int32_t t = -200 + int32_t(next() % 300);
                    for (uint32_t i = 0; i < keys; ++i) {
                        bone[k].times.push_back(t);
                        keyTimes.push_back(t);
                        t += 1 + int32_t(next() % 400);
                        // Track 1 is the rotation, a quaternion of four floats; the others have
                        // three.
                        for (int c = 0; c < (k == 1 ? 4 : 3); ++c) {
                            float v = unit();
                            if (k == 0)
                                v *= 20.0f;
                            else if (k == 2)
                                v = 1.25f + 0.75f * v;  // positive scales
                            else if (n % 4 == 0)
                                v *= 2.0f;  // far from unit length: the true square root
                            bone[k].values.push_back(v);
                        }
                    }
                }
                set.push_back(bone);
            }
        }
        Skeleton a, b;
        a.Build(pivots, flags, sets[0]);
        b.Build(pivots, flags, sets[1]);
        MdlSkeletonPose pose;
        pose.a = &a.record;
        pose.b = &b.record;
        // Exactly on a key time now and then, else anywhere around the keys.
        pose.ta =
            (n % 3 == 0 && !keyTimes.empty()) ? keyTimes[next() % keyTimes.size()] : -400 + int32_t(next() % 2000);
        // From -400 to 1599, which reaches before the first key and past the last one.
        pose.tb = -400 + int32_t(next() % 2000);
        // Cases cycle through no blend, halfway, full weight and a random weight below 1. The
        // weight of 0 falls on the same cases as the doubled rotations above, so those are sampled
        // from the first sequence alone.
        const float weights[] = {0.0f, 0.5f, 1.0f, float(next() % 1000) / 1000.0f};
        pose.w = weights[n % 4];
        // The walk starts from whatever is on top of the model stack, so a random offset and turn
        // is put there and handed to the script too.
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrTransTranslate(GR_TRANS_MODEL, Vec3{unit() * 100.0f, unit() * 100.0f, unit() * 10.0f});
        GrTransRotate(GR_TRANS_MODEL, Vec3{0.0f, 0.0f, 1.0f}, unit() * 3.0f);
        // A copy of the matrix, since the pointer leads into the stack that the walk is about to
        // use.
        const GrTransform before = *GrTransGetTop(GR_TRANS_MODEL);
        uint32_t topEntry, levelBefore, levelAfter;
        GrTransGetPositionForTest(GR_TRANS_MODEL, &topEntry, &levelBefore);
        MdlEvaluateSkeleton(model, nullptr, pose);
        GrTransGetPositionForTest(GR_TRANS_MODEL, &topEntry, &levelAfter);
        EXPECT_EQ(levelAfter, levelBefore) << "the walk leaves the stack as it found it";
        EXPECT_EQ(memcmp(GrTransGetTop(GR_TRANS_MODEL)->m, before.m, sizeof before.m), 0);
        out << "case " << count << ' ' << pose.ta << ' ' << pose.tb << ' ' << Hex(pose.w);
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t c = 0; c < 4; ++c)
                out << ' ' << Hex(before.m[r][c]);
        }
        for (uint32_t j = 0; j < count; ++j) {
            out << '\n'
                << Hex(pivots[3 * j]) << ' ' << Hex(pivots[3 * j + 1]) << ' ' << Hex(pivots[3 * j + 2]) << ' '
                << climbs[j];
            for (const auto &set : sets) {
                for (const Keys &k : set[j])
                    WriteTrack(out, k);
            }
        }
        // The bone count is repeated in front of the results, then twelve floats per slot follow,
        // row by row.
        out << '\n' << count;
        const CGrModel *o = GrModelFromHandle(model);
        for (uint32_t j = 0; j < count; ++j) {
            const GrTransform *t = GrModelGetTransform(const_cast<CGrModel *>(o), j);
            for (uint32_t r = 0; r < 3; ++r) {
                for (uint32_t c = 0; c < 4; ++c)
                    out << ' ' << Hex(t->m[r][c]);
            }
        }
        out << '\n';
    }
    // Closing flushes the file; the script would otherwise read a truncated one.
    out.close();
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_anim_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + casesPath);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok " + std::to_string(kCases) + "\n");
}

// Texture-transform records {base, flags, id} with their translation and
// scale tracks, held by a skeleton record.
struct TexSet {
    // Points into the two vectors below, as in Skeleton, so a TexSet must not be copied after Add.
    MdlSkelRecord record{};
    std::vector<uint8_t> table, tracks;
    void Add(Vec3 base, uint32_t flags, const Keys &move, const Keys &scale) {
        for (float f : {base.x, base.y, base.z})
            PutF32(&table, f);
        MdlPutU32(&table, flags);
        // The size before the push is the record's own index, so ids run 0, 1, 2 in the order of
        // the calls.
        MdlPutU32(&table, uint32_t(offsets.size()));
        offsets.push_back(tracks.size());
        // Two counts here, as a texture transform has a translation and a scale track and no
        // rotation.
        MdlPutU16(&tracks, uint16_t(move.times.size()));
        MdlPutU16(&tracks, uint16_t(scale.times.size()));
        PutTrack(&tracks, move);
        PutTrack(&tracks, scale);
        // Each Add may move the vectors, so the pointers of earlier records are set again as well.
        record.texTransformTable = table.data();
        record.texTransforms.clear();
        for (size_t o : offsets)
            record.texTransforms.push_back(tracks.data() + o);
    }
    std::vector<size_t> offsets;
};

// With no projection the expected translation is base + move - 0.5 x scale. Halfway through move
// that is 0.25 + 0.5 - 0.5 = 0.25 and 0.5 + 1 - 0.5 = 1. With grow at scale 2 it is 0.25 - 1 =
// -0.75 and 0.5 - 1 = -0.5.
TEST_F(MdlAnimTest, TextureTransformsLoopOnTheClockAndFadeOnlyAtFullWeight) {
    SlotModel(1);
    const Keys none;
    const Keys move{{0, 100}, {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f}};
    // Far from the values of move: at time 50 it gives (5, 5), so a result of 4.75 and 5 shows
    // that the second sequence was used.
    const Keys moveB{{0, 100}, {4.0f, 4.0f, 0.0f, 6.0f, 6.0f, 0.0f}};
    const Keys grow{{0, 100}, {1.0f, 1.0f, 1.0f, 3.0f, 3.0f, 1.0f}};
    // The last key time is the loop length, here 0, for which no remainder can be taken; the first
    // key is expected instead.
    const Keys atZero{{0}, {1.0f, 1.0f, 0.0f}};
    const Vec3 base{0.25f, 0.5f, 0.0f};
    struct Case {
        const char *what;
        uint32_t flags;
        const Keys *move, *scale;
        float w;
        // The looping case uses 2^32 + 54, which is 50 modulo the loop of 100. Cut to 32 bits it
        // would be 54 and give 1.08 in y, not 1. Its weight of 1 also shows that looping tracks do
        // not fade.
        uint64_t clock;
        float want[3][4];
    } cases[] = {
        {"sampled at the sequence time", 0, &move, &none, 0.0f, 0, {{1, 0, 0, 0.25f}, {0, 1, 0, 1.0f}, {0, 0, 1, 0}}},
        {"a half cross-fade follows the current sequence",
         0,
         &move,
         &none,
         0.5f,
         0,
         {{1, 0, 0, 0.25f}, {0, 1, 0, 1.0f}, {0, 0, 1, 0}}},
        {"full weight takes the blend source",
         0,
         &move,
         &none,
         1.0f,
         0,
         {{1, 0, 0, 4.75f}, {0, 1, 0, 5.0f}, {0, 0, 1, 0}}},
        {"scaled about the centre", 0, &none, &grow, 0.0f, 0, {{2, 0, 0, -0.75f}, {0, 2, 0, -0.5f}, {0, 0, 1, 0}}},
        {"looping on a clock past 2^32",
         0x8000000,
         &move,
         &none,
         1.0f,
         (1ull << 32) + 54,  // 50 past a whole loop
         {{1, 0, 0, 0.25f}, {0, 1, 0, 1.0f}, {0, 0, 1, 0}}},
        {"looping tracks ending at 0 stay at the first key",
         0x8000000,
         &atZero,
         &none,
         0.0f,
         12345,
         {{1, 0, 0, 0.75f}, {0, 1, 0, 1.0f}, {0, 0, 1, 0}}},
        {"projected", 0x20000000, &none, &none, 0.0f, 0, {{0.5f, 0, 0, 0.25f}, {0, -0.5f, 0, 0.5f}, {0, 0, 1, 0}}},
    };
    for (const Case &c : cases) {
        TexSet a, b;
        a.Add(base, c.flags, *c.move, *c.scale);
        // The second sequence has the same base and flags but its own translation, so just the
        // movement can tell the two apart.
        b.Add(base, c.flags, moveB, none);
        MdlSkeletonPose pose;
        pose.a = &a.record;
        pose.ta = 50;
        pose.b = &b.record;
        pose.tb = 50;
        pose.w = c.w;
        MdlEvaluateTexTransforms(model, pose, c.clock);
        const GrTransform &t = GrModelFromHandle(model)->textureTransforms[0];
        for (uint32_t r = 0; r < 3; ++r) {
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(t.m[r][k], c.want[r][k]) << c.what << " [" << r << "][" << k << "]";
        }
    }
}

TEST_F(MdlAnimTest, DeformersReplaceTheCrossFadeOnTheirBonesAndClimbsStayInsideTheWalk) {
    SlotModel(3);
    const Keys none;
    // A track with a single key gives the same value at any time, so the pose's times do not
    // matter here.
    auto at = [](float x) { return Keys{{0}, {x, 0.0f, 0.0f}}; };
    // Nine zeros are three pivots at the origin, which leaves nothing but the tracks' translations
    // to add up.
    const std::vector<float> pivots(9, 0.0f);
    Skeleton a, b, d;
    // Three bones in a chain; the second's climb of 7 reaches past the walk.
    a.Build(pivots, {0, 7, 0}, {{at(1.0f), none, none}, {at(2.0f), none, none}, {at(4.0f), none, none}});
    b.Build(pivots, {0, 7, 0}, {{at(10.0f), none, none}, {at(20.0f), none, none}, {at(40.0f), none, none}});
    // Offsets of 1, 10 and 100 in the three skeletons make each sum show which of them went into
    // it.
    d.Build(pivots, {0, 7, 0}, {{at(100.0f), none, none}, {at(200.0f), none, none}, {at(400.0f), none, none}});
    // Bone 1 alone is deformed, although d has tracks for all three: its 100 and 400 must not
    // appear in the result.
    const MdlDeformerPose deformers[] = {{1, &d.record, 0, 1.0f}};
    MdlSkeletonPose pose;
    pose.a = &a.record;
    pose.b = &b.record;
    pose.w = 0.5f;
    pose.deformers = deformers;
    pose.deformerCount = 1;
    GrTransLoadIdentity(GR_TRANS_MODEL);
    uint32_t top, before, after;
    GrTransGetPositionForTest(GR_TRANS_MODEL, &top, &before);
    MdlEvaluateSkeleton(model, nullptr, pose);
    GrTransGetPositionForTest(GR_TRANS_MODEL, &top, &after);
    EXPECT_EQ(after, before);
    // Bone 0 cross-fades (5.5); bone 1, a sibling of bone 0 (its climb held to
    // the walk), takes the deformer alone (200); bone 2 its child, cross-faded (22).
    const float want[] = {5.5f, 200.0f, 222.0f};
    // m[0][3] is the x translation. Slot 2 holds 200 + (4 + 40) / 2 = 222, its own cross-fade on
    // top of its parent's deformed position.
    for (uint32_t j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ(GrModelGetTransform(GrModelFromHandle(model), j)->m[0][3], want[j]) << "slot " << j;
}

// A keyed track {u32 id, u32 k, k times, k values} with random times and
// values of width bytes (float values when floats).
struct KeyedTrack {
    // The track as the update functions read it. The two lists below repeat its content for the
    // text file, so the script need not parse the bytes.
    std::vector<uint8_t> bytes;
    std::vector<int32_t> times;
    std::vector<uint32_t> raw;  // one word or byte per value
};

// Puts random tracks in place of those of a loaded cube, colour tracks in even cases and shader
// constants in odd ones. It then runs the update and writes input and result for the script.
TEST_F(MdlAnimTest, PartColoursAndMaterialConstantsMatchTheNumpyModel) {
    uint32_t seed = 77;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    HModel cube = Create("cube");
    MdlInstance *I = MdlInstanceOf(cube);
    ASSERT_TRUE(I->model);
    MdlMeshRecord *m = I->mesh;
    MdlSkelRecord *s = I->skeleton;
    // The geoset's part (index 0) on plain material 1 for the colours, then on the
    // shader material (index 2) for the constants.
    const uint32_t plain = I->partMaterial[0];
    // The loop relies on this layout and overwrites the tables, so a cube built differently has to
    // stop the test here.
    ASSERT_EQ(plain, 1u);
    ASSERT_EQ(m->shaderMaterials.size(), 1u);
    ASSERT_GE(m->shaderConsts.size(), 1u);
    const std::string casesPath = testing::TempDir() + "mdl_material_cases.txt";
    std::ofstream out(casesPath);
    const CGrModel *g = GrModelFromHandle(I->model);
    const uint32_t kCases = 200;
    for (uint32_t n = 0; n < kCases; ++n) {
        const bool colour = n % 2 == 0;
        const uint32_t kind = next() % 8;
        // Bit 1 of the kind selects one component instead of four, bit 2 bytes instead of floats.
        // Kind 0 is four floats, 2 one float, 4 four bytes and 6 one byte; colours are four bytes
        // in any case.
        const uint32_t width = colour ? 4 : (kind & 2) ? 1 : 4;
        const bool bytes = colour || (kind & 4);
        KeyedTrack k;
        // Every tenth case is an even one, so the tracks without a key are colour tracks.
        // Constants get at least one key.
        const uint32_t count = (colour && n % 10 == 0) ? 0 : 1 + next() % 5;
        MdlPutU32(&k.bytes, 1);
        MdlPutU32(&k.bytes, count);
        int32_t t = int32_t(next() % 3000);
        for (uint32_t i = 0; i < count; ++i) {
            k.times.push_back(t);
            MdlPutU32(&k.bytes, uint32_t(t));
            t += 1 + int32_t(next() % 5000);
        }
        for (uint32_t i = 0; i < count * width; ++i) {
            if (bytes) {
                k.raw.push_back(next() % 256);
                k.bytes.push_back(uint8_t(k.raw.back()));
            } else {
                const float f = float(int32_t(next() % 20001) - 10000) / 997.0f;
                uint32_t bits;
                memcpy(&bits, &f, 4);
                k.raw.push_back(bits);
                MdlPutU32(&k.bytes, bits);
            }
        }
        // Every seventh clock lies past 2^33, where a value cut to 32 bits would sample another
        // time.
        const uint64_t clock = (n % 7 == 0) ? (1ull << 33) + next() : next();
        MdlSetClockForTest(clock);
        // From -5000 to 34999, so the sequence time can fall before the first key as well as past
        // the last. It is written to the case beside the clock.
        I->current.time = int32_t(next() % 40000) - 5000;
        if (colour) {
            const uint8_t flags = (next() % 2) ? 0x4 : 0;
            m->materials[plain].flags = flags;
            // Rows count from 1, and 0 means the material has no track, so 1 names the single
            // track installed below.
            m->materialColourRow[plain] = 1;
            I->partMaterial[0] = plain;
            // The skeleton borrows the case's bytes, which are gone at the end of this pass; the
            // next use of these tracks must come after they are set again.
            s->colourTracks = k.bytes.data();
            // In the cases without keys the row still says 1 while the table is empty, so the row
            // points past its end.
            s->colourTrackCount = count ? 1 : 0;
            I->alpha = next() % 256;
            I->flags |= kMdlInstColourTracks;
            MdlUpdatePartColours(I);
            const uint32_t c = g->parts[0].color;
            out << "colour " << count;
            for (int32_t x : k.times)
                out << ' ' << x;
            for (uint32_t v : k.raw)
                out << ' ' << v;
            out << ' ' << clock << ' ' << I->current.time << ' ' << uint32_t(flags) << ' ' << I->alpha;
            // Lowest byte first: blue, green, red, alpha.
            for (int b = 0; b < 4; ++b)
                out << ' ' << ((c >> (8 * b)) & 0xFF);
            out << '\n';
        } else {
            m->shaderConsts[0].kind = kind;
            m->constRow[0] = 1;
            // Shader materials are numbered after the plain ones, so the size of the plain list is
            // the index of the first shader material.
            I->partMaterial[0] = uint32_t(m->materials.size());
            // The same two bits of the kind choose the table: 0 vectors, 2 scalars, 4 colours, 6
            // bytes. The count must be set in the matching table, hence the second selection.
            const uint8_t **tracks = (kind & 2) ? ((kind & 4) ? &s->byteTracks : &s->scalarTracks)
                                                : ((kind & 4) ? &s->colourTracks : &s->vectorTracks);
            uint32_t *counts = (kind & 2) ? ((kind & 4) ? &s->byteCount : &s->scalarCount)
                                          : ((kind & 4) ? &s->colourTrackCount : &s->vectorCount);
            *tracks = k.bytes.data();
            *counts = 1;
            I->flags |= kMdlInstShaderMaterials;
            MdlUpdateShaderConstants(I);
            const float *v = nullptr;
            // Looked up by id, so the test does not depend on the order in which the part holds
            // its constants.
            for (const GrModelConstant &c : g->parts[0].constants) {
                if (c.constantId == m->shaderConsts[0].id)
                    v = c.value;
            }
            ASSERT_TRUE(v) << "case " << n;
            out << "const " << kind << ' ' << count;
            for (int32_t x : k.times)
                out << ' ' << x;
            for (uint32_t x : k.raw)
                out << ' ' << (bytes ? std::to_string(x) : Hex([x] {
                    float f;
                    memcpy(&f, &x, 4);
                    return f;
                }()));
            out << ' ' << clock << ' ' << I->current.time;
            for (int i = 0; i < 4; ++i)
                out << ' ' << Hex(v[i]);
            out << '\n';
        }
    }
    out.close();
    // The tracks were the loop's: the record forgets them.
    s->colourTracks = s->byteTracks = s->scalarTracks = s->vectorTracks = nullptr;
    // Counts are reset with the pointers, so closing the cube cannot lead to reads of freed bytes.
    s->colourTrackCount = s->byteCount = s->scalarCount = s->vectorCount = 0;
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_anim_model.py");
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + casesPath);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ok " + std::to_string(kCases) + "\n");
    HandleClose(HandleOf(cube));
}

TEST_F(MdlAnimTest, PartsWithoutATrackTakeTheBaseColourOnlyWhenRefreshed) {
    HModel cube = Create("cube");
    MdlInstance *I = MdlInstanceOf(cube);
    const CGrModel *g = GrModelFromHandle(I->model);
    // Row 0 for each material takes all parts off their colour tracks.
    I->mesh->materialColourRow.assign(I->mesh->materialColourRow.size(), 0);
    // In the order red, green, blue, alpha. The green of 0.5 x 255 = 127.5 is cut to 127, the 7F
    // below, and the alpha byte 0x80 comes from the instance's 128.
    const float blue[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    ModelSetConstant(cube, 3, blue);
    EXPECT_NE(I->flags & kMdlInstRecolour, 0u);
    I->alpha = 128;
    MdlUpdatePartColours(I);
    EXPECT_EQ(g->parts[0].color, 0x80007FFFu) << "{blue 255, green 127, red 0, alpha 128}";
    // The update uses up the request, so one constant change causes one refresh.
    EXPECT_EQ(I->flags & kMdlInstRecolour, 0u);
    I->alpha = 10;
    // The track flag lets the update run, but no part has a track and no recolour is pending. An
    // alpha of 0x80 in the result shows that the new 10 was not taken.
    I->flags |= kMdlInstColourTracks;
    MdlUpdatePartColours(I);
    EXPECT_EQ(g->parts[0].color, 0x80007FFFu) << "no refresh asked: left alone";
    HandleClose(HandleOf(cube));
}

TEST(MdlTrackTest, SamplingClampsAtTheEndsAndHitsKeysExactly) {
    // Keys at 100, 200, 400 of the values 1, 3, 11.
    std::vector<uint8_t> bytes;
    PutTrack(&bytes, Keys{{100, 200, 400}, {1.0f, 3.0f, 11.0f}});
    const MdlTrack track = TrackOf(bytes, 3, 4);
    // Between keys the value is linear: at 300 it is 3 + 8 x 100/200 = 7, at 399 it is 3 + 8 x
    // 199/200 = 10.96. Times outside the keys take the nearest end, up to the limits of int32_t.
    const struct {
        int32_t t;
        float want;
    } cases[] = {
        {-5000, 1.0f}, {100, 1.0f},  {150, 2.0f},        {200, 3.0f},       {300, 7.0f},
        {399, 10.96f}, {400, 11.0f}, {INT32_MAX, 11.0f}, {INT32_MIN, 1.0f},
    };
    for (const auto &c : cases) {
        float v;
        MdlTrackSampleFloats(track, 1, c.t, &v);
        EXPECT_FLOAT_EQ(v, c.want) << "t " << c.t;
    }
}

// A file may hold times that are equal or fall. The ends are tested against the first and last
// key: 250 is past a last time of 200 and gives 9, though a key at 300 exists. In the last row the
// distance between keys is 2^32 - 1, which does not fit a signed 32-bit difference.
TEST(MdlTrackTest, TrackShapesFromAFileGiveAValueInsteadOfStopping) {
    struct Case {
        const char *what;
        Keys keys;
        int32_t t;
        float want;
    } cases[] = {
        {"one key", {{500}, {4.0f}}, 9000, 4.0f},
        {"one key, before it", {{500}, {4.0f}}, 0, 4.0f},
        {"equal times: the later key", {{100, 200, 200, 300}, {0.0f, 2.0f, 50.0f, 52.0f}}, 200, 50.0f},
        {"falling last time: clamped at the end", {{100, 300, 200}, {1.0f, 5.0f, 9.0f}}, 250, 9.0f},
        {"falling first time: clamped at the start", {{500, 300, 900}, {1.0f, 5.0f, 9.0f}}, 400, 1.0f},
        {"times spanning the whole range", {{INT32_MIN, INT32_MAX}, {0.0f, 2.0f}}, 0, 1.0f},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes;
        PutTrack(&bytes, c.keys);
        float v;
        MdlTrackSampleFloats(TrackOf(bytes, uint32_t(c.keys.times.size()), 4), 1, c.t, &v);
        EXPECT_FLOAT_EQ(v, c.want) << c.what;
    }
}

TEST(MdlTrackTest, ColoursTruncateAndScaleTheirAlpha) {
    std::vector<uint8_t> bytes;
    for (int32_t t : {0, 100})
        MdlPutU32(&bytes, uint32_t(t));
    // Two keys of four bytes, the fourth being the alpha that the factor applies to.
    const uint8_t values[8] = {10, 20, 30, 255, 11, 120, 31, 0};
    MdlPut(&bytes, values, 8);
    uint8_t c[4];
    MdlTrackSampleBytes(TrackOf(bytes, 2, 4), 4, 50, 0.5f, c);
    // 10.5 -> 10, 70, 30.5 -> 30, 127.5 x 0.5 = 63.75 -> 63.
    EXPECT_EQ(std::vector<uint8_t>(c, c + 4), (std::vector<uint8_t>{10, 70, 30, 63}));
    MdlTrackSampleBytes(TrackOf(bytes, 2, 4), 4, 100, -1.0f, c);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 4), (std::vector<uint8_t>{11, 120, 31, 0})) << "no factor: alpha as keyed";
    // The factor must be applied before the fraction is dropped: 127 x 2 would give 254.
    MdlTrackSampleBytes(TrackOf(bytes, 2, 4), 4, 50, 2.0f, c);
    EXPECT_EQ(c[3], 255) << "127.5 x 2 = 255";
}

TEST(MdlTrackTest, QuaternionBlendTakesTheShortPathAndNormalisesByLength) {
    // q and -q are one rotation: halfway between q and -q' stays near q.
    const float a[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float b[4] = {0.0f, 0.0f, -0.38268343f, -0.92387953f};  // -(45 degrees about z)
    float q[4];
    // The dot product of a and b is negative, so one is negated first. The sum then leads to z =
    // 0.1913 and w = 0.9619, and dividing by the length 0.9808 gives the expected 0.1951.
    MdlQuatNlerp(a, b, 0.5f, q);
    EXPECT_GT(q[3], 0.9f) << "the long path would pass through w = 0";
    EXPECT_NEAR(q[2], 0.19509032f, 2e-3f);  // 22.5 degrees: sin(11.25)
    // The squared length decides between two ways to normalise: from 0.9 to 1.1 a polynomial is
    // used, elsewhere the square root.
    const struct {
        float squared;
        bool polynomial;
    } cases[] = {{1.0f, true}, {1.1f, true}, {0.95f, true}, {1.2f, false}, {0.5f, false}, {4.0f, false}};
    for (const auto &c : cases) {
        float v[4] = {std::sqrt(c.squared), 0.0f, 0.0f, 0.0f};
        MdlQuatNormalize(v);
        // Two Newton steps for 1 / sqrt(s) starting at 1: the first gives k / 2, the second k x
        // (12 - s x k x k) / 16. For s = 1 that is 2 x 8 / 16 = 1.
        const float s = c.squared, k = 3.0f - s;
        const float want =
            v[0] == 0.0f ? 0.0f : std::sqrt(s) * (c.polynomial ? k * (12.0f - s * k * k) / 16.0f : 1.0f / std::sqrt(s));
        EXPECT_FLOAT_EQ(v[0], want) << "squared length " << s;
    }
    float far[4] = {0.0f, 0.0f, 0.0f, std::sqrt(1.2f)};
    MdlQuatNormalize(far);
    EXPECT_FLOAT_EQ(far[3], 1.0f) << "a true square root outside 0.9..1.1";
    // Here k = 1.9, the factor is 1.9 x 8.029 / 16 = 0.95344, and the length ends near 0.99998.
    // Switching to an exact square root in this range would fail the check below.
    float near[4] = {0.0f, 0.0f, 0.0f, std::sqrt(1.1f)};
    MdlQuatNormalize(near);
    EXPECT_NE(near[3], 1.0f) << "two Newton steps leave a trace at 1.1";
    EXPECT_NEAR(near[3], 1.0f, 1e-3f);
}

}  // namespace
