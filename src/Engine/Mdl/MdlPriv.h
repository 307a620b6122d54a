// The model module's test hooks, for its tests only.
#pragma once

#if VD_TEST_BUILD
// Every switch and the composite data back to the start.
void ModelResetForTest();
#endif
