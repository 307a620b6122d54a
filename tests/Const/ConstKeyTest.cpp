// Names of keys and actions, their descriptions and the default bindings.
#include "Base/os/OsInput.h"
#include "Const/ConstApi.h"
#include "Platform/PlatWindow.h"
#include "TestSupport/TestSupport.h"
#include "Const/ConstTextScope.h"

namespace {

// The keyboard layout outlives a single test, so TearDown puts the US layout back even when an
// expectation failed; otherwise a later test could see French key names. The text scope is a
// member, so each test gets a fresh one.
class ConstKeys : public ::testing::Test {
protected:
    void TearDown() override { PlatActivateKeyboardLayout(kPlatLayoutUs); }
    ConstTextScope text;
};

}  // namespace

TEST_F(ConstKeys, PrintingKeysAreNamedByTheirCharacterOnTheCurrentLayout) {
    // Set explicitly, so that the first names do not depend on the layout the machine started
    // with.
    PlatActivateKeyboardLayout(kPlatLayoutUs);
    // A printing key's name is text 8 with the character as argument 7; only that argument changes
    // with the layout.
    EXPECT_EQ(Words(ConstKeyGetName(kKeyA)), Expected(8, {{7, u"A"}}));
    EXPECT_EQ(Words(ConstKeyGetName(kKey0 + 1)), Expected(8, {{7, u"1"}}));
    EXPECT_EQ(Words(ConstKeyGetName(kKeyComma)), Expected(8, {{7, u","}}));
    PlatActivateKeyboardLayout(PlatLoadKeyboardLayout("0000040c", 0));
    EXPECT_EQ(Words(ConstKeyGetName(kKeyA)), Expected(8, {{7, u"Q"}})) << "the French layout prints Q there";
    EXPECT_EQ(Words(ConstKeyGetName(kKey0 + 2)), Expected(8, {{7, u"\u00E9"}}));
}

TEST_F(ConstKeys, KeysWithoutACharacterAreNamedByTheirText) {
    struct Case {
        uint32_t key;
        uint32_t text;
        uint32_t number;  // 0: none
    };
    // Keys in a run share one text and differ in the number: 107 gives 1 and 111 gives 5, so the
    // number is the key less 106. Key 44 and kKeyOther have no name of their own and fall back to
    // text 1.
    const Case cases[] = {
        {kKeyF1, 1553, 1},   {kKeyF12, 1553, 12}, {kKeyPad0, 1584, 0},      {kKeyPad0 + 9, 1584, 9},
        {107, 1587, 1},      {111, 1587, 5},      {44, 1, 0},               {kKeyOther, 1, 0},
        {kKeySpace, 1542, 0}, {kKeyEnter, 1541, 0}, {kKeyPadPlus, 1580, 0}, {kKeyPadMinus, 1586, 0},
        {kKeyAlt, 1521, 0},  {kKeyRightCtrl, 1591, 0}, {kKeyEscape, 1530, 0},
    };
    for (const Case &c : cases) {
        // 0 normally means that the text takes no number, but for text 1584 it is the digit of
        // keypad 0 and must be passed as an argument.
        const std::u16string expected = c.text == 1584 || c.number ? Expected(c.text, {{1, c.number}})
                                                                   : Expected(c.text);
        EXPECT_EQ(Words(ConstKeyGetName(c.key)), expected) << c.key;
    }
}

TEST_F(ConstKeys, ActionsAndTheirNumbers) {
    struct Case {
        uint32_t action;
        uint32_t name;
        uint32_t description;
        uint32_t n1;
        uint32_t n2;
    };
    // Rows sit at the ends of id runs, where an offset error shows. 129 to 132 number as id - 128.
    // The run that starts with 1 at 150 goes on elsewhere: 198 is 9 and 201 is 12. Two-number
    // actions count in eights: 252 is 23 past 229, so 23 % 8 + 1 = 8 and 23 / 8 + 1 = 3. The
    // second such run starts at 262 with 1 and 4, so 293, 31 further on, gives 8 and 7. Action 253
    // lies between the two runs and has its own text.
    const Case cases[] = {
        {128, 1417, 1418, 0, 0},  {129, 1421, 1422, 1, 0},  {132, 1421, 1422, 4, 0},   {150, 1495, 1496, 1, 0},
        {198, 1495, 1496, 9, 0},  {201, 1495, 1496, 12, 0}, {164, 1513, 1514, 1, 0},   {181, 1429, 1430, 2, 0},
        {202, 31096, 31424, 0, 0}, {229, 80955, 80956, 1, 1}, {252, 80955, 80956, 8, 3}, {262, 80955, 80956, 1, 4},
        {293, 80955, 80956, 8, 7}, {253, 88055, 88056, 0, 0}, {297, 93719, 93720, 0, 0},
    };
    for (const Case &c : cases) {
        std::u16string name = Expected(c.name), description = Expected(c.description);
        // Numbers start at 1, so 0 can mean that the argument is absent. Name and description take
        // the same arguments.
        if (c.n2) {
            name = Expected(c.name, {{1, c.n1}, {2, c.n2}});
            description = Expected(c.description, {{1, c.n1}, {2, c.n2}});
        } else if (c.n1) {
            name = Expected(c.name, {{1, c.n1}});
            description = Expected(c.description, {{1, c.n1}});
        }
        EXPECT_EQ(Words(ConstKeyGetName(c.action)), name) << c.action;
        EXPECT_EQ(Words(ConstKeyGetActionDescription(c.action)), description) << c.action;
    }
}

TEST_F(ConstKeys, IdsBetweenKeysAndActionsAndPastTheActionsAssert) {
    EXPECT_NO_THROW(ConstKeyGetName(116));
    // 117 and 127 are the ends of the gap between keys and actions, and 298 is one past the last
    // action. The largest id catches a range check whose arithmetic wraps.
    for (uint32_t id : {117u, 127u, 298u, 0xFFFFFFFFu})
        EXPECT_ASSERTS(ConstKeyGetName(id)) << id;
    // Only actions have descriptions, so 116, which has a name, is refused here.
    for (uint32_t id : {0u, 116u, 127u, 298u})
        EXPECT_ASSERTS(ConstKeyGetActionDescription(id)) << id;
}

TEST(ConstKeyBindings, DefaultsHoldActionsTheKeyItselfOrNoKey) {
    const uint32_t *b = ConstKeyGetDefaultBindings();
    // Each pair is a key and its default binding. Key 0 is bound to action 137, key 5 to itself
    // and key 44 to 116, the value for no key. Two keys may share an action, as 113 and 115 do
    // with 187.
    const uint32_t cases[][2] = {
        {0, 137},   {2, 208},   {5, 5},     {9, 175},   {21, 128},  {22, 149},  {28, 172},  {31, 173},
        {32, 129},  {36, 178},  {41, 228},  {43, 135},  {44, 116},  {47, 116},  {48, 48},   {49, 164},
        {56, 171},  {57, 57},   {58, 116},  {64, 116},  {65, 162},  {89, 253},  {90, 144},  {91, 91},
        {95, 95},   {104, 104}, {105, 136}, {106, 106}, {107, 116}, {109, 116}, {110, 110}, {111, 111},
        {112, 116}, {113, 187}, {114, 116}, {115, 187}, {116, 116},
    };
    for (const auto &c : cases)
        EXPECT_EQ(b[c[0]], c[1]) << "key " << c[0];
    // Covers the keys not listed above: a value from the gap between keys and actions, or another
    // key's id, fails here.
    for (uint32_t k = 0; k < kConstKeyCount; ++k)
        EXPECT_TRUE(b[k] == k || b[k] == kConstKeyNone || (b[k] >= 128 && b[k] <= 297)) << k;
}
