// Files the map tests read: the generator's maps in the build tree and the
// annotated hex fixtures beside the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "TestSupport/TestPaths.h"

namespace maptest {

using Bytes = std::vector<uint8_t>;

// Little-endian appends for chunks built in a test.
inline void Put16(Bytes *b, uint16_t v) {
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes *b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b->push_back(uint8_t(v >> (8 * i)));
}
inline void PutF(Bytes *b, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(b, v);
}

inline Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A map the generator wrote (VdWorldgenDir()), e.g. "small.bloated".
inline Bytes Generated(const std::string &name) {
    return ReadFile(std::string(VdWorldgenDir()) + "/" + name);
}

inline std::string SourcePath(const std::string &relative) {
    return std::string(VdSourceDir()) + "/tests/Engine/Map/" + relative;
}

// A hex fixture: pairs of hex digits, anything after '#' on a line is the
// annotation.
inline Bytes HexFixture(const std::string &name) {
    std::ifstream in(SourcePath("data/" + name));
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

}  // namespace maptest
