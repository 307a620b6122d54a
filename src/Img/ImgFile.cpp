// The image file lists: the readers in probe order, the writers by
// extension, and the raw writer, which has no format of its own.
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsPath.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Str.h"
#include "Img/ImgApi.h"

namespace {

// The reader list wants one probe and one read signature; these two fit the
// own format's and DDS's routines to it.
void QtexRead(const uint8_t *data, size_t bytes, ImgFormat format, ImgSize size, uint32_t levelCount,
              uint8_t *const *levels, uint32_t *palette) {
    ImgQtexRead(data, bytes, format, size, levelCount, levels, palette);
}

bool DdsProbe(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size, uint32_t *levelCount) {
    uint32_t kind;  // the list reads every kind as a 2D texture
    return ImgDdsProbe(data, bytes, format, size, levelCount, &kind);
}

// Probe order: the formats with a magic number first, TGA, which has none,
// last.
constexpr ImgFileReader kReaders[] = {
    {"QTEX", ImgQtexProbe, QtexRead}, {"DDS", DdsProbe, ImgDdsRead}, {"BMP", ImgBmpProbe, ImgBmpRead},
    {"DCX", ImgDcxProbe, ImgDcxRead}, {"PCX", ImgPcxProbe, ImgPcxRead}, {"PSD", ImgPsdProbe, ImgPsdRead},
    {"TGA", ImgTgaProbe, ImgTgaRead},
};

// Extensions compared in this order.
constexpr ImgFileWriter kWriters[] = {
    {u"qtex", ImgQtexWrite}, {u"qttx", ImgQttxWrite}, {u"bmp", ImgBmpWrite}, {u"dcx", ImgDcxWrite},
    {u"dds", ImgDdsWrite},   {u"jpg", ImgJpegWrite},  {u"pcx", ImgPcxWrite},   {u"psd", ImgPsdWrite}, {u"raw", ImgRawWrite},
    {u"rle", ImgRleWrite},   {u"tga", ImgTgaWrite},
};

}  // namespace

const ImgFileReader *ImgFileReaders(uint32_t *count) {
    *count = uint32_t(sizeof(kReaders) / sizeof(kReaders[0]));
    return kReaders;
}

const ImgFileReader *ImgFileFindReader(const uint8_t *data, size_t bytes, ImgFormat *format, ImgSize *size,
                                       uint32_t *levelCount) {
    if (!data || !bytes)
        return nullptr;
    for (const ImgFileReader &r : kReaders)
        if (r.probe(data, bytes, format, size, levelCount))
            return &r;
    return nullptr;
}

const char16_t *ImgFileExtension(const char16_t *name) {
    const char16_t *dot = OsPathFindExt(name);
    return *dot == u'.' ? dot + 1 : OsPathFindFileName(name);
}

const ImgFileWriter *ImgFileFindWriter(const char16_t *name) {
    if (!name)
        return nullptr;
    const char16_t *ext = ImgFileExtension(name);
    for (const ImgFileWriter &w : kWriters)
        if (StrCompareNoCaseW(ext, w.extension) == 0)
            return &w;
    return nullptr;
}

namespace {

bool Paletted(ImgFormat format) {
    return ImgFmtGetFlags(format) & IMG_FMT_PALETTED;
}

// A palettized image read without a palette out becomes ARGB 8888 when any
// entry is not opaque, else RGB 888.
ImgImage Depalettize(ImgImage image, const uint32_t *palette, ImgSize dimensions, uint32_t levels,
                     ImgFormat *format, uint32_t *path) {
    const ImgFormat to = ImgPalHasAlpha(palette) ? kImgFmtArgb8888 : kImgFmtRgb888;
    ImgImage converted = ImgCreate(to, dimensions, 0, nullptr);
    *path = ImgBltConvertLevels(converted, nullptr, to, image, palette, kImgFmtP8, dimensions, levels, 0);
    ImgDestroy(image);
    *format = to;
    return converted;
}

}  // namespace

int ImgFileReadMemory(uint32_t size, const void *data, ImgImage *image, uint32_t **palette, ImgFormat *format,
                      ImgSize *dimensions, uint32_t *levelCount, uint32_t *depalettizePath) {
    ASSERTMSG(!palette || image, "ImgFile: palette wanted without the image");
    if (image)
        *image = nullptr;
    if (palette)
        *palette = nullptr;
    if (format)
        *format = kImgFmtNone;
    if (dimensions)
        *dimensions = {0, 0};
    if (levelCount)
        *levelCount = 0;
    if (depalettizePath)
        *depalettizePath = 0;
    if (!size || !data)
        return 0;

    ImgFormat f;
    ImgSize d;
    uint32_t levels;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    const ImgFileReader *reader = ImgFileFindReader(bytes, size, &f, &d, &levels);
    if (!reader)
        return 0;

    ImgImage decoded = nullptr;
    uint32_t *pal = nullptr;
    if (image || (format && Paletted(f))) {
        decoded = ImgCreate(f, d, 0, &pal);
        reader->read(bytes, size, f, d, levels, decoded, pal);
        if (Paletted(f) && !palette) {
            uint32_t path = 0;
            decoded = Depalettize(decoded, pal, d, levels, &f, &path);
            pal = nullptr;
            if (depalettizePath)
                *depalettizePath = path;
        }
    }
    if (image)
        *image = decoded;
    else
        ImgDestroy(decoded);
    if (palette)
        *palette = pal;
    if (format)
        *format = f;
    if (dimensions)
        *dimensions = d;
    if (levelCount)
        *levelCount = levels;
    return 1;
}

int ImgFileWriteMemory(const char16_t *name, const uint8_t *const *image, const uint32_t *palette, ImgFormat format,
                       ImgSize dimensions, uint32_t levelCount, CArray<uint8_t> *output) {
    ArrayTruncate(output, 0);
    output->step = 0x10000;
    const ImgFileWriter *writer = ImgFileFindWriter(name);
    if (!writer)
        return 0;
    return writer->write(image, palette, format, dimensions, levelCount, output) ? 1 : 0;
}

bool ImgRawWrite(const uint8_t *const *levels, const uint32_t *, ImgFormat format, ImgSize size,
                 uint32_t levelCount, CArray<uint8_t> *out) {
    if ((ImgFmtGetFlags(format) & IMG_FMT_PALETTED) || levelCount != 1)
        return false;
    // The level's own size, so a level of part blocks is written whole.
    const uint64_t bytes = ImgCalcLevelSize(format, size, 0);
    ASSERTMSG(bytes <= kMemMaxRequest, "ImgFile: raw level too large");
    ArrayTruncate(out, 0);
    ArrayGrow(out, uint32_t(bytes), uint32_t(bytes));
    if (bytes)
        memcpy(out->data, levels[0], size_t(bytes));
    return true;
}
