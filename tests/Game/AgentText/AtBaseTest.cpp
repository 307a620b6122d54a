// The anchored base: projection and placement against a python model over
// random agents and the edges (exactly at x' = 1 and y' = -1, just beyond,
// behind the camera, a box wider than the view); the overlap pass against
// the model over random sets of boxes and its named cases, through the
// frames' own positions; a click and a hover selecting the agent; the
// module's end taking the frames still standing with it.
#include <sstream>
#include <string>

#include "Engine/Gr/GrTrans.h"
#include "Game/AgentText/AtFixture.h"

namespace at_base_test {

// A frame of the base with a fixed measured size.
struct Probe {
    uint32_t agent, flags;
    // ProbeProc parks w in the base's scale and h in its value, which is an int32_t, so a height
    // has to be a whole number to come back unchanged from the measure.
    float w, h;
};
// Handles attach, detach and measure itself and passes the rest to AtBaseProc, so placement,
// clicks and hover are the base's own code while the size is the test's.
uintptr_t ProbeProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached: {
        // The attach value leads to the word given to FrCreate, hence the extra dereference. The
        // Probe is copied field by field here and not kept, so it may be a local of the caller.
        const auto *p = reinterpret_cast<const Probe *>(*UiArg<kFrMsgAttached>(value));
        auto *b = new AtBase(msg->frame);
        b->agent = p->agent;
        b->flags = p->flags;
        b->scale = p->w;
        b->value = int32_t(p->h);
        *msg->procData = reinterpret_cast<uintptr_t>(b);
        return 0;
    }
    case kFrMsgDetached:
        // The object belongs to the frame: made at attach, deleted here, and its slot zeroed so
        // that no later message finds the old pointer.
        delete AtObject(msg);
        *msg->procData = 0;
        return 0;
    case kFrMsgMeasure:
        // The desired size is an optional output, so it is tested before the write.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m->desired)
            *m->desired = FrSize{AtObject(msg)->scale, float(AtObject(msg)->value)};
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}

// An overlap-pass frame whose placement is given.
class FixedAvoid : public AtAvoid {
public:
    FixedAvoid(HFrame self, FrRectF r, bool h) : AtAvoid(self), want(r), hide(h) {}
    // Stands in for the projection: returns 1 with a box, or 0 once hidden. The box is set back to
    // the wanted one at each call, which undoes an earlier push and lets the overlap pass be
    // repeated with the same result.
    uint32_t UpdatePosition() override {
        if (hide) {
            AtBaseHide(this);
            return 0;
        }
        flags &= ~uint32_t(kAtHidden);
        box = want;
        // The position is the lower left corner, with y growing upwards.
        pos = FrPoint{want.left, want.bottom};
        return 1;
    }
    FrRectF want;
    bool hide;
};
struct FixedParam {
    FrRectF rect;
    bool hidden;
};
uintptr_t FixedProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgAttached: {
        // The object is stored as an AtBase pointer, the type ProbeProc stores too, because the
        // integer in the slot has to be read back as the type it was written from.
        const auto *p = reinterpret_cast<const FixedParam *>(*UiArg<kFrMsgAttached>(value));
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<AtBase *>(new FixedAvoid(msg->frame, p->rect, p->hidden)));
        return 0;
    }
    case kFrMsgDetached:
        delete AtObject(msg);
        *msg->procData = 0;
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}

// Runs the python model and returns its output line by line. The first word of a line tells its
// kind, and each test picks out the kinds it knows.
std::vector<std::string> ModelLines() {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/AgentText/at_place_model.py"));
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failed run the callers' minimum counts fail as well.
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class AtBaseTest : public AtFixture {};

// Hands a message straight to the frame's own message record, with no output, so a test needs no
// real mouse input.
void SendLow(HFrame f, uint32_t id, uintptr_t value) {
    FrSendInternal(&FrLookup(f)->msg, id, value, nullptr);
}

TEST_F(AtBaseTest, ProjectionAndPlacementMatchTheModel) {
    // The camera offset stays in force from one T line to the next, so the order of the model's
    // lines matters.
    Vec3 t{};
    size_t shown = 0, hidden = 0;
    for (const std::string &line : ModelLines()) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head == "T") {
            in >> t.x >> t.y >> t.z;
            continue;
        }
        if (head != "P")
            continue;
        uint32_t flags = 0, on = 0;
        float x, y, z, h, w, hh;
        in >> flags >> x >> y >> z >> h >> w >> hh >> on;
        // Catches a short or garbled line before its values are used; the six placement numbers
        // are read only for a visible row.
        ASSERT_FALSE(in.fail()) << line;
        // Each row overwrites agent 7, and the frame made for it is destroyed at the end of the
        // row.
        world.agents[7] = AtFakeAgent{{x, y, z}, h, 0};
        const Probe probe{7, flags, w, hh};
        const HFrame f = FrCreate(view, 0, 0x4000007, ProbeProc, reinterpret_cast<uintptr_t>(&probe), nullptr);
        // The placement reads the transform stacks when it is called, so the camera has to be set
        // before UpdatePosition.
        Camera(t);
        AtBase *b = AtBaseOf(f);
        ASSERT_NE(b, nullptr);
        // The return value, the hidden flag and the frame's shown state are three views of one
        // decision and have to agree.
        EXPECT_EQ(b->UpdatePosition(), on) << line;
        EXPECT_EQ((b->flags & kAtHidden) != 0, on == 0) << line;
        EXPECT_EQ(FrIsShown(f) != 0, on != 0) << line;
        if (on) {
            float want[6];
            for (float &v : want)
                in >> v;
            // The order is that of the model's line: anchor x and y, then left, bottom, right and
            // top.
            const float got[6] = {b->anchor.x, b->anchor.y, b->box.left, b->box.bottom, b->box.right, b->box.top};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(got[i], want[i], 1e-4) << "field " << i << ": " << line;
            // Compared exactly, unlike the fields above, because the position is a copy of the box
            // corner and not a second calculation.
            EXPECT_EQ(b->pos.x, b->box.left) << line;
            EXPECT_EQ(b->pos.y, b->box.bottom) << line;
            ++shown;
        } else {
            ++hidden;
        }
        FrDestroy(f);
    }
    // Without these counts an empty model output would pass, as the loop would check nothing.
    EXPECT_GT(shown, 50u);
    EXPECT_GT(hidden, 50u);
}

TEST_F(AtBaseTest, AnInvalidAgentHidesItsFrame) {
    // Agent 99 is not in the world. The fixture's position and height services use map::at, which
    // throws for an unknown agent, so the update has to ask for validity first.
    const Probe probe{99, 0, 10, 10};
    const HFrame f = FrCreate(view, 0, 0x4000063, ProbeProc, reinterpret_cast<uintptr_t>(&probe), nullptr);
    AtBase *b = AtBaseOf(f);
    Camera({0, 0, 0});
    EXPECT_EQ(b->UpdatePosition(), 0u);
    EXPECT_TRUE(b->flags & kAtHidden);
    EXPECT_FALSE(FrIsShown(f));
    FrDestroy(f);
}

TEST_F(AtBaseTest, OverlapPassMatchesTheModel) {
    size_t cases = 0, pushed = 0;
    for (const std::string &line : ModelLines()) {
        std::istringstream in(line);
        std::string head;
        in >> head;
        if (head != "A")
            continue;
        size_t n = 0;
        in >> n;
        // Sized once before the frames are made, so the addresses handed to FrCreate stay valid.
        std::vector<FixedParam> params(n);
        for (FixedParam &p : params) {
            int hidden = 0;
            in >> p.rect.left >> p.rect.bottom >> p.rect.right >> p.rect.top >> hidden;
            p.hidden = hidden != 0;
        }
        std::vector<HFrame> frames;
        for (size_t i = 0; i < n; ++i)
            frames.push_back(FrCreate(view, 256, 0x3000000 + uint32_t(i), FixedProc,
                                      reinterpret_cast<uintptr_t>(&params[i]), nullptr));
        // Twice: the lists swap roles, and a pass starts from the agents
        // again, so the second ends where the first did.
        for (int pass = 0; pass < 2; ++pass) {
            AtAvoidUpdate(0.016f);
            // The frames' own positions follow at the next layout.
            Frame();
            std::istringstream rest(line);
            // Skip to the results: the words after the n boxes.
            std::string word;
            // With n = 3 this skips 17 words: the A, the count and three boxes of five words each.
            for (size_t i = 0; i < 2 + 5 * n; ++i)
                rest >> word;
            size_t m = 0;
            rest >> m;
            for (size_t k = 0; k < m; ++k) {
                size_t i = 0;
                float b = 0, t = 0;
                // Each result names its box by index, followed by the bottom and top expected
                // after the pass.
                rest >> i >> b >> t;
                ASSERT_LT(i, n) << line;
                const auto *o = AtBaseOf(frames[i]);
                EXPECT_EQ(o->box.bottom, b) << "box " << i << " pass " << pass << ": " << line;
                EXPECT_EQ(o->box.top, t) << "box " << i << " pass " << pass << ": " << line;
                FrPoint at{};
                FrGetRects(frames[i], &at, nullptr, nullptr, nullptr);
                // A push only raises a box, so x remains the one given.
                EXPECT_EQ(at.x, params[i].rect.left) << line;
                EXPECT_EQ(at.y, b) << line;
                // Counted in the first pass only, so that a box is not counted twice.
                pushed += (pass == 0 && b != params[i].rect.bottom) ? 1 : 0;
            }
        }
        for (HFrame f : frames)
            FrDestroy(f);
        ++cases;
    }
    EXPECT_GT(cases, 100u);
    EXPECT_GT(pushed, 50u);
}

TEST_F(AtBaseTest, NamedOverlapCases) {
    // Touching boxes stay; three at one spot climb one above the other,
    // the third pushed twice.
    struct Case {
        std::vector<FrRectF> boxes;
        std::vector<float> bottoms;
    };
    // In the first and third rows the edges are equal (10 and 10, 20 and 20), which is no overlap.
    // In the second, box 1 rises from 0 to 10, the top of box 0; box 2 rises to 10, meets box 1
    // there and ends at 20.
    const Case cases[] = {
        {{{0, 0, 20, 10}, {0, 10, 20, 20}}, {0, 10}},
        {{{0, 0, 20, 10}, {0, 0, 20, 10}, {0, 0, 20, 10}}, {0, 10, 20}},
        {{{0, 0, 20, 10}, {20, 0, 40, 10}}, {0, 0}},
    };
    for (const Case &c : cases) {
        // Filled completely before any frame is created, because push_back may move the elements
        // whose addresses the frames are given.
        std::vector<FixedParam> params;
        for (const FrRectF &r : c.boxes)
            params.push_back({r, false});
        std::vector<HFrame> frames;
        for (size_t i = 0; i < params.size(); ++i)
            frames.push_back(FrCreate(view, 256, 0x3000000 + uint32_t(i), FixedProc,
                                      reinterpret_cast<uintptr_t>(&params[i]), nullptr));
        AtAvoidUpdate(0);
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(AtBaseOf(frames[i])->box.bottom,
                      c.bottoms[i])
                << "box " << i;
        for (HFrame f : frames)
            FrDestroy(f);
    }
}

TEST_F(AtBaseTest, AClickSelectsAndAHoverNamesTheAgent) {
    world.agents[5] = AtFakeAgent{{0, 0, 100}, 100, 0};
    // Both frames stand for agent 5 and differ only in kAtPickable, so the silence of the plain
    // one is due to the flag.
    const Probe pickable{5, kAtPickable, 40, 20}, plain{5, 0, 40, 20};
    const HFrame f = FrCreate(view, 0, 0x4000005, ProbeProc, reinterpret_cast<uintptr_t>(&pickable), nullptr);
    const HFrame g = FrCreate(view, 0, 0x4000006, ProbeProc, reinterpret_cast<uintptr_t>(&plain), nullptr);
    struct Row {
        HFrame frame;
        uint32_t button, modifiers;
        std::vector<std::vector<uint32_t>> want;
    };
    // The first word after the code is 2 for a plain click and 3 with modifier 1; the second is
    // the agent. Button 1 posts nothing even on the pickable frame.
    const Row rows[] = {
        {f, 0, 0, {{UI_MSG_AGENT_SELECT, 2, 5}}},
        {f, 0, 1, {{UI_MSG_AGENT_SELECT, 3, 5}}},
        {f, 1, 0, {}},
        {g, 0, 0, {}},
    };
    for (const Row &r : rows) {
        world.posted.clear();
        const FrMouseMsg m{r.button, 0, 5, 5, 1, 0, r.modifiers};
        SendLow(r.frame, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&m));
        EXPECT_EQ(world.posted, r.want) << "button " << r.button << " modifiers " << r.modifiers;
    }
    world.posted.clear();
    // A hover value of 1 posts the agent, and 0 posts agent 0, meaning that none is hovered.
    SendLow(f, kFrMsgHover, 1);
    SendLow(f, kFrMsgHover, 0);
    const std::vector<std::vector<uint32_t>> hover = {{UI_MSG_AGENT_TEXT_HOVER, 5}, {UI_MSG_AGENT_TEXT_HOVER, 0}};
    EXPECT_EQ(world.posted, hover);
    // The agent gone: a click posts nothing.
    world.agents.erase(5);
    // The two hover records are still in the list and would spoil the check for an empty one.
    world.posted.clear();
    const FrMouseMsg m{0, 0, 5, 5, 1, 0, 0};
    SendLow(f, kFrMsgMouseDown, reinterpret_cast<uintptr_t>(&m));
    EXPECT_TRUE(world.posted.empty());
    FrDestroy(f);
    FrDestroy(g);
}

TEST_F(AtBaseTest, ShutdownTakesTheStandingFramesWithIt) {
    const FixedParam p{{0, 0, 10, 10}, false};
    const HFrame a = FrCreate(view, 256, 0x3000001, FixedProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    const HFrame b = FrCreate(view, 256, 0x3000002, FixedProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    // The fixture creates no anchored frames of its own, so the count is exactly these two.
    EXPECT_EQ(AtM().live, 2u);
    AtShutdown();
    EXPECT_EQ(AtM().live, 0u);
    EXPECT_FALSE(FrIsValid(a));
    EXPECT_FALSE(FrIsValid(b));
    // The fixture's TearDown calls AtShutdown again, so the module is started once more to give
    // that call its match.
    AtInit(view);
}

}  // namespace at_base_test
