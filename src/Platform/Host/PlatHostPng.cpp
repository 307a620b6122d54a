// PNG files for screenshots in tests and tools, through libpng.
#include <png.h>

#include <cstring>

#include "Platform/Host/PlatHost.h"

// Checks the sizes, then hands the pixels to libpng's simplified writer. The limit of 2^20 a side
// keeps the row size within 32 bits, and a row must fit in pitch: an RGBA image 10 wide needs at
// least 40.
bool PlatPngWrite(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch,
                  bool alpha) {
    if (!path || !pixels || width == 0 || height == 0 || width > 1u << 20 || height > 1u << 20 ||
        pitch < width * (alpha ? 4u : 3u))
        return false;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path, 0, pixels, static_cast<png_int_32>(pitch), nullptr);
    png_image_free(&image);
    return ok != 0;
}
