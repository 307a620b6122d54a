// The template code readers over arbitrary code texts: the input's bytes as
// narrow characters widened one to one, and its 16-bit units as wide text.
// Whatever the text holds, the readers answer valid or not without a read
// outside the text or an assertion, and every code they accept writes back
// into a code that reads as the same template.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Client/Acct/AcctCliTemplate.h"

namespace {

#if VD_TEST_BUILD
// The game's tables list no skills yet; small formulas stand in so that the
// skill checks run (the same as the template tests').
uint32_t FuzzAttribProfession(uint32_t a) {
    return a % 7 == 6 ? 11 : a % 10 + 1;
}
uint32_t FuzzAttribPrimaryOnly(uint32_t a) {
    return a % 5 == 0 ? 1 : 0;
}
uint32_t FuzzSkillFlag(uint32_t s) {
    return s % 11 == 3 ? 2 : s % 9 == 4 ? 0 : 1;
}
uint32_t FuzzSkillProfession(uint32_t s) {
    return s % 11;
}
const AcctTemplateRules kFuzzRules = {FuzzSkillFlag, FuzzSkillProfession, FuzzAttribProfession,
                                      FuzzAttribPrimaryOnly};
#endif

void Check(bool condition) {
    if (!condition)
        abort();
}

void ReadAll(const char16_t *text) {
    uint32_t status = 9;
    AcctTemplate skills{};
    if (AcctTemplateSkillFromText(text, &skills, &status)) {
        Check(status == 3);
        char16_t code[kAcctTemplateCodeChars];
        AcctTemplateSkillToText(&skills, code);
        AcctTemplate again{};
        Check(AcctTemplateSkillFromText(code, &again, &status) == 1);
        Check(std::memcmp(&skills, &again, sizeof skills) == 0);
        Check(AcctCliTemplateDecodeCode(code) == kAcctTemplateIsSkills);
    } else {
        Check(status == 0);
    }
    AcctEquipmentTemplate equipment{};
    if (AcctTemplateEquipmentFromText(text, &equipment, &status)) {
        char16_t code[kAcctTemplateCodeChars];
        AcctTemplateEquipmentToText(&equipment, code);
        AcctEquipmentTemplate again{};
        Check(AcctTemplateEquipmentFromText(code, &again, &status) == 1);
        Check(std::memcmp(&equipment, &again, sizeof equipment) == 0);
    }
    Check(AcctCliTemplateDecodeCode(text) <= kAcctTemplateIsNeither);
    AcctTemplatePruneSecondary(&skills);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
#if VD_TEST_BUILD
    AcctTemplateSetRulesForTest(size && (data[0] & 1) ? &kFuzzRules : nullptr);
#endif
    std::vector<char16_t> narrow(data, data + size);
    narrow.push_back(0);
    ReadAll(narrow.data());
    std::vector<char16_t> wide(size / 2 + 1, 0);
    if (size >= 2)
        std::memcpy(wide.data(), data, size / 2 * 2);
    ReadAll(wide.data());
    return 0;
}
