// Helpers of the terrain tests: the generator's maps in the build tree,
// annotated hex fixtures beside the tests, little-endian reads and writes,
// and a flat height tile coded by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "TestSupport/TestPaths.h"

namespace trntest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}

// Little-endian reads from a buffer the test has checked the size of.
struct Reader {
    const uint8_t *p;
    explicit Reader(const uint8_t *at) : p(at) {}
    uint32_t U32() {
        uint32_t v;
        memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    uint16_t U16() {
        uint16_t v;
        memcpy(&v, p, 2);
        p += 2;
        return v;
    }
    float F32() {
        float v;
        memcpy(&v, p, 4);
        p += 4;
        return v;
    }
};

inline Bytes ReadFile(const std::string &path) {
    return ReadFileBytes(path);
}

// A file the generator wrote (VdWorldgenDir()), e.g. "terrain.stripped".
inline Bytes Generated(const std::string &name) {
    return ReadFile(std::string(VdWorldgenDir()) + "/" + name);
}

// The chunks of a container image by id ("ffvr", a type byte, then {u32 id,
// u32 size, data}).
inline std::map<uint32_t, Bytes> SplitRiff(const Bytes &image) {
    std::map<uint32_t, Bytes> chunks;
    for (size_t at = 5; at + 8 <= image.size();) {
        uint32_t id, size;
        memcpy(&id, image.data() + at, 4);
        memcpy(&size, image.data() + at + 4, 4);
        if (at + 8 + size > image.size())
            break;
        chunks[id] = Bytes(image.begin() + at + 8, image.begin() + at + 8 + size);
        at += 8 + size;
    }
    return chunks;
}

// Pairs of hex digits; anything after '#' on a line is the annotation.
inline Bytes HexFixture(const std::string &name) {
    std::ifstream in(std::string(VdSourceDir()) + "/tests/Engine/Terrain/data/" + name);
    Bytes out;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            for (size_t i = 0; i + 1 < word.size(); i += 2)
                out.push_back(static_cast<uint8_t>(std::stoul(word.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Bits most significant first, as the compact terrain payload packs them.
struct BitSink {
    Bytes bytes;
    uint32_t used = 0;  // bits of the last byte
    void Put(uint32_t n, uint32_t value) {
        for (uint32_t i = n; i-- > 0;) {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> i) & 1) << (7 - used % 8));
            ++used;
        }
    }
};

// One coded 32 x 32 height tile whose every height is `level`: first
// coefficients of 1 bit over A0 = level, a code of one length-1 symbol 512
// (difference 0), so every block is sixteen 0 bits.
inline Bytes FlatTile(int16_t level) {
    BitSink s;
    s.Put(16, uint16_t(level));  // A0
    s.Put(4, 0);                 // wA - 1
    s.Put(16, 0);                // B0
    s.Put(4, 0);                 // wB - 1 (then aligned: 40 bits)
    s.Put(8, 0);                 // count fields of 1 bit
    s.Put(1, 1);                 // one code of length 1
    s.Put(17, 0);                // none of lengths 2..18
    s.Put(10, 512);              // its symbol
    for (int block = 0; block < 64; ++block)
        s.Put(16, 0);
    return s.bytes;
}

}  // namespace trntest
