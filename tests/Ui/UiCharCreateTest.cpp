// Character creation: the context against a Python model over random runs
// of operations on an injected clock with a recording creation server, the
// context's faults, the stored slot order's insertion, and the creation
// screen driven by clicks through the window seam.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/PrefApi.h"
#include "Base/rtl/Str.h"
#include "AuthPeer.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Random.h"
#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "Base/rtl/Url.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliFlow.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "GcHarness.h"
#include "LoginRoad.h"
#include "Net/gc/GcPriv.h"
#include "Text/textint.h"
#include "Ui/UiApi.h"
#include "WorldCreate.h"
#include "WorldGame.h"
#include "Const/ConstApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiLoopbackFixture.h"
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
    // The screen tests answer each profession request on the next frame,
    // as the creation server's profession change would.
    bool answer = false;
    std::vector<uint32_t> unanswered;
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
        if (g_world->answer)
            g_world->unanswered.push_back(profession);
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
    [](const char16_t *name, const uint8_t value[8]) {
        uint32_t word = 0;
        memcpy(&word, value, 4);
        char line[80];
        snprintf(line, sizeof line, "create %s %x", std::string(name, name + StrLenW(name)).c_str(), word);
        Log(line);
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
    // The creation server's answers to the profession requests so far.
    void AnswerProfessions(HFrame screenFrame) {
        CrContext *cr = screenFrame ? CharCreateContextForTest(screenFrame) : nullptr;
        if (!cr)
            return;
        std::vector<uint32_t> answers;
        answers.swap(world.unanswered);
        for (uint32_t p : answers)
            CrContextOnProfession(cr, p);
    }
    void SetUp() override {
        // The interactive context holds the mission client, whose campaign
        // masks the campaign page reads.
        MsCliModuleRegister();
        RandomRegister();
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

std::string PlanJson(const CrRun &run) {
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
        std::ofstream(path) << PlanJson(run);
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

namespace {

// ---------------------------------------------------------------------------
// The screen: a scripted account, a stand-in pre-game that chose slot 2 and
// a name page that holds "Second Hero", valid.
// ---------------------------------------------------------------------------
struct ScreenWorld {
    std::vector<GcCharacterEntry> characters;
    std::vector<std::u16string> played;
    std::vector<std::string> parent;
    std::u16string name = u"Second Hero";
    int32_t slot = 2;
    uint32_t opened = 0;  // UI_MSG_CHAR_CREATE_OPEN heard
};
ScreenWorld *g_screen = nullptr;

GcCharacterEntry Character(const char16_t *name) {
    GcCharacterEntry e{};
    for (uint32_t i = 0; name[i] && i < kGcNameChars; ++i)
        e.name[i] = name[i];
    return e;
}

const UiChAccount kScreenAccount = [] {
    UiChAccount a = UiChAccountGet();
    a.character = [](uint32_t i, GcCharacterEntry *out) -> uint32_t {
        if (i >= g_screen->characters.size())
            return 0;
        *out = g_screen->characters[i];
        return 1;
    };
    a.play = [](const char16_t *name) { g_screen->played.push_back(name); };
    return a;
}();

uintptr_t ScreenParentProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == UI_MSG_CHAR_CREATE_OPEN && g_screen) {
        ++g_screen->opened;
        return 1;
    }
    if (msg->id == kFrMsgNotifyChild && g_screen) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl && n->childId == kUiGameCharCreate) {
            std::string line = std::to_string(n->code);
            if (n->code == kUiGameNotifyCreated && n->data) {
                const auto *c = reinterpret_cast<const UiCreatedCharacter *>(n->data);
                line += " " + std::string(c->name, c->name + StrLenW(c->name)) + " key " + std::to_string(c->key[0]) +
                        " map " + std::to_string(c->mapId) + " summary " + std::to_string(c->summaryLength);
            }
            g_screen->parent.push_back(line);
        }
    }
    return FrDefProc(msg, value, out);
}

uintptr_t PregameStandIn(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kUiPregameMsgNewSlot) {
        if (out)
            *static_cast<int32_t *>(out) = g_screen->slot;
        return 1;
    }
    return FrDefProc(msg, value, out);
}

// The step bar, the card pages and the preview as plain frames: the
// screen's flow without them (their own tests have them; the campaign page
// would ask the creation server for a profession at once).
uintptr_t PlainPage(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}
void PageStandIns(bool on) {
    for (uint32_t row : {kCrChildChapter, kCrChildDoll, kCrChildProfession, kCrChildSex, kCrChildState})
        CharCreateSetRowProcForTest(row, on ? PlainPage : nullptr);
}

// The name page: the entered name is valid from the start; message 70
// copies it.
uintptr_t NamePage(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgAttached) {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        if (word && *word)
            CrSetName(reinterpret_cast<CrContext *>(*word), 1);
    } else if (msg->id == kCrNameMsgCopy) {
        const CrNameCopy *copy = UiArg<kCrNameMsgCopy>(value);
        const std::u16string &n = g_screen->name;
        for (uint32_t i = 0; i < copy->units; ++i)
            copy->name[i] = i < n.size() ? n[i] : 0;
        return 1;
    }
    return FrDefProc(msg, value, out);
}

class CharCreateScreen : public CrContextTest {
protected:
    void Frame(uint32_t ms = 16) override {
        CrContextTest::Frame(ms);
        AnswerProfessions(screenFrame);
    }
    void SetUp() override {
        CrContextTest::SetUp();
        world.answer = true;
        g_screen = &screen;
        screen.characters = {Character(u"Mirel"), Character(u"Hero")};
        UiChSetAccountForTest(&kScreenAccount);
        CharCreateSetRowProcForTest(kCrChildName, NamePage);
        PageStandIns(true);
        parent = MakeParent();
        FrPushProc(parent, ScreenParentProc, 0);
        pregame = FrCreate(parent, 0, kUiGamePregame, PregameStandIn, 0, nullptr);
        // Hero keeps slot 0 and Mirel slot 1 (bytes in name order).
        const uint8_t order[] = {1, 2};
        UiChSlotOrderStoreBytes(order, 2);
    }
    void TearDown() override {
        FrDestroy(parent);
        CharCreateSetRowProcForTest(kCrChildName, nullptr);
        PageStandIns(false);
        UiChSetAccountForTest(nullptr);
        g_screen = nullptr;
        CrContextTest::TearDown();
    }
    HFrame Open(uint32_t pvp = 0) {
        creation[0] = pvp;
        creation[1] = pregame;
        screenFrame = FrCreate(parent, 0, kUiGameCharCreate, CharCreateFrameProc, reinterpret_cast<uintptr_t>(creation),
                               nullptr);
        const FrPoint at{0, 0};
        const FrSize whole{1000, 700};
        FrSetRect(screenFrame, &at, &whole);
        Frame();
        return screenFrame;
    }
    HFrame Child(uint32_t id) const { return FrGetChild(screenFrame, int32_t(id)); }
    bool Shown(uint32_t id) const {
        const HFrame c = Child(id);
        return c && FrIsVisible(c);
    }
    // The step's buttons have no form in the test's world: each goes to a
    // place of its own, then is clicked through the window's messages.
    void Click(uint32_t id) {
        static const std::map<uint32_t, FrPoint> places = {
            {kCrChildCancel, {100, 40}}, {kCrChildPrev, {300, 40}}, {kCrChildNext, {500, 40}}, {kCrChildCreate, {700, 40}}};
        const HFrame button = Child(id);
        ASSERT_TRUE(button) << id;
        const FrPoint at = places.at(id);
        Place(button, at, FrSize{120, 30});
        MoveTo(at.x + 60, at.y + 15);
        Press(at.x + 60, at.y + 15);
        Release(at.x + 60, at.y + 15);
    }
    uint32_t Query(UiMsg code) {
        uint32_t answer = 0xFF;
        FrSendUiMsg(code, 0, &answer);
        return answer;
    }
    std::vector<uint8_t> SlotOrder() {
        uint8_t bytes[kUiChSlotOrderBytes + 2];
        const uint32_t n = UiChSlotOrderLoad(bytes);
        return std::vector<uint8_t>(bytes, bytes + n);
    }
    std::vector<std::string> Creates() const {
        std::vector<std::string> out;
        for (const std::string &l : world.log)
            if (l.rfind("create", 0) == 0)
                out.push_back(l.substr(0, l.rfind(' ')));
        return out;
    }

    ScreenWorld screen;
    HFrame parent = 0, pregame = 0, screenFrame = 0;
    uintptr_t creation[2] = {};
};

// Each step shows its rows of the table, and the steps' buttons move
// between them; the ends stay where they are.
TEST_F(CharCreateScreen, NextWalksTheSixStepsAndEachShowsItsRows) {
    LogCapture log;
    Open();
    constexpr uint32_t kMasks[kCrChildRows] = {0x08, 0x10, 0x20, 0x01, 0x38, 0x10, 0x20, 0x02,
                                               0x04, 0x3f, 0x01, 0x20, 0x1f, 0x3e, 0x3f};
    for (uint32_t step = 0; step < kCrStepCount; ++step) {
        SCOPED_TRACE(step);
        for (uint32_t row = 0; row < kCrChildRows; ++row)
            EXPECT_EQ(Shown(row), bool(kMasks[row] >> step & 1)) << "row " << row;
        if (step + 1 < kCrStepCount)
            Click(kCrChildNext);
    }
    // Previous goes back a step at a time; on step 0 it is gone.
    Click(kCrChildPrev);
    EXPECT_TRUE(Shown(kCrChildNext));
    EXPECT_FALSE(Shown(kCrChildCreate));
    for (int i = 0; i < 4; ++i)
        Click(kCrChildPrev);
    EXPECT_TRUE(Shown(kCrChildChapter));
    EXPECT_FALSE(Shown(kCrChildPrev));
    EXPECT_TRUE(screen.parent.empty());
    // Every step shown is logged once a change, however often the rows
    // are shown again.
    std::vector<std::string> steps;
    std::istringstream lines(log.Take());
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find("Ui: creation step "); at != std::string::npos)
            steps.push_back(line.substr(at + 18));
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "4", "3", "2", "1", "0"}));
}

// Create on the name step: the request with the name and the current word,
// the slot order with the new byte at its name's place, everything
// disabled; the server's created character is selected, and once the
// account server agrees the parent hears 8 with the record.
TEST_F(CharCreateScreen, CreateSendsTheNameAndTheCreatedCharacterReachesTheParent) {
    Open();
    for (int i = 0; i < 5; ++i)
        Click(kCrChildNext);
    ASSERT_TRUE(Shown(kCrChildCreate));
    EXPECT_TRUE(FrIsEnabled(Child(kCrChildCreate)));
    world.log.clear();
    Click(kCrChildCreate);
    EXPECT_EQ(Creates(), (std::vector<std::string>{"create Second Hero"}));
    // Hero, Mirel, then "Second Hero": appended.
    EXPECT_EQ(SlotOrder(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(FrIsEnabled(Child(kCrChildPrev)));

    // The server made it; its summary is longer than a record holds.
    const uint8_t summary[70] = {6};
    MsCliCharCreateData data{{0x30000007, 0, 0, 0}, u"Second Hero", 40, sizeof summary, summary};
    FrPostUi<UI_MSG_CHAR_CREATE_DATA>(&data);
    Frame();
    EXPECT_EQ(screen.played, (std::vector<std::u16string>{u"Second Hero"}));
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_KEEP), 1u);
    EXPECT_TRUE(Child(16)) << "the network wait";
    GcCharacterPlayRecord played{};
    const FrPostedMsg posted{0, kGcNotifyCharacterPlay, sizeof played, &played};
    FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&posted), nullptr);
    Frame();
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_KEEP), 0u);
    EXPECT_FALSE(Child(16));
    EXPECT_EQ(screen.parent, (std::vector<std::string>{"8 Second Hero key 805306375 map 40 summary 0"}));
    // No more requests once the server made the character.
    world.now += 10000;
    Frame();
    EXPECT_EQ(Creates().size(), 1u);
}

// A name sorting first puts its byte in front.
TEST_F(CharCreateScreen, ANameSortingFirstPrependsItsSlot) {
    screen.name = u"Aaron";
    screen.slot = 4;
    Open();
    for (int i = 0; i < 5; ++i)
        Click(kCrChildNext);
    Click(kCrChildCreate);
    EXPECT_EQ(SlotOrder(), (std::vector<uint8_t>{5, 1, 2}));
}

// A rejected name re-enables the screen with the name put back and the
// result dialog, whose second button sends again; a refused change of
// character shows the account's result and its button leaves.
TEST_F(CharCreateScreen, ARejectionShowsTheResultAndItsButtonSendsAgain) {
    Open();
    for (int i = 0; i < 5; ++i)
        Click(kCrChildNext);
    world.log.clear();
    Click(kCrChildCreate);
    const int32_t result = 104;
    FrPostUi<UI_MSG_CHAR_CREATE_RESULT>(&result);
    Frame();
    EXPECT_TRUE(FrIsEnabled(Child(kCrChildPrev)));
    EXPECT_TRUE(FrIsEnabled(Child(kCrChildCreate)));
    const HFrame dialog = Child(kCrChildFailure);
    ASSERT_TRUE(dialog);
    FrNotifyParent(dialog, kUiGameNotifyNo, 0, nullptr);
    Frame();
    EXPECT_EQ(Creates(), (std::vector<std::string>{"create Second Hero", "create Second Hero"}));

    MsCliCharCreateData data{{1, 2, 3, 4}, u"Second Hero", 40, 0, nullptr};
    FrPostUi<UI_MSG_CHAR_CREATE_DATA>(&data);
    GcCharacterPlayRecord refused{};
    refused.result = 37;
    const FrPostedMsg posted{0, kGcNotifyCharacterPlay, sizeof refused, &refused};
    FrBroadcast(kFrMsgPosted, reinterpret_cast<uintptr_t>(&posted), nullptr);
    Frame();
    const HFrame accountResult = Child(kCrChildResult);
    ASSERT_TRUE(accountResult);
    FrNotifyParent(accountResult, kUiGameNotifyYes, 0, nullptr);
    Frame();
    EXPECT_EQ(screen.parent, (std::vector<std::string>{"6"}));
}

TEST_F(CharCreateScreen, CancelMakesTheQueryAnswerOne) {
    Open();
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_CANCELLED), 0u);
    Click(kCrChildCancel);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_CANCELLED), 1u);
    EXPECT_EQ(screen.parent, (std::vector<std::string>{"7"}));
}

// The creation server's answers reach the context through the screen's UI
// messages: the item client's fill and empty the creation slots, and a
// profession change counts only for the player's own agent.
class CharCreateServerAnswers : public CharCreateScreen {
protected:
    void SetUp() override {
        ChCliModuleRegister();
        CharCreateScreen::SetUp();
    }
};

TEST_F(CharCreateServerAnswers, ItemsFillTheirSlotsAndOnlyTheOwnAgentsProfessionCounts) {
    constexpr uint32_t kTorsoSlot = 1, kTorsoItem = 501;
    static_assert(kCrSlotEquip[kTorsoSlot] == 2, "the torso's equipment slot");
    world.itemSlot[kTorsoItem] = 2;
    Open();
    CrContext *cr = CharCreateContextForTest(screenFrame);
    ASSERT_TRUE(cr);
    const uint32_t item[1] = {kTorsoItem};
    FrPostUi<UI_MSG_ITEM_REPLACED>(item);
    EXPECT_EQ(cr->slotItem[kTorsoSlot], kTorsoItem) << "added";
    FrPostUi<UI_MSG_ITEM_CONFIRM>(item);
    EXPECT_EQ(cr->slotItem[kTorsoSlot], kTorsoItem) << "refreshed: removed, then added again";
    FrPostUi<UI_MSG_ITEM_KEPT>(item);
    EXPECT_EQ(cr->slotItem[kTorsoSlot], kTorsoItem) << "changed: removed, then added again";
    FrPostUi<UI_MSG_ITEM_DESTROYED>(item);
    EXPECT_EQ(cr->slotItem[kTorsoSlot], 0u) << "removed";

    // The own player (number 3) controls agent 77.
    ChCliContext *ch = ChCliGetContext();
    ch->ownPlayerNumber = 3;
    ChCliPlayerTouch(ch, 3)->agentId = 77;
    const uint32_t before = cr->profession, next = before % 10 + 1;
    const uint32_t other[3] = {78, next, 0};
    FrPostUi<UI_MSG_PROFESSIONS_CHANGED>(other);
    EXPECT_EQ(cr->profession, before) << "another agent's change";
    const uint32_t own[3] = {77, next, 0};
    FrPostUi<UI_MSG_PROFESSIONS_CHANGED>(own);
    EXPECT_EQ(cr->profession, next);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Creation with real input against the loopback creation server: the
// network client on its own context beside the screen's loop, the mission
// client's game connection to the creation server, the account server's
// change of character.
// ---------------------------------------------------------------------------
uint32_t LoopIp(uint8_t last) {
    return 0x0000007Fu | uint32_t(last) << 24;
}
ExeNetAddr LoopAddr(uint8_t last, uint16_t port) {
    ExeNetAddr a{};
    a.family = kExeAddrFamilyInet;
    a.ip = LoopIp(last);
    ExeAddrSetPort(port, &a);
    return a;
}
std::vector<MsgPeerStep> Joined(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The context's requests but the profession, dye and creation requests,
// which go on the wire to the creation server, and the item client's
// answers about the equipment it filled.
CrServices LoopServices() {
    CrServices s = kRecording;
    s.requestProfession = [](uint32_t chapter, uint32_t profession) {
        kRecording.requestProfession(chapter, profession);
        ChCliSendCharacterCreate(chapter, profession);
    };
    s.dyeEquipped = [](uint32_t slot, uint32_t colour) {
        kRecording.dyeEquipped(slot, colour);
        ItCliRequestCreateSet(slot, colour);
    };
    s.equippedItem = [](uint32_t slot) {
        const uint32_t owner = ItCliGetPlayerInventory();
        uint32_t shown = 0;
        return owner ? ItCliAgentGetEquippedItem(owner, slot, &shown) : 0u;
    };
    s.itemEquipSlot = ItCliItemGetEquipSlot;
    s.sendCreate = [](const char16_t *name, const uint8_t value[8]) {
        kRecording.sendCreate(name, value);
        MsCliSendCharacterName(name, value);
    };
    return s;
}
const CrServices kLoopServices = LoopServices();

class CharCreateLoop : public UiLoopbackFixture {
protected:
    void SetUp() override {
        AgModuleRegister();
        ChCliModuleRegister();
        ItCliModuleRegister();
        MsCliModuleRegister();
        PyCliModuleRegister();
        AcctCliModuleRegister();
        RandomRegister();
        UiLoopbackFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_world = &world;
        g_screen = &screen;
        CrSetServicesForTest(&kLoopServices);
        CharCreateSetRowProcForTest(kCrChildName, NamePage);
        PageStandIns(true);
        parent = MakeParent();
        FrPushProc(parent, ScreenParentProc, 0);
        FrRegisterMsg(parent, UI_MSG_CHAR_CREATE_OPEN);
        pregame = FrCreate(parent, 0, kUiGamePregame, PregameStandIn, 0, nullptr);
        PrefSetString(kPrefStringSlotOrder, u"");
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        CharCreateSetRowProcForTest(kCrChildName, nullptr);
        PageStandIns(false);
        CrSetServicesForTest(nullptr);
        g_screen = nullptr;
        g_world = nullptr;
        UiLoopbackFixture::TearDown();
        auth.reset();
        game.reset();
    }
    void BeforeNetClose() override {
        net.InContext([] {
            MsCliFlowSetWorldForTest(nullptr);
            MsCliSetWorldForTest(nullptr);
        });
    }
    // Text as the host hands it on: each character between its key's press
    // and release.
    void Type(const std::u16string &text) {
        static const PlatKeyLayout us = PlatLoadKeyboardLayout("00000409", 0);
        constexpr uint32_t kVk = 0x41;
        const uint32_t scan = PlatMapVirtualKey(kVk, kMapVkToScan, us);
        for (char16_t c : text) {
            PlatPostToTopLevel(kWmKeyDown, kVk, PlatLParam(1 | scan << 16));
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1 | scan << 16));
            PlatPostToTopLevel(kWmKeyUp, kVk, PlatLParam(1 | scan << 16 | 3u << 30));
            Frame();
        }
    }
    void Click(uint32_t id) {
        const HFrame button = FrGetChild(screenFrame, int32_t(id));
        ASSERT_TRUE(button) << id;
        const FrPoint at{float(100 + 200 * (id - kCrChildCancel)), 40};
        Place(button, at, FrSize{120, 30});
        MoveTo(at.x + 60, at.y + 15);
        Press(at.x + 60, at.y + 15);
        Release(at.x + 60, at.y + 15);
    }

    std::unique_ptr<AuthPeer> auth, game;
    CrWorld world;
    ScreenWorld screen;
    HFrame parent = 0, pregame = 0, screenFrame = 0;
    uintptr_t creation[2] = {};
    MsCliWorld clientWorld{};
    MsCliFlowWorld flowWorld{};
};

TEST_F(CharCreateLoop, ARejectedNameIsSentAgainAndTheCreatedCharacterReachesTheParentAndPlaysOn) {
    auth = std::make_unique<AuthPeer>(LoopIp(1));
    game = std::make_unique<AuthPeer>(LoopIp(5), auth->Port());
    const ExeNetAddr server = LoopAddr(5, auth->Port());
    // The map of each later travel request the auth server hears.
    auto travels = std::make_shared<std::vector<uint32_t>>();
    auto travelLock = std::make_shared<std::mutex>();
    const MsgPeerStep laterTravels = MsgPeerRespond([travels, travelLock](const MsgPeerBytes &r) {
        uint32_t word[4] = {};
        memcpy(word, r.data(), std::min(r.size(), sizeof word));
        if ((word[0] & 0x7FFF) == 41) {
            std::lock_guard<std::mutex> l(*travelLock);
            travels->push_back(word[3]);
        }
        return std::vector<MsgPeerBytes>{};
    });
    auth->Add(Joined(Joined(AuthPeerOpening(), {MsgPeerExpect(41), MsgPeerSend(WorldCreateTravelReply(1, server))}),
                     Joined(WorldCreateSelectReplies(3, u"Second Hero", server), {laterTravels})));
    const uint8_t summary[12] = {6, 0, 0, 0, kWorldGameMap};
    const uint8_t zeros[16] = {};  // no login: no key, no instance
    game->SetRole(0, WorldCreateOpening(zeros, zeros));
    game->Add(WorldCreateScript(u"Second Hero", {{104}, {0}}, MsgPeerBytes(summary, summary + sizeof summary)));
    auth->Start();
    game->Start();
    net.Start(auth->Port());
    ASSERT_TRUE(Until([&] { return net.Has(kGcNotifyHello); })) << auth->Errors();
    net.InContext([&] {
        MsnMsgRegisterChannel();
        AgMsgRegister();
        CharMsgRegisterChannel();
        ItCliMsgRegisterChannel();
        PyCliMsgRegisterChannel();
        clientWorld = MsCliRealWorld();
        MsCliSetWorldForTest(&clientWorld);
        flowWorld = MsCliFlowRealWorld();
        flowWorld.prefEnum = [](uint32_t) { return 0u; };
        MsCliFlowSetWorldForTest(&flowWorld);
        MsCliGameAttach();
        const uint8_t block[16] = {};
        MsCliRequestTravel(kWorldCreateServiceKind, block);
    });
    // The travel asks with serial 1 and the connect with 2: the change of
    // character is the third request. The creation server opens creation;
    // the machine would make the screen.
    ASSERT_TRUE(Until([&] { return screen.opened > 0; })) << game->Errors() << auth->Errors();
    creation[1] = pregame;
    screenFrame = FrCreate(parent, 0, kUiGameCharCreate, CharCreateFrameProc, reinterpret_cast<uintptr_t>(creation),
                           nullptr);
    const FrPoint at{0, 0};
    const FrSize whole{1000, 700};
    FrSetRect(screenFrame, &at, &whole);
    Frame();
    // A profession chosen goes to the creation server, whose change of the
    // own agent's profession answers it: the context takes it and is free
    // for the next request.
    CrContext *cr = CharCreateContextForTest(screenFrame);
    ASSERT_TRUE(cr);
    world.now += 1000;  // past the requests' gap
    CrSelectProfession(cr, 4);
    EXPECT_TRUE(cr->busy) << "the request is out";
    ASSERT_TRUE(Until([&] { return !cr->busy; })) << game->Errors();
    EXPECT_EQ(CrGetProfession(cr), 4u);
    // The profession's starting items fill the seven dyed slots; a colour
    // chosen dyes its slot's item, which the server answers with the item
    // made again: the slot takes the new item and creation is free again.
    ASSERT_TRUE(Until([&] {
        for (uint32_t slot = 0; slot < 7; ++slot)
            if (!CrGetSlotItem(cr, slot))
                return false;
        return true;
    })) << game->Errors();
    EXPECT_EQ(CrGetSlotItem(cr, 7), 0u) << "no equipment stands for slot 7";
    const uint32_t before = CrGetSlotItem(cr, 2);
    world.now += 1000;
    CrSetSlotColour(cr, 2, CrGetSlotColour(cr, 2) == 3 ? 4 : 3);
    EXPECT_TRUE(cr->busy) << "the dye request is out";
    ASSERT_TRUE(Until([&] { return !cr->busy; })) << game->Errors();
    EXPECT_NE(CrGetSlotItem(cr, 2), before);
    EXPECT_NE(CrGetSlotItem(cr, 2), 0u);
    for (int i = 0; i < 5; ++i)
        Click(kCrChildNext);
    // The name typed into the name page's entry, which has the focus.
    Type(u"Second Hero");
    ASSERT_TRUE(Until([&] { return FrIsEnabled(FrGetChild(screenFrame, kCrChildCreate)) != 0; }));
    Click(kCrChildCreate);
    // The server rejects the first request: the screen comes back with the
    // result, whose second button sends again.
    ASSERT_TRUE(Until([&] { return FrGetChild(screenFrame, kCrChildFailure) != 0; })) << game->Errors();
    EXPECT_TRUE(FrIsEnabled(FrGetChild(screenFrame, kCrChildCreate)));
    FrNotifyParent(FrGetChild(screenFrame, kCrChildFailure), kUiGameNotifyNo, 0, nullptr);
    // Created: the account server changes to it, and the parent hears 8.
    ASSERT_TRUE(Until([&] { return !screen.parent.empty(); })) << game->Errors() << auth->Errors();
    EXPECT_EQ(screen.parent,
              (std::vector<std::string>{"8 Second Hero key " + std::to_string(kWorldCreateKey) + " map 40 summary 12"}));
    std::vector<std::string> sent;
    for (const std::string &l : world.log)
        if (l.rfind("create", 0) == 0)
            sent.push_back(l.substr(0, l.rfind(' ')));
    EXPECT_EQ(sent, (std::vector<std::string>{"create Second Hero", "create Second Hero"})) << "the typed name, twice";
    uint8_t order[kUiChSlotOrderBytes + 2];
    ASSERT_EQ(UiChSlotOrderLoad(order), 1u);
    EXPECT_EQ(order[0], 3) << "the pre-game's slot 2";
    // Its play goes out from creation, which counts as a game, as a party
    // travel: the creation server sends the client on to the map's game
    // server, and the client asks the auth server for that map.
    net.InContext([] { PyCliTravel(kWorldGameMap, 0, 0, 0, 0); });
    ASSERT_TRUE(Until([&] {
        std::lock_guard<std::mutex> l(*travelLock);
        return !travels->empty();
    })) << game->Errors() << auth->Errors();
    {
        std::lock_guard<std::mutex> l(*travelLock);
        EXPECT_EQ(*travels, std::vector<uint32_t>{kWorldGameMap});
    }
    EXPECT_EQ(game->Errors(), "");
    EXPECT_EQ(auth->Errors(), "");
}

}  // namespace
