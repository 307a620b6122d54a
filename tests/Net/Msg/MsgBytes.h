// A little-endian byte builder for message records and expected wire bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MsgBytes {
    std::vector<uint8_t> b;
    MsgBytes &u8(uint32_t v) { b.push_back(uint8_t(v)); return *this; }
    MsgBytes &u16(uint32_t v) { return u8(v).u8(v >> 8); }
    MsgBytes &u32(uint32_t v) { return u16(v).u16(v >> 16); }
    MsgBytes &raw(const std::vector<uint8_t> &r) { b.insert(b.end(), r.begin(), r.end()); return *this; }
    MsgBytes &fill(uint32_t n, uint8_t v) { b.insert(b.end(), n, v); return *this; }
    // UTF-16 text in place: the units, then zeros up to room units.
    MsgBytes &str(const std::u16string &s, uint32_t room) {
        for (char16_t c : s) u16(c);
        return fill(2 * (room - uint32_t(s.size())), 0);
    }
    // UTF-16 text after its unit count.
    MsgBytes &wstr(const std::u16string &s) { u16(uint32_t(s.size())); for (char16_t c : s) u16(c); return *this; }
};
