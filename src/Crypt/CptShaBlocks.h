// Block functions of SHA-1 and SHA-256, private to the folder: the portable
// ones and the ones that use the processor's SHA instructions. Each runs the
// compression over whole 64-byte blocks; the state is the chaining words in
// host order.
#pragma once

#include <cstddef>
#include <cstdint>

void CptSha1BlocksPortable(uint32_t state[5], const uint8_t *data, size_t blocks);
void CptSha256BlocksPortable(uint32_t state[8], const uint8_t *data, size_t blocks);

// Only to be called when CptShaHwSupported() is true.
bool CptShaHwSupported();
void CptSha1BlocksHw(uint32_t state[5], const uint8_t *data, size_t blocks);
void CptSha256BlocksHw(uint32_t state[8], const uint8_t *data, size_t blocks);

extern const uint32_t kCptSha256K[64];
