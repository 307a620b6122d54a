// The chat filter's inside: its word lists, the reading of filter files and
// the host it reaches the world through (replaced by the tests and the fuzz
// target).
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Client/Chat/CtApi.h"

// Match kinds of a list entry.
inline constexpr char16_t kCtFilterWholeWord = u'w';
inline constexpr char16_t kCtFilterAnywhere = u'a';
// Room for one word with its terminator: longer keys are cut to fit.
inline constexpr uint32_t kCtFilterWordRoom = 128;
// A filter file larger than this is not read.
inline constexpr uint32_t kCtFilterFileMaxBytes = 1u << 20;
// The message-of-the-day file of the data archive.
inline constexpr uint32_t kCtFilterMotdFileId = 10;
// The user file is looked at no more often than this.
inline constexpr uint32_t kCtFilterCheckMs = 1000;

// A word list: entries {kind, the word's characters, 0}, then one 0.
struct CtFilterList {
    CArray<char16_t> units;
};

// A censor list and a suppress list read from one file.
struct CtFilterPair {
    CtFilterList censor;
    CtFilterList suppress;
};

struct CtFilterHost {
    uint32_t (*now)();
    // Writes the user folder (empty when unknown). out holds outChars.
    void (*getUserFolder)(char16_t *out, uint32_t outChars);
    // The whole file: 1 with its bytes and last write time, 0 when it cannot
    // be opened for reading (missing, not a regular file, too large).
    uint32_t (*readFile)(FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime);
};

namespace ICtFilter {

// Rebuilds both lists of pair from a profile file's bytes (any bytes: what
// cannot be read leaves them empty, each ended by its 0).
void ParseLists(const void *bytes, uint32_t size, CtFilterPair *pair);
// Applies the suppress list, then the censor list; true when suppressed.
bool ApplyPair(const CtFilterPair &pair, char16_t *text);
// The real host: TimeGetMs, InGetUserFolder and the file layer.
uint32_t ReadFileReal(FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime);

}  // namespace ICtFilter

// Replaces the host (null: the real one) and forgets every loaded list.
void CtFilterSetHost(const CtFilterHost *host);
