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
