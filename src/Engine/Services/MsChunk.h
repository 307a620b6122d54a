// Tagged records: the framing of the records inside every map chunk.
//
// A record is a one-byte tag, in the full forms ("Raw" 0 and "Bloated" 2)
// followed by a u32 payload length, then the payload, little-endian. The
// compact form ("Stripped" 1) has the tag alone, so its readers know each
// record's length from its content. Readers work on a cursor into the chunk
// bytes and an end (one past the last byte); they never read past the end
// and report malformed data by returning 0. Misuse (a tag above 255, a
// length request, patch or skip in the compact form) is a failed assertion.
//
// Thread rules: none; the cursor and the array are the caller's.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"

// The data form of a map chunk (chunk ids carry it, and the framing depends
// on it).
enum MapChunkForm : uint32_t {
    kMapFormRaw = 0,
    kMapFormStripped = 1,
    kMapFormBloated = 2,
};

inline constexpr uint32_t kMsChunkEndTag = 0xff;
inline constexpr uint32_t kMsChunkFullHeader = 5;

// Reads the header of a record that must have tag `tag`. Compact form: 1
// when a byte remains and equals the tag (the byte is consumed either way);
// length must be null. Full forms: consumes the 5-byte header when present
// (also when the tag differs), stores the length when asked and returns 1
// only when the tag matches and the whole payload lies before the end; the
// cursor is left at the payload.
int MsChunkReadTag(uint32_t form, const uint8_t **cursor, const uint8_t *end, uint32_t tag, uint32_t *length);
// The same for any tag, which is stored.
int MsChunkReadAnyTag(uint32_t form, const uint8_t **cursor, const uint8_t *end, uint32_t *tag, uint32_t *length);
// Appends a record header. Full forms: *lengthPos (when given) receives the
// index of the length field, for MsChunkPatchLength. Compact form: the tag
// only; *lengthPos is left as it is.
void MsChunkWriteTag(uint32_t form, uint32_t tag, uint32_t length, uint32_t *lengthPos, CArray<uint8_t> *out);
// Full forms only: the length field at lengthPos becomes the count of bytes
// appended after it.
void MsChunkPatchLength(uint32_t form, uint32_t lengthPos, CArray<uint8_t> *out);
// Full forms only: moves past one whole record; 1 when it ends at or before
// the end (the cursor then lies at or before the end).
int MsChunkSkip(uint32_t form, const uint8_t **cursor, const uint8_t *end);
