/*
 * Writes a message by walking a layout's field descriptors and drawing each field's content from a
 * byte source. The code goes first, then Fields writes the rest, calling itself for the
 * repetitions of a group. The same layout and the same source bytes give the same message.
 */
#include "GamePeerWire.h"

namespace {

// Low byte first: 0x1a8 in 2 bytes gives A8 01.
void Put(MsgPeerBytes *out, uint32_t value, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
        out->push_back(uint8_t(value >> (8 * i)));
}

void Number(const std::function<uint32_t()> &next, MsgPeerBytes *out, uint32_t bytes) {
    if (bytes != 4) {
        for (uint32_t i = 0; i < bytes; ++i)
            out->push_back(uint8_t(next()));
        return;
    }
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
        v |= (next() & 0xFF) << (8 * i);
    // Bytes 12 34 56 A5 from the source become the number 0x12.
    Put(out, (v >> 24) == 0xA5 ? (v & 0xFF) : v, 4);
}

// The fields of layout from n on; a group's fields again for each
// repetition.
void Fields(const MsgLayout &layout, uint32_t n, const std::function<uint32_t()> &next, MsgPeerBytes *out) {
    // Indexed by the field type, so these four types must keep the values 0 to 3 in this order.
    static const uint32_t kWordBytes[] = {4, 4, 8, 12};
    uint32_t arrayBytes = 0;
    for (; n < layout.count; ++n) {
        const MsgFieldDesc d = layout.desc[n];
        const uint32_t type = MsgFieldTypeOf(d), shift = MsgFieldShiftOf(d), max = MsgFieldSizeOf(d);
        switch (type) {
        case kMsgFieldU32:
        case kMsgFieldU32b:
        case kMsgFieldU64:
        case kMsgFieldU96:
            for (uint32_t i = 0; i < kWordBytes[type]; i += 4)
                Number(next, out, 4);
            break;
        case kMsgFieldInt:
        case kMsgFieldInt2:
            Number(next, out, max);
            break;
        case kMsgFieldBlob:
        case kMsgFieldBlob2:
            for (uint32_t i = 0; i < max; ++i)
                out->push_back(uint8_t(next()));
            break;
        case kMsgFieldCount: {
            // With max 4, byte 13 gives 13 % 5 = 3.
            const uint32_t c = (next() & 0xFF) % (max + 1);
            Put(out, c, 2);
            // Remembered for the array that follows: 3 elements with shift 2 are 12 bytes.
            arrayBytes = c << shift;
            break;
        }
        case kMsgFieldArray:
        case kMsgFieldArray2:
            for (uint32_t i = 0; i < arrayBytes; ++i)
                out->push_back(uint8_t(next()));
            break;
        case kMsgFieldString: {
            // The length stays below max; a max of 0 draws nothing.
            const uint32_t units = max ? (next() & 0xFF) % max : 0;
            Put(out, units, 2);
            for (uint32_t i = 0; i < units; ++i) {
                const uint32_t b = next() & 0xFF;
                // Byte 27 gives 'B'; from 0xC0 up, a second byte is drawn for the low half.
                Put(out, b < 0xC0 ? u'A' + b % 26 : (b << 8 | (next() & 0xFF)), 2);
            }
            break;
        }
        case kMsgFieldGroup: {
            const uint32_t g = (next() & 0xFF) % (max + 1);
            Put(out, g, 1);
            for (uint32_t r = 0; r < g; ++r)
                Fields(layout, n + 1, next, out);
            // The calls above have already written the remaining fields.
            return;
        }
        default:
            return;
        }
    }
}

}  // namespace

MsgPeerBytes GamePeerWireMessage(const MsgLayout &layout, const std::function<uint32_t()> &nextByte) {
    MsgPeerBytes out;
    Put(&out, layout.desc[0], 2);
    Fields(layout, 1, nextByte, &out);
    return out;
}
