// Character creation: the context against a Python model over random runs
// of operations on an injected clock with a recording creation server, the
// context's faults, the stored slot order's insertion, and the creation
// screen driven by clicks through the window seam.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/UiCharCreateInt.h"
#include "Ui/UiChSelectInt.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiPregameApi.h"

namespace {

// ---------------------------------------------------------------------------
// The recording world of the context: a clock, a generator both sides
// share, the creation server's requests and the player's equipment.
// ---------------------------------------------------------------------------
struct CrWorld {
    uint32_t now = 0;
    uint32_t rand = 1;
    uint32_t mask = 0, maskD = 0;
    std::map<uint32_t, uint32_t> equipped;  // equipment slot -> item
    std::map<uint32_t, uint32_t> itemSlot;  // item -> equipment slot
    std::vector<uint32_t> hairFlags, skinFlags;
    std::vector<std::string> log;
};
CrWorld *g_world = nullptr;

uint32_t Xorshift() {
    uint32_t x = g_world->rand;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return g_world->rand = x;
}

void Log(const std::string &line) {
    g_world->log.push_back(line);
}

const CrServices kRecording = {
    [] { return g_world->now; },
    Xorshift,
    [](uint32_t chapter, uint32_t profession) {
        Log("req102 " + std::to_string(g_world->now) + " " + std::to_string(chapter) + " " + std::to_string(profession));
    },
    [](uint32_t slot, uint32_t colour) {
        Log("req138 " + std::to_string(g_world->now) + " " + std::to_string(slot) + " " + std::to_string(colour));
    },
    [](uint32_t slot) {
        auto it = g_world->equipped.find(slot);
        return it == g_world->equipped.end() ? 0u : it->second;
    },
    [](uint32_t item) {
        auto it = g_world->itemSlot.find(item);
        return it == g_world->itemSlot.end() ? 9u : it->second;
    },
    [] { return g_world->mask; },
    [] { return g_world->maskD; },
    [](uint32_t, uint32_t id) {
        char line[32];
        snprintf(line, sizeof line, "music %x", id);
        Log(line);
    },
    [](uint32_t kind, uint32_t campaign, uint32_t profession) { return (kind * 7 + campaign * 3 + profession) % 5; },
    [](uint32_t hair, uint32_t record) {
        const std::vector<uint32_t> &flags = hair ? g_world->hairFlags : g_world->skinFlags;
        return record < flags.size() ? flags[record] : 0u;
    },
};

// Hears the context's local messages.
uintptr_t RecordCrMsgs(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_world && msg->id >= CR_MSG_APPEARANCE_FIELD && msg->id <= CR_MSG_STEP) {
        char line[48];
        snprintf(line, sizeof line, "msg %x %u", msg->id, uint32_t(value));
        Log(line);
        return 1;
    }
    return FrDefProc(msg, value, out);
}

class CrContextTest : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        g_world = &world;
        CrSetServicesForTest(&kRecording);
        listener = FrCreate(0, 0, 7, RecordCrMsgs, 0, nullptr);
        for (CrMsg code : kCrMsgs)
            FrRegisterMsg(listener, code);
        // Hair colours of campaign 2 are never drawn: those words are 0.
        uint32_t campaign2First = kConstHairColorCount, campaign2End = 0;
        for (uint32_t p = 0; p < kCrProfessions; ++p) {
            uint32_t count = 0;
            ConstHairColorGet(2, 0, p, &count);
            if (count) {
                campaign2First = std::min(campaign2First, ConstHairColorFirst(2, p));
                campaign2End = std::max(campaign2End, ConstHairColorFirst(2, p) + count);
            }
        }
        for (uint32_t r = 0; r < kConstHairColorCount; ++r)
            world.hairFlags.push_back((r >= campaign2First && r < campaign2End) ? 0 : (r % 3 != 1));
        for (uint32_t r = 0; r < kConstSkinColorCount; ++r)
            world.skinFlags.push_back(r % 4 != 2);
    }
    void TearDown() override {
        FrDestroy(listener);
        CrSetServicesForTest(nullptr);
        g_world = nullptr;
        UiSkinTextFixture::TearDown();
    }
    CrWorld world;
    HFrame listener = 0;
};

std::string Join(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

// A random run: the mode, the masks and operations with the clock moving
// between them, the server answering some requests and the player's items
// arriving and leaving.
struct CrRun {
    uint32_t seed, pvp, mask, maskD;
    std::vector<std::vector<uint32_t>> ops;  // kind, a, b
};
const char *const kOpNames[] = {"advance", "profession", "chapter", "colour", "name",  "sex",    "step",
                                "field",   "flags",      "answer",  "equip",  "added", "removed", "update"};

CrRun RandomRun(std::mt19937 &rng) {
    CrRun run{};
    run.seed = rng() | 1;
    run.pvp = rng() % 4 == 0;
    run.mask = rng() % 4 == 0 ? 0 : (rng() % 64) & ~1u;
    run.maskD = rng() % 64;
    const uint32_t fields[] = {0, 1, 2, 5, 7};
    uint32_t nextItem = 100;
    std::vector<uint32_t> items;
    for (int i = 0; i < 120; ++i) {
        const uint32_t kind = rng() % 14;
        uint32_t a = 0, b = 0;
        switch (kind) {
        case 0: a = rng() % 3 == 0 ? rng() % 40 : rng() % 700; break;
        case 1: a = 1 + rng() % 10; break;
        case 2: a = rng() % 4; break;
        case 3: a = rng() % 9; b = ConstItemColorSlotMap(rng() % 8); break;
        case 4: a = rng() % 2; break;
        case 5: a = rng() % 2; break;
        case 6: a = rng() % 6; break;
        case 7: a = fields[rng() % 5]; b = rng() % 8; break;
        case 8: a = rng() % 2; break;
        case 9: a = rng() % 8 == 0 ? (rng() % 2 ? 0 : 11 + rng() % 5) : 1 + rng() % 10; break;
        case 10: a = rng() % 8; b = nextItem++; items.push_back(b); break;  // equipment slot 0..7 gets item b
        case 11: a = items.empty() ? 0 : items[rng() % items.size()]; break;
        case 12: a = items.empty() ? 0 : items[rng() % items.size()]; break;
        default: break;
        }
        run.ops.push_back({kind, a, b});
    }
    return run;
}

std::string SpecJson(const CrRun &run) {
    std::ostringstream j;
    j << "{\"seed\": " << run.seed << ", \"pvp\": " << run.pvp << ", \"mask\": " << run.mask
      << ", \"maskD\": " << run.maskD << ", \"professionChapter\": [";
    for (uint32_t p = 0; p < kCrProfessions; ++p)
        j << (p ? ", " : "") << ConstProfessionGetChapter(p);
    j << "], \"hair\": {";
    bool first = true;
    for (int hair = 1; hair >= 0; --hair) {
        if (hair == 0)
            j << "}, \"skin\": {";
        first = true;
        for (uint32_t c = 0; c < 3; ++c)
            for (uint32_t s = 0; s < 2; ++s)
                for (uint32_t p = 0; p < kCrProfessions; ++p) {
                    uint32_t count = 0;
                    if (hair)
                        ConstHairColorGet(c, s, p, &count);
                    else
                        ConstSkinColorGet(c, s, p, &count);
                    const uint32_t f = hair ? ConstHairColorFirst(c, p) : ConstSkinColorFirst(c, p);
                    j << (first ? "" : ", ") << "\"" << c << " " << s << " " << p << "\": [" << count << ", " << f
                      << "]";
                    first = false;
                }
    }
    j << "}, \"hairFlags\": [";
    for (size_t i = 0; i < g_world->hairFlags.size(); ++i)
        j << (i ? ", " : "") << g_world->hairFlags[i];
    j << "], \"skinFlags\": [";
    for (size_t i = 0; i < g_world->skinFlags.size(); ++i)
        j << (i ? ", " : "") << g_world->skinFlags[i];
    // The stored values of the later campaigns' choices are the constants'.
    j << "], \"values\": {";
    first = true;
    for (uint32_t field : {0u, 1u, 2u, 7u})
        for (uint32_t c = 1; c < 3; ++c)
            for (uint32_t s = 0; s < 2; ++s)
                for (uint32_t p = 1; p < kCrProfessions; ++p) {
                    j << (first ? "" : ", ") << "\"" << field << " " << c << " " << s << " " << p << "\": [";
                    for (uint32_t choice = 0; choice < 32; ++choice)
                        j << (choice ? ", " : "") << CrChoiceToValue(field, choice, c, s, p);
                    j << "]";
                    first = false;
                }
    j << "}, \"ops\": [";
    for (size_t i = 0; i < run.ops.size(); ++i)
        j << (i ? ", " : "") << "[\"" << kOpNames[run.ops[i][0]] << "\", " << run.ops[i][1] << ", " << run.ops[i][2]
          << "]";
    j << "]}";
    return j.str();
}

void Play(const CrRun &run) {
    g_world->rand = run.seed;
    g_world->mask = run.mask;
    g_world->maskD = run.maskD;
    CrContext *cr = CrContextCreate(0);
    CrContextEnterMode(cr, run.pvp);
    Log("created sex " + std::to_string(CrGetSex(cr)) + " colour " + std::to_string(CrGetSlotColour(cr, 0)));
    for (const std::vector<uint32_t> &op : run.ops) {
        const uint32_t a = op[1], b = op[2];
        switch (op[0]) {
        case 0: g_world->now += a; break;
        case 1: CrSelectProfession(cr, a); break;
        case 2: CrSetChapter(cr, a); break;
        case 3: CrSetSlotColour(cr, a, b); break;
        case 4: CrSetName(cr, a); break;
        case 5: CrSetSex(cr, a); break;
        case 6: CrSetStep(cr, a); break;
        case 7: CrSetField(cr, a, b); break;
        case 8: CrSetFlags(cr, kCrFlagShowHead, a); break;
        case 9: CrContextOnProfession(cr, a); break;
        case 10:
            g_world->itemSlot[b] = a;
            g_world->equipped[a] = b;
            break;
        case 11: CrContextItemAdded(cr, a); break;
        case 12: {
            auto it = g_world->itemSlot.find(a);
            if (it != g_world->itemSlot.end() && g_world->equipped[it->second] == a)
                g_world->equipped.erase(it->second);
            CrContextItemRemoved(cr, a);
            break;
        }
        default: CrContextUpdate(cr); break;
        }
        Log("can " + std::to_string(CrCanCreate(cr)));
    }
    std::string looks = "looks";
    char word[16];
    for (uint32_t w : cr->looks) {
        snprintf(word, sizeof word, " %x", w);
        looks += word;
    }
    Log(looks);
    CrContextDestroy(cr);
}

TEST_F(CrContextTest, RandomRunsMatchTheModel) {
    std::mt19937 rng(145);
    TempDir dir;
    uint32_t sent = 0;
    for (int r = 0; r < 40; ++r) {
        const CrRun run = RandomRun(rng);
        world.log.clear();
        world.equipped.clear();
        world.itemSlot.clear();
        world.now = 0;
        const std::string path = dir.Path() + "/run.json";
        std::ofstream(path) << SpecJson(run);
        Play(run);
        const CommandRun model = RunCommand(std::string(VdSystemPython()) + " " +
                                            VdSourcePath("/tests/Ui/ui_crcontext_model.py") + " " + path);
        ASSERT_EQ(model.status, 0) << model.output;
        ASSERT_EQ(Join(world.log), model.output) << "run " << r;
        for (const std::string &l : world.log)
            sent += l.rfind("req", 0) == 0;
    }
    // The runs reach what they should: requests went out, words were drawn,
    // and campaign 2 without selectable hair colours drew no looks.
    EXPECT_GT(sent, 200u);
    // The words drawn at creation: campaign 2 has no hair colour to draw.
    CrContext *cr = CrContextCreate(0);
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < kCrLooks; ++i) {
        drawn += cr->looks[i] != 0;
        if (i >= 44) {
            EXPECT_EQ(cr->looks[i], 0u) << i;
        }
    }
    EXPECT_GT(drawn, 10u);
    CrContextDestroy(cr);
}

// The throttles as the player meets them, on the clock.
TEST_F(CrContextTest, ThrottlesSendTheLastProfessionAndOneColourAnUpdate) {
    world.now = 1000;
    CrContext *cr = CrContextCreate(0);
    CrContextEnterMode(cr, 0);
    world.log.clear();
    // Two clicks within 50 ms: the first goes, the answer comes, the second
    // waits for the update 50 ms after it.
    CrSelectProfession(cr, 3);
    CrContextOnProfession(cr, 3);
    world.now += 20;
    CrSelectProfession(cr, 4);
    world.now += 20;
    CrSelectProfession(cr, 5);
    EXPECT_EQ(CrContextUpdate(cr), 0u);
    world.now += 49;
    EXPECT_EQ(CrContextUpdate(cr), 0u);
    world.now += 1;
    EXPECT_EQ(CrContextUpdate(cr), 1u);
    CrContextOnProfession(cr, 5);
    std::vector<std::string> req;
    for (const std::string &l : world.log)
        if (l.rfind("req102", 0) == 0)
            req.push_back(l);
    EXPECT_EQ(req, (std::vector<std::string>{"req102 1000 0 3", "req102 1090 0 5"}));
    // Colours within 500 ms: one a update, lowest slot first, each 500 ms
    // after the last request.
    world.log.clear();
    world.now += 1000;
    CrSetSlotColour(cr, 2, 9 == CrGetSlotColour(cr, 2) ? 3 : 9);  // goes at once
    CrContextItemAdded(cr, 0);                                   // the server's answer
    CrSetSlotColour(cr, 4, 2 == CrGetSlotColour(cr, 4) ? 3 : 2);
    CrSetSlotColour(cr, 0, 2 == CrGetSlotColour(cr, 0) ? 3 : 2);
    EXPECT_EQ(CrCanCreate(cr), 0u);
    EXPECT_EQ(CrSlotBusy(cr, 0) + CrSlotBusy(cr, 4), 2u);
    world.now += 499;
    EXPECT_EQ(CrContextUpdate(cr), 0u);
    world.now += 1;
    EXPECT_EQ(CrContextUpdate(cr), 1u);
    CrContextItemAdded(cr, 0);
    EXPECT_EQ(CrContextUpdate(cr), 0u);
    world.now += 500;
    EXPECT_EQ(CrContextUpdate(cr), 1u);
    std::vector<std::string> colours;
    for (const std::string &l : world.log)
        if (l.rfind("req138", 0) == 0)
            colours.push_back(l.substr(0, l.rfind(' ')));
    EXPECT_EQ(colours, (std::vector<std::string>{"req138 2090 3", "req138 2590 4", "req138 3090 5"}));
    CrContextDestroy(cr);
}

// A server profession outside 1..10 would index past the looks and the
// music: it is ignored, and the request counts as answered.
TEST_F(CrContextTest, AServerProfessionOutsideTheTenIsIgnored) {
    CrContext *cr = CrContextCreate(0);
    CrContextEnterMode(cr, 0);
    world.now = 100;
    CrSetStep(cr, 1);
    CrSelectProfession(cr, 2);
    ASSERT_EQ(cr->busy, 1u);
    for (uint32_t bad : {0u, 11u, 12u, 0xFFFFFFFFu}) {
        world.log.clear();
        CrContextOnProfession(cr, bad);
        EXPECT_EQ(cr->busy, 0u);
        EXPECT_EQ(CrGetProfession(cr), 1u) << bad;
        for (const std::string &l : world.log)
            EXPECT_EQ(l.rfind("music", 0), std::string::npos) << l;
        cr->busy = 1;
    }
    CrContextDestroy(cr);
}

// ---------------------------------------------------------------------------
// The stored slot order gains the new character's byte at its name's place.
// ---------------------------------------------------------------------------
TEST(CrSlotOrder, TheNewByteGoesBeforeTheFirstGreaterName) {
    const char16_t *names[] = {u"Ada", u"Hero", u"Mirel"};
    const uint8_t old[] = {3, 1, 2};
    struct Case {
        const char16_t *name;
        int32_t slot;
        std::vector<uint8_t> want;
    } cases[] = {
        {u"Zed", 3, {3, 1, 2, 4}},   // sorts last: appended
        {u"Aaron", 3, {4, 3, 1, 2}}, // sorts first: in front
        {u"Iris", 4, {3, 1, 5, 2}},
        {u"Iris", -1, {3, 1, 2}},    // no slot chosen: the order stays
    };
    for (const Case &c : cases) {
        uint8_t out[kCrSlotOrderBytes + 1] = {};
        const uint32_t n = CrSlotOrderInsert(old, 3, names, 3, c.name, c.slot, out, kCrSlotOrderBytes);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.want);
    }
    // A full buffer keeps its 255 bytes and the terminator.
    std::vector<uint8_t> full(kCrSlotOrderBytes, 7);
    std::vector<const char16_t *> many(kCrSlotOrderBytes, u"Aa");
    uint8_t out[kCrSlotOrderBytes + 1] = {};
    EXPECT_EQ(CrSlotOrderInsert(full.data(), kCrSlotOrderBytes, many.data(), kCrSlotOrderBytes, u"Zz", 5, out,
                                kCrSlotOrderBytes),
              kCrSlotOrderBytes);
    EXPECT_EQ(out[kCrSlotOrderBytes], 0);
    EXPECT_EQ(out[kCrSlotOrderBytes - 1], 7);
}

}  // namespace
