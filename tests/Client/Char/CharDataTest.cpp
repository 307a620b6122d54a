// The pure character rules.
#include <gtest/gtest.h>

#include "Client/Char/ChCliApi.h"
#include "TestSupport/TestSupport.h"

namespace {

TEST(CharData, AppearanceFieldsRoundTripThroughTheWord) {
    // Face 21, hair colour 9, hair style 45, profession 10, race 2, height
    // 13, sex 1, skin colour 30, packed by hand.
    const uint32_t word = 0xADAAA7DBu;
    const uint32_t fields[8] = {21, 9, 45, 10, 2, 13, 1, 30};
    uint32_t encoded = 0;
    for (uint32_t f = 0; f < 8; ++f) {
        EXPECT_EQ(CharAppearanceDecodeField(f, word), fields[f]) << "field " << f;
        encoded |= CharAppearanceEncodeField(f, fields[f]);
    }
    EXPECT_EQ(encoded, word);
    EXPECT_ASSERTS(CharAppearanceDecodeField(8, word));
    EXPECT_ASSERTS(CharAppearanceEncodeField(8, 1));
}

}  // namespace
