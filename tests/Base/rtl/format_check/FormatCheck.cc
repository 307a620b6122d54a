// Compiled by ctest, not linked: each case must be refused by the compiler
// with the named reason, and the file without a case must compile.
#include <cstdint>

#include "Base/rtl/Str.h"

void Cases(char *b, char16_t *w, long longValue, uint64_t u64, const char16_t *wide) {
#if defined(CASE_LONG_IS_32_BITS)
    StrPrintfA(b, 8, "%ld", longValue);  // a Linux long is 64 bits: needs %lld
#elif defined(CASE_INT_FOR_64)
    StrPrintfA(b, 8, "%I64u", 5);
#elif defined(CASE_NARROW_S_IN_WIDE)
    StrPrintfW(w, 8, u"%s", "narrow");  // %s is wide text in a wide format
#elif defined(CASE_WIDE_S_IN_NARROW)
    StrPrintfA(b, 8, "%s", wide);
#elif defined(CASE_TOO_FEW)
    StrPrintfA(b, 8, "%d %d", 1);
#elif defined(CASE_TOO_MANY)
    StrPrintfA(b, 8, "%d", 1, 2);
#elif defined(CASE_PERCENT_N)
    int n;
    StrPrintfA(b, 8, "%n", &n);
#elif defined(CASE_UNKNOWN)
    StrPrintfA(b, 8, "%y", 1);
#elif defined(CASE_DOUBLE_FOR_INT)
    StrPrintfA(b, 8, "%d", 1.5);
#else
    StrPrintfA(b, 8, "%lld %I64u %S %p %c %*.*f", static_cast<long long>(longValue), u64, wide, b, 'c', 3, 2, 1.0);
    StrPrintfW(w, 8, u"%s %S %hs %ls %C", wide, "n", "h", wide, 'x');
#endif
}
