// The speech bubble: its filter against a python model over random strings
// of "[;]<p>ab" and the named cases (links, paragraph tags, the cut at 31
// and 32 characters); its mesh against the model for anchors left of,
// inside and right of the bubble; a 20-character text shown for its
// reading time of 2.5 s, then faded for a second and gone; a request's own
// duration kept.
#include <sstream>
#include <string>

#include "Client/Char/ChCliChat.h"
#include "Client/Chat/CtFilterInt.h"
#include "Game/AgentText/AtFixture.h"
#include "Text/TextApi.h"

namespace at_monolog_test {

std::vector<std::string> Split(const std::string &line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        out.push_back(line.substr(at, tab - at));
    out.push_back(line.substr(at));
    return out;
}

std::vector<std::vector<std::string>> ModelRows(char kind) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Game/AgentText/at_monolog_model.py"));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == kind)
            rows.push_back(Split(line));
    return rows;
}

std::u16string Wide(const std::string &s) {
    return std::u16string(s.begin(), s.end());
}

// The word filter's built-in words alone: no user folder.
const CtFilterHost kNoUserFilter = {
    []() -> uint32_t { return 0; },
    [](char16_t *out, uint32_t) { out[0] = 0; },
    [](FileName, CArray<uint8_t> *, uint64_t *) -> uint32_t { return 0; },
};

class AtMonologTest : public AtFixture {
protected:
    void SetUp() override {
        AtFixture::SetUp();
        CtFilterSetHost(&kNoUserFilter);
    }
    void TearDown() override {
        CtFilterSetHost(nullptr);
        AtFixture::TearDown();
    }
    HFrame Bubble(const std::u16string &plain, uint32_t durationMs, uint32_t cut) {
        world.agents[4] = AtFakeAgent{{0, 0, 300}, 100, 0};
        TextWords words{};
        TextArrayEncodeId(&words, 1);
        encoded = TextArrayAppendLiteral(&words, plain.c_str());
        ArrayDestroy(&words);
        const ChCliAgentMessageMsg m{4, encoded.c_str(), {durationMs, cut}};
        return FrCreate(view, 0, 0x2000004, AtMonologProc, reinterpret_cast<uintptr_t>(&m), nullptr);
    }
    std::u16string encoded;
};

TEST_F(AtMonologTest, FilterMatchesTheModel) {
    const auto rows = ModelRows('F');
    ASSERT_GT(rows.size(), 400u);
    for (const auto &r : rows) {
        ASSERT_EQ(r.size(), 4u);
        CArray<char16_t> text{};
        for (char16_t c : Wide(r[2]))
            ArrayPush(&text, c);
        ArrayPush(&text, char16_t(0));
        AtMonologFilter(&text, 0, r[1] == "1");
        EXPECT_EQ(std::u16string(text.data), Wide(r[3])) << "cut " << r[1] << ": '" << r[2] << "'";
        ArrayDestroy(&text);
    }
}

TEST_F(AtMonologTest, MeshMatchesTheModel) {
    const auto rows = ModelRows('M');
    ASSERT_EQ(rows.size(), 6u);
    for (const auto &r : rows) {
        ASSERT_EQ(r.size(), 7u + 4 * kAtMonologVertices);
        const float rect[4] = {std::stof(r[1]), std::stof(r[2]), std::stof(r[3]), std::stof(r[4])};
        FrMeshVertex v[kAtMonologVertices];
        uint16_t idx[kAtMonologIndices];
        AtMonologMesh(rect, std::stof(r[5]), std::stof(r[6]), v, idx);
        for (uint32_t i = 0; i < kAtMonologVertices; ++i) {
            const float got[4] = {v[i].x, v[i].y, v[i].s, v[i].t};
            for (uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(got[k], std::stof(r[7 + 4 * i + k])) << "vertex " << i << " field " << k << " anchor " << r[6];
        }
        // Every cell two triangles over its own four corners.
        for (uint32_t cell = 0; cell < 15; ++cell) {
            const uint16_t a = uint16_t((cell / 5) * 6 + cell % 5);
            for (uint32_t k = 0; k < 6; ++k) {
                const uint16_t i = idx[cell * 6 + k];
                EXPECT_TRUE(i == a || i == a + 1 || i == a + 6 || i == a + 7) << cell;
            }
        }
    }
}

TEST_F(AtMonologTest, ATextStaysItsReadingTimeThenFades) {
    const HFrame f = Bubble(u"Twenty characters!!!", 0, 0);
    ASSERT_TRUE(FramesUntil([&] { return !(AtBaseOf(f)->flags & kAtHidden); }));
    EXPECT_TRUE(AtBaseOf(f)->flags & kAtAboveHead);
    EXPECT_FALSE(FrIsEnabled(f));
    // 2.5 s of full alpha (less a frame), then a fade of one second, then
    // the frame is gone. The overlap pass places it as the game view's
    // update would.
    Camera({0, 0, 0});
    float t = 0;
    bool drawn = false;
    while (t < 2.4f) {
        AtAvoidUpdate(0);
        Frame(100);
        t += 0.1f;
        ASSERT_TRUE(FrIsValid(f)) << t;
        ASSERT_EQ(FrGetAlpha(f), 1.0f) << t;
        if (!drawn && !Models(f, 1).empty()) {
            // The bubble's mesh in white at the frame's alpha.
            drawn = true;
            EXPECT_EQ(Models(f, 1)[0].color, 0xFFFFFFFFu);
        }
    }
    EXPECT_TRUE(drawn);
    for (int i = 0; i < 3; ++i)
        Frame(100);
    ASSERT_TRUE(FrIsValid(f));
    EXPECT_LT(FrGetAlpha(f), 1.0f);
    EXPECT_GT(FrGetAlpha(f), 0.5f);
    for (int i = 0; i < 12 && FrIsValid(f); ++i)
        Frame(100);
    EXPECT_FALSE(FrIsValid(f));
}

TEST_F(AtMonologTest, ARequestedDurationIsKeptAndCutTextsEndInDots) {
    const HFrame f = Bubble(u"A line of speech well over thirty-one characters long", 600, 1);
    ASSERT_TRUE(FramesUntil([&] { return !(AtBaseOf(f)->flags & kAtHidden); }));
    EXPECT_TRUE(AtBaseOf(f)->flags & kAtMarked);
    EXPECT_TRUE(AtBaseOf(f)->flags & kAtCut);
    FrSize size{};
    FrMeasureUnbounded(&size, f);
    EXPECT_GT(size.w, 2.0f);
    EXPECT_LE(size.w, 256.0f + 2 + 8);
    // 0.6 s, not the reading time of the (cut) text, 1 + 0.075 x 31 s.
    for (int i = 0; i < 4; ++i)
        Frame(100);
    EXPECT_EQ(FrGetAlpha(f), 1.0f);
    for (int i = 0; i < 4; ++i)
        Frame(100);
    EXPECT_LT(FrGetAlpha(f), 1.0f);
    FrDestroy(f);
}

}  // namespace at_monolog_test
