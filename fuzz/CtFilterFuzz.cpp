// The chat filter over any filter files and any line: bytes as the user's
// "ChatFilter.ini" and as the message-of-the-day list, through CtFilterText.
//
// Input: one byte that selects the level (mod 5: 0..4); a 16-bit
// little-endian length and that many bytes of the user file; the same for
// the message-of-the-day file; the rest the line as little-endian UTF-16
// code units (a NUL unit becomes 1, so that the line is one text). Lengths
// past the end take what is left. The filter must stay inside the line (the
// sanitizers watch) and either empty it and answer 1, or keep its length and
// change units only into hyphens and answer 0.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Client/Chat/CtApi.h"
#include "Client/Chat/CtFilterInt.h"

namespace {

struct FuzzFiles {
    const uint8_t *user;
    uint32_t userSize;
    const uint8_t *motd;
    uint32_t motdSize;
};
FuzzFiles g_ctFuzzFiles;

void Check(bool ok) {
    if (!ok)
        abort();
}

uint32_t FuzzNow() {
    return 0;
}

void FuzzUserFolder(char16_t *out, uint32_t) {
    out[0] = u'U';
    out[1] = 0;
}

uint32_t FuzzRead(FileName name, CArray<uint8_t> *bytes, uint64_t *writeTime) {
    const bool motd = FileIdFromName(name) == kCtFilterMotdFileId;
    ArrayAppendBytes(bytes, motd ? g_ctFuzzFiles.motd : g_ctFuzzFiles.user,
                     motd ? g_ctFuzzFiles.motdSize : g_ctFuzzFiles.userSize);
    *writeTime = 1;
    return 1;
}

uint32_t FuzzMotdReady() {
    return 0;
}

// The next length-prefixed field of the input.
const uint8_t *TakeField(const uint8_t **data, size_t *size, uint32_t *fieldSize) {
    size_t length = 0;
    if (*size >= 2) {
        length = (*data)[0] | (*data)[1] << 8;
        *data += 2;
        *size -= 2;
    } else {
        *data += *size;
        *size = 0;
    }
    if (length > *size)
        length = *size;
    const uint8_t *field = *data;
    *data += length;
    *size -= length;
    *fieldSize = static_cast<uint32_t>(length);
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const uint32_t level = data[0] % 5;
    ++data;
    --size;
    g_ctFuzzFiles.user = TakeField(&data, &size, &g_ctFuzzFiles.userSize);
    g_ctFuzzFiles.motd = TakeField(&data, &size, &g_ctFuzzFiles.motdSize);
    const size_t n = size / 2;
    std::vector<char16_t> line(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        line[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        if (line[i] == 0)
            line[i] = 1;
    }

    const CtFilterHost host = {FuzzNow, FuzzUserFolder, FuzzRead};
    CtFilterSetHost(&host);
    CtFilterSetMotdPending(FuzzMotdReady);
    std::vector<char16_t> text = line;
    const uint32_t suppressed = CtFilterText(text.data(), level);
    if (suppressed) {
        Check(text[0] == 0);
    } else {
        Check(text.back() == 0);
        for (size_t i = 0; i < n; ++i)
            Check(text[i] == line[i] || text[i] == u'-');
    }
    CtFilterSetHost(nullptr);
    CtFilterSetMotdPending(nullptr);
    return 0;
}
