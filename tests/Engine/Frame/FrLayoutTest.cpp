// The layout queue and the arrange pass: rectangles against the float32
// model in python, the edge cases of queueing, measuring, popups, clipping
// and the messages 51 and 48, frames that die while being laid out, and
// layout rules with their bins.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Frame/FrFixture.h"
#include "TestSupport/TestPaths.h"

namespace {

constexpr FrProc kA = FrTestProc<1>;

std::string Hex(float v) {
    uint32_t b;
    memcpy(&b, &v, 4);
    char s[16];
    snprintf(s, sizeof s, "%08x", b);
    return s;
}

struct Lcg {
    uint64_t s = 0x2545F4914F6CDD1Dull;
    uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    // Multiples of 1/8 and odd thirds, so halves and sums round.
    float Value(float range) {
        const float v = float(Below(uint32_t(range) * 8)) / 8.0f;
        return Below(4) == 0 ? v / 3.0f : v;
    }
    // Zero a quarter of the time.
    float MaybeZero(float range) { return Below(4) == 0 ? 0.0f : Value(range); }
};

class FrLayout : public FrFixture {
protected:
    void SetUp() override {
        events.size = EvtWindowSize{1600, 1200};  // one unit a pixel
        FrFixture::SetUp();
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *out) { return Answer(msg, value, out); };
        Run();  // the root
    }

    std::optional<uintptr_t> Answer(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame f = msg->frame;
        if (msg->id == kFrMsgMeasure) {
            auto *record = reinterpret_cast<FrMeasureRecord *>(value);
            asked[f] = FrSize{record->width, record->height};
            if (auto it = sizes.find(f); it != sizes.end()) {
                const FrSize s = it->second;
                *record->desired =
                    FrSize{s.w < record->width ? s.w : record->width, s.h < record->height ? s.h : record->height};
            }
        } else if (msg->id == kFrMsgInsets) {
            if (auto it = insets.find(f); it != insets.end())
                *static_cast<FrInsets *>(out) = it->second;
        } else if (msg->id == kFrMsgArranged) {
            arranged[f] = *reinterpret_cast<const FrArrangedMsg *>(value);
            log.push_back("51:" + std::to_string(f));
        } else if (msg->id == kFrMsgMoved) {
            moved[f] = *reinterpret_cast<const FrMovedMsg *>(value);
            log.push_back("48:" + std::to_string(f));
        } else {
            return std::nullopt;
        }
        if (auto it = onMessage.find({f, msg->id}); it != onMessage.end())
            it->second();
        return 0;
    }

    void Run() {
        FrLayoutRun();
        EXPECT_TRUE(ListIsEmpty(FrLayoutQueue()));
    }
    // A frame under parent placed at {x, y} with size {w, h} from its
    // parent's bottom-left.
    HFrame At(HFrame parent, float x, float y, float w, float h, uint32_t style = 0, uint32_t childId = 0) {
        const HFrame f = Create(parent, kA, style, 0, childId);
        const FrPoint pos{x, y};
        const FrSize size{w, h};
        FrSetRect(f, &pos, &size);
        return f;
    }
    static FrRectF Frame(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    static FrRectF Client(HFrame f) {
        const float *r = FrLookup(f)->rect.client;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    static FrRectF Visible(HFrame f) {
        const float *r = FrLookup(f)->rect.visible;
        return FrRectF{r[0], r[1], r[2], r[3]};
    }
    std::string Log() {
        std::string s;
        for (const std::string &e : log)
            s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

    std::map<HFrame, FrSize> sizes;  // message 52: at most this, at most what is offered
    std::map<HFrame, FrInsets> insets;
    std::map<HFrame, FrSize> asked;  // what message 52 offered
    std::map<HFrame, FrArrangedMsg> arranged;
    std::map<HFrame, FrMovedMsg> moved;
    std::map<std::pair<HFrame, uint32_t>, std::function<void()>> onMessage;
    std::vector<std::string> log;
};

[[maybe_unused]] bool operator==(const FrRectF &a, const FrRectF &b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}
[[maybe_unused]] std::ostream &operator<<(std::ostream &o, const FrRectF &r) {
    return o << '{' << r.left << ", " << r.bottom << ", " << r.right << ", " << r.top << '}';
}

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------
TEST_F(FrLayout, ComputedRectanglesAndRulePlacementsAgreeBitForBitWithTheModel) {
    TempDir dir;
    const std::string casesPath = (std::filesystem::path(dir.Path()) / "cases.txt").string();
    std::ofstream out(casesPath);
    Lcg rng;
    float sw = 0, sh = 0;
    FrGetScreenSize(&sw, &sh);
    const FrCellSize fontSize{13, 13};
    FrFontDefine(0, 0, 0, 0, &fontSize, 0, nullptr, nullptr);
    const float gap = FrFontGetHeight(0);
    ASSERT_GT(gap, 0.0f);

    const HFrame parent = Create(0, kA);
    // Placed, centred popup, filling the parent.
    const HFrame kinds[] = {Create(parent, kA, 0, 0, 1), Create(parent, kA, kFrStylePopup | kFrStyleModal, 0, 2),
                            Create(parent, kA, kFrStyleFillParent, 0, 3)};
    for (int i = 0; i < 300; ++i) {
        // The parent's client rectangle, as a laid-out parent has it.
        float *pc = FrLookup(parent)->rect.client;
        pc[0] = rng.Value(400) - 100, pc[1] = rng.Value(300) - 100;
        pc[2] = pc[0] + rng.Value(1200), pc[3] = pc[1] + rng.Value(900);
        const FrPoint childOffset{float(int(rng.Below(60)) - 30), float(int(rng.Below(60)) - 30)};
        FrSetChildOffset(parent, &childOffset);
        const uint32_t k = rng.Below(8) == 0 ? 1 + rng.Below(2) : 0;
        const HFrame f = kinds[k];
        CFrame *rec = FrLookup(f);
        const uint32_t flags = rng.Below(4) == 0 ? kFrAnchorForm : rng.Below(32) & 0x1E;
        const FrPlacement pl{flags, rng.MaybeZero(500), rng.MaybeZero(400), rng.MaybeZero(500), rng.MaybeZero(400)};
        // Zero sizes now and then, to reach the form and measuring.
        const auto zeroSize = [](uint32_t anchors, float extent, float v1, float *v2) {
            if (anchors == 0)
                *v2 = -v1;
            else if (anchors == 1)
                *v2 = v1;
            else
                *v2 = extent;  // stretched: the far margin eats the whole extent
        };
        FrPlacement given = pl;
        if (rng.Below(3) == 0)
            zeroSize(((flags & kFrAnchorLeft) ? 1 : 0) + ((flags & kFrAnchorRight) ? 1 : 0), pc[2] - pc[0], given.x1,
                     &given.x2);
        if (rng.Below(3) == 0)
            zeroSize(((flags & kFrAnchorBottom) ? 1 : 0) + ((flags & kFrAnchorTop) ? 1 : 0), pc[3] - pc[1], given.y1,
                     &given.y2);
        FrSetPlacement(f, &given);
        const FrSize answer{rng.MaybeZero(300), rng.MaybeZero(200)};
        sizes[f] = answer;
        const FrSizeInt ownMin{int32_t(rng.Below(3) ? 0 : rng.Below(80)), int32_t(rng.Below(3) ? 0 : rng.Below(80))};
        FrSetMinSize(f, &ownMin);
        const FrInsets in{rng.MaybeZero(10), rng.MaybeZero(10), rng.MaybeZero(10), rng.MaybeZero(10)};
        insets[f] = in;
        std::string form = "-";
        rec->form[0] = -1;
        if (rng.Below(2)) {
            static constexpr uint32_t kLetters[] = {0, 2, 4, 6, 1, 8, 9, 2 | 8, 4 | 1, 16, 16 | 6};
            const FrFormControlDef c{uint32_t(k + 1),
                                     int32_t(rng.Below(200)) - 50,
                                     int32_t(rng.Below(200)) - 50,
                                     rng.Below(3) ? rng.Below(300) : 0,
                                     rng.Below(3) ? rng.Below(300) : 0,
                                     kLetters[rng.Below(11)],
                                     rng.Below(3) ? 0 : rng.Below(60),
                                     rng.Below(3) ? 0 : rng.Below(60)};
            const FrSizeInt design{int32_t(rng.Below(900)), int32_t(rng.Below(700))};
            char16_t name[16];
            StrPrintfW(name, 16, u"Case%d", i);
            ASSERT_NE(FrFormDefine(parent, name, &design, 1, &c), 0u);
            std::ostringstream s;
            s << c.x << ' ' << c.y << ' ' << c.width << ' ' << c.height << ' ' << c.flags << ' ' << c.minWidth << ' '
              << c.minHeight << ' ' << design.w << ' ' << design.h;
            form = s.str();
        }
        const FrRectF r = FrLayoutComputeRect(rec);
        const int16_t *co = FrLookup(parent)->rect.childOffset;
        out << "compute " << Hex(sw) << ' ' << Hex(sh) << ' ' << Hex(pc[0]) << ' ' << Hex(pc[1]) << ' ' << Hex(pc[2])
            << ' ' << Hex(pc[3]) << ' ' << Hex(co[0]) << ' ' << Hex(co[1]) << ' ' << std::hex << rec->style << ' '
            << given.flags << std::dec << ' ' << Hex(given.x1) << ' ' << Hex(given.y1) << ' ' << Hex(given.x2) << ' '
            << Hex(given.y2) << ' ' << Hex(answer.w) << ' ' << Hex(answer.h) << ' ' << ownMin.w << ' ' << ownMin.h
            << ' ' << Hex(in.left) << ' ' << Hex(in.bottom) << ' ' << Hex(in.right) << ' ' << Hex(in.top) << ' '
            << form << " | " << Hex(r.left) << ' ' << Hex(r.bottom) << ' ' << Hex(r.right) << ' ' << Hex(r.top)
            << '\n';
    }
    sizes.clear();
    insets.clear();

    static constexpr uint32_t kBits[] = {0x1,     0x2,      0x4,      0x8,      0x10,      0x20,      0x40,     0x80,
                                         0x100,   0x200,    0x400,    0x800,    0x10000,   0x20000,   0x40000,  0x80000,
                                         0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000, 0x4000000};
    for (int i = 0; i < 900; ++i) {
        const float W = rng.Value(800) + 1, H = rng.Value(600) + 1;
        const HFrame container = Create(0, kA);
        std::ostringstream line;
        line << "rules " << Hex(W) << ' ' << Hex(H) << ' ' << Hex(gap);
        const uint32_t n = 1 + rng.Below(4);
        line << ' ' << n;
        for (uint32_t c = 1; c <= n; ++c) {
            const bool popup = rng.Below(8) == 0;
            const HFrame child = Create(container, kA, popup ? uint32_t(kFrStylePopup) : 0u, 0, c);
            const bool shown = rng.Below(4) != 0;
            FrShow(child, shown);
            const FrSize s{rng.Value(300) + 1, rng.Value(200) + 1};
            sizes[child] = s;
            line << ' ' << c << ' ' << shown << ' ' << popup << ' ' << Hex(s.w) << ' ' << Hex(s.h);
        }
        const uint32_t m = 1 + rng.Below(5);
        line << ' ' << m;
        std::vector<uint32_t> placedIds;
        CFrame *rec = FrLookup(container);
        for (uint32_t r = 0; r < m; ++r) {
            const uint32_t childId = 1 + rng.Below(n + 1);  // n + 1: no such child
            uint32_t flags = 0;
            // Directions, the group extent and the container bit more often.
            for (uint32_t bit : kBits)
                flags |= rng.Below(bit <= 0x10 || bit == 0x800 ? 3 : 6) == 0 ? bit : 0;
            const int32_t ref = rng.Below(3) == 0 ? int32_t(1 + rng.Below(n + 1)) : -1;
            const FrPoint a{rng.MaybeZero(150), rng.MaybeZero(100)}, b{rng.MaybeZero(150), rng.MaybeZero(100)};
            FrLayoutAddRule(rec, childId, flags, a, b, ref);
            if (r == 0)
                flags |= kFrRuleInContainer;
            line << ' ' << childId << ' ' << std::hex << flags << std::dec << ' ' << ref << ' ' << Hex(a.x) << ' '
                 << Hex(a.y) << ' ' << Hex(b.x) << ' ' << Hex(b.y);
            if (childId <= n && std::find(placedIds.begin(), placedIds.end(), childId) == placedIds.end())
                placedIds.push_back(childId);
        }
        const FrSize needed = FrLayoutMeasureRules(rec, FrSize{W, H});
        FrLayoutArrangeRules(rec, FrSize{W, H});
        line << " | " << Hex(needed.w) << ' ' << Hex(needed.h);
        for (uint32_t id : placedIds) {
            FrPlacement pl;
            FrGetPlacement(FrGetChild(container, id), &pl);
            EXPECT_EQ(pl.flags, kFrAnchorLeft | kFrAnchorBottom);
            line << ' ' << Hex(pl.x1) << ' ' << Hex(pl.y1) << ' ' << Hex(pl.x2) << ' ' << Hex(pl.y2);
        }
        out << line.str() << '\n';
        FrDestroy(container);
    }
    out.close();
    const std::string model = std::string(VdSourceDir()) + "/tests/Engine/Frame/frame_place_model.py";
    const std::string command = std::string(VD_FRAME_PYTHON) + " " + model + " " + casesPath + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output, "ok 1200\n");
}

}  // namespace
