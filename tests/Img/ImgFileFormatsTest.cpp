// TGA, BMP, PCX, DCX and PSD files written by ImageMagick and Pillow
// (make_imgfile_ref.sh) read through the reader list bit for bit like the
// writing tool's own decoding, and the list rows of those formats.
#include <string>

#include "Img/ImgApi.h"
#include "ImgFileSupport.h"
#include "TestSupport/TestSupport.h"

using namespace imgfile;

// Decode chooses the reader by probing the bytes, copies every level out and frees the image.
// ToRgba then turns each level into the byte order of the dumps, so one comparison serves all five
// formats of the table.
TEST(ImgFileFormats, ToolFilesReadLikeTheToolsDecoding) {
    struct Case {
        const char *file, *reader;
        ImgFormat format;
        uint32_t levels;
    };
    // The format is what the reader reports, not what the file name suggests: im_raw24.tga and
    // im_rgb565.bmp come back as ARGB 8888, pil_top24.tga as RGB 888.
    const Case cases[] = {
        {"im_rle32.tga", "TGA", kImgFmtArgb8888, 1},  {"im_raw32.tga", "TGA", kImgFmtArgb8888, 1},
        {"im_raw24.tga", "TGA", kImgFmtArgb8888, 1},  {"im_pal.tga", "TGA", kImgFmtP8, 1},
        {"im_grey.tga", "TGA", kImgFmtL8, 1},         {"pil_rle32.tga", "TGA", kImgFmtArgb8888, 1},
        {"pil_top24.tga", "TGA", kImgFmtRgb888, 1},   {"pil_pal.tga", "TGA", kImgFmtP8, 1},
        {"pil_grey.tga", "TGA", kImgFmtL8, 1},        {"im_pal8.bmp", "BMP", kImgFmtP8, 1},
        {"im_rle8.bmp", "BMP", kImgFmtP8, 1},         {"im_rgb24.bmp", "BMP", kImgFmtRgb888, 1},
        {"im_argb32.bmp", "BMP", kImgFmtArgb8888, 1}, {"im_rgb565.bmp", "BMP", kImgFmtArgb8888, 1},
        {"pil_rgb.bmp", "BMP", kImgFmtRgb888, 1},     {"pil_pal.bmp", "BMP", kImgFmtP8, 1},
        {"im_rgb.pcx", "PCX", kImgFmtRgb888, 1},      {"im_pal.pcx", "PCX", kImgFmtP8, 1},
        {"pil_rgb.pcx", "PCX", kImgFmtRgb888, 1},     {"pil_pal.pcx", "PCX", kImgFmtP8, 1},
        {"pil_grey.pcx", "PCX", kImgFmtP8, 1},        {"im_pages.dcx", "DCX", kImgFmtRgb888, 3},
        {"im_rle.psd", "PSD", kImgFmtArgb8888, 1},    {"im_raw.psd", "PSD", kImgFmtArgb8888, 1},
        {"im_grey.psd", "PSD", kImgFmtL8, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded d = Decode(ReadData(c.file));
        // Decode returns early without a reader, and the next line would then dereference null.
        // The ASSERT ends the whole test, so later cases do not run.
        ASSERT_NE(d.reader, nullptr);
        EXPECT_STREQ(d.reader->name, c.reader);
        EXPECT_EQ(d.format, c.format);
        // Checked before the loop because c.levels decides the dump names while d.levels bounds
        // the loop.
        ASSERT_EQ(d.levels, c.levels);
        for (uint32_t k = 0; k < d.levels; ++k) {
            // im_pages.dcx gives im_pages.dcx.P0.rgba to .P2.rgba; a file of one level has no page
            // part, as in im_pal.tga.rgba.
            const std::string dump =
                std::string(c.file) + (c.levels > 1 ? ".P" + std::to_string(k) + ".rgba" : ".rgba");
            EXPECT_EQ(ToRgba(d, k), ReadData(dump)) << "level " << k;
        }
    }
}

TEST(ImgFileFormats, ListsHoldEveryFormatInOrder) {
    uint32_t count;
    const ImgFileReader *readers = ImgFileReaders(&count);
    const char *order[] = {"QTEX", "DDS", "BMP", "DCX", "PCX", "PSD", "TGA"};
    // An ASSERT, since a larger count would index past the seven names.
    ASSERT_EQ(count, 7u);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_STREQ(readers[i].name, order[i]);
    struct Case {
        const char16_t *name;
        ImgWriteFn expected;
    };
    // A name without a dot counts as an extension, and the match is exact: jpg has a writer, jpeg
    // has none.
    const Case cases[] = {
        {u"shot.TGA", ImgTgaWrite}, {u"tga", ImgTgaWrite},    {u"a.bmp", ImgBmpWrite}, {u"a.rle", ImgRleWrite},
        {u"a.Pcx", ImgPcxWrite},    {u"a.dcx", ImgDcxWrite},  {u"a.psd", ImgPsdWrite}, {u"a.jpeg", nullptr}, {u"a.jpg", ImgJpegWrite},
    };
    for (const Case &c : cases) {
        const ImgFileWriter *w = ImgFileFindWriter(c.name);
        EXPECT_EQ(w ? w->write : nullptr, c.expected);
    }
}
