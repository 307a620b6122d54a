// The credential encryption's inside, private to the folder (and its tests).
#pragma once

#include <cstdint>

// The RSA public-key step: c = em ^ 65537 mod N, where em is k big-endian
// bytes and N the little-endian modulus of k bytes. out receives c as k
// big-endian bytes, zeros on the left when c is shorter. Returns k.
uint32_t LmgRsaPublicBlock(uint32_t k, const uint8_t *em, const uint8_t *modulus, uint8_t *out);

// Test seam: the OAEP seed comes from source instead of the random pool
// (null restores the pool). Returns the previous source.
using LmgSeedSource = void (*)(uint32_t bytes, void *buffer);
#if VD_TEST_BUILD
LmgSeedSource LmgSetSeedSourceForTest(LmgSeedSource source);
#endif
