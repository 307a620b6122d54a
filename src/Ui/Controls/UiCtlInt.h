// Inside the product's floor: what its tests reach.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// Both language slots back to "none chosen" and nothing sent.
void UiLanguageResetForTest();
#endif
