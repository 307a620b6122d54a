// Hashes and the chained hash table.
//
// The byte hash and the string hashes are a stored format: their values are
// kept in the data archive and seed random generators, so they must never
// change. Callers compute an entry's hash with one of them and compare keys
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Byte hash: h = seed; for each byte b: h += T[h >> 24] ^ T[b] ^ (h >> 6).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kHashSeed = 0x325D1EAE;

// The fixed table of 256 pseudo-random words behind the byte hash. The random
// seeding and the dictionary coder's rolling hash use it too.
extern const uint32_t kHashTable[256];

// Continues a byte hash from state over more bytes (hashing several buffers
// as one run).
uint32_t HashBytesUpdate(uint32_t state, const void *bytes, size_t size);

inline uint32_t HashBytes(const void *bytes, size_t size) {
    return HashBytesUpdate(kHashSeed, bytes, size);
}

// The byte hash of the key's four bytes, lowest first.
uint32_t HashDword(uint32_t key);

// ---------------------------------------------------------------------------
// String hashes: stop at the terminator or after maxChars characters
// (kStrHashAll: up to the terminator). Narrow characters are sign-extended
// bytes; the no-case form takes a-z as A-Z and folds nothing else.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kStrHashAll = 0xFFFFFFFFu;

uint32_t StrHashA(const char *text, uint32_t maxChars = kStrHashAll);
uint32_t StrHashW(const char16_t *text, uint32_t maxChars = kStrHashAll);
uint32_t StrHashNoCaseW(const char16_t *text, uint32_t maxChars = kStrHashAll);
