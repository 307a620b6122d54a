// Helpers of the cryptography tests: hex text and big numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Crypt/CptApi.h"

inline std::vector<uint8_t> FromHex(const std::string &hex) {
    std::vector<uint8_t> out;
    std::string h = hex.size() % 2 ? "0" + hex : hex;
    for (size_t n = 0; n < h.size(); n += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(h.substr(n, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const void *data, size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t n = 0; n < bytes; ++n) {
        uint8_t b = static_cast<const uint8_t *>(data)[n];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline std::string ToHex(const std::vector<uint8_t> &data) {
    return ToHex(data.data(), data.size());
}

// Reverses each 4-byte group (the published SHA-1 order <-> the program's).
inline std::vector<uint8_t> SwapWords(std::vector<uint8_t> d) {
    for (size_t n = 0; n + 4 <= d.size(); n += 4)
        std::swap(d[n], d[n + 3]), std::swap(d[n + 1], d[n + 2]);
    return d;
}

// An owned big number made from big-endian hex, freed at the end of scope.
struct Big {
    BigNum n;
    Big() { BigNumInit(&n); }
    explicit Big(const std::string &hexBigEndian) {
        std::vector<uint8_t> be = FromHex(hexBigEndian);
        std::vector<uint8_t> le(be.rbegin(), be.rend());
        BigNumInitBytes(&n, static_cast<uint32_t>(le.size()), le.data());
    }
    ~Big() { BigNumFree(&n); }
    Big(const Big &) = delete;
    Big &operator=(const Big &) = delete;
    operator const BigNum &() const { return n; }
};

// Big-endian hex without leading zeros, "0" for zero (python's "%x").
inline std::string HexOf(const BigNum &n) {
    uint32_t bytes;
    const auto *le = static_cast<const uint8_t *>(BigNumGetBytes(n, &bytes));
    std::string out;
    for (uint32_t k = bytes; k-- > 0;) {
        out += ToHex(le + k, 1);
    }
    size_t nz = out.find_first_not_of('0');
    return nz == std::string::npos ? "0" : out.substr(nz);
}
