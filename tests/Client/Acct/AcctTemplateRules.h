// The constant-table facts the template tests use in place of the game's
// tables (which list no skills yet): small formulas that the python model
// of the codes repeats.
#pragma once

#include <gtest/gtest.h>

#include "Client/Acct/AcctTemplate.h"

namespace acct_test {

inline uint32_t AttribProfession(uint32_t a) {
    return a % 7 == 6 ? 11 : a % 10 + 1;
}
inline uint32_t AttribPrimaryOnly(uint32_t a) {
    return a % 5 == 0 ? 1 : 0;
}
inline uint32_t SkillTemplateFlag(uint32_t s) {
    if (s % 11 == 3)
        return 2;
    return s % 9 == 4 ? 0 : 1;
}
inline uint32_t SkillProfession(uint32_t s) {
    return s % 11;
}

inline constexpr AcctTemplateRules kRules = {SkillTemplateFlag, SkillProfession, AttribProfession, AttribPrimaryOnly};

}  // namespace acct_test

class AcctRulesFixture : public ::testing::Test {
protected:
    void SetUp() override { AcctTemplateSetRulesForTest(&acct_test::kRules); }
    void TearDown() override { AcctTemplateSetRulesForTest(nullptr); }
};
