// Cursors and icons from monochrome planes or mask and colour bitmaps, kept
// as argb pixels that a host window layer shows.
#include <cstring>
#include <vector>

#include "Platform/PlatWindow.h"
#include "Platform/PlatWindowHost.h"
#include "Platform/PlatWindowPriv.h"

// Builds cursor images as 32-bit argb pixels, either straight from two monochrome planes or from a
// mask bitmap with an optional colour bitmap. A PlatBitmap is only raw input: the creating
// functions copy what they need out of it, so it may be deleted once the cursor exists. A
// monochrome icon is passed on to PlatCreateCursor, while a coloured one is converted here pixel
// by pixel. Cursors and bitmaps are heap objects that the caller gives back through
// PlatDestroyCursor and PlatDeleteObject.
struct PlatBitmap {
    int32_t width;
    int32_t height;
    uint32_t bitsPerPixel;
    size_t pitch;
    std::vector<uint8_t> bits;
};

struct PlatCursor {
    int32_t width;
    int32_t height;
    int32_t hotX;
    int32_t hotY;
    std::vector<uint32_t> argb;
};

namespace {

constexpr int32_t kMaxSide = 256;  // larger images are no cursors

// Bytes in a row padded to a 16-bit boundary: 17 pixels at 1 bit give (17 + 15) / 16 * 2 = 4, and
// 16 pixels give 2.
size_t Pitch16(int32_t width, uint32_t bitsPerPixel) {
    return (static_cast<size_t>(width) * bitsPerPixel + 15) / 16 * 2;
}

// The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20.
bool Bit(const uint8_t *plane, size_t pitch, int32_t x, int32_t y) {
    return plane[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) / 8] & (0x80 >> (x & 7));
}

}  // namespace

// Both planes must hold Pitch16(width, 1) * height bytes, rows top-down. AND 1 with XOR 0 becomes
// transparent, AND 0 with XOR 1 white, and AND 0 with XOR 0 opaque black.
PlatCursor *PlatCreateCursor(int32_t hotX, int32_t hotY, int32_t width, int32_t height, const void *andPlane,
                             const void *xorPlane) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !andPlane || !xorPlane)
        return nullptr;
    auto *cursor = new PlatCursor{width, height, hotX, hotY, std::vector<uint32_t>(size_t(width) * height)};
    const size_t pitch = Pitch16(width, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool a = Bit(static_cast<const uint8_t *>(andPlane), pitch, x, y);
            const bool o = Bit(static_cast<const uint8_t *>(xorPlane), pitch, x, y);
            // AND 1 XOR 1 inverts the screen on Win32: shown as black here.
            cursor->argb[size_t(y) * width + x] = a && !o ? 0 : (!a && o) ? 0xFFFFFFFFu : 0xFF000000u;
        }
    return cursor;
}

PlatBitmap *PlatCreateBitmap(int32_t width, int32_t height, uint32_t planes, uint32_t bitsPerPixel,
                             const void *bits) {
    // The height may be twice the cursor limit because a monochrome icon's mask stacks its AND and
    // XOR planes in one bitmap.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > 2 * kMaxSide || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 16 && bitsPerPixel != 32))
        return nullptr;
    const size_t pitch = Pitch16(width, bitsPerPixel);
    auto *bitmap = new PlatBitmap{width, height, bitsPerPixel, pitch, std::vector<uint8_t>(pitch * height)};
    // Without bits the pixels stay zero from the vector; otherwise the source must hold pitch *
    // height bytes with rows padded as in Pitch16.
    if (bits)
        memcpy(bitmap->bits.data(), bits, bitmap->bits.size());
    return bitmap;
}

bool PlatDeleteObject(PlatBitmap *bitmap) {
    delete bitmap;
    return bitmap != nullptr;
}

PlatCursor *PlatCreateIconIndirect(const PlatIconInfo *info) {
    if (!info || !info->hbmMask || info->hbmMask->bitsPerPixel != 1)
        return nullptr;
    const PlatBitmap &mask = *info->hbmMask;
    const PlatBitmap *color = info->hbmColor;
    const int32_t width = mask.width;
    // Without a colour bitmap the mask's upper half is the AND plane and its lower half the XOR
    // plane: a 32 x 64 mask makes a 32 x 32 cursor whose XOR plane starts at byte 4 * 32 = 128.
    const int32_t height = color ? mask.height : mask.height / 2;
    if (height <= 0 || (color && (color->width != width || color->height != height || color->bitsPerPixel == 1)))
        return nullptr;
    // Icons ignore the given hotspot and take their centre.
    const int32_t hotX = info->fIcon ? width / 2 : static_cast<int32_t>(info->xHotspot);
    const int32_t hotY = info->fIcon ? height / 2 : static_cast<int32_t>(info->yHotspot);
    if (!color)
        return PlatCreateCursor(hotX, hotY, width, height, mask.bits.data(), mask.bits.data() + mask.pitch * height);
    auto *cursor = new PlatCursor{width, height, hotX, hotY, std::vector<uint32_t>(size_t(width) * height)};
    // If the fourth byte is zero in every 32-bit pixel, the bitmap carries no alpha, and taking it
    // literally would make the whole image invisible. The mask then decides; a single nonzero byte
    // makes the alpha channel count and the mask is ignored.
    bool anyAlpha = false;
    if (color->bitsPerPixel == 32)
        for (size_t i = 3; i < color->bits.size(); i += 4)
            anyAlpha = anyAlpha || color->bits[i];
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *row = color->bits.data() + size_t(y) * color->pitch;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb;
            uint32_t alpha;
            if (color->bitsPerPixel == 32) {
                const uint8_t *p = row + size_t(x) * 4;
                rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                alpha = anyAlpha ? p[3] : (Bit(mask.bits.data(), mask.pitch, x, y) ? 0 : 255);
            } else {
                const uint32_t v = row[size_t(x) * 2] | uint32_t(row[size_t(x) * 2 + 1]) << 8;
                const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                // Widens 5-6-5 colour to 8 bits by repeating the top bits, so that full intensity
                // stays full: 31 becomes 248 | 7 = 255 and 63 becomes 252 | 3 = 255.
                rgb = ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
                alpha = Bit(mask.bits.data(), mask.pitch, x, y) ? 0 : 255;
            }
            // Transparent pixels drop their colour too, so they have the same value 0 as in
            // PlatCreateCursor.
            cursor->argb[size_t(y) * width + x] = alpha ? (alpha << 24 | rgb) : 0;
        }
    }
    return cursor;
}

bool PlatDestroyCursor(PlatCursor *cursor) {
    if (!cursor)
        return false;
    // Must come before the delete, while the pointer still refers to a live cursor.
    PlatWindowForgetCursor(cursor);
    delete cursor;
    return true;
}

// argb points into the cursor's own pixels, width * height of them without row padding, and is
// valid until PlatDestroyCursor. For a null cursor the outputs are left untouched.
bool PlatCursorImage(PlatCursor *cursor, int32_t *width, int32_t *height, int32_t *hotX, int32_t *hotY,
                     const uint32_t **argb) {
    if (!cursor)
        return false;
    *width = cursor->width;
    *height = cursor->height;
    *hotX = cursor->hotX;
    *hotY = cursor->hotY;
    *argb = cursor->argb.data();
    return true;
}
