// The model module's test hooks, for its tests only.
#pragma once

#if VD_TEST_BUILD
// Every switch back to the start.
void ModelResetForTest();
// The view stack back to one zeroed record and the counted switches to 0.
void MdlPlaceResetForTest();
#endif
