// The RSA public-key step of the credential encryption, private to the
// folder (and its tests): c = em ^ 65537 mod N, where em is k big-endian
// bytes and N the little-endian modulus of k bytes. out receives c as k
// big-endian bytes, zeros on the left when c is shorter. Returns k.
#pragma once

#include <cstdint>

uint32_t LmgRsaPublicBlock(uint32_t k, const uint8_t *em, const uint8_t *modulus, uint8_t *out);
