// The big numbers' inside, private to the folder (and its tests).
#pragma once

// Test seam for the modular powers: false makes them use the portable
// products even where the processor has the two-carry-chain multiply
// instructions (BMI2 and ADX); true uses those where the processor reports
// them. Returns the previous setting.
bool BigNumUseAdx(bool use);
// Whether the processor reports the instructions.
bool BigNumAdxAvailable();
