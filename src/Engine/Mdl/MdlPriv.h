// The model module's test hooks, for its tests only.
#pragma once

// Every switch and the composite data back to the start.
void ModelResetForTest();
