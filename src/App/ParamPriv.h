// The options' test hooks, for their tests only.
#pragma once

#if VD_TEST_BUILD
// Parses the given text (null: the process's own command line) as if it were
// the first parse, after clearing every value.
void ParamParseForTest(const char16_t *commandLine);
#endif
