/*
 * Parses a comma-separated field notation into a field list, then walks that list to turn one
 * message from its padded record form into packed wire bytes or back. Both directions run the
 * fields up to a group once and those after it once per repetition, and a count field leaves its
 * values behind for the data field that follows. The record builders append the words that the
 * encoder reads. The remaining functions use a MsgConn: one decodes bytes from memory, one gathers
 * what a client sends to a loopback peer, and one splits such bytes into records.
 */
#include "GamePeerCodec.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <sstream>

#include "Base/exe/ExeApi.h"
#include "MsgPeer.h"
#include "Net/Msg/MsgPriv.h"
#include "Platform/PlatApi.h"

namespace {

// Put together by shifts, low byte first, so neither the host's byte order nor the pointer's
// alignment matters.
uint32_t Load32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Store32(std::vector<uint8_t> *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}
// Keeps only the low bytes of v, which is how a record word narrows to its wire width: 0x80000103
// with bytes 2 gives 03 01. The higher bits are dropped without an error.
void StoreLow(std::vector<uint8_t> *out, uint32_t v, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}
// Strips spaces only, not tabs. A string of nothing but spaces comes back empty, which the callers
// take as no field.
std::string Trim(const std::string &s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
// Returns false in every case, so a caller can give the reason and leave in one statement; why may
// be null.
bool Fail(std::string *why, const std::string &text) {
    if (why)
        *why = text;
    return false;
}

}  // namespace

// Empty items are dropped, so a doubled or trailing comma adds no field, just as in the
// GamePeerLayout constructor.
std::vector<std::string> GamePeerFields(const std::string &notation) {
    std::vector<std::string> fields;
    std::stringstream in(notation);
    std::string item;
    while (std::getline(in, item, ','))
        if (!Trim(item).empty())
            fields.push_back(Trim(item));
    return fields;
}

// Reads the first run of digits and stops at the next other character, so the 4 of "(x4)" is not
// taken. A field without a digit, such as "data", makes substr throw std::out_of_range.
uint32_t GamePeerFieldMax(const std::string &field) {
    return uint32_t(std::stoul(field.substr(field.find_first_of("0123456789"))));
}

// Copies the bit pattern instead of converting the number: 1.5f gives 0x3FC00000, not 1.
uint32_t GamePeerBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Fields keep the order of the notation, which is also their order in the record and on the wire.
// An unknown field throws std::invalid_argument, so a typing slip in a table shows when its
// layouts are built.
GamePeerLayout::GamePeerLayout(uint32_t code, const std::string &notation) : m_code(code) {
    std::stringstream in(notation);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (item.empty())
            continue;
        static const struct {
            const char *name;
            Kind kind;
        } kPlain[] = {{"u32", Kind::kU32},   {"int8", Kind::kInt8}, {"int16", Kind::kInt16}, {"int32", Kind::kInt32},
                      {"2x32", Kind::k2x32}, {"3x32", Kind::k3x32}, {"data", Kind::kData}};
        // max stays 0 for the plain kinds: their size follows from the kind or, for data, from the
        // count before it.
        Field f{Kind::kU32, 0};
        bool plain = false;
        for (const auto &p : kPlain)
            if (item == p.name)
                f.kind = p.kind, plain = true;
        // The sized kinds are told apart by prefix and the number is read right behind it:
        // "wstr<80" gives 80 from offset 5. A count with neither (x1) nor (x2) is taken to have
        // four-byte elements.
        if (!plain) {
            if (item.rfind("wstr<", 0) == 0)
                f = {Kind::kWstr, uint32_t(std::stoul(item.substr(5)))};
            else if (item.rfind("blob", 0) == 0)
                f = {Kind::kBlob, uint32_t(std::stoul(item.substr(4)))};
            else if (item.rfind("group<=", 0) == 0)
                f = {Kind::kGroup, uint32_t(std::stoul(item.substr(7)))};
            else if (item.rfind("count<=", 0) == 0)
                f = {item.find("(x1)") != std::string::npos   ? Kind::kCount1
                     : item.find("(x2)") != std::string::npos ? Kind::kCount2
                                                              : Kind::kCount4,
                     uint32_t(std::stoul(item.substr(7)))};
            else
                throw std::invalid_argument("unknown field " + item);
        }
        m_fields.push_back(f);
    }
}

// Sizes before a group add up in bytes, those after it in repetition, which groupCount multiplies.
// For "u32, group<=3, int16, wstr<8" bytes is 4 + 4 + 4 = 12 and repetition is 4 + 16 = 20, so two
// repetitions make 52.
uint32_t GamePeerLayout::RecordBytes(uint32_t groupCount) const {
    uint32_t bytes = 4, repetition = 0;
    bool inGroup = false;
    uint32_t lastCount = 0, lastElement = 4;
    for (const Field &f : m_fields) {
        uint32_t room = 4;
        switch (f.kind) {
        case Kind::k2x32:
            room = 8;
            break;
        case Kind::k3x32:
            room = 12;
            break;
        case Kind::kWstr:
            room = 2 * f.max;
            break;
        case Kind::kBlob:
            room = f.max;
            break;
        case Kind::kCount4:
        case Kind::kCount2:
        case Kind::kCount1:
            lastCount = f.max;
            lastElement = GamePeerElementBytes(f.kind);
            break;
        // Data has no size of its own; it takes the full room that the preceding count allows,
        // whatever number of elements is in use.
        case Kind::kData:
            room = lastCount * lastElement;
            break;
        case Kind::kGroup:
            // The group's count word is part of the fixed size, present even with no repetitions.
            bytes += 4;
            inGroup = true;
            continue;
        default:
            break;
        }
        (inGroup ? repetition : bytes) += room;
    }
    return bytes + groupCount * repetition;
}

// An empty result can only mean failure, because even a message without fields has its two code
// bytes.
std::vector<uint8_t> GamePeerLayout::Encode(const std::vector<uint8_t> &record, std::string *why) const {
    return EncodeImpl(record, true, why);
}

std::vector<uint8_t> GamePeerLayout::EncodeUnchecked(const std::vector<uint8_t> &record) const {
    return EncodeImpl(record, false, nullptr);
}

// With check false the limits on strings, counts and groups are loosened, but the tests against
// the record's size still apply.
std::vector<uint8_t> GamePeerLayout::EncodeImpl(const std::vector<uint8_t> &record, bool check,
                                                std::string *why) const {
    std::vector<uint8_t> out;
    // Starts behind the code word: the wire code is taken from m_code, and the one in the record
    // is not compared with it.
    size_t at = 4;
    // Declared outside the lambda because a count field sets them and a later call, for the data
    // field, reads them.
    uint32_t count = 0, element = 4, room = 0;
    auto word = [&](uint32_t *v) {
        if (at + 4 > record.size())
            return Fail(why, "short record");
        *v = Load32(&record[at]);
        at += 4;
        return true;
    };
    // One field from the record onto the wire; a group's count in *group.
    auto field = [&](const Field &f, uint32_t *group) {
        uint32_t v = 0;
        switch (f.kind) {
        case Kind::kU32:
        case Kind::kInt32:
        case Kind::kInt8:
        case Kind::kInt16:
            if (!word(&v))
                return false;
            StoreLow(&out, v, f.kind == Kind::kInt8 ? 1 : f.kind == Kind::kInt16 ? 2 : 4);
            return true;
        case Kind::k2x32:
        case Kind::k3x32:
            for (int w = 0; w < (f.kind == Kind::k2x32 ? 2 : 3); ++w) {
                if (!word(&v))
                    return false;
                StoreLow(&out, v, 4);
            }
            return true;
        case Kind::kWstr: {
            if (at + 2 * size_t(f.max) > record.size())
                return Fail(why, "short record");
            // The string ends at its first zero character or, without one, at its room. Checked
            // encoding refuses the second case; unchecked encoding sends the whole room.
            uint32_t length = 0;
            while (length < f.max && (record[at + 2 * length] | record[at + 2 * length + 1]))
                ++length;
            if (check && length >= f.max)
                return Fail(why, "string at its room");
            StoreLow(&out, length, 2);
            out.insert(out.end(), record.begin() + long(at), record.begin() + long(at + 2 * length));
            // The record advances by the full room although only the used characters went to the
            // wire.
            at += 2 * size_t(f.max);
            return true;
        }
        case Kind::kBlob:
            if (at + f.max > record.size())
                return Fail(why, "short record");
            out.insert(out.end(), record.begin() + long(at), record.begin() + long(at + f.max));
            at += f.max;
            return true;
        case Kind::kCount4:
        case Kind::kCount2:
        case Kind::kCount1:
            if (!word(&count))
                return false;
            element = GamePeerElementBytes(f.kind);
            room = f.max;
            // Unchecked, a count may pass its maximum as long as it fits the 16 bits on the wire:
            // with a maximum of 16, 20 goes through and 65536 does not.
            if (count > f.max && (check || count > 0xFFFF))
                return Fail(why, "count above its maximum");
            StoreLow(&out, count, 2);
            return true;
        case Kind::kData: {
            const size_t bytes = size_t(count) * element;
            // The record must hold the full room even for a small count, and the extra elements
            // too when an unchecked count exceeds the room.
            if (at + size_t(room) * element > record.size() || at + bytes > record.size())
                return Fail(why, "short record");
            out.insert(out.end(), record.begin() + long(at), record.begin() + long(at + bytes));
            // Three four-byte elements with a room of 16 send 12 bytes and skip 64. Taking the
            // larger size makes an oversized count skip everything it sent.
            at += std::max(size_t(room) * element, bytes);
            return true;
        }
        case Kind::kGroup:
            if (!word(group))
                return false;
            // The wire count is a single byte, so 255 is the ceiling for an unchecked group above
            // its maximum.
            if (*group > f.max && (check || *group > 0xFF))
                return Fail(why, "group above its maximum");
            out.push_back(uint8_t(*group));
            return true;
        }
        return false;
    };
    StoreLow(&out, m_code, 2);
    size_t i = 0;
    uint32_t repetitions = 0;
    // Stops on the group and leaves i at its index. Without a group i ends at m_fields.size(), and
    // the repetition loop below does nothing.
    for (; i < m_fields.size(); ++i) {
        if (!field(m_fields[i], &repetitions))
            return {};
        if (m_fields[i].kind == Kind::kGroup)
            break;
    }
    for (uint32_t r = 0; i < m_fields.size() && r < repetitions; ++r)
        for (size_t j = i + 1; j < m_fields.size(); ++j)
            if (!field(m_fields[j], nullptr))
                return {};
    return out;
}

// Bytes behind the message are left alone; the caller advances by used. On failure used is not
// written and record may hold part of the message, so read them only after true.
bool GamePeerLayout::Decode(const uint8_t *wire, size_t size, size_t *used, std::vector<uint8_t> *record,
                            std::string *why) const {
    size_t at = 0;
    // Reads low byte first and widens with zero bits, so a wire int8 of 0x81 becomes the word
    // 0x00000081. The position moves only when all the bytes are there.
    auto take = [&](size_t bytes, uint32_t *v) {
        if (at + bytes > size)
            return Fail(why, "short");
        *v = 0;
        for (size_t i = 0; i < bytes; ++i)
            *v |= uint32_t(wire[at + i]) << (8 * i);
        at += bytes;
        return true;
    };
    uint32_t count = 0, element = 4, room = 0;
    auto field = [&](const Field &f, uint32_t *group) {
        uint32_t v = 0;
        switch (f.kind) {
        case Kind::kU32:
        case Kind::kInt32:
        case Kind::kInt8:
        case Kind::kInt16:
            if (!take(f.kind == Kind::kInt8 ? 1 : f.kind == Kind::kInt16 ? 2 : 4, &v))
                return false;
            Store32(record, v);
            return true;
        case Kind::k2x32:
        case Kind::k3x32:
            for (int w = 0; w < (f.kind == Kind::k2x32 ? 2 : 3); ++w) {
                if (!take(4, &v))
                    return false;
                Store32(record, v);
            }
            return true;
        case Kind::kWstr: {
            if (!take(2, &v))
                return false;
            // A length equal to the room is refused too, which leaves at least one zero character
            // behind each decoded string.
            if (v >= f.max)
                return Fail(why, "string at its room");
            if (at + 2 * size_t(v) > size)
                return Fail(why, "short");
            const size_t start = record->size();
            record->insert(record->end(), wire + at, wire + at + 2 * size_t(v));
            // Zero padding up to the room puts the next field where the record form expects it: 2
            // characters of a wstr<32 take 4 bytes from the wire and 64 in the record.
            record->resize(start + 2 * size_t(f.max), 0);
            at += 2 * size_t(v);
            return true;
        }
        case Kind::kBlob:
            if (at + f.max > size)
                return Fail(why, "short");
            record->insert(record->end(), wire + at, wire + at + f.max);
            at += f.max;
            return true;
        case Kind::kCount4:
        case Kind::kCount2:
        case Kind::kCount1:
            if (!take(2, &count))
                return false;
            // This bound keeps the data that follows within its room, so the resize there pads the
            // record and does not cut elements off.
            if (count > f.max)
                return Fail(why, "count above its maximum");
            element = GamePeerElementBytes(f.kind);
            room = f.max;
            Store32(record, count);
            return true;
        case Kind::kData: {
            const size_t bytes = size_t(count) * element;
            if (at + bytes > size)
                return Fail(why, "short");
            const size_t start = record->size();
            record->insert(record->end(), wire + at, wire + at + bytes);
            record->resize(start + size_t(room) * element, 0);
            at += bytes;
            return true;
        }
        case Kind::kGroup:
            if (!take(1, group))
                return false;
            if (*group > f.max)
                return Fail(why, "group above its maximum");
            Store32(record, *group);
            return true;
        }
        return false;
    };
    uint32_t code = 0;
    if (!take(2, &code))
        return false;
    if ((code & 0x7FFF) != m_code)  // bit 15 marks a code the sender may repeat
        return Fail(why, "another code");
    // Cleared only once the code matches, so a message with another code leaves record as it was.
    // Storing m_code keeps a set bit 15 out of the record.
    record->clear();
    Store32(record, m_code);
    size_t i = 0;
    uint32_t repetitions = 0;
    for (; i < m_fields.size(); ++i) {
        if (!field(m_fields[i], &repetitions))
            return false;
        if (m_fields[i].kind == Kind::kGroup)
            break;
    }
    for (uint32_t r = 0; i < m_fields.size() && r < repetitions; ++r)
        for (size_t j = i + 1; j < m_fields.size(); ++j)
            if (!field(m_fields[j], nullptr))
                return false;
    *used = at;
    return true;
}

GamePeerRecord &GamePeerRecord::U32(uint32_t v) {
    Store32(&bytes, v);
    return *this;
}

GamePeerRecord &GamePeerRecord::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

// Writes exactly room characters: shorter text is padded with zeros, longer text is cut. Text that
// fills the room leaves no terminating zero, which Encode refuses and EncodeUnchecked sends.
GamePeerRecord &GamePeerRecord::Wstr(const std::u16string &text, uint32_t room) {
    for (uint32_t i = 0; i < room; ++i) {
        const char16_t c = i < text.size() ? text[i] : 0;
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    return *this;
}

// The count word is the real number of elements even when it exceeds room, while only room
// elements are written. That allows a record whose count breaks its maximum.
GamePeerRecord &GamePeerRecord::Array4(const std::vector<uint32_t> &elements, uint32_t room) {
    U32(uint32_t(elements.size()));
    for (uint32_t i = 0; i < room; ++i)
        U32(i < elements.size() ? elements[i] : 0);
    return *this;
}

GamePeerRecord &GamePeerRecord::Bytes(const std::vector<uint8_t> &raw) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
}

// The connection must accept the 22-byte reply before anything is decoded; if it does not, the
// result is 0, the same as for a failed decode.
int GamePeerDeliver(const std::vector<uint8_t> &wire) {
    const uint8_t seed[20] = {9};
    MsgConn *conn = MsgConnCreate(nullptr, 0, nullptr, 0, nullptr, 20, seed);
    uint8_t reply[22] = {1, 22};
    if (MsgConnReceive(conn, reply, 22, nullptr) != 1) {
        MsgConnDestroy(conn, 0, 0);
        return 0;
    }
    // The reader points straight into wire without a copy, so wire must stay alive and unchanged
    // until MsgConnDecode returns.
    conn->reader.next = wire.data();
    conn->reader.end = wire.data() + wire.size();
    const int ok = MsgConnDecode(conn, nullptr);
    MsgConnDestroy(conn, 0, 0);
    return ok;
}

bool GamePeerCollectSends(uint32_t protocol, const std::function<void(MsgConn *)> &send, std::vector<uint8_t> *plain,
                          std::string *why) {
    MsgPeer peer(protocol);
    peer.Run({MsgPeerDrain()});
    {
        MsgPeerClient client(protocol);
        if (!client.Connect(peer.Address()) || !client.WaitFor([&] { return !client.keyCodes.empty(); }))
            return Fail(why, "no keyed connection");
        // Sending and flushing share one With call, so what send left pending is flushed before
        // DestroyConn.
        client.With([&](MsgConn *conn) {
            send(conn);
            MsgConnFlushPending(conn);
        });
        client.DestroyConn();
        client.Close();
    }
    // The outcome is kept until the workers are stopped, so they stop whether or not the peer
    // finished in time.
    const bool done = peer.Wait(10000);
    ExeIoStopWorkers(kPlatInfinite);
    if (!done || !peer.Ok())
        return Fail(why, done ? peer.Error() : "the peer did not finish");
    plain->assign(peer.PlainIn().begin(), peer.PlainIn().end());
    return true;
}

// Messages are appended to sent as they decode, so after a failure it still holds those before the
// bad one.
bool GamePeerSplitSends(const std::vector<uint8_t> &plain, uint32_t first,
                        const std::function<const GamePeerLayout *(uint32_t)> &layout, std::vector<GamePeerSent> *sent,
                        std::string *why) {
    // Drops bit 15 as Decode does: the bytes 05 81 read as 0x8105 and give code 0x105.
    auto codeAt = [&](size_t at) { return uint32_t(plain[at] | (plain[at + 1] & 0x7F) << 8); };
    size_t at = 0;
    // Steps byte by byte over whatever precedes the first wanted code. If that code is missing,
    // one byte remains and the final check fails, while an empty plain succeeds with no messages.
    while (at + 1 < plain.size() && codeAt(at) != first)
        ++at;
    for (; at + 1 < plain.size();) {
        GamePeerSent one{codeAt(at), {}};
        const GamePeerLayout *l = layout(one.code);
        if (!l)
            return Fail(why, "no layout for code " + std::to_string(one.code));
        size_t used = 0;
        std::string whyNot;
        if (!l->Decode(&plain[at], plain.size() - at, &used, &one.record, &whyNot))
            return Fail(why, "code " + std::to_string(one.code) + ": " + whyNot);
        sent->push_back(std::move(one));
        at += used;
    }
    // The loop needs two bytes for a code, so a single leftover byte ends up here.
    if (at != plain.size())
        return Fail(why, "a byte after the last message");
    return true;
}
