// A test seam on each side of the guard, and a host call past the platform.
#include <cstdlib>

#if VD_TEST_BUILD
void GuardedResetForTest() {}
#endif

void UnguardedResetForTest() {}

const char *Home() { return getenv("HOME"); }  // a comment may name getenv() or OtherForTest
