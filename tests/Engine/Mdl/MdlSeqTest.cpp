// Sequences: random scripts of plays, overlays, deformer changes and frames
// against a python model of the state machine (mdl_seq_model.py), frame by
// frame (times, weights, fired event windows); the edge cases of starts,
// loops, clamps and seams as tables; the queries.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Mdl/MdlModelFixture.h"
#include "TestSupport/TestSupport.h"

namespace {

// Event windows fired since the list was last cleared, in firing order. It is global because the
// hook is a plain function with no pointer back to the fixture; SetUp and each Frame call empty
// it.
std::vector<std::string> g_events;

// Formats one event as kind, sequence index, from, to, the same form the edge case table uses. The
// index comes from pointer subtraction, so q must point into the instance's own skeleton table.
void RecordEvent(const MdlInstance *I, const MdlSequence *q, int32_t a, int32_t b, uint32_t kind) {
    std::ostringstream s;
    s << kind << ' ' << (q - I->skeleton->sequences.data()) << ' ' << a << ' ' << b;
    g_events.push_back(s.str());
}

// Carries a float as its raw bits, so that weights are compared exactly with the python model and
// no decimal rounding gets in between. The copy through memcpy avoids reading a float through an
// integer pointer.
uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

// The reverse of Bits, for script lines that carry seconds, weights and fractions as integers.
float FromBits(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

// Pairs of a missing id and the id to try in its place. 15 leads to the existing 20, 25 has the
// value for none (-1), and 35 leads to 99, which the model lacks as well; the last two end at
// sequence 0.
const ModelSequenceFallback kFallbacks[] = {{15, 20}, {25, 0xFFFFFFFFu}, {35, 99}};

class MdlSeqTest : public MdlModelFixture {
protected:
    // The base fixture has to be set up before Create can build the instance. The count of 7
    // guards the table that the hard-coded indices in the tests below rely on.
    void SetUp() override {
        MdlModelFixture::SetUp();
        g_events.clear();
        MdlSetEventHookForTest(RecordEvent);
        model = Create("sequenced");
        I = MdlInstanceOf(model);
        ASSERT_EQ(I->skeleton->sequences.size(), 7u);
    }
    // The handle is null if set-up stopped before Create, hence the test. The instance is closed
    // before the base fixture takes down what it was built on.
    void TearDown() override {
        if (model)
            HandleClose(HandleOf(model));
        MdlModelFixture::TearDown();
    }
    // A null sequence prints as -1, so a state without a current or blend sequence still has a
    // value in that column.
    int Index(const MdlSequence *q) const {
        return q ? int(q - I->skeleton->sequences.data()) : -1;
    }
    // The state as the python model prints it.
    std::string State(float w) const {
        // The text is compared as a whole with the python model's line, so field order, separators
        // and the 0 or 1 form of the two flag bits must change on both sides together. Bit 0x10000
        // is set while an overlay plays. The deformer and event lists are preceded by their
        // lengths.
        std::ostringstream s;
        s << Index(I->current.sequence) << ' ' << I->current.time << ' ' << I->current.flags << ' '
          << Index(I->blendSource.sequence) << ' ' << I->blendSource.time << ' ' << Bits(I->blendWeight) << ' '
          << I->blendElapsed << ' ' << I->blendDuration << ' ' << I->fadeIn << ' ' << I->fadeOut << ' '
          << ((I->flags & 0x10000) ? 1 : 0) << ' ' << ((I->flags & kMdlInstDirty) ? 1 : 0) << ' ' << Bits(w) << ' '
          << I->deformers.size();
        for (const MdlDeformer &d : I->deformers)
            s << ' ' << Index(d.state.sequence) << ' ' << d.bone << ' ' << d.state.time << ' ' << Bits(d.weight);
        s << ' ' << g_events.size();
        for (const std::string &e : g_events)
            s << ' ' << e;
        return s.str();
    }
    // Clears the dirty bit and the events before advancing, so what is found afterwards came from
    // this step alone. Units are 1/100000 s: 30000 is 0.3 s. Returns the blend weight of the
    // frame.
    float Frame(int32_t units) {
        I->flags &= ~kMdlInstDirty;
        g_events.clear();
        return MdlAdvanceSequences(I, units);
    }
    // One line of a script: play INDEX FLAGS, byid ID FLAGS, overlay INDEX
    // and four seconds and a weight as float bits, adddef ID WEIGHTBITS
    // FLAGS, remdef ID, phase ID FRACTIONBITS, frame UNITS.
    void Run(const std::string &line) {
        // Numbers are read as decimal, flags included: "play 5 20" passes 0x14, which contains bit
        // 0x10, and "play 5 10" passes 0xA.
        std::istringstream in(line);
        std::string op;
        in >> op;
        uint32_t a = 0, b = 0, c = 0;
        if (op == "play") {
            in >> a >> b;
            ModelPlaySequence(model, a, b);
        } else if (op == "byid") {
            in >> a >> b;
            ModelPlaySequenceById(model, a, b);
        } else if (op == "overlay") {
            uint32_t s[4], wb;
            in >> a >> s[0] >> s[1] >> s[2] >> s[3] >> wb;
            ModelPlaySequenceOverlay(model, a, FromBits(s[0]), FromBits(s[1]), FromBits(s[2]), FromBits(s[3]),
                                     FromBits(wb));
        } else if (op == "adddef") {
            in >> a >> b >> c;
            ModelAddDeformer(model, a, FromBits(b), c);
        } else if (op == "remdef") {
            in >> a;
            ModelRemoveDeformer(model, a);
        } else if (op == "phase") {
            in >> a >> b;
            ModelSetDeformerPhase(model, a, FromBits(b));
        } else if (op == "frame") {
            int32_t units;
            in >> units;
            // The other commands leave w alone, so a check made after a play still sees the weight
            // of the last frame.
            w = Frame(units);
        } else {
            // Records a failure and lets the script go on, so a command added to the python model
            // but not here cannot pass unnoticed.
            ADD_FAILURE() << "unknown line " << line;
        }
    }
    HModel model = nullptr;
    // Borrowed from model and valid as long as that handle is open; whoever recreates model must
    // fetch it again.
    MdlInstance *I = nullptr;
    float w = 0.0f;  // the last frame's blend weight
};

TEST_F(MdlSeqTest, RandomScriptsMatchThePythonModelFrameByFrame) {
    ModelSetSequenceFallbacks(3, kFallbacks);
    const std::string script = VdSourcePath("/tests/Engine/Mdl/mdl_seq_model.py");
    for (int seed = 1; seed <= 8; ++seed) {
        // A fresh instance for every script.
        HandleClose(HandleOf(model));
        model = Create("sequenced");
        I = MdlInstanceOf(model);
        // The seed picks the script, and the output mixes commands with "expect" lines that hold
        // the state reached so far.
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + std::to_string(seed) + " 400");
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream lines(run.output);
        std::string line;
        int frames = 0;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string op;
            in >> op;
            if (op == "frame")
                ++frames;
            // Commands are replayed on the engine in the order printed; an "expect" line changes
            // nothing and is compared with the state at that point.
            if (op != "expect") {
                Run(line);
                continue;
            }
            {
                std::string expected;
                std::getline(in, expected);
                // Reading the word "expect" leaves the blank after it in the stream, and substr(1)
                // drops it. The assertion stops at the first difference, since later frames build
                // on that state.
                ASSERT_EQ(State(w), expected.substr(1)) << "seed " << seed << " frame " << frames;
            }
        }
        // Without this, a script that printed few or no frames would pass with hardly anything
        // compared.
        EXPECT_GT(frames, 100);
    }
}

// Sequence indices of "sequenced": 0 id 10 [0, 30000) loop; 1 id 10
// [30000, 45000); 2 id 20 [50000, 80000) loop offset 10000; 3 id 30 without
// length at 90000; 4 id 40 [100000, 125000) loop offset 40000 (past its
// length); 5 id 50 [130000, 160000); 6 id 60 [170000, 200000) loop offset
// 30000 (exactly its length).
TEST_F(MdlSeqTest, EdgeCasesOfStartsLoopsClampsAndSeams) {
    ModelSetSequenceFallbacks(3, kFallbacks);
    struct Case {
        const char *what;
        std::vector<const char *> script;
        int current;
        int32_t time;
        int source;        // -1: not checked
        int32_t sourceTime;
        float weight;      // this frame's blend weight
        const char *events;  // of the last frame, kind sequence from to
    };
    // A cross-fade lasts 20000 units. In the second row, 10000 units leave the weight at 1 -
    // 10000/20000 = 0.5, so sequence 0 stays the source and the next unit gives 1 - 10001/20000 =
    // 0.49995. In the third, 10001 units bring it below 0.5, so sequence 5 becomes the source and
    // the weight restarts, at 1 - 1/20000 = 0.99995. For the loop of sequence 2, 75000 + 10000
    // passes the end at 80000 by 5000, and the loop start 50000 + 10000 makes that 65000.
    const Case cases[] = {
        {"restarting the current sequence with 0x10 changes only its flags",
         {"play 5 2", "frame 5000", "play 5 20"}, 5, 135000, -1, 0, 0.0f, "0 5 130000 135000|1 5 130000 135000"},
        {"a second start within the cross-fade keeps the first blend while it weighs 0.5 or more",
         {"play 0 2", "frame 3000", "play 5 0", "frame 10000", "play 2 0", "frame 1"}, 2, 50001, 0, 13001, 0.49995f,
         "0 2 50000 50001|1 2 50000 50001|0 0 13000 13001|1 0 13000 13001"},
        {"a second start after the blend fell below 0.5 cross-fades from the current sequence",
         {"play 0 2", "frame 3000", "play 5 0", "frame 10001", "play 2 0", "frame 1"}, 2, 50001, 5, 140002,
         0.99995f, "0 2 50000 50001|1 2 50000 50001|0 5 140001 140002|1 5 140001 140002"},
        {"a loop of 0.15 s landing exactly on its end goes on at its start without a seam blend",
         {"play 1 0", "frame 20000", "frame 10000"}, 1, 30000, -1, 0, 0.0f, "0 1 35000 45000|1 1 35000 45000"},
        {"a loop of 0.3 s landing exactly on its end continues at its start, half blended with the end",
         {"play 0 0", "frame 20000", "frame 10000"}, 0, 0, 0, 30000, 0.5f, "0 0 20000 30000|1 0 20000 30000"},
        {"a window across the loop fires the end part first, then the part after the loop start",
         {"play 2 2", "frame 25000", "frame 10000"}, 2, 65000, -1, 0, 0.0f,
         "0 2 75000 80000|0 2 60000 65000|1 2 75000 80000|1 2 60000 65000"},
        {"a clamped sequence stops at its end and fires up to it once", {"play 5 6", "frame 25000", "frame 10000"}, 5,
         160000, -1, 0, 0.0f, "0 5 155000 160000|1 5 155000 160000"},
        {"a clamped sequence at its end fires nothing more", {"play 5 6", "frame 35000", "frame 10000"}, 5, 160000,
         -1, 0, 0.0f, ""},
        {"a loop offset past the length loops the whole range", {"play 4 2", "frame 30000"}, 4, 105000, -1, 0, 0.0f,
         "0 4 100000 125000|0 4 100000 105000|1 4 100000 125000|1 4 100000 105000"},
        {"a loop offset of exactly the length loops the whole range", {"play 6 2", "frame 31000"}, 6, 171000, -1, 0,
         0.0f, "0 6 170000 200000|0 6 170000 171000|1 6 170000 200000|1 6 170000 171000"},
        {"a sequence without length keeps its time", {"play 3 2", "frame 25000", "frame 25000"}, 3, 90000, -1, 0,
         0.0f, ""},
        {"a paused sequence does not advance", {"play 5 10", "frame 25000"}, 5, 130000, -1, 0, 0.0f, ""},
        {"a looping sequence started at its end goes on at its start", {"play 5 3", "frame 0"}, 5, 130000, -1, 0,
         0.0f, ""},
        {"an id whose fallback is -1 plays the first sequence", {"play 5 2", "byid 25 2"}, 0, 0, -1, 0, 0.0f, ""},
        {"an id falls back one step", {"byid 15 2"}, 2, 50000, -1, 0, 0.0f, ""},
        {"a fallback that is itself missing plays the first sequence", {"play 5 2", "byid 35 2"}, 0, 0, -1, 0, 0.0f,
         ""},
        {"an id of several records plays its first", {"play 5 2", "byid 10 2"}, 0, 0, -1, 0, 0.0f, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HandleClose(HandleOf(model));
        model = Create("sequenced");
        I = MdlInstanceOf(model);
        // Some rows run no frame and expect weight 0 and no events, so what the previous row left
        // must be cleared here.
        w = 0.0f;
        g_events.clear();
        for (const char *line : c.script)
            Run(line);
        EXPECT_EQ(Index(I->current.sequence), c.current);
        EXPECT_EQ(I->current.time, c.time);
        if (c.source >= 0) {
            EXPECT_EQ(Index(I->blendSource.sequence), c.source);
            EXPECT_EQ(I->blendSource.time, c.sourceTime);
        }
        EXPECT_FLOAT_EQ(w, c.weight);
        // Joined in firing order, so a right set of windows in the wrong order fails too.
        std::string events;
        for (const std::string &e : g_events)
            events += (events.empty() ? "" : "|") + e;
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(MdlSeqTest, RestartWithFlagsOnlyKeepsTimeAndBlend) {
    Run("play 5 2");
    Run("frame 5000");
    Run("play 0 0");  // a cross-fade from sequence 5
    const MdlSequenceState source = I->blendSource;
    Run("play 0 20");
    // The flags are stored as given, bit 0x10 included, while the blend begun by the previous play
    // goes on from the same source.
    EXPECT_EQ(I->current.flags, 20u);
    EXPECT_EQ(I->current.time, 0);
    EXPECT_EQ(I->blendSource.sequence, source.sequence);
    EXPECT_EQ(I->blendDuration, 20000);
    EXPECT_TRUE(I->flags & kMdlInstDirty);
}

TEST_F(MdlSeqTest, OverlayRisesHoldsAndFallsWithItsEnvelope) {
    // Offset 0.05 s, duration 0.4 s, fades 0.1 s each, weight 0.8.
    ModelPlaySequenceOverlay(model, 5, 0.05f, 0.4f, 0.1f, 0.1f, 0.8f);
    EXPECT_EQ(I->blendSource.time, 135000);
    // A second overlay while one plays is ignored.
    ModelPlaySequenceOverlay(model, 2, 0.0f, 0.1f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Index(I->blendSource.sequence), 5);
    // Elapsed time runs 5000, 15000, 25000, 35000, 40000 of 40000 units. With fades of 10000, the
    // first step is halfway up, the fourth has 5000 left and is halfway down, and the last reaches
    // the end.
    const struct {
        int32_t dt;
        float w;
    } frames[] = {{5000, 0.8f * 0.5f}, {10000, 0.8f}, {10000, 0.8f}, {10000, 0.8f * 0.5f}, {5000, 0.0f}};
    for (const auto &f : frames) {
        Run("frame " + std::to_string(f.dt));
        EXPECT_NEAR(w, f.w, 1e-6f) << "elapsed " << I->blendElapsed;
    }
    EXPECT_FALSE(I->flags & 0x10000) << "the overlay ended";
}

TEST_F(MdlSeqTest, DeformersAreAddedSortedByBoneAdvancedAndRemoved) {
    // Sequence 50 supplies the deformers for bones 0 and 1, sequence 20 the one for bone 2.
    ModelAddDeformer(model, 50, 0.5f, 0);
    ModelAddDeformer(model, 20, 2.0f, kModelSeqClamp);  // weight clamped to 1
    ASSERT_EQ(I->deformers.size(), 3u);
    const uint32_t bones[] = {0, 1, 2};
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(I->deformers[k].bone, bones[k]);
    EXPECT_EQ(I->deformers[2].weight, 1.0f);
    ModelSetDeformerPhase(model, 50, 0.5f);
    // Half of the 30000 units of sequence 5, added to its start at 130000.
    EXPECT_EQ(I->deformers[0].state.time, 145000);
    // The clamped deformer ends the frame after it reached its end; the
    // looping ones stay.
    Run("frame 40000");
    ASSERT_EQ(I->deformers.size(), 3u);
    EXPECT_EQ(I->deformers[2].state.time, 80000);
    Run("frame 1");
    ASSERT_EQ(I->deformers.size(), 2u);
    ModelRemoveDeformer(model, 50);
    EXPECT_TRUE(I->deformers.empty());
    // Sequences without partial records add nothing and say so.
    const struct {
        uint32_t id;
        const char *logged;
    } missing[] = {{10, "has no deformers for sequence 0xa:0"},
                   {60, "has no deformers for sequence 0x3c:0"},  // only a variant 1 exists
                   {99, "has no deformers for sequence 0x63\n"}};
    for (const auto &m : missing) {
        LogCapture log;
        ModelAddDeformer(model, m.id, 1.0f, 0);
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(m.logged), std::string::npos) << lines;
    }
    EXPECT_TRUE(I->deformers.empty());
}

TEST_F(MdlSeqTest, QueriesAnswerFromTheTable) {
    // Starts at 9, which no query here answers, so an output left unwritten shows up.
    uint32_t count = 9, first = 9;
    ModelFindSequences(model, 10, &count, &first);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first, 0u);
    ModelFindSequences(model, 50, &count, &first);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(first, 5u);
    ModelFindSequences(model, 11, &count, &first);
    EXPECT_EQ(count, 0u);
    ModelSequenceInfo info{};
    ModelGetSequenceInfo(model, 2, &info);
    EXPECT_EQ(info.id, 20u);
    EXPECT_FLOAT_EQ(info.duration, 0.3f);
    EXPECT_EQ(info.data, 2u);
    {
        LogCapture log;
        // Valid indices are 0 to 6. The info still holds sequence 2 from the call before, so id 10
        // and data 0 below prove that it was filled again.
        ModelGetSequenceInfo(model, 7, &info);  // answered for sequence 0
        const std::string lines = log.Take();
        EXPECT_NE(lines.find("Attempt to query invalid sequence 7 on model "), std::string::npos) << lines;
        EXPECT_NE(lines.find("sequenced.mdl"), std::string::npos) << lines;
    }
    EXPECT_EQ(info.id, 10u);
    EXPECT_EQ(info.data, 0u);
    CArray<uint32_t> ids;
    ModelGetSequenceIds(model, &ids);
    // One id per sequence in table order; the two records of id 10 both appear.
    const uint32_t want[] = {10, 10, 20, 30, 40, 50, 60};
    ASSERT_EQ(ArrayGetCount(&ids), 7u);
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(ids.data[k], want[k]);
    ArrayDestroy(&ids);
    // Unlike the info query, an index past the end gives null and a count of 0 here, with no
    // fallback to sequence 0.
    EXPECT_EQ(ModelGetSequenceData(model, 7, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

}  // namespace
