// The loopback game server's own codec of game messages, written from the
// layout notation the message tables use ("u32", "int8", "int16", "int32",
// "2x32", "3x32", "wstr<N", "count<=N(x4)", "count<=N(x2)", "count<=N(x1)", "data",
// "group<=N", "blobN") rather than from the client's descriptor tables, so a round
// trip through it checks the client's layouts, records, stubs and sends
// against a second reading of the same notation.
//
// Records are the client's form: 32-bit words, the code first; int8 and
// int16 widened to a word; strings inline at their full room of N 16-bit
// characters; arrays a count word then room for N elements; a group a count
// word then its repetitions packed; a blob its N bytes. Wire: a 16-bit code, then each field in
// its own width; a string a 16-bit length then its characters; an array a
// 16-bit count then count elements; a group a one-byte count, then the
// repetitions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MsgConn;

// The fields of a layout notation, trimmed ("" gives none).
std::vector<std::string> GamePeerFields(const std::string &notation);
// The number in a field ("wstr<32" 32, "count<=16(x4)" 16, "blob8" 8).
uint32_t GamePeerFieldMax(const std::string &field);
// The bits of a float, as a record word.
uint32_t GamePeerBits(float f);

// Decodes a window of wire bytes on this thread through a keyed game
// connection without a socket, so the registered layouts' stubs run here.
// 1 while the connection stays.
int GamePeerDeliver(const std::vector<uint8_t> &wire);

class GamePeerLayout {
public:
    // Fields separated by commas; "" is a message without fields.
    GamePeerLayout(uint32_t code, const std::string &notation);

    uint32_t Code() const { return m_code; }
    // The record of a message: count words for the group's repetitions.
    uint32_t RecordBytes(uint32_t groupCount = 0) const;
    // Wire bytes of a record; empty (why set) when a string has N or more
    // characters, a count is above its maximum or the record is short.
    std::vector<uint8_t> Encode(const std::vector<uint8_t> &record, std::string *why = nullptr) const;
    // Like Encode, but writes a string at whatever length it has in the
    // record up to its room, the way a hostile server could.
    std::vector<uint8_t> EncodeUnchecked(const std::vector<uint8_t> &record) const;
    // The record of the message at the front of wire; used gets its bytes.
    // False (why set) when the bytes are short or a bound is broken.
    bool Decode(const uint8_t *wire, size_t size, size_t *used, std::vector<uint8_t> *record,
                std::string *why = nullptr) const;

private:
    enum class Kind { kU32, kInt8, kInt16, kInt32, k2x32, k3x32, kWstr, kCount4, kCount1, kData, kGroup, kBlob, kCount2 };
    static uint32_t GamePeerElementBytes(Kind kind) {
        return kind == Kind::kCount4 ? 4 : kind == Kind::kCount2 ? 2 : 1;
    }
    struct Field {
        Kind kind;
        uint32_t max;
    };
    std::vector<uint8_t> EncodeImpl(const std::vector<uint8_t> &record, bool check, std::string *why) const;

    uint32_t m_code;
    std::vector<Field> m_fields;
};

// A record built field by field in the client's record form.
class GamePeerRecord {
public:
    explicit GamePeerRecord(uint32_t code) { U32(code); }
    GamePeerRecord &U32(uint32_t v);
    GamePeerRecord &F32(float v);
    GamePeerRecord &Wstr(const std::u16string &text, uint32_t room);
    GamePeerRecord &Array4(const std::vector<uint32_t> &elements, uint32_t room);
    GamePeerRecord &Bytes(const std::vector<uint8_t> &raw);
    std::vector<uint8_t> bytes;
};

// The plain bytes a loopback game server reads while send(conn) runs on a
// keyed client connection of protocol (then flushed and closed); false (why
// set) when the connection failed.
bool GamePeerCollectSends(uint32_t protocol, const std::function<void(MsgConn *)> &send, std::vector<uint8_t> *plain,
                          std::string *why);
// The codes and records of the messages in plain from the first one with
// code first on, each decoded by layout(code); false (why set) at a code
// without a layout or bytes its layout cannot read.
struct GamePeerSent {
    uint32_t code;
    std::vector<uint8_t> record;
};
bool GamePeerSplitSends(const std::vector<uint8_t> &plain, uint32_t first,
                        const std::function<const GamePeerLayout *(uint32_t)> &layout, std::vector<GamePeerSent> *sent,
                        std::string *why);
