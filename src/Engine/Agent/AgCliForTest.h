// The agent client's test tables as other modules' test paths read them;
// built only with the tests.
#pragma once

#include <cstdint>

#if VD_TEST_BUILD
// The instance type of the tests' tables: 1 and the type while tables are
// installed, else 0 (the mission client answers from its context then).
uint32_t AgCliInstanceTypeForTest(uint32_t *instanceType);
#endif
