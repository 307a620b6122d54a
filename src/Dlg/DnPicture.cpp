// The downloader windows' built-in pictures: DXT1 blocks inside compressed
// blocks, decoded once on first use.
#include <cstring>

#include "Base/compress/CmpApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsSys.h"
#include "Base/rtl/Log.h"
#include "Img/ImgApi.h"
#include "Dlg/DnDlg.h"

namespace {

// Turns a table of packed picture data into 4-byte pixels on demand and keeps the result for later
// calls. DnPictureGet picks the table entry, unpacks it into a temporary block buffer, lets
// DnDxt1Decode expand that into a pixel buffer, and frees the blocks. Results and failures are
// both remembered in g_decoded, so each picture is attempted once.
struct Stored {
    uint32_t width;
    uint32_t height;
    // Size of the DXT1 blocks, half a byte per pixel: 460 x 136 needs 31280 bytes.
    uint32_t unpackedSize;
    const uint8_t *stored;
    uint32_t storedSize;
};

// The picture list is included twice, first to define one byte array per picture, then to build
// the table that refers to them.
#define PICTURE(name, w, h, unpacked, ...) constexpr uint8_t name##Bytes[] = {__VA_ARGS__};
#include "Dlg/DnPictures.inc"
#undef PICTURE

// Indexed by DnPictureId, so the order of entries in the list must match the enum.
const Stored kStored[kDnPictureCount] = {
#define PICTURE(name, w, h, unpacked, ...) {w, h, unpacked, name##Bytes, sizeof name##Bytes},
#include "Dlg/DnPictures.inc"
#undef PICTURE
};

struct Decoded {
    // Kept apart from the picture so that a failed attempt is remembered as well as a success.
    bool tried = false;
    DnPicture picture = {};
};
// Callers receive pointers into this array, and the pixel buffers are not freed here, so a
// returned picture stays valid.
Decoded g_decoded[kDnPictureCount];

}  // namespace

void DnDxt1Decode(const uint8_t *blocks, uint32_t width, uint32_t height, uint8_t *out) {
    ASSERT(blocks && out && width % 4 == 0 && height % 4 == 0);
    const uint8_t *b = blocks;
    uint32_t texels[16];
    for (uint32_t by = 0; by < height; by += 4)
        for (uint32_t bx = 0; bx < width; bx += 4, b += 8) {
            ImgDxtDecodeBlock(texels, b, kImgDxtAlphaNone, kImgDxtColorPlain);
            for (uint32_t i = 0; i < 16; ++i) {
                // A transparent texel is all zero, colour included.
                const uint32_t c = texels[i] >> 24 ? texels[i] : 0;
                // Texel i lies i / 4 rows down and i % 4 columns across in its block. With width
                // 512, by 4, bx 8 and i 6, that is row 5, column 10, byte offset 10280.
                uint8_t *p = out + (size_t(by + i / 4) * width + bx + i % 4) * 4;
                p[0] = uint8_t(c);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c >> 16);
                p[3] = uint8_t(c >> 24);
            }
        }
}

const DnPicture *DnPictureGet(DnPictureId id) {
    ASSERTMSG(id < kDnPictureCount, "DnCtl: no such picture");
    // Both the code page and the language must match. The id is replaced before the lookup, so the
    // two logos have separate entries.
    if (id == kDnPictureLogo && OsGetCodePageClass() == kOsCodePageChineseTrad &&
        OsGetUserLanguage() == kLangChineseTraditional)
        id = kDnPictureLogoTall;
    Decoded &d = g_decoded[id];
    if (!d.tried) {
        d.tried = true;
        const Stored &s = kStored[id];
        // The data is built in, but its sizes are still checked before use.
        if (s.width % 4 || s.height % 4 || s.unpackedSize != s.width * s.height / 2) {
            // tried is already set, so later calls skip the work and return null through the final
            // test.
            LogPrintf(2, "DnPicture: picture %u has a bad size", id);
            return nullptr;
        }
        auto *blocks = static_cast<uint8_t *>(MEM_ALLOC(s.unpackedSize, 0));
        if (CmpDecompress(blocks, s.unpackedSize, s.stored, s.storedSize, nullptr, 0)) {
            auto *pixels = static_cast<uint8_t *>(MEM_ALLOC(size_t(s.width) * s.height * 4, 0));
            DnDxt1Decode(blocks, s.width, s.height, pixels);
            d.picture = {s.width, s.height, pixels};
        } else {
            LogPrintf(2, "DnPicture: picture %u is corrupt", id);
        }
        MemFree(blocks);
    }
    return d.picture.pixels ? &d.picture : nullptr;
}
