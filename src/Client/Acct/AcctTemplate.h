// Template codes: a skill template or an equipment template as a short text
// of 6-bit characters, the only form in which builds travel between players
// and sit in template files. A code written by one client must read the same
// on any other, so the bit layout below is a stored and exchanged format.
//
// Writers take only validated templates: an out-of-range field is a failed
// assertion. Readers take outside text: a malformed code is an ordinary
// failure, and the template holds whatever was read before it failed.
//
// Thread rules: any thread; the rules table (tests) is set before use.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/BitIo.h"

// A skill template, 35 words.
struct AcctTemplate {
    uint32_t primary;             // 1..10
    uint32_t secondary;           // 0..10, 0 = none
    uint32_t attributeCount;      // 0..11
    uint32_t attributeIds[12];    // 0..50
    uint32_t attributeValues[12]; // 0..12, in the order of attributeIds
    uint32_t skills[8];           // bar slots, 0 = empty, below 3422
};
static_assert(sizeof(AcctTemplate) == 140, "a skill template is 35 words");

struct AcctTemplateItem {
    uint32_t slot;           // 0..7
    uint32_t itemId;         // 0..339
    uint32_t modifierCount;  // 0..3
    uint32_t modifiers[3];   // below 390
    uint32_t extra;          // 4 bits: 0 or 2..13 in a valid template
};

// An equipment template, 50 words.
struct AcctEquipmentTemplate {
    uint32_t itemCount;  // 0..7
    AcctTemplateItem items[7];
};
static_assert(sizeof(AcctEquipmentTemplate) == 200, "an equipment template is 50 words");

// The longest code a writer makes (56 characters) with its terminator fits.
inline constexpr uint32_t kAcctTemplateCodeChars = 64;
inline constexpr uint32_t kAcctTemplateTypeSkills = 14;
inline constexpr uint32_t kAcctTemplateTypeEquipment = 15;
inline constexpr uint32_t kAcctTemplateSkillLimit = 3422;
inline constexpr uint32_t kAcctTemplateAttribLimit = 51;
// AcctTemplateReadAny's results.
enum : uint32_t {
    kAcctTemplateIsSkills = 0,
    kAcctTemplateIsEquipment = 1,
    kAcctTemplateIsNeither = 2,
};

// The constant-table facts the readers check. The game's tables by default.
struct AcctTemplateRules {
    uint32_t (*skillTemplateFlag)(uint32_t skill);   // 1: a template may hold it (skill < 3422)
    uint32_t (*skillProfession)(uint32_t skill);     // 0 = any profession
    uint32_t (*attribProfession)(uint32_t attrib);   // 11 = no profession (attrib <= 50)
    uint32_t (*attribPrimaryOnly)(uint32_t attrib);  // 1: only with the primary profession
};

// The 64-character alphabet; 6 bits a character, least significant bit first.
// Appends to out; stops at the first character outside the alphabet (or the
// terminator), then flushes the last partial byte with zero bits.
void AcctTemplateTextToBits(CArray<uint8_t> *out, const char *text);
// Appends one alphabet character per 6 bits of the bytes (the last group
// completed with zero bits) and a terminator.
void AcctTemplateBitsToText(CArray<char> *out, const CArray<uint8_t> *bytes);

// The same for wide text, through the narrow code page (as pasted or shown
// codes are).
void AcctTemplateWideToBits(CArray<uint8_t> *out, const char16_t *text);

// The bodies and whole templates on bit streams. The decoders return 1 when
// the bits hold a valid template (and no read passed the end), else 0.
void AcctTemplateEncodeSkills(CBitWriter *writer, const AcctTemplate *skills);
void AcctTemplateEncodeEquipment(CBitWriter *writer, const AcctEquipmentTemplate *equipment);
uint32_t AcctTemplateDecodeSkills(AcctTemplate *out, CBitReader *reader);
uint32_t AcctTemplateDecodeEquipment(AcctEquipmentTemplate *out, CBitReader *reader);
// kAcctTemplateIsSkills, kAcctTemplateIsEquipment or kAcctTemplateIsNeither.
uint32_t AcctTemplateReadAny(CBitReader *reader, AcctTemplate *skills, AcctEquipmentTemplate *equipment);

// Codes as wide text. out holds kAcctTemplateCodeChars characters.
void AcctTemplateSkillToText(const AcctTemplate *skills, char16_t *out);
void AcctTemplateEquipmentToText(const AcctEquipmentTemplate *equipment, char16_t *out);
// 1 with *status 3 when the text is a valid code of the kind; 0 with
// *status 0 otherwise. REQUIRES: text, out and status not null.
uint32_t AcctTemplateSkillFromText(const char16_t *text, AcctTemplate *out, uint32_t *status);
uint32_t AcctTemplateEquipmentFromText(const char16_t *text, AcctEquipmentTemplate *out, uint32_t *status);

// 1 when the template has a secondary profession and one of its attributes
// or skills belongs to it.
uint32_t AcctTemplateUsesSecondary(const AcctTemplate *skills);
// Clears the secondary profession when the template does not use it;
// returns AcctTemplateUsesSecondary's answer. REQUIRES: skills not null.
uint32_t AcctTemplatePruneSecondary(AcctTemplate *skills);

#if VD_TEST_BUILD
// Null restores the game's tables. The table must outlive its use.
void AcctTemplateSetRulesForTest(const AcctTemplateRules *rules);
#endif
