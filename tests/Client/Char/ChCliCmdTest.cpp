// The player's commands: the message each sends {code, fields}, the guard
// that refuses it and what the refusal returns, the walks of the controlled
// character, and the texts a command cuts to its layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChCliTableScope.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliVendor.h"
#include "TestSupport/TestSupport.h"

namespace {

// Every record the character unit sends, as 32-bit words (code first).
std::vector<std::vector<uint32_t>> *g_cmdSent = nullptr;

// The answers the command world gives. The defaults let commands through: instance type 1 is
// accepted, a near path needs no resync, and 3 is the quantity each item is said to have.
struct CmdFake {
    uint32_t instanceType = 1;
    uint32_t pathNear = 1;
    uint32_t resyncs = 0;
    uint32_t quantity = 3;
};
// The functions in the command world are lambdas without captures, so they reach the current
// scope's values through this pointer. Only one CmdScope can be in use at a time.
CmdFake *g_cmdFake = nullptr;

class CmdScope : public ChTableScope {
public:
    CmdScope() {
        g_cmdSent = &sent;
        g_cmdFake = &cmd;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            // The size is rounded up to whole words, so 6 bytes take 2 words. The vector starts
            // zeroed, which makes the unused bytes of the last word compare as 0.
            std::vector<uint32_t> words((size + 3) / 4);
            std::memcpy(words.data(), record, size);
            g_cmdSent->push_back(words);
        });
        m_cmd = {
            .queueFile = [](uint32_t) {},
            .prefSetEnum = [](uint32_t, uint32_t) {},
            .prefSetFlag = [](uint32_t, uint32_t) {},
            .instanceType = [] { return g_cmdFake->instanceType; },
            .mapRect = [](MapRect *r) { *r = {-100.0f, -50.0f, 200.0f, 150.0f}; },
            .pathIsNear = [](const AgentPosition &) { return g_cmdFake->pathNear; },
            .resyncAll = [] { ++g_cmdFake->resyncs; },
            .itemQuantity = [](uint32_t) { return g_cmdFake->quantity; },
        };
        // The context points into this scope, so the table must be a member and not a local of the
        // constructor.
        context->cmdWorld = &m_cmd;
    }
    // The probe is removed first because it uses g_cmdSent without checking it for null.
    ~CmdScope() {
        CharMsgSetSendProbeForTest(nullptr);
        g_cmdSent = nullptr;
        g_cmdFake = nullptr;
    }
    // The own character, controlled; it can act unless flags say otherwise.
    ChCliCharacter *Own(uint32_t agentFlags = 0) {
        Control();
        // The flags are overwritten, not added, so a test knows the exact value the guards will
        // see.
        context->controlled->agentFlags = agentFlags;
        return context->controlled;
    }
    // Counts over the whole life of the scope, so a test that needs a fresh count opens a new
    // scope.
    uint32_t Cancels() {
        uint32_t n = 0;
        for (const ChUiMsg &m : table.ui)
            n += m.code == UI_MSG_CONTROLLED_MOVE_CANCELLED;
        return n;
    }

    std::vector<std::vector<uint32_t>> sent;
    CmdFake cmd;

private:
    ChCliCmdWorld m_cmd{};
};

// A text field as the record holds it: room characters, two to a word.
std::vector<uint32_t> CmdText(const std::u16string &text, uint32_t room) {
    // The text must not be longer than room, and room must be even, as the copies do not check
    // either. On a little-endian machine "VD" with room 6 becomes {0x00440056, 0, 0}.
    std::vector<char16_t> chars(room, 0);
    std::memcpy(chars.data(), text.data(), text.size() * 2);
    std::vector<uint32_t> words(room / 2);
    std::memcpy(words.data(), chars.data(), room * 2);
    return words;
}
std::vector<uint32_t> CmdJoin(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// An array field: its count, then room elements (bytes packed four a word).
std::vector<uint32_t> CmdArray(std::vector<uint32_t> w, uint32_t room) {
    // The count is taken before padding, so it tells the elements in use: {31, 32, 33} with room 4
    // becomes {3, 31, 32, 33, 0}.
    const uint32_t count = uint32_t(w.size());
    w.resize(room, 0);
    w.insert(w.begin(), count);
    return w;
}
// The count is in bytes although the data is packed into words. Five bytes 1 to 5 with room 256
// give the count 5, then 0x04030201, 0x00000005 and 62 zero words.
std::vector<uint32_t> CmdBytes(const std::vector<uint8_t> &b, uint32_t room) {
    std::vector<uint8_t> all(b);
    all.resize(room, 0);
    std::vector<uint32_t> words(room / 4);
    std::memcpy(words.data(), all.data(), room);
    words.insert(words.begin(), uint32_t(b.size()));
    return words;
}

// kNone sends in any state. kControlled needs a controlled character but not one able to act,
// while kLive needs both. kLiveResult is kLive with a result: 1 when sent, 0 without a character,
// the inverted agent flags when it cannot act. kInstance depends on the instance type and returns
// 2 when refused for it.
enum class CmdGuard { kNone, kLive, kLiveResult, kInstance, kControlled };

struct CmdRow {
    const char *name;
    CmdGuard guard;
    // Whether UI_MSG_CONTROLLED_MOVE_CANCELLED is posted along with the command.
    bool cancels;
    std::function<uint32_t()> send;  // the result, 0 for commands without one
    std::vector<uint32_t> message;   // code, then the fields
};

// The messages carry only x, y and the third value. The fourth is not sent.
const AgentPosition kCmdPoint{12.5f, -3.0f, 2, 0};
const uint32_t kCmdRecord[7] = {1, 2, 3, 4, 5, 6, 7};
// Command 49 packs each pair into one word with the first value in the low half: 0x1234 and 0xFFFF
// become 0xFFFF1234, and 5 and 6 become 0x00060005.
const uint32_t kCmdPairs[4] = {0x1234, 0xFFFF, 5, 6};
const uint32_t kCmdList[3] = {31, 32, 33};

std::vector<CmdRow> CmdRows() {
    // Gives commands without a result the same shape as the others by returning 0. The command is
    // captured by value, so the row can still call it after this function has returned.
    auto v = [](auto f) { return [f] { f(); return 0u; }; };
    return {
        {"23", CmdGuard::kNone, false, v([] { ChCliSendCmd23(5, 2); }), {23, 5, 2}},
        {"24", CmdGuard::kNone, false, v([] { ChCliSendCmd24(5, 6); }), {24, 5, 6}},
        {"25", CmdGuard::kNone, false, v([] { ChCliSendCmd25(5); }), {25, 5}},
        {"28", CmdGuard::kNone, false, v([] { ChCliSendCmd28(5, 7); }), {28, 5, 7}},
        {"30", CmdGuard::kInstance, false, [] { return ChCliSendCmd30(5, kCmdPoint); },
         {30, 5, ChBits(12.5f), ChBits(-3.0f), 2}},
        {"31", CmdGuard::kInstance, false, [] { return ChCliSendCmd31(kCmdPoint); }, {31, ChBits(12.5f), ChBits(-3.0f), 2}},
        {"38", CmdGuard::kNone, false, v([] { ChCliSendCmd38(8, 9); }), {38, 8, 9}},
        {"39", CmdGuard::kNone, false, v([] { ChCliSendCmd39(5, 9); }), {39, 5, 9}},
        {"40", CmdGuard::kNone, false, v([] { ChCliSendCmd40(9, 5); }), {40, 9, 5}},
        {"42", CmdGuard::kNone, false, v([] { ChCliSendCmd42(8, 9); }), {42, 8, 9}},
        {"43", CmdGuard::kNone, false, v([] { ChCliSendCmd43(5, 8, 9); }), {43, 5, 8, 9}},
        {"44", CmdGuard::kInstance, true, [] { return ChCliSendCmd44(5, 9); }, {44, 5, 9}},
        {"46", CmdGuard::kLive, false, v([] { ChCliSendCmd46(); }), {46}},
        {"47", CmdGuard::kControlled, false, v([] { ChCliSendCmd47(9); }), {47, 9}},
        {"49", CmdGuard::kNone, false, v([] { ChCliSendCmd49(5, 2, kCmdPairs); }),
         CmdJoin({{49, 5}, CmdArray({0xFFFF1234u, 0x00060005u}, 16)})},
        {"50", CmdGuard::kInstance, false, [] { return ChCliSendCmd50(5, 0); }, {50, 5, 0}},
        {"50, one argument", CmdGuard::kInstance, false, [] { return ChCliSendCmd50(5); }, {50, 5, 1}},
        {"53", CmdGuard::kNone, false, v([] { ChCliSendCmd53(9); }), {53, 9}},
        {"56", CmdGuard::kNone, false, v([] { ChCliSendCmd56(9); }), {56, 9}},
        {"57", CmdGuard::kLive, true, v([] { ChCliSendCmd57(5); }), {57, 5}},
        {"58", CmdGuard::kLive, false, v([] { ChCliSendCmd58(8, 1, 3, kCmdList); }), CmdJoin({{58, 8, 1}, CmdArray({31, 32, 33}, 4)})},
        {"59", CmdGuard::kLiveResult, false, [] { return ChCliSendCmd59(7, 1, 9); }, {59, 7, 1, 9}},
        {"60", CmdGuard::kLive, false, v([] { ChCliSendCmd60(4, u"Vendral", u"VD"); }),
         CmdJoin({{60, 4}, CmdText(u"Vendral", 32), CmdText(u"VD", 6)})},
        {"62", CmdGuard::kLive, false, v([] { ChCliSendCmd62(4, kCmdRecord); }), {62, 4, 1, 2, 3, 4, 5, 6, 7}},
        {"63", CmdGuard::kLive, true, v([] { ChCliSendCmd63(5, 1); }), {63, 5, 1}},
        {"NPC dialogue (65)", CmdGuard::kLiveResult, false, [] { return ChCliSendNpcDialog(77); }, {65, 77}},
        {"66", CmdGuard::kLiveResult, false, [] { return ChCliSendCmd66(9); }, {66, 9}},
        {"69", CmdGuard::kLive, true, v([] { ChCliSendCmd69(5, 1); }), {69, 5, 1}},
        {"72", CmdGuard::kNone, false, v([] { ChCliSendCmd72(5); }), {72, 5}},
        {"73", CmdGuard::kNone, false, v([] { ChCliSendCmd73(1); }), {73, 1}},
        {"blob (75)", CmdGuard::kControlled, false, v([] {
             const uint8_t bytes[5] = {1, 2, 3, 4, 5};
             ChCliSendBlob(5, bytes);
         }),
         CmdJoin({{75}, CmdBytes({1, 2, 3, 4, 5}, 256)})},
        {"79", CmdGuard::kLiveResult, true, [] { return ChCliSendCmd79(5); }, {79, 5}},
        {"item lists (80)", CmdGuard::kLive, false, v([] { ChCliSendItemLists(1, 2, 3, kCmdList, nullptr, 4, 1, kCmdList, nullptr); }),
         CmdJoin({{80, 1, 2}, CmdArray({31, 32, 33}, 16), {4}, CmdArray({31}, 16)})},
        {"81", CmdGuard::kLiveResult, false, [] { return ChCliSendCmd81(1); }, {81, 1}},
        {"82", CmdGuard::kLive, false, v([] { ChCliSendCmd82(1, 1, 9, 2, kCmdList, 8, 0, nullptr); }),
         CmdJoin({{82, 1, 1, 9}, CmdArray({31, 32}, 16), {8}, CmdArray({}, 16)})},
        {"84", CmdGuard::kLiveResult, false, [] { return ChCliSendCmd84(2, u"Tolvaric"); },
         CmdJoin({{84, 2}, CmdText(u"Tolvaric", 122)})},
        {"85", CmdGuard::kNone, false, v([] { ChCliSendCmd85(1, 300, 2); }), {85, 1, 300, 2}},
        {"86", CmdGuard::kNone, false, v([] { ChCliSendCmd86(5, 1, 300, 2); }), {86, 5, 1, 300, 2}},
        {"87", CmdGuard::kLive, true, v([] { ChCliSendCmd87(5, 1); }), {87, 5, 1}},
        {"88", CmdGuard::kLiveResult, true, [] { return ChCliSendCmd88(5, 6); }, {88, 5, 6}},
        {"89", CmdGuard::kLive, false, v([] { ChCliSendCmd89(9); }), {89, 9}},
        {"93", CmdGuard::kNone, false, v([] { ChCliSendCmd93(8, 9); }), {93, 8, 9}},
        {"94", CmdGuard::kNone, false, v([] { ChCliSendCmd94(9); }), {94, 9}},
        {"95", CmdGuard::kNone, false, v([] { ChCliSendCmd95(); }), {95}},
        {"96", CmdGuard::kNone, false, v([] { ChCliSendCmd96(); }), {96}},
        {"97", CmdGuard::kNone, false, v([] { ChCliSendCmd97(9); }), {97, 9}},
        {"199", CmdGuard::kNone, false, v([] { ChCliSendCmd199(u"Vd", 5); }), CmdJoin({{199}, CmdText(u"Vd", 32), {5}})},
    };
}

TEST(ChCliCmd, EachCommandSendsItsMessageOrIsRefusedByItsGuard) {
    // The second bit is there so that the refusal has to return the inverse of the whole flag
    // word, not a fixed value for the one flag.
    constexpr uint32_t kFlags = kChAgentCannotAct | 0x4;
    for (const CmdRow &row : CmdRows()) {
        SCOPED_TRACE(row.name);
        {
            CmdScope scope;
            scope.Own();
            const uint32_t result = row.send();
            // Stops the test here if nothing was sent, since the next line reads the first record.
            ASSERT_EQ(scope.sent.size(), 1u);
            EXPECT_EQ(scope.sent[0], row.message);
            EXPECT_EQ(scope.Cancels(), row.cancels ? 1u : 0u) << "the action is cancelled first";
            if (row.guard == CmdGuard::kLiveResult || row.guard == CmdGuard::kInstance) {
                EXPECT_EQ(result, 1u);
            }
        }
        {  // Without a controlled character.
            // Own() is not called in this block, so the context has no controlled character.
            CmdScope scope;
            const uint32_t result = row.send();
            // Command 44 is the exception among the kInstance rows: it also needs a controlled
            // character and returns 0 without one, while the others are sent regardless.
            const bool sends = row.guard == CmdGuard::kNone || (row.guard == CmdGuard::kInstance && row.message[0] != 44);
            EXPECT_EQ(scope.sent.size(), sends ? 1u : 0u);
            if (row.guard == CmdGuard::kLiveResult || row.message[0] == 44) {
                EXPECT_EQ(result, 0u);
            }
        }
        {  // The controlled character cannot act.
            CmdScope scope;
            scope.Own(kFlags);
            const uint32_t result = row.send();
            const bool refused = row.guard == CmdGuard::kLive || row.guard == CmdGuard::kLiveResult;
            EXPECT_EQ(scope.sent.size(), refused ? 0u : 1u);
            if (row.guard == CmdGuard::kLiveResult) {
                EXPECT_EQ(result, ~kFlags);
            }
        }
        if (row.guard == CmdGuard::kInstance) {  // Outside a team instance.
            CmdScope scope;
            scope.Own();
            scope.cmd.instanceType = 2;
            EXPECT_EQ(row.send(), 2u);
            EXPECT_TRUE(scope.sent.empty());
            // The instance type must be checked before the action is cancelled: a refused 44 may
            // not interrupt what the character is doing.
            EXPECT_EQ(scope.Cancels(), 0u);
        }
    }
}

TEST(ChCliCmd, DroppingABundleNeedsOne) {
    CmdScope scope;
    // The first two calls are refused with 0, once without a character and once with a character
    // that holds nothing.
    EXPECT_EQ(ChCliSendDropBundle(), 0u);
    ChCliCharacter *own = scope.Own();
    EXPECT_EQ(ChCliSendDropBundle(), 0u);
    own->equipment[0] = 4321;
    own->heldItemType = 6;  // a bundle
    EXPECT_EQ(ChCliSendDropBundle(), 1u);
    EXPECT_EQ(scope.sent, (std::vector<std::vector<uint32_t>>{{52}}));
}

TEST(ChCliCmd, ItemListsKeepQuantitiesOnlyWhereTheyChangeSomething) {
    CmdScope scope;
    scope.Own();
    // The item quantity is 3 for every item here, so "same" repeats what the items already have
    // and only "other" changes something, in its second entry.
    const uint8_t same[3] = {3, 3, 3}, other[3] = {3, 1, 3}, perEntry[1] = {9};
    ChCliSendItemLists(1, 2, 3, kCmdList, same, 4, 1, kCmdList, nullptr);
    ChCliSendItemLists(1, 2, 3, kCmdList, other, 4, 1, kCmdList, nullptr);
    ChCliSendItemLists(1, 2, 3, kCmdList, nullptr, 4, 1, kCmdList, perEntry);
    ASSERT_EQ(scope.sent.size(), 3u);
    EXPECT_EQ(scope.sent[0][0], 80u) << "every quantity is the item's own";
    // When a list does differ, message 83 is used and both lists carry quantities. A list given
    // without them is filled with 1 for each entry, as the next two records show.
    EXPECT_EQ(scope.sent[1], CmdJoin({{83, 1, 2}, CmdArray({31, 32, 33}, 16), CmdBytes({3, 1, 3}, 16), {4}, CmdArray({31}, 16),
                                   CmdBytes({1}, 16)}));
    EXPECT_EQ(scope.sent[2], CmdJoin({{83, 1, 2}, CmdArray({31, 32, 33}, 16), CmdBytes({1, 1, 1}, 16), {4}, CmdArray({31}, 16),
                                   CmdBytes({9}, 16)}));
}

TEST(ChCliCmd, LongTextsAreCutToTheirLayoutAtAWholeCharacter) {
    CmdScope scope;
    scope.Own();
    // A field of 32 characters keeps 31 and a zero at the end, so 40 become 31.
    const std::u16string forty(40, u'q');
    const std::u16string smile = u"\U0001F600";
    // 30 characters and a pair: the pair's first half would be the 31st.
    const std::u16string straddle = std::u16string(30, u'a') + smile;
    // A pair takes two units, so 29 + 2 = 31 just fits, while 30 + 2 = 32 does not. Cutting that
    // one at 31 would leave half a pair, so it has to drop to 30.
    const std::u16string fits = std::u16string(29, u'a') + smile;  // 31 units: the pair stays
    ChCliSendCmd199(forty.c_str(), 1);
    ChCliSendCmd199(straddle.c_str(), 1);
    ChCliSendCmd199(fits.c_str(), 1);
    ChCliSendCmd84(2, std::u16string(130, u'z').c_str());
    ChCliSendCmd60(4, straddle.c_str(), u"Tolvaric");
    // The same rule in the field of 6: four letters and a pair are 6 units with room for 5, so the
    // whole pair goes and "abcd" remains. "Tolvaric" above has no pair and keeps its first 5
    // letters.
    ChCliSendCmd60(4, u"", (u"abcd" + smile).c_str());
    ASSERT_EQ(scope.sent.size(), 6u);
    EXPECT_EQ(scope.sent[0], CmdJoin({{199}, CmdText(std::u16string(31, u'q'), 32), {1}}));
    EXPECT_EQ(scope.sent[1], CmdJoin({{199}, CmdText(std::u16string(30, u'a'), 32), {1}}));
    EXPECT_EQ(scope.sent[2], CmdJoin({{199}, CmdText(fits, 32), {1}}));
    EXPECT_EQ(scope.sent[3], CmdJoin({{84, 2}, CmdText(std::u16string(121, u'z'), 122)}));
    EXPECT_EQ(scope.sent[4], CmdJoin({{60, 4}, CmdText(std::u16string(30, u'a'), 32), CmdText(u"Tolva", 6)}));
    EXPECT_EQ(scope.sent[5], CmdJoin({{60, 4}, CmdText(u"", 32), CmdText(u"abcd", 6)}));
}

// Only the signs count, not the sizes: (-0.2, 1) gives 6 just as a full step back would. Standing
// still, (0, 0), gives 1, the same kind as straight ahead.
TEST(ChCliCmd, FacingKindFollowsTheSignsOfForwardAndSide) {
    struct Case {
        float forward, side;
        uint32_t kind;
    };
    for (const Case c : {Case{1, -1, 2}, Case{1, 0, 1}, Case{0.5f, 0.5f, 3}, Case{0, -1, 7}, Case{0, 0, 1},
                         Case{0, 1, 8}, Case{-1, -1, 5}, Case{-1, 0, 4}, Case{-0.2f, 1, 6}}) {
        EXPECT_EQ(ChCliWalkFacingKind(c.forward, c.side), c.kind) << c.forward << " " << c.side;
    }
}

TEST(ChCliCmd, WalkingBackwardsFacesKindFourAndReportsTheWalk) {
    CmdScope scope;
    scope.Own();
    // The points the fake world offers for the walk. Without them a walk is refused, which the
    // next test relies on.
    scope.fake.walk = {{100.0f, 90.0f, 0, 0}, {100.0f, 80.0f, 0, 0}};
    const float direction[2] = {0.0f, -1.0f};
    // Forward -1 with side 0 gives facing kind 4, and the last argument asks for the report.
    ChCliWalkDirection(direction, -1.0f, 0.5f, 0.0f, 1);
    const auto moves = scope.fake.Calls("setMoveDirection");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].word, 4u);
    ASSERT_EQ(scope.sent.size(), 1u);
    // The report holds the position (100, 100, 0) and the direction scaled by 0.5, so (0, -1) is
    // sent as (0, -0.5), followed by the facing kind. The floats are compared as bits, so a -0.0
    // in x would fail.
    EXPECT_EQ(scope.sent[0], (std::vector<uint32_t>{67, ChBits(100.0f), ChBits(100.0f), 0, ChBits(0.0f),
                                                    ChBits(-0.5f), 4}));
    EXPECT_EQ(scope.Cancels(), 0u);
    ChCliWalkDirection(direction, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(scope.sent.size(), 1u) << "no report asked";
}

// A refused walk always posts a cancel, but asks for a resync only when no path is near. The
// message still goes out in both cases.
TEST(ChCliCmd, RefusedWalkCancelsAndResyncsOnlyAwayFromPathing) {
    struct Case {
        uint32_t near, resyncs;
    };
    for (const Case c : {Case{1, 0}, Case{0, 1}}) {
        CmdScope scope;
        scope.Own();
        scope.cmd.pathNear = c.near;
        const float direction[2] = {1.0f, 0.0f};
        ChCliWalkDirection(direction, 1.0f, 1.0f, 0.0f, 1);  // no walkable points: refused
        EXPECT_EQ(scope.Cancels(), 1u);
        EXPECT_EQ(scope.cmd.resyncs, c.resyncs);
        EXPECT_EQ(scope.sent.size(), 1u) << "reported all the same";
        ChCliWalkTo(AgentPosition{150.0f, 100.0f, 0, 0});  // refused as well, sent anyway
        // The counter runs on from the first walk, so a second refusal away from pathing brings it
        // to 2, and near pathing it stays 0.
        EXPECT_EQ(scope.cmd.resyncs, 2 * c.resyncs);
        ASSERT_EQ(scope.sent.size(), 2u);
        EXPECT_EQ(scope.sent[1], (std::vector<uint32_t>{68, ChBits(150.0f), ChBits(100.0f), 0}));
    }
}

// The lower edges belong to the map and the upper ones do not: (-100, -50) is accepted, x = 200
// and y = 150 are refused. Both commands must apply the same limits.
TEST(ChCliCmd, PointsOutsideTheMapRectangleAreRefused) {
    struct Case {
        float x, y;
        bool inside;
    };
    // The rectangle is [-100, 200) x [-50, 150).
    for (const Case c : {Case{-100, -50, true}, Case{199.5f, 149.5f, true}, Case{200, 0, false}, Case{0, 150, false},
                         Case{-100.5f, 0, false}, Case{0, -51, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        CmdScope scope;
        scope.Own();
        ChCliSendMovePoint(AgentPosition{c.x, c.y, 1, 0});
        ChCliWalkTo(AgentPosition{c.x, c.y, 1, 0});
        std::vector<std::vector<uint32_t>> expected;
        // Outside the rectangle the list stays empty: unlike a walk refused for lack of a path,
        // such a point is not sent at all.
        if (c.inside)
            expected = {{78, ChBits(c.x), ChBits(c.y), 1}, {68, ChBits(c.x), ChBits(c.y), 1}};
        EXPECT_EQ(scope.sent, expected);
    }
    // The point (0, 0) lies inside the rectangle, so only the agent flag can be the cause of the
    // refusal here.
    CmdScope scope;
    scope.Own(kChAgentCannotAct);
    ChCliSendMovePoint(AgentPosition{0, 0, 0, 0});
    ChCliWalkTo(AgentPosition{0, 0, 0, 0});
    EXPECT_TRUE(scope.sent.empty()) << "a character that cannot act";
}

TEST(ChCliCmd, StopPositionIsSentOncePerPosition) {
    CmdScope scope;
    scope.Own();
    // The position has to be set before the call, because the command reads it from the agent and
    // takes no arguments.
    auto at = [&](float x, float y, uint32_t plane) {
        scope.fake.position = {x, y, plane, 0};
        ChCliSendStopPosition();
    };
    at(100, 100, 0);
    at(100, 100, 0);     // the same place
    // The differences are 0.9 and 0.8, so nothing is sent. Comparing rounded-down coordinates
    // would give another result, since 99.2 becomes 99.
    at(100.9f, 99.2f, 0);  // less than a unit either way
    // The distance is measured from the last position sent, not the last one seen: 101 is only 0.1
    // from 100.9 but a full unit from 100.
    at(101, 100, 0);     // a unit in x
    at(101, 100, 1);     // another plane
    at(101, 99, 1);      // a unit in y
    EXPECT_EQ(scope.sent, (std::vector<std::vector<uint32_t>>{{77, ChBits(100), ChBits(100), 0},
                                                              {77, ChBits(101), ChBits(100), 0},
                                                              {77, ChBits(101), ChBits(100), 1},
                                                              {77, ChBits(101), ChBits(99), 1}}));
    const auto stops = scope.fake.Calls("stop");
    // Six calls give four stops, so a skipped position must leave the agent alone as well.
    ASSERT_EQ(stops.size(), 4u) << "the agent stops locally with each";
    EXPECT_EQ(stops[0].word, 0u);
}

TEST(ChCliCmd, TurningAndSteeringReachTheControlledCharacter) {
    CmdScope scope;
    // Without a controlled character the call must do nothing, neither failing nor reaching the
    // agent functions.
    ChCliControlTurn(0.5f);  // nobody to turn
    EXPECT_TRUE(scope.fake.Calls("turnTo").empty());
    ChCliCharacter *own = scope.Own();
    ChCliControlTurn(-0.5f);
    const auto turns = scope.fake.Calls("turnTo");
    ASSERT_EQ(turns.size(), 1u);
    // The sign and the size are passed on separately: -0.5 gives b = 0.5 * 2.0943952, about 1.047,
    // and only a is negative.
    EXPECT_FLOAT_EQ(turns[0].b, 0.5f * 2.0943952f);
    EXPECT_LT(turns[0].a, 0.0f) << "toward decreasing heading";
    // The amount has a limit that 1.5 exceeds, and breaking it raises an assertion instead of
    // being clipped.
    EXPECT_ASSERTS(ChCliControlTurn(1.5f));
    ChCliControlSetVector(0.0f, 1.0f);
    EXPECT_EQ(own->heading[1], 1.0f);
    // Set and then cleared, as the flag must follow the argument both ways.
    ChCliControlSetFlag2(1);
    EXPECT_TRUE(own->flags & kChCharAutoFace);
    ChCliControlSetFlag2(0);
    EXPECT_FALSE(own->flags & kChCharAutoFace);
}

// The vendor windows' requests by name: each is its command, with the
// quantities as their low bytes and the guild service's price first.
TEST(ChCliCmd, VendorRequestsByNameSendTheirCommands) {
    // The low bytes are 300 = 0x12C to 0x2C = 44, 2 unchanged, and 0x1FF to 0xFF.
    const uint32_t quantities[3] = {300, 2, 0x1FF};
    // This item id happens to equal the low byte of 300, so in the first row one 44 is the item
    // and the other its quantity.
    const uint32_t one[1] = {44};
    const struct {
        const char *name;
        // Some of the calls capture the arrays above by reference, so the rows may only be used
        // inside this test.
        std::function<void()> send;
        std::vector<uint32_t> message;
    } rows[] = {
        {"transact, quantities received",
         [&] { ChCliVendorTransact(1, 900, 0, nullptr, nullptr, 0, 1, one, quantities); },
         CmdJoin({{83, 1, 900}, CmdArray({}, 16), CmdBytes({}, 16), {0}, CmdArray({44}, 16), CmdBytes({44}, 16)})},
        {"transact, quantities given",
         [&] { ChCliVendorTransact(3, 5, 3, kCmdList, quantities, 7, 0, nullptr, nullptr); },
         CmdJoin({{83, 3, 5}, CmdArray({31, 32, 33}, 16), CmdBytes({44, 2, 0xFF}, 16), {7}, CmdArray({}, 16),
                  CmdBytes({}, 16)})},
        {"transact, no quantities", [&] { ChCliVendorTransact(2, 0, 1, one, nullptr, 9, 0, nullptr, nullptr); },
         CmdJoin({{80, 2, 0}, CmdArray({44}, 16), {9}, CmdArray({}, 16)})},
        {"quote", [] { ChCliVendorRequestQuote(12, 1, 9, 2, kCmdList, 8, 0, nullptr); },
         CmdJoin({{82, 12, 1, 9}, CmdArray({31, 32}, 16), {8}, CmdArray({}, 16)})},
        {"cancel quote", [] { ChCliVendorCancelQuote(13); }, {81, 13}},
        {"account name", [] { ChCliVendorSetAccountName(2, u"Tolvaric"); },
         CmdJoin({{84, 2}, CmdText(u"Tolvaric", 122)})},
        {"tabard", [] { ChCliVendorBuyTabard(4, kCmdRecord); }, {62, 4, 1, 2, 3, 4, 5, 6, 7}},
        {"guild service", [] { ChCliGuildBuyService(1, 8, 3, kCmdList); },
         CmdJoin({{58, 8, 1}, CmdArray({31, 32, 33}, 4)})},
        {"faction", [] { ChCliGuildDonateFaction(7, 1, 9); }, {59, 7, 1, 9}},
        {"register", [] { ChCliGuildRegister(4, u"Vendral", u"VD"); },
         CmdJoin({{60, 4}, CmdText(u"Vendral", 32), CmdText(u"VD", 6)})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CmdScope scope;
        scope.Own();
        // With an own quantity of 1, the sent quantities 44, 2 and 255 all differ from it, so the
        // rows with quantities use message 83. The row without them uses 80.
        scope.cmd.quantity = 1;
        row.send();
        ASSERT_EQ(scope.sent.size(), 1u);
        EXPECT_EQ(scope.sent[0], row.message);
        // The flag is set in the same scope after a successful send, so the second call differs
        // only in the character's state and the count must stay at 1.
        scope.context->controlled->agentFlags = kChAgentCannotAct;
        row.send();
        EXPECT_EQ(scope.sent.size(), 1u) << "nothing while the character cannot act";
    }
}

}  // namespace
