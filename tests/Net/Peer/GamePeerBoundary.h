// Messages of a game-peer table with every field at a boundary, for the
// wire tests of the message units: each test delivers them through the
// peer's codec and compares what the stub handed its handler with the
// fields as the unit's probe flattens them (CharMsgProbeWords' rules).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"

// Fields from first on, each at a boundary: strings at N - 1 characters
// (the last 0xFFFF), arrays at their maximum with distinct elements,
// scalars with their top bit set and distinct per field (a swap shows),
// blobs of distinct bytes with the top bit set, a map point (2x32 and the
// int16 after it) as x, y, plane and a 0 trapezoid. A group is repeated at
// its maximum; its rows go to the handler as their record words. Beside
// the record, what the handler gets flattened.
inline void GamePeerBoundary(uint32_t code, const std::vector<std::string> &fields, size_t first,
                             GamePeerRecord *record, std::vector<uint32_t> *flat) {
    for (size_t i = first; i < fields.size(); ++i) {
        const std::string &f = fields[i];
        const uint32_t tag = uint32_t(i + 1);
        if (f == "u32" || f == "int32") {
            record->U32(0x80000000u | tag << 12 | code);
            flat->push_back(0x80000000u | tag << 12 | code);
        } else if (f == "int16") {
            record->U32(0x8000u | tag);
            flat->push_back(0x8000u | tag);
        } else if (f == "int8") {
            record->U32(0x80u | tag);
            flat->push_back(0x80u | tag);
        } else if (f == "2x32") {
            ASSERT_EQ(fields.at(i + 1), "int16") << "a map point";
            record->F32(1.5f + float(tag)).F32(-2.25f).U32(0xFFFFu);
            flat->insert(flat->end(), {GamePeerBits(1.5f + float(tag)), GamePeerBits(-2.25f), 0xFFFFu, 0});
            ++i;
        } else if (f.rfind("wstr<", 0) == 0) {
            const uint32_t room = GamePeerFieldMax(f);
            std::u16string text;
            for (uint32_t c = 0; c + 1 < room; ++c)
                text.push_back(char16_t(c + 2 == room ? 0xFFFF : u'a' + (c + tag) % 26));
            record->Wstr(text, room);
            flat->insert(flat->end(), text.begin(), text.end());
            flat->push_back(0);
        } else if (f.rfind("blob", 0) == 0) {
            std::vector<uint8_t> raw;
            for (uint32_t b = 0; b < GamePeerFieldMax(f); ++b) {
                raw.push_back(uint8_t(0x80 | (tag * 16 + b)));
                flat->push_back(raw.back());
            }
            record->Bytes(raw);
        } else if (f.rfind("count<=", 0) == 0) {
            // Elements of 1, 2 or 4 bytes, each its own word to the handler.
            const uint32_t max = GamePeerFieldMax(f);
            const uint32_t width = f.find("(x4)") != std::string::npos   ? 4
                                   : f.find("(x2)") != std::string::npos ? 2
                                                                          : 1;
            const uint32_t top = width == 4 ? 0xA0000000u : width == 2 ? 0xA000u : 0x80u;
            const uint32_t mask = width == 4 ? ~0u : (1u << (8 * width)) - 1;
            std::vector<uint8_t> raw(size_t(max) * width);
            record->U32(max);
            flat->push_back(max);
            for (uint32_t e = 0; e < max; ++e) {
                const uint32_t element = (top + e) & mask;
                std::memcpy(&raw[size_t(e) * width], &element, width);
                flat->push_back(element);
            }
            record->Bytes(raw);
            ++i;  // the data
        } else if (f.rfind("group<=", 0) == 0) {
            const uint32_t max = GamePeerFieldMax(f);
            record->U32(max);
            flat->push_back(max);
            for (uint32_t r = 0; r < max; ++r) {
                GamePeerRecord row(0);
                std::vector<uint32_t> rowFlat;
                GamePeerBoundary(code + r, fields, i + 1, &row, &rowFlat);
                const std::vector<uint8_t> rowBytes(row.bytes.begin() + 4, row.bytes.end());
                record->Bytes(rowBytes);
                std::vector<uint32_t> words(rowBytes.size() / 4);
                std::memcpy(words.data(), rowBytes.data(), words.size() * 4);
                flat->insert(flat->end(), words.begin(), words.end());
            }
            return;
        } else {
            ADD_FAILURE() << "a field the stubs do not take: " << f;
        }
    }
}

// What a unit's test probe took: the handler a stub would call and its
// fields flattened.
struct GamePeerProbeCall {
    const void *handler;
    std::vector<uint32_t> words;
};
using GamePeerProbeFn = void (*)(const void *handler, const uint32_t *words, uint32_t count);
inline std::vector<GamePeerProbeCall> g_gamePeerProbeCalls;
inline void GamePeerProbe(const void *handler, const uint32_t *words, uint32_t count) {
    g_gamePeerProbeCalls.push_back({handler, std::vector<uint32_t>(words, words + count)});
}

// Every server message of a unit's table at its boundary: with the unit's
// probe set (setProbe), each must reach one handler with its fields as
// GamePeerBoundary flattens them, a handler of its own; then, the probe
// off, the handler itself runs and the connection stays.
inline void GamePeerExpectEachMessageReachesItsHandler(const GamePeerCharEntry *table, uint32_t count,
                                                        const std::function<const GamePeerLayout *(uint32_t)> &layout,
                                                        void (*setProbe)(GamePeerProbeFn)) {
    std::set<const void *> handlers;
    for (uint32_t i = 0; i < count; ++i) {
        const GamePeerCharEntry &e = table[i];
        SCOPED_TRACE(testing::Message() << "server message 0x" << std::hex << e.code << " (" << e.notation << ")");
        GamePeerRecord record(e.code);
        std::vector<uint32_t> flat;
        GamePeerBoundary(e.code, GamePeerFields(e.notation), 0, &record, &flat);
        std::string why;
        const std::vector<uint8_t> wire = layout(e.code)->Encode(record.bytes, &why);
        ASSERT_FALSE(wire.empty()) << why;

        setProbe(GamePeerProbe);
        g_gamePeerProbeCalls.clear();
        EXPECT_EQ(GamePeerDeliver(wire), 1) << "the unit's layout reads what the server wrote";
        setProbe(nullptr);
        ASSERT_EQ(g_gamePeerProbeCalls.size(), 1u);
        EXPECT_EQ(g_gamePeerProbeCalls[0].words, flat);
        handlers.insert(g_gamePeerProbeCalls[0].handler);

        EXPECT_EQ(GamePeerDeliver(wire), 1);
    }
    EXPECT_EQ(handlers.size(), count) << "each code reaches its own handler";
}

// A server message in record form, encoded by the peer's codec from the
// layout given and delivered through the game connection's decoder; 1
// while the connection stays.
inline int GamePeerDeliverRecord(const GamePeerLayout *layout, const std::vector<uint8_t> &record) {
    EXPECT_NE(layout, nullptr);
    if (!layout)
        return 0;
    std::string why;
    const std::vector<uint8_t> wire = layout->Encode(record, &why);
    EXPECT_FALSE(wire.empty()) << why;
    return GamePeerDeliver(wire);
}
