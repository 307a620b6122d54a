// Login hashes, the challenge proof, the password length rule and the
// account's content masks.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Crypt/CptApi.h"
#include "Platform/PlatApi.h"

// SHA-1 over the password's units followed directly by the name's, with no separator or
// terminator. The password keeps its case, while A to Z in the name become lower case, so "Bob"
// and "BOB" give one hash. Units past either maximum are dropped without an error.
void LoginHash(const char16_t *accountName, const char16_t *password, uint8_t out[kLoginHashBytes]) {
    ASSERT(accountName);
    ASSERT(password);
    ASSERT(out);
    // UTF-16 units are stored little-endian on this host, which is the
    // byte order the servers hash.
    char16_t units[kLoginPasswordMaxUnits + kLoginNameMaxUnits];
    uint32_t n = 0;
    for (uint32_t k = 0; k < kLoginPasswordMaxUnits && password[k]; ++k)
        units[n++] = password[k];
    for (uint32_t k = 0; k < kLoginNameMaxUnits && accountName[k]; ++k) {
        char16_t c = accountName[k];
        units[n++] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    }
    CptHash(kCptHashSha1, out, n * 2, units);
    // The plain password must not stay behind on the stack.
    PlatWipe(units, sizeof units);
}

// The hashed order is client random, challenge, login hash; changing it changes the proof.
void LoginHashChallenge(uint32_t clientRandom, uint32_t challenge, const uint8_t hash[kLoginHashBytes],
                        uint8_t out[kLoginHashBytes]) {
    ASSERT(hash);
    ASSERT(out);
    uint8_t message[8 + kLoginHashBytes];
    memcpy(message, &clientRandom, 4);
    memcpy(message + 4, &challenge, 4);
    memcpy(message + 8, hash, kLoginHashBytes);
    CptHash(kCptHashSha1, out, sizeof message, message);
    PlatWipe(message, sizeof message);
}

// Counting stops at the seventh unit: six units give 0, seven or more give 1.
uint32_t LoginPasswordLongEnough(const char16_t *text) {
    ASSERT(text);
    uint32_t n = 0;
    while (n <= 6 && text[n])
        ++n;
    return n > 6 ? 1 : 0;
}

void AccountContentExpand(uint32_t mask[2], uint32_t secondMask[2], uint32_t accountType) {
    ASSERT(mask);
    ASSERT(secondMask);
    if (!(mask[1] & (1u << 30)))
        return;
    // 0x2D is 0x3F without bits 1 and 4.
    if (accountType == 10 || accountType == 12) {
        mask[0] |= 0x2D;
    } else {
        mask[0] |= 0x3F;
        secondMask[0] |= 0x20000;
        secondMask[1] |= 1;
    }
}
