#include <cstring>

#include "Const/ConstApi.h"
#include "TestSupport/TestSupport.h"

TEST(BuiltInMessages, LookUpByIdAndRejectIdsPastTheTable) {
    EXPECT_STREQ(ConstTxtEmbGet(65), "Tracing network routes");
    EXPECT_STREQ(ConstTxtEmbGet(71), "&View results");
    EXPECT_STREQ(ConstTxtEmbGet(42), "&Send report to Tolvaric");
    EXPECT_NE(strstr(ConstTxtEmbGet(10), "%S"), nullptr) << "the archive path is a wide string";
    EXPECT_ASSERTS(ConstTxtEmbGet(72));
}
