// Animation sets: the look-up of every (action, stance) pair and the base
// look-up against av_anim_model.py over generated models with random
// sequence sets (the last one with the idle as group 255, which a cache
// holding plain group numbers would lose); link locations; the shared
// cache's minute of grace.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Avatar/AvAnimInt.h"
#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// The test clock in milliseconds, moved on by hand so that a minute passes without waiting. It is
// a global because the clock lambda captures nothing.
uint32_t g_animNowMs = 0;

// Each test gets the clock set back to 1000 and an empty model list, so times and handles do not
// carry over from the test before.
class AvAnimSetTest : public MdlModelFixture {
protected:
    void SetUp() override {
        MdlModelFixture::SetUp();
        AvSeqStartup();
        g_animNowMs = 1000;
        CAnimSetSetClock([] { return g_animNowMs; });
    }
    void TearDown() override {
        // The sets go first, while the models they were built from are still open; the base
        // fixture, set up first, goes down last.
        CAnimSetClearAll();
        CAnimSetSetClock(nullptr);
        for (HModel m : models)
            HandleClose(HandleOf(m));
        MdlModelFixture::TearDown();
    }
    // The handle is kept for TearDown to close, so callers never close it. The newest model is
    // models.back(), which the ACTION lines below rely on.
    HModel Open(const std::string &path) {
        models.push_back(ModelCreate(ProgramPath(path).c_str(), Vec3{}, 0, nullptr));
        return models.back();
    }
    std::vector<HModel> models;
};

TEST_F(AvAnimSetTest, EveryActionAndStanceAgreesWithTheModel) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/anim.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Avatar/av_anim_model.py") + " 7 40 " + dir.Path() +
                                      " > " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(vectors);
    std::string line;
    // Null until the first MODEL line; the LINKS, ACTION and BASE lines after it are checked
    // against the set of the latest one.
    AvAnimSet *set = nullptr;
    uint32_t pairs = 0, found = 0, bases = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "MODEL") {
            std::string name, word;
            uint32_t groups = 0;
            in >> name >> word >> groups;
            if (set)
                CAnimSetRelease(set);
            set = CAnimSetGet(Open(dir.Path() + "/" + name), 0);
            ASSERT_EQ(set->groups.count, groups) << name;
        } else if (kind == "LINKS") {
            uint32_t id;
            std::vector<uint32_t> ids;
            while (in >> id)
                ids.push_back(id);
            // Probes 0 to 40 whether listed or not, so a location wrongly reported fails as well
            // as one missed.
            for (uint32_t probe = 0; probe < 41; ++probe) {
                const bool want = std::find(ids.begin(), ids.end(), probe) != ids.end();
                EXPECT_EQ(CAnimSetHasLinkLocation(set, probe), want ? 1u : 0u) << probe;
            }
        } else if (kind == "ACTION") {
            uint32_t action;
            in >> action;
            // An ACTION line holds the action, then one wanted sequence id for each stance in
            // order, 0 where nothing is to be found.
            for (uint32_t stance = 0; stance < kCharStanceCount; ++stance) {
                uint32_t want;
                in >> want;
                // Both start at 7 so that a miss has to write its own answer: id 0 and index -1,
                // not values left untouched.
                uint32_t id = 7;
                int32_t index = 7;
                const uint32_t hit = CAnimSetFind(set, stance, action, &id, &index);
                ASSERT_EQ(hit, want ? 1u : 0u) << "action " << action << " stance " << stance;
                EXPECT_EQ(id, want) << "action " << action << " stance " << stance;
                if (hit) {
                    // Several sequences may share an id, so no exact index is expected, only that
                    // the sequence at it carries the wanted id.
                    ModelSequenceInfo info{};
                    ModelGetSequenceInfo(models.back(), uint32_t(index), &info);
                    EXPECT_EQ(info.id, want) << "the index lies in the group";
                    ++found;
                } else {
                    EXPECT_EQ(index, -1);
                }
                // The cached answer is the same.
                uint32_t again = 0;
                // Not compared with the first index: another sequence of the same group may be
                // picked.
                int32_t index2 = 0;
                EXPECT_EQ(CAnimSetFind(set, stance, action, &again, &index2), hit);
                EXPECT_EQ(again, want);
                ++pairs;
            }
        } else if (kind == "BASE") {
            uint32_t stance, base;
            int32_t want, index = 7;
            in >> stance >> base >> want;
            // A negative want means no base sequence; the index must then be overwritten with that
            // same value.
            EXPECT_EQ(CAnimSetFindBase(set, stance, base, &index), want >= 0 ? 1u : 0u);
            EXPECT_EQ(index, want) << "stance " << stance << " base " << base;
            ++bases;
        }
    }
    if (set)
        CAnimSetRelease(set);
    // Guards against a short vector file, which would pass the loop with little checked: 40 models
    // give 30240 pairs, over 1512 of them found, and 480 bases. The 40 is the one passed to the
    // script.
    EXPECT_EQ(pairs, 40u * 756u);
    EXPECT_GT(found, pairs / 20) << "the generated models hit often enough to show the order";
    EXPECT_EQ(bases, 40u * 12u);
}

TEST_F(AvAnimSetTest, SeveralSequencesOfAnIdArePickedAtRandom) {
    // "sequenced": id 10 twice, then 20..60 once; action 12's name is passed
    // on, so no action finds these: the group itself is what is shared.
    HModel model = Open(std::string(VdWorldgenDir()) + "/models/sequenced.mdl");
    AvAnimSet *set = CAnimSetGet(model, 0);
    // Seven sequences make six groups: id 10 takes sequences 0 and 1, so the second group starts
    // at 2.
    ASSERT_EQ(set->groups.count, 6u);
    EXPECT_EQ(set->groups.data[0].id, 10u);
    EXPECT_EQ(set->groups.data[0].count, 2u);
    EXPECT_EQ(set->groups.data[1].first, 2u);
    EXPECT_EQ(CAnimSetRandomSpecialIdle(set), kAvSeqNone) << "no special idles";
    uint32_t id;
    int32_t index;
    EXPECT_EQ(CAnimSetFind(set, 0, 2, &id, &index), 0u);
    EXPECT_EQ(index, -1);
    // The table has a row of stances for each action, so action 2 with stance 0 is at 2 *
    // kCharStanceCount + 0.
    EXPECT_EQ(set->lookup[2 * kCharStanceCount], kAnimSetNoSequence) << "a miss is cached";
    CAnimSetRelease(set);
}

TEST_F(AvAnimSetTest, ASetIsSharedAndKeptAMinuteAfterItsLastUser) {
    HModel model = Open(std::string(VdWorldgenDir()) + "/models/sequenced.mdl");
    AvAnimSet *a = CAnimSetGet(model, 0);
    AvAnimSet *b = CAnimSetGet(model, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 3u) << "the cache's and two users'";
    CAnimSetRelease(a);
    CAnimSetRelease(b);
    EXPECT_EQ(CAnimSetCount(), 1u);
    // Both users released at 1000; at 60000 the set has been unused for 59 s.
    g_animNowMs += 59000;
    CAnimSetSweep();
    EXPECT_EQ(CAnimSetCount(), 1u) << "within the minute";
    AvAnimSet *c = CAnimSetGet(model, 0);
    EXPECT_EQ(c, a) << "reused, not rebuilt";
    CAnimSetRelease(c);
    // Last released at 60000, the set has now, at 120001, been unused for 60001 ms.
    g_animNowMs += 60001;
    CAnimSetSweep();
    EXPECT_EQ(CAnimSetCount(), 0u) << "gone a minute after the last release";
    // The sweep runs at most every 15 s: a sweep 50 s after a release (of
    // another model's set) leaves the next due only 15 s later.
    AvAnimSet *d = CAnimSetGet(model, 0);
    CAnimSetRelease(d);
    g_animNowMs += 50000;
    HModel other = Open(std::string(VdWorldgenDir()) + "/models/sounding.mdl");
    // Taken and released at once, at 170001, so only the cache still holds this set. This also
    // runs the sweep from which the next 15 s count.
    CAnimSetRelease(CAnimSetGet(other, 0));
    g_animNowMs += 11000;
    CAnimSetSweep();
    EXPECT_EQ(CAnimSetCount(), 2u) << "61 s unused, but the last sweep was 11 s ago";
    // Now 185002, 15001 ms after that sweep: the first set, unused for 65001 ms, goes, and the
    // other, unused for 15001 ms, stays.
    g_animNowMs += 4001;
    CAnimSetSweep();
    EXPECT_EQ(CAnimSetCount(), 1u) << "the other set is still within its minute";
}

}  // namespace
