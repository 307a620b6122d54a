/*
 * Turns skill and equipment templates into short text codes and back. Writing packs the fields
 * into bits, then spells the bytes six bits to a letter; reading goes the other way and checks the
 * fields as they arrive. Most field widths are stored in the code itself, so encoder and decoder
 * must agree on field order and on how a width code becomes a width. The checks on professions,
 * attributes and skills go through one shared rules table. Decoders fill the caller's struct while
 * they read, so its contents count only when success is returned.
 */
#include "Client/Acct/AcctTemplate.h"

#include <bit>

#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"

namespace {

// The position of a letter is its 6-bit value, so the order must stay the inverse of
// AlphabetIndex.
constexpr char kAcctAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kAcctProfessionLimit = 10;
constexpr uint32_t kAcctNoProfession = 11;
constexpr uint32_t kAcctAttribValueLimit = 12;
// A valid count stays below this: 11 attributes pass and 12 is refused.
constexpr uint32_t kAcctAttribSlots = 12;
constexpr uint32_t kAcctItemIdLimit = 339;
// Exclusive, while the item id limit is inclusive: the reader accepts modifiers up to 389 and item
// ids up to 339.
constexpr uint32_t kAcctModifierLimit = 390;
constexpr uint32_t kAcctExtraLimit = 13;
// One more than the highest set bit of 341 and of 391: the widths every
// equipment code is written with.
constexpr uint32_t kAcctItemIdBits = 9;
constexpr uint32_t kAcctModifierBits = 9;
// Enough narrow text for the longest code any width code can describe; the
// readers never reach further.
constexpr int32_t kAcctNarrowCodeBytes = 256;

uint32_t GameSkillTemplateFlag(uint32_t skill) {
    return ConstGetSkill(skill)->availability;
}
uint32_t GameSkillProfession(uint32_t skill) {
    return ConstGetSkill(skill)->profession;
}
uint32_t GameAttribPrimaryOnly(uint32_t attrib) {
    return ConstAttribIsPrimary(attrib);
}

constexpr AcctTemplateRules kGameRules = {GameSkillTemplateFlag, GameSkillProfession, ConstAttribGetProfession,
                                          GameAttribPrimaryOnly};
// The checks ask through this pointer instead of calling the game's tables directly, so a test
// build can put other rules in place.
const AcctTemplateRules *g_acctRules = &kGameRules;

// Inverse of the alphabet: 'c' gives 2 + 26 = 28. Any other character, a space or '=' included,
// gives -1, which ends the code in AcctTemplateTextToBits.
int32_t AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// The index of the highest set bit of max(value, 1).
uint32_t HighBit(uint32_t value) {
    // The OR keeps zero from counting 32 leading zeros and wrapping round; it does not move the
    // highest bit of any other value. For 10, 28 leading zeros give bit 3.
    return 31 - uint32_t(std::countl_zero(value | 1));
}

// The count field is 4 bits wide and can say up to 15, so loops use this clamp to stay inside the
// attribute arrays even when the count is invalid.
uint32_t AttribCount(const AcctTemplate *skills) {
    return skills->attributeCount < kAcctAttribSlots ? skills->attributeCount : kAcctAttribSlots;
}

// The reader's checks of one attribute pair and one skill against the
// template's professions.
bool AttribFits(const AcctTemplate *t, uint32_t id, uint32_t value) {
    // The id is bounded before the rules are asked, since they may use it as a table index.
    if (id >= kAcctTemplateAttribLimit || value > kAcctAttribValueLimit)
        return false;
    const uint32_t profession = g_acctRules->attribProfession(id);
    if (profession == kAcctNoProfession || (profession != t->primary && profession != t->secondary))
        return false;
    // A primary-only attribute is refused when it belongs to the secondary profession.
    return g_acctRules->attribPrimaryOnly(id) != 1 || profession == t->primary;
}

bool SkillFits(const AcctTemplate *t, uint32_t skill) {
    // Skill 0 is an empty slot and fits any template.
    if (!skill)
        return true;
    if (skill >= kAcctTemplateSkillLimit || g_acctRules->skillTemplateFlag(skill) != 1)
        return false;
    const uint32_t profession = g_acctRules->skillProfession(skill);
    // A skill of profession 0 is open to all; any other must belong to one of the template's two
    // professions.
    return profession == 0 || profession == t->primary || profession == t->secondary;
}

// The skill body: fields 3 to 10, after the type and version.
bool ReadSkillBody(AcctTemplate *out, CBitReader *reader) {
    bool valid = true;
    // The 2-bit code stands for a width of 4, 6, 8 or 10 bits.
    const uint32_t professionBits = 2 * BitReaderRead(reader, 2) + 4;
    out->primary = BitReaderRead(reader, professionBits);
    out->secondary = BitReaderRead(reader, professionBits);
    // The primary profession is required, 1 to 10, while a secondary of 0 means none.
    valid = out->primary >= 1 && out->primary <= kAcctProfessionLimit && out->secondary <= kAcctProfessionLimit;
    out->attributeCount = BitReaderRead(reader, 4);
    // Gives widths from 4 to 19 bits; the encoder has to subtract the same 4.
    const uint32_t idBits = BitReaderRead(reader, 4) + 4;
    valid = valid && out->attributeCount < kAcctAttribSlots;
    for (uint32_t i = 0; i < AttribCount(out); ++i) {
        out->attributeIds[i] = BitReaderRead(reader, idBits);
        out->attributeValues[i] = BitReaderRead(reader, 4);
        // Reading goes on after a bad field, but the && stops asking the rules once something has
        // failed. The professions must have been read by now, as AttribFits compares against them.
        valid = valid && AttribFits(out, out->attributeIds[i], out->attributeValues[i]);
    }
    // Gives 8 to 23 bits for every skill. No skill count is stored: all slots follow, empty ones
    // as 0.
    const uint32_t skillBits = BitReaderRead(reader, 4) + 8;
    for (uint32_t &skill : out->skills) {
        skill = BitReaderRead(reader, skillBits);
        valid = valid && SkillFits(out, skill);
    }
    // The reader's error is asked once at the end, so a code that fails while being read is
    // refused even if each value looked right.
    return valid && !BitReaderGetError(reader);
}

// The equipment body: fields 3 to 6.
bool ReadEquipmentBody(AcctEquipmentTemplate *out, CBitReader *reader) {
    bool valid = true;
    // Both widths are stored as they are, with no offset added, unlike in the skill body.
    const uint32_t idBits = BitReaderRead(reader, 4);
    const uint32_t modifierBits = BitReaderRead(reader, 4);
    // Three bits allow up to 7 items and the 2-bit count below up to 3 modifiers; the struct's
    // arrays must hold that many.
    out->itemCount = BitReaderRead(reader, 3);
    for (uint32_t i = 0; i < out->itemCount; ++i) {
        AcctTemplateItem &item = out->items[i];
        item.slot = BitReaderRead(reader, 3);
        item.itemId = BitReaderRead(reader, idBits);
        item.modifierCount = BitReaderRead(reader, 2);
        item.extra = BitReaderRead(reader, 4);
        // The value 1 is refused though it lies in range, so 0 and 2 to 13 pass.
        valid = valid && item.itemId <= kAcctItemIdLimit && item.extra <= kAcctExtraLimit && item.extra != 1;
        for (uint32_t k = 0; k < item.modifierCount; ++k) {
            item.modifiers[k] = BitReaderRead(reader, modifierBits);
            valid = valid && item.modifiers[k] < kAcctModifierLimit;
        }
    }
    return valid && !BitReaderGetError(reader);
}

void WriteCode(const CArray<uint8_t> &bytes, char16_t *out) {
    CArray<char> text;
    AcctTemplateBitsToText(&text, &bytes);
    // The count includes the terminator that AcctTemplateBitsToText adds, so the copy below also
    // ends the caller's text. The caller must provide kAcctTemplateCodeChars characters.
    ASSERT(text.count <= kAcctTemplateCodeChars);
    for (uint32_t i = 0; i < text.count; ++i)
        out[i] = char16_t(uint8_t(text[i]));
}

}  // namespace

void AcctTemplateTextToBits(CArray<uint8_t> *out, const char *text) {
    ASSERT(out && text);
    CBitWriter writer;
    BitWriterInit(&writer, out);
    for (const char *c = text; *c; ++c) {
        const int32_t index = AlphabetIndex(*c);
        // The first character outside the alphabet ends the code quietly, and what was read up to
        // there is kept.
        if (index < 0)
            break;
        BitWriterWrite(&writer, 6, uint32_t(index));
    }
    // Needed because 6-bit groups seldom end on a byte: two letters make 12 bits, one byte and a
    // half.
    BitWriterFlush(&writer);
}

void AcctTemplateWideToBits(CArray<uint8_t> *out, const char16_t *text) {
    ASSERT(out && text);
    char narrow[kAcctNarrowCodeBytes];
    OsWideToAnsi(narrow, text, kAcctNarrowCodeBytes);
    AcctTemplateTextToBits(out, narrow);
}

void AcctTemplateBitsToText(CArray<char> *out, const CArray<uint8_t> *bytes) {
    ASSERT(out && bytes);
    CBitReader reader;
    BitReaderInitArray(&reader, bytes);
    // Rounds up so that no bit is lost: 3 bytes are 24 bits and 4 letters, 4 bytes are 32 bits and
    // 6 letters, the last reaching 4 bits past the data. The 64-bit arithmetic keeps count * 8
    // from overflowing.
    const uint64_t groups = (uint64_t(bytes->count) * 8 + 5) / 6;
    for (uint64_t i = 0; i < groups; ++i)
        ArrayPush(out, kAcctAlphabet[BitReaderRead(&reader, 6)]);
    ArrayPush(out, '\0');
}

void AcctTemplateEncodeSkills(CBitWriter *writer, const AcctTemplate *skills) {
    ASSERT(writer && skills);
    ASSERTMSG(skills->primary <= kAcctProfessionLimit && skills->secondary <= kAcctProfessionLimit,
              "AcctTemplate.cpp: profession");
    ASSERTMSG(skills->attributeCount < kAcctAttribSlots, "AcctTemplate.cpp: attribute count");
    BitWriterWrite(writer, 4, kAcctTemplateTypeSkills);
    BitWriterWrite(writer, 4, 0);
    const uint32_t h = HighBit(skills->primary > skills->secondary ? skills->primary : skills->secondary);
    // Inverse of the width formula in ReadSkillBody. The largest allowed profession, 10, has its
    // highest bit at 3, so the code is 0 and each profession takes 4 bits.
    const uint32_t p = h + 1 < 5 ? 0 : (h - 2) / 2;
    BitWriterWrite(writer, 2, p);
    BitWriterWrite(writer, 2 * p + 4, skills->primary);
    BitWriterWrite(writer, 2 * p + 4, skills->secondary);
    BitWriterWrite(writer, 4, skills->attributeCount);
    // All ids share one width, set by the largest. Id 40 has its highest bit at 5, so the code is
    // 2 and the width 6; without attributes the code is 0 and is still written.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < skills->attributeCount; ++i)
        largest = skills->attributeIds[i] > largest ? skills->attributeIds[i] : largest;
    const uint32_t ha = HighBit(largest);
    const uint32_t a = ha + 1 < 5 ? 0 : ha - 3;
    BitWriterWrite(writer, 4, a);
    for (uint32_t i = 0; i < skills->attributeCount; ++i) {
        ASSERTMSG(skills->attributeIds[i] < kAcctTemplateAttribLimit, "AcctTemplate.cpp: attribute");
        ASSERTMSG(skills->attributeValues[i] <= kAcctAttribValueLimit, "AcctTemplate.cpp: attribute value");
        BitWriterWrite(writer, a + 4, skills->attributeIds[i]);
        BitWriterWrite(writer, 4, skills->attributeValues[i]);
    }
    largest = 0;
    for (uint32_t skill : skills->skills)
        largest = skill > largest ? skill : largest;
    const uint32_t hs = HighBit(largest);
    // Skill 300 has its highest bit at 8, giving code 1 and 9 bits; anything up to 255 gives code
    // 0 and 8 bits.
    const uint32_t s = hs + 1 < 9 ? 0 : hs - 7;
    BitWriterWrite(writer, 4, s);
    for (uint32_t skill : skills->skills) {
        ASSERTMSG(skill < kAcctTemplateSkillLimit, "AcctTemplate.cpp: skill");
        BitWriterWrite(writer, s + 8, skill);
    }
}

void AcctTemplateEncodeEquipment(CBitWriter *writer, const AcctEquipmentTemplate *equipment) {
    ASSERT(writer && equipment);
    ASSERTMSG(equipment->itemCount <= 7, "AcctTemplate.cpp: item count");
    BitWriterWrite(writer, 4, kAcctTemplateTypeEquipment);
    BitWriterWrite(writer, 4, 0);
    // The widths are fixed here, but they are written out because the reader takes them from the
    // code.
    BitWriterWrite(writer, 4, kAcctItemIdBits);
    BitWriterWrite(writer, 4, kAcctModifierBits);
    BitWriterWrite(writer, 3, equipment->itemCount);
    for (uint32_t i = 0; i < equipment->itemCount; ++i) {
        const AcctTemplateItem &item = equipment->items[i];
        ASSERTMSG(item.modifierCount <= 3, "AcctTemplate.cpp: modifier count");
        // This order must mirror ReadEquipmentBody: the modifier count and the extra field both
        // come before the modifiers.
        BitWriterWrite(writer, 3, item.slot);
        BitWriterWrite(writer, kAcctItemIdBits, item.itemId);
        BitWriterWrite(writer, 2, item.modifierCount);
        BitWriterWrite(writer, 4, item.extra);
        for (uint32_t k = 0; k < item.modifierCount; ++k)
            BitWriterWrite(writer, kAcctModifierBits, item.modifiers[k]);
    }
}

uint32_t AcctTemplateDecodeSkills(AcctTemplate *out, CBitReader *reader) {
    ASSERT(out && reader);
    const uint32_t type = BitReaderRead(reader, 4);
    if (type == kAcctTemplateTypeEquipment)
        return 0;
    // The version is read only after the skill type. Any other type, except the equipment type
    // refused above, has no version field, and its body starts right after these 4 bits. The short
    // circuit is what keeps the reader at the right place.
    if (type == kAcctTemplateTypeSkills && BitReaderRead(reader, 4) != 0)
        return 0;
    return ReadSkillBody(out, reader) ? 1 : 0;
}

uint32_t AcctTemplateDecodeEquipment(AcctEquipmentTemplate *out, CBitReader *reader) {
    ASSERT(out && reader);
    const uint32_t type = BitReaderRead(reader, 4);
    if (type == kAcctTemplateTypeSkills)
        return 0;
    // Mirror of the skill decoder: a version follows only the equipment type and must be 0.
    if (type == kAcctTemplateTypeEquipment && BitReaderRead(reader, 4) != 0)
        return 0;
    return ReadEquipmentBody(out, reader) ? 1 : 0;
}

uint32_t AcctTemplateReadAny(CBitReader *reader, AcctTemplate *skills, AcctEquipmentTemplate *equipment) {
    ASSERT(reader && skills && equipment);
    const uint32_t type = BitReaderRead(reader, 4);
    if (type == kAcctTemplateTypeSkills || type == kAcctTemplateTypeEquipment) {
        if (BitReaderRead(reader, 4) != 0)
            return kAcctTemplateIsNeither;
    }
    // Type 1 is an equipment body without a version; each remaining type is read as a skill body.
    // Only the struct of the chosen kind is written, and it may be partly filled when the answer
    // is neither.
    if (type == kAcctTemplateTypeEquipment || type == 1)
        return ReadEquipmentBody(equipment, reader) ? kAcctTemplateIsEquipment : kAcctTemplateIsNeither;
    return ReadSkillBody(skills, reader) ? kAcctTemplateIsSkills : kAcctTemplateIsNeither;
}

void AcctTemplateSkillToText(const AcctTemplate *skills, char16_t *out) {
    ASSERT(out);
    CArray<uint8_t> bytes;
    CBitWriter writer;
    BitWriterInit(&writer, &bytes);
    AcctTemplateEncodeSkills(&writer, skills);
    // The last bits may still be in the writer, so the flush has to come before the bytes are
    // turned into text.
    BitWriterFlush(&writer);
    WriteCode(bytes, out);
}

void AcctTemplateEquipmentToText(const AcctEquipmentTemplate *equipment, char16_t *out) {
    ASSERT(out);
    CArray<uint8_t> bytes;
    CBitWriter writer;
    BitWriterInit(&writer, &bytes);
    AcctTemplateEncodeEquipment(&writer, equipment);
    BitWriterFlush(&writer);
    WriteCode(bytes, out);
}

uint32_t AcctTemplateSkillFromText(const char16_t *text, AcctTemplate *out, uint32_t *status) {
    ASSERT(text && out && status);
    *status = 3;
    CArray<uint8_t> bytes;
    AcctTemplateWideToBits(&bytes, text);
    CBitReader reader;
    BitReaderInitArray(&reader, &bytes);
    // The status keeps its 3 on success and becomes 0 on failure. A failed decode may already have
    // overwritten part of the output.
    if (AcctTemplateDecodeSkills(out, &reader))
        return 1;
    *status = 0;
    return 0;
}

uint32_t AcctTemplateEquipmentFromText(const char16_t *text, AcctEquipmentTemplate *out, uint32_t *status) {
    ASSERT(text && out && status);
    *status = 3;
    CArray<uint8_t> bytes;
    AcctTemplateWideToBits(&bytes, text);
    CBitReader reader;
    BitReaderInitArray(&reader, &bytes);
    // Same contract as AcctTemplateSkillFromText: 3 with a return of 1, or 0 with a return of 0.
    if (AcctTemplateDecodeEquipment(out, &reader))
        return 1;
    *status = 0;
    return 0;
}

uint32_t AcctTemplateUsesSecondary(const AcctTemplate *skills) {
    ASSERTMSG(skills, "AcctTemplate.cpp");
    // Leaving here for a secondary of 0 also keeps skills of profession 0 from matching it below.
    if (!skills->secondary)
        return 0;
    for (uint32_t i = 0; i < AttribCount(skills); ++i) {
        const uint32_t id = skills->attributeIds[i];
        // The template need not come from a decoder, so ids are bounded again before the rules are
        // asked.
        if (id < kAcctTemplateAttribLimit && g_acctRules->attribProfession(id) == skills->secondary)
            return 1;
    }
    for (uint32_t skill : skills->skills) {
        if (skill < kAcctTemplateSkillLimit && g_acctRules->skillProfession(skill) == skills->secondary)
            return 1;
    }
    return 0;
}

uint32_t AcctTemplatePruneSecondary(AcctTemplate *skills) {
    ASSERTMSG(skills, "AcctTemplate.cpp");
    // The answer is taken before the change, so 0 means that the template now has no secondary,
    // whether it was dropped here or was never set.
    const uint32_t uses = AcctTemplateUsesSecondary(skills);
    if (!uses)
        skills->secondary = 0;
    return uses;
}

#if VD_TEST_BUILD
void AcctTemplateSetRulesForTest(const AcctTemplateRules *rules) {
    // Null brings the game's rules back. Only the pointer is kept, so the rules passed in must
    // outlive their use.
    g_acctRules = rules ? rules : &kGameRules;
}
#endif
