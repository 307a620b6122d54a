// Template codes against the python model's vectors and the format's own
// edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Client/Acct/AcctCliTemplate.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Client/Acct/AcctTemplateRules.h"

namespace {

using AcctTemplateCodec = AcctRulesFixture;

std::u16string Wide(const std::string &text) {
    return WideOf(text);
}

// Flattens the whole struct into 35 words, so a comparison covers array slots past the counts as
// well. The struct must not outgrow 35 * 4 = 140 bytes, or the copy would write past the vector; a
// new field needs a larger number here and in the vector lines.
std::vector<uint32_t> SkillWords(const AcctTemplate &t) {
    std::vector<uint32_t> words(35);
    std::memcpy(words.data(), &t, sizeof t);
    return words;
}

// The same flattening for equipment, with room for 50 words, or 200 bytes.
std::vector<uint32_t> EquipmentWords(const AcctEquipmentTemplate &t) {
    std::vector<uint32_t> words(50);
    std::memcpy(words.data(), &t, sizeof t);
    return words;
}

// Reads n numbers from the rest of the line, so calls on one stream must follow the order of the
// line's columns. A line that ends early leaves the remaining words at 0 and raises no error here.
std::vector<uint32_t> ReadWords(std::istringstream &in, size_t n) {
    std::vector<uint32_t> words(n);
    for (uint32_t &w : words)
        in >> w;
    return words;
}

std::string SkillCode(const AcctTemplate &t) {
    char16_t code[kAcctTemplateCodeChars];
    AcctTemplateSkillToText(&t, code);
    return AsciiOf(code);
}

// Classifies a code by the lower-level route: text to bytes, a bit reader over those bytes, then
// the reader that tries both kinds. The two filled templates are dropped, as the callers compare
// only the class.
uint32_t ReadAnyText(const std::string &text) {
    CArray<uint8_t> bytes;
    AcctTemplateTextToBits(&bytes, text.c_str());
    CBitReader reader;
    BitReaderInitArray(&reader, &bytes);
    AcctTemplate skills{};
    AcctEquipmentTemplate equipment{};
    return AcctTemplateReadAny(&reader, &skills, &equipment);
}

// Each line of the vector file starts with its kind. WS and WE give a code and the words it is
// written from, RS and RE a code, whether it reads and the words if it does, RA a code and its
// class, and US skill words and whether the secondary profession is used.
TEST_F(AcctTemplateCodec, WritesAndReadsAsThePythonModelDoes) {
    TempDir dir;
    const std::string vectors = dir.Path() + "/codes.txt";
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                      VdSourcePath("/tests/Client/Acct/acct_template_model.py") + " " + vectors);
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream file(vectors);
    std::string line;
    uint32_t checked = 0, validReads = 0;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string kind, code;
        in >> kind;
        // US lines have no code column; reading one would swallow the first template word and
        // shift the others.
        if (kind != "US")
            in >> code;
        const std::u16string wide = Wide(code);
        // 9 is neither of the results checked below, 3 for success and 0 for refusal, so a reader
        // that leaves the status untouched is noticed.
        uint32_t status = 9;
        if (kind == "WS" || kind == "US") {
            const std::vector<uint32_t> words = ReadWords(in, 35);
            AcctTemplate t;
            std::memcpy(&t, words.data(), sizeof t);
            if (kind == "US") {
                uint32_t uses = 0;
                in >> uses;
                EXPECT_EQ(AcctTemplateUsesSecondary(&t), uses) << line;
                // Skips the counter at the end of the loop, so US lines do not count towards the
                // total checked after it.
                continue;
            }
            EXPECT_EQ(SkillCode(t), code) << line;
            // Zeroed first, because the comparison below also covers slots that the reader has no
            // reason to fill.
            AcctTemplate back{};
            EXPECT_EQ(AcctTemplateSkillFromText(wide.c_str(), &back, &status), 1u) << line;
            EXPECT_EQ(SkillWords(back), words) << line;
        } else if (kind == "WE") {
            const std::vector<uint32_t> words = ReadWords(in, 50);
            AcctEquipmentTemplate t;
            std::memcpy(&t, words.data(), sizeof t);
            char16_t out[kAcctTemplateCodeChars];
            AcctTemplateEquipmentToText(&t, out);
            EXPECT_EQ(AsciiOf(out), code) << line;
        } else if (kind == "RS") {
            uint32_t ok = 0;
            in >> ok;
            AcctTemplate t{};
            EXPECT_EQ(AcctTemplateSkillFromText(wide.c_str(), &t, &status), ok) << line;
            EXPECT_EQ(status, ok ? 3u : 0u) << line;
            // The words follow on the line only when the model accepts the code, so they are read
            // only then.
            if (ok) {
                EXPECT_EQ(SkillWords(t), ReadWords(in, 35)) << line;
            }
            validReads += ok;
        } else if (kind == "RE") {
            uint32_t ok = 0;
            in >> ok;
            AcctEquipmentTemplate t{};
            EXPECT_EQ(AcctTemplateEquipmentFromText(wide.c_str(), &t, &status), ok) << line;
            if (ok) {
                EXPECT_EQ(EquipmentWords(t), ReadWords(in, 50)) << line;
            }
        } else if (kind == "RA") {
            uint32_t result = 0;
            in >> result;
            EXPECT_EQ(ReadAnyText(code), result) << line;
            // The client's entry point, given the wide text, has to agree with the lower-level
            // route on the class.
            EXPECT_EQ(AcctCliTemplateDecodeCode(wide.c_str()), result) << line;
        } else {
            ADD_FAILURE() << "unknown vector " << line;
        }
        ++checked;
    }
    // Without a minimum, an empty or cut-off vector file would pass, as the loop would then have
    // little or nothing to compare.
    EXPECT_GT(checked, 10000u);
    EXPECT_GT(validReads, 400u);  // the mutations leave some codes valid
}

TEST_F(AcctTemplateCodec, ShortestSkillCodeAndItsCuts) {
    // Professions 1 and 0, nothing else: 94 bits, 12 bytes, 16 characters.
    AcctTemplate t{};
    t.primary = 1;
    const std::string code = SkillCode(t);
    // The first 30 bits are type, version, professions, attribute count and widths; the eight
    // empty skills take 8 bits each, and 30 + 64 = 94. Padded to 96 bits, that makes 96 / 6 = 16
    // characters. The cuts below rely on this length.
    ASSERT_EQ(code.size(), 16u);
    struct Case {
        std::string text;
        uint32_t ok;
    } cases[] = {
        {code, 1},
        {code + "   ", 1},
        {code + "=", 1},
        {code + "=AAAA", 1},               // nothing after the first outsider counts
        {code.substr(0, 15), 1},           // 90 bits padded to 96: the last skill reads zeros
        {code.substr(0, 14), 0},           // 84 bits padded to 88: the reader passes the end
        {" " + code, 0},                   // a leading blank ends the code at once
        {"", 0},
    };
    for (const Case &c : cases) {
        AcctTemplate back{};
        uint32_t status = 9;
        EXPECT_EQ(AcctTemplateSkillFromText(Wide(c.text).c_str(), &back, &status), c.ok) << c.text;
        EXPECT_EQ(status, c.ok ? 3u : 0u) << c.text;
        if (c.ok) {
            EXPECT_EQ(SkillWords(back), SkillWords(t)) << c.text;
        }
    }
}

TEST_F(AcctTemplateCodec, EquipmentCodeIsRefusedAsSkillsAndClassifiedAsEquipment) {
    AcctEquipmentTemplate e{};
    e.itemCount = 2;
    // 339, 389 and 13 are the highest item id, modifier and last field that the readers accept, so
    // this item tests the upper ends. The second item has id 0 and no modifiers, the lower end.
    e.items[0] = {3, 339, 3, {1, 200, 389}, 13};
    e.items[1] = {7, 0, 0, {0, 0, 0}, 2};
    char16_t code[kAcctTemplateCodeChars];
    AcctTemplateEquipmentToText(&e, code);
    AcctTemplate skills{};
    uint32_t status = 9;
    EXPECT_EQ(AcctTemplateSkillFromText(code, &skills, &status), 0u);
    EXPECT_EQ(status, 0u);
    AcctEquipmentTemplate back{};
    EXPECT_EQ(AcctTemplateEquipmentFromText(code, &back, &status), 1u);
    EXPECT_EQ(EquipmentWords(back), EquipmentWords(e));
    EXPECT_EQ(AcctCliTemplateDecodeCode(code), kAcctTemplateIsEquipment);
    // And a skill code is refused as equipment.
    AcctTemplate t{};
    t.primary = 4;
    EXPECT_EQ(AcctTemplateEquipmentFromText(Wide(SkillCode(t)).c_str(), &back, &status), 0u);
    EXPECT_EQ(AcctCliTemplateDecodeCode(Wide(SkillCode(t)).c_str()), kAcctTemplateIsSkills);
}

// A code built field by field, for codes no writer makes.
struct CodeBuilder {
    // Has to be declared before the writer and live as long as it, since the constructor hands the
    // writer this array's address.
    CArray<uint8_t> bytes;
    CBitWriter writer;
    CodeBuilder() { BitWriterInit(&writer, &bytes); }
    CodeBuilder(const CodeBuilder &) = delete;  // the writer points at bytes
    // Takes the width first and then the value, and returns the builder so that fields can be
    // chained in the order they appear in the code.
    CodeBuilder &Put(uint32_t width, uint32_t value) {
        BitWriterWrite(&writer, width, value);
        return *this;
    }
    std::u16string Text() {
        // Bits that do not yet fill a byte reach the array only with the flush, so Text belongs at
        // the end, after the last Put.
        BitWriterFlush(&writer);
        CArray<char> text;
        AcctTemplateBitsToText(&text, &bytes);
        return Wide(text.data);
    }
};

// A skill body: professions, attribute pairs, eight skills at 12 bits.
std::u16string SkillBody(CodeBuilder &b, uint32_t primary, uint32_t secondary,
                         std::vector<std::pair<uint32_t, uint32_t>> attribs, std::vector<uint32_t> skills,
                         uint32_t count = ~0u) {
    // A count of ~0u means the number of pairs given; another value is written as it is, so that a
    // code can claim twelve attributes and carry none. The 2 at the end goes with the 6-bit ids
    // below, and the later 4 with the 12-bit skills: a width and its marker must change together.
    b.Put(2, 0).Put(4, primary).Put(4, secondary).Put(4, count == ~0u ? uint32_t(attribs.size()) : count).Put(4, 2);
    for (auto [id, value] : attribs)
        b.Put(6, id).Put(4, value);
    b.Put(4, 4);
    // Brings the list to the eight skills a body holds: missing ones become 0 and extra ones are
    // cut off.
    skills.resize(8);
    for (uint32_t s : skills)
        b.Put(12, s);
    return b.Text();
}

// Writes the two header fields and leaves the rest to body. Being a plain function pointer, body
// accepts only lambdas that capture nothing.
std::u16string Versioned(uint32_t type, uint32_t version, std::u16string (*body)(CodeBuilder &)) {
    CodeBuilder b;
    b.Put(4, type).Put(4, version);
    return body(b);
}

TEST_F(AcctTemplateCodec, ReadersRefuseFieldsOutOfTheirRanges) {
    // The rule fixture: attribute 6 has no profession, 0 and 10 are
    // profession 1's primary-only attributes, 1 is profession 2's; skill 3
    // has template flag 2, 4 flag 0, 12 and 34 belong to profession 1, 2 to
    // profession 2.
    auto skill = [](uint32_t p, uint32_t s, std::vector<std::pair<uint32_t, uint32_t>> a, std::vector<uint32_t> k,
                    uint32_t count = ~0u) {
        CodeBuilder b;
        b.Put(4, 14).Put(4, 0);
        return SkillBody(b, p, s, std::move(a), std::move(k), count);
    };
    // The refused numbers still fit their bits: 11 and 13 in 4, 51 in 6, 3422 in 12. It is
    // therefore the range check that turns them down, not the width.
    struct Case {
        const char *what;
        std::u16string code;
        uint32_t ok;
    } skillCases[] = {
        {"plain", skill(1, 2, {{0, 12}, {1, 3}}, {12, 2, 0, 34}), 1},
        {"primary 0", skill(0, 2, {}, {}), 0},
        {"primary 11", skill(11, 2, {}, {}), 0},
        {"secondary 11", skill(1, 11, {}, {}), 0},
        {"twelve attributes", skill(1, 0, {}, {}, 12), 0},
        {"attribute value 13", skill(1, 0, {{0, 13}}, {}), 0},
        {"attribute 51", skill(1, 0, {{51, 1}}, {}), 0},
        {"attribute of no profession", skill(7, 0, {{6, 1}}, {}), 0},
        {"attribute of another profession", skill(3, 4, {{0, 1}}, {}), 0},
        {"primary-only attribute as secondary", skill(2, 1, {{10, 1}}, {}), 0},
        {"primary-only attribute as primary", skill(1, 2, {{10, 1}}, {}), 1},
        {"skill of template flag 2", skill(1, 0, {}, {3}), 0},
        {"skill of template flag 0", skill(1, 0, {}, {4}), 0},
        {"skill of another profession", skill(1, 0, {}, {2}), 0},
        {"skill 3422", skill(1, 0, {}, {3422}), 0},
        {"version 1", Versioned(14, 1, [](CodeBuilder &b) { return SkillBody(b, 1, 0, {}, {}); }), 0},
        {"no version, type 0", [] {
             // A type below 14 is followed directly by the body, with no version field. Skill 12
             // reads correctly only if the reader starts the body at bit 4.
             CodeBuilder b;
             b.Put(4, 0);
             return SkillBody(b, 1, 0, {}, {12});
         }(), 1},
    };
    for (const Case &c : skillCases) {
        AcctTemplate t{};
        uint32_t status = 9;
        EXPECT_EQ(AcctTemplateSkillFromText(c.code.c_str(), &t, &status), c.ok) << c.what;
    }

    auto item = [](uint32_t type, uint32_t id, uint32_t extra, uint32_t modifier) {
        CodeBuilder b;
        b.Put(4, type);
        if (type >= 14)
            b.Put(4, 0);
        // One item with one modifier: the two 9s are the widths of the id and the modifier,
        // followed by the item count 1, the item's first field 0, the id, the modifier count 1,
        // the extra field and the modifier. With a version this is 46 bits, which pad to 6 bytes
        // or 8 characters.
        b.Put(4, 9).Put(4, 9).Put(3, 1).Put(3, 0).Put(9, id).Put(2, 1).Put(4, extra).Put(9, modifier);
        return b.Text();
    };
    Case equipmentCases[] = {
        {"plain", item(15, 339, 13, 389), 1},
        {"item 340", item(15, 340, 0, 0), 0},
        {"extra 1", item(15, 1, 1, 0), 0},
        {"extra 14", item(15, 1, 14, 0), 0},
        {"modifier 390", item(15, 1, 0, 390), 0},
        {"type 14", item(14, 1, 0, 0), 0},
        {"no version, type 1", item(1, 1, 0, 0), 1},
    };
    for (const Case &c : equipmentCases) {
        AcctEquipmentTemplate t{};
        uint32_t status = 9;
        EXPECT_EQ(AcctTemplateEquipmentFromText(c.code.c_str(), &t, &status), c.ok) << c.what;
    }
    // An old equipment code of type 1 is equipment to the classifier too.
    EXPECT_EQ(AcctCliTemplateDecodeCode(item(1, 1, 0, 0).c_str()), kAcctTemplateIsEquipment);
}

TEST_F(AcctTemplateCodec, WritersStopAtFieldsOutOfRange) {
    // Starts from a template the writer accepts and applies a single change, so an assertion can
    // come only from that change.
    auto skills = [](void (*change)(AcctTemplate *)) {
        AcctTemplate t{};
        t.primary = 1;
        change(&t);
        char16_t out[kAcctTemplateCodeChars];
        AcctTemplateSkillToText(&t, out);
    };
    EXPECT_ASSERTS(skills([](AcctTemplate *t) { t->primary = 11; }));
    EXPECT_ASSERTS(skills([](AcctTemplate *t) { t->secondary = 11; }));
    EXPECT_ASSERTS(skills([](AcctTemplate *t) { t->attributeCount = 12; }));
    EXPECT_ASSERTS(skills([](AcctTemplate *t) { t->attributeCount = 1, t->attributeIds[0] = 51; }));
    EXPECT_ASSERTS(skills([](AcctTemplate *t) { t->attributeCount = 1, t->attributeValues[0] = 13; }));
    // Uses the last slot, so a range check that stopped before the eighth skill would be caught.
    EXPECT_ASSERTS(skills([](AcctTemplate *t) { t->skills[7] = 3422; }));
    auto equipment = [](void (*change)(AcctEquipmentTemplate *)) {
        AcctEquipmentTemplate e{};
        e.itemCount = 1;
        change(&e);
        char16_t out[kAcctTemplateCodeChars];
        AcctTemplateEquipmentToText(&e, out);
    };
    // 8 items, id 512 and 4 modifiers are the first values past 3, 9 and 2 bits, the widths these
    // fields have in the codes built above.
    EXPECT_ASSERTS(equipment([](AcctEquipmentTemplate *e) { e->itemCount = 8; }));
    EXPECT_ASSERTS(equipment([](AcctEquipmentTemplate *e) { e->items[0].itemId = 512; }));
    EXPECT_ASSERTS(equipment([](AcctEquipmentTemplate *e) { e->items[0].modifierCount = 4; }));
}

TEST_F(AcctTemplateCodec, PruneSecondaryClearsAnUnusedSecondaryProfession) {
    AcctTemplate t{};
    t.primary = 1;
    t.secondary = 2;
    t.skills[0] = 12;  // profession 1
    // The result is 0 here although the secondary profession was cleared, so the 0 does not mean
    // that nothing changed.
    EXPECT_EQ(AcctTemplatePruneSecondary(&t), 0u);
    EXPECT_EQ(t.secondary, 0u);
    t.secondary = 2;
    t.skills[1] = 2;  // profession 2
    EXPECT_EQ(AcctCliSkillsValidate(&t), 1u);
    EXPECT_EQ(t.secondary, 2u);
    t.skills[1] = 0;
    t.attributeCount = 1;
    // Attribute 1 maps to 1 % 10 + 1 = 2 by the fixture's rule. Its value is still 0, yet naming
    // it is enough for the check to pass.
    t.attributeIds[0] = 1;  // profession 2
    EXPECT_EQ(AcctCliSkillsCheck(&t), 1u);
    EXPECT_ASSERTS(AcctTemplatePruneSecondary(nullptr));
}

}  // namespace
