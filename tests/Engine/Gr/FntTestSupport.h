// Glyph-range files for the font tests: a fake file layer over a map of
// names, and glyphs drawn as rows of characters encoded with the glyph tool's
// encoder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../../tools/glyphs/FntRleEncode.h"
#include "Engine/Gr/GrPriv.h"

namespace fnt_test {

using Bytes = std::vector<uint8_t>;

inline std::map<std::u16string, Bytes> g_files;
inline std::vector<std::u16string> g_opened;  // index + 1 is the handle
inline uint32_t g_reads = 0;
inline uint32_t g_closes = 0;
// Names whose files open but are still being read.
inline std::set<std::u16string> g_arriving;

inline HFile FakeOpen(FileName name, uint32_t, uint32_t *error) {
    if (!g_files.count(name)) {
        *error = 2;
        return nullptr;
    }
    g_opened.push_back(name);
    return reinterpret_cast<HFile>(uintptr_t(g_opened.size()));
}
inline uint32_t FakeReadable(HFile file) {
    return g_arriving.count(g_opened[uintptr_t(file) - 1]) ? 0 : 1;
}
inline void *FakeReadAll(HFile file, uint32_t *size) {
    const Bytes &b = g_files[g_opened[uintptr_t(file) - 1]];
    ++g_reads;
    *size = uint32_t(b.size());
    void *copy = malloc(b.size() + 2);
    if (!b.empty())
        memcpy(copy, b.data(), b.size());
    return copy;
}
inline void FakeFree(HFile, void *data) {
    free(data);
}
inline void FakeClose(HFile) {
    ++g_closes;
}
inline constexpr GrTexFileOps kFakeFiles = {FakeOpen, FakeReadable, FakeReadAll, FakeFree, FakeClose};

inline void ResetFiles() {
    g_files.clear();
    g_opened.clear();
    g_arriving.clear();
    g_reads = 0;
    g_closes = 0;
}

// A glyph drawn as rows: '#' full ink, '+' faint (level 102), '.' none.
inline Bytes Glyph(uint32_t top, std::vector<std::string> rows) {
    std::vector<uint8_t> levels;
    for (const std::string &r : rows)
        for (char c : r)
            levels.push_back(c == '#' ? 15 : c == '+' ? 1 : 0);
    return fnt_encode::Encode(top, uint32_t(rows[0].size()), uint32_t(rows.size()), levels);
}

// A filled w x h glyph at top.
inline Bytes Solid(uint32_t top, uint32_t w, uint32_t h) {
    return Glyph(top, std::vector<std::string>(h, std::string(w, '#')));
}

inline Bytes Block(std::initializer_list<Bytes> glyphs) {
    Bytes out;
    for (const Bytes &g : glyphs)
        out.insert(out.end(), g.begin(), g.end());
    return out;
}

}  // namespace fnt_test
