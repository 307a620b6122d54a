// The friends list, least form: empty in the program; the test build's
// list when one is set.
#include "Client/Friend/FriendApi.h"

#include "Base/rtl/Str.h"

namespace {

#if VD_TEST_BUILD
const FriendEntryForTest *g_friendTestList = nullptr;
uint32_t g_friendTestCount = 0;
#endif

}  // namespace

bool FriendIsIgnored(const char16_t *name) {
    if (!name)
        return false;
#if VD_TEST_BUILD
    for (uint32_t i = 0; i < g_friendTestCount; ++i)
        if (g_friendTestList[i].kind == kFriendKindIgnored && StrCompareW(g_friendTestList[i].name, name) == 0)
            return true;
#endif
    return false;
}

#if VD_TEST_BUILD
void FriendSetListForTest(const FriendEntryForTest *entries, uint32_t count) {
    g_friendTestList = entries;
    g_friendTestCount = entries ? count : 0;
}
#endif
