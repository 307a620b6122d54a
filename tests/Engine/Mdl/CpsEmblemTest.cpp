// Emblems painted from generated backgrounds, symbols, borders and second
// symbols, checked against the numpy painter; and the item icons of the
// user interface: the white stand-in of a composite without geometry, the
// default pair of a model without pictures, and dyed icons.
#include "Engine/Mdl/CpsTextureFixture.h"

#include <map>
#include <set>

#include "Base/rtl/Color.h"
#include "Const/ConstApi.h"

namespace {

// The sizes of the three emblem tables. Valid indices end at 8, 31 and 173, and the out-of-range
// row below uses 9, 32 and 174.
constexpr uint32_t kBackgrounds = 9, kSymbols = 32, kSymbols2 = 174;

ColorShift EmblemShift(uint32_t id) {
    ColorShift s;
    ConstTabardColorByteGetShift(id, &s);
    return s;
}

// One set of pictures feeds both painters: the engine reads it from the archive, the numpy painter
// from the same DXT5 blocks written out as plain files. PutTables has to run before Case, Blocks
// or Coded, because pictures[id] would quietly add an empty picture for an id that was never put.
class CpsEmblemPaint : public CpsTextureFixture {
protected:
    // Every file the emblem tables name, as DXT5 pictures: backgrounds and
    // borders of the emblem texture's size, second symbols of 64 x 64.
    void PutTables() {
        for (uint32_t i = 0; i < kBackgrounds; ++i) {
            const TabardShapeFiles *f = ConstTabardGetShapeFiles(i);
            PutOnce(f->shape, 256, 128, 1, 15);
            PutOnce(f->trim, 256, 128, 0, 15);
        }
        for (uint32_t i = 0; i < kSymbols; ++i)
            PutOnce(ConstTabardGetPatternFile(i), 256, 128, 0, 15);
        for (uint32_t i = 0; i < kSymbols2; ++i)
            PutOnce(ConstTabardGetEmblemFile(i), 64, 64, 0, 15);
    }
    // The tables may name a file more than once, or give 0 where there is none. Both are passed
    // over, so each file is written once and the map keeps the picture that the archive holds.
    void PutOnce(uint32_t id, uint32_t w, uint32_t h, uint32_t alphaFrom, uint32_t alphaTo) {
        if (!id || pictures.count(id))
            return;
        // Blocks of 8 x 8 texels: the half-resolution level is one colour per
        // coded block too.
        pictures[id] = CpsBlockPicture(w, h, id, alphaFrom, alphaTo, 8);
        PutPicture(id, pictures[id], kImgFmtDxt5);
    }
    // A file's level as the painter reads it: its DXT5 blocks.
    std::string Blocks(uint32_t id, uint32_t level) {
        // The file name leaves out the level, so a call for another level overwrites the blocks
        // written before. A case must therefore be painted before the next one is built.
        const CpsPicture &p = pictures[id];
        ImgImage image = MakeImage(p, kImgFmtDxt5);
        // Each level halves both sides: a 256 x 128 picture is 128 x 64 at level 1.
        // ImgCalcLevelSize below takes the full size together with the level and must not be given
        // this halved one.
        const ImgSize size{p.width >> level, p.height >> level};
        const std::string name = "file" + std::to_string(id) + ".dxt5";
        // The stream is a temporary and closes at the end of this statement, so the blocks are on
        // disk before the painter is started.
        std::ofstream(dir.Path() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(image[level]),
                   std::streamsize(ImgCalcLevelSize(kImgFmtDxt5, {p.width, p.height}, level)));
        GrImageDestroy(image);
        std::ostringstream out;
        out << R"({"file": ")" << name << R"(", "format": "dxt5", "width": )" << size.width << R"(, "height": )"
            << size.height << "}";
        return out.str();
    }
    // What a file's level holds once coded.
    CpsPicture Coded(uint32_t id, uint32_t level) {
        // DXT5 loses detail, so a texture read back from the engine can only equal the picture
        // after coding, not the picture that was generated. This codes it and decodes the wanted
        // level to ARGB 8888 for comparison.
        const CpsPicture &p = pictures[id];
        ImgImage image = MakeImage(p, kImgFmtDxt5);
        const ImgSize size{p.width >> level, p.height >> level};
        CpsPicture out{size.width, size.height, std::vector<uint8_t>(size_t(size.width) * size.height * 4)};
        uint8_t *dst[1] = {out.bgra.data()};
        // One level is converted: the target list has a single entry, and the source list is moved
        // on so that it begins at the wanted level.
        GrImageBlt(dst, nullptr, kImgFmtArgb8888, image + level, nullptr, kImgFmtDxt5, size, 1, 0);
        GrImageDestroy(image);
        return out;
    }

    // Writes a JSON array: {4, 7} becomes "[4, 7]", and no values give "[]".
    static std::string List(const std::vector<uint32_t> &v) {
        std::ostringstream out;
        out << "[";
        for (size_t i = 0; i < v.size(); ++i)
            out << (i ? ", " : "") << v[i];
        out << "]";
        return out.str();
    }

    // The painter's case for an emblem painted into a fresh emblem texture.
    std::string Case(uint32_t detail, const CpsEmblem *e, uint32_t team, const CpsPicture &actual) {
        // A set, because these ids become the keys of a JSON object and an emblem may use one
        // colour twice. The list of shifts below keeps its duplicates.
        std::set<uint32_t> colourIds;
        std::vector<ColorShift> shifts;
        if (team) {
            // The record is copied before it is changed, so the table's own team colour stays as
            // it is. The team gives two shifts, its own and one with the brightness lowered by
            // 0.25.
            ColorShift darker = *ConstTeamGetColorRecord(team);
            shifts.push_back(darker);
            darker.brightness -= 0.25f;
            shifts.push_back(darker);
        }
        if (e) {
            for (uint32_t id : {e->backgroundColor, e->symbolColor, e->symbol2Color}) {
                colourIds.insert(id);
                shifts.push_back(EmblemShift(id));
            }
        }
        // One shift for each of the 13 border kinds. All of them are sent whatever border the
        // emblem asks for, even when there is no emblem.
        static const ColorShift kBorders[13] = {
            {0.15f, 0.6f, 0, 0, 1},   {0.15f, 1, 0.8f, 0.65f, 1}, {0.15f, 1, 0.6f, 0.9f, 0.4f},
            {0.15f, 0.9f, 0, 0.9f, 0.35f}, {0.15f, 1, 3.8f, 0.8f, 0.5f}, {0.15f, 0.8f, 2.2f, 0.6f, 0.7f},
            {0.15f, 0.5f, 5, 1, 0.2f}, {0.15f, 1, 0.5f, 0.8f, 0.7f},  {0.15f, 0, 0, 0, 0},
            {0.3f, 0.8f, 0, 0, 1},    {0.15f, 1, 5.8f, 0.7f, 0.6f}, {0.3f, 1, 0, 0, 1},
            {0.9f, 1, 2.8f, 0.9f, 1}};
        for (const ColorShift &s : kBorders)
            shifts.push_back(s);

        std::vector<uint32_t> symbols, symbols2;
        std::ostringstream json;
        // What is absent is written as null and not left out: team 0 gives a null team_shift, and
        // a missing emblem gives a null emblem with an empty colours object.
        json << R"({"kind": "emblem", "quantize": true, "detail": )" << detail << R"(, "emblem_width": 256, "team": )"
             << team << R"(, "team_shift": )" << (team ? Shift(*ConstTeamGetColorRecord(team)) : "null")
             << R"(, "emblem": )";
        if (e)
            json << List({e->backgroundColor, e->symbolColor, e->symbol2Color, e->background, e->symbol, e->symbol2,
                          e->border});
        else
            json << "null";
        json << R"(, "colours": {)";
        bool first = true;
        for (uint32_t id : colourIds) {
            json << (first ? "" : ", ") << '"' << id << R"(": )" << Shift(EmblemShift(id));
            first = false;
        }
        json << R"(}, "matrices": [)";
        for (size_t i = 0; i < shifts.size(); ++i)
            json << (i ? ", " : "") << MatrixEntry(shifts[i]);
        json << R"(], "tables": {"backgrounds": [)";
        // The emblem's indices are sent as they stand, together with the whole tables. The painter
        // picks the files itself, so the fall-back to entry 0 is checked too and not worked out
        // here for it.
        for (uint32_t i = 0; i < kBackgrounds; ++i) {
            const TabardShapeFiles *f = ConstTabardGetShapeFiles(i);
            json << (i ? ", " : "") << List({f->shape, f->trim});
        }
        for (uint32_t i = 0; i < kSymbols; ++i)
            symbols.push_back(ConstTabardGetPatternFile(i));
        for (uint32_t i = 0; i < kSymbols2; ++i)
            symbols2.push_back(ConstTabardGetEmblemFile(i));
        json << R"(], "symbols": )" << List(symbols) << R"(, "symbols2": )" << List(symbols2) << R"(}, "images": {)";
        // The flag was used up by the colours. Without this the first image would be preceded by a
        // comma and the JSON would not parse.
        first = true;
        // Every picture is sent at the level that matches the detail, so at detail 1 the painter
        // starts from half-sized parts as well.
        for (const auto &[id, picture] : pictures) {
            json << (first ? "" : ", ") << '"' << id << R"(": )"
                 << Blocks(id, detail);
            first = false;
        }
        json << R"(}, "actual": [)"
             << Raw("actual.bin", actual) << "]}";
        return json.str();
    }

    std::map<uint32_t, CpsPicture> pictures;
};

TEST_F(CpsEmblemPaint, EmblemsEqualTheNumpyCompositeOfTheirParts) {
    PutTables();
    struct Row {
        const char *what;
        uint32_t detail;
        // Tells "no emblem" from an emblem of zeros: when false, a null pointer is passed and the
        // emblem field is ignored.
        bool hasEmblem;
        CpsEmblem emblem;
        uint32_t team;
    };
    // The numbers are the three colours, then background, symbol, second symbol and border: the
    // third row has background 4, symbol 11, second symbol 100 and border 5. In the fourth row the
    // first three indices equal their tables' sizes, one past the last entry, while border 13 is
    // the highest kind there is.
    const Row rows[] = {
        {"a team colour alone: background 0 only", 0, false, {}, 3},
        {"an emblem without a border", 0, true, {0x35, 0x82, 0xC9, 2, 5, 7, 0}, 0},
        {"an emblem in team colours with a border", 0, true, {0x10, 0x20, 0x4E, 4, 11, 100, 5}, 2},
        {"indices beyond the tables take entry 0", 0, true, {0x7A, 0xF3, 0x01, 9, 32, 174, 13}, 0},
        {"half resolution from the full files", 1, true, {0x21, 0x99, 0xE7, 1, 3, 50, 1}, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        HGrTexture texture = Keep(CpsCreateEmblemTexture(r.detail));
        CpsDrawEmblem(texture, r.detail, r.hasEmblem ? &r.emblem : nullptr, r.team);
        const CpsPicture actual = Pixels(texture);
        // 32768 pixels at detail 0 and 8192 at detail 1. The painter's answer must name this
        // number, so a comparison that covered only part of the picture would not pass.
        const uint32_t pixels = (256u >> r.detail) * (128u >> r.detail);
        EXPECT_EQ(Paint(Case(r.detail, r.hasEmblem ? &r.emblem : nullptr, r.team, actual), "emblem"),
                  "ok " + std::to_string(pixels) + "\n");
    }
}

// The cached parts are shared by all emblems. If painting recoloured them in place, the next
// emblem using the same part would start from colours that were already shifted.
TEST_F(CpsEmblemPaint, PaintingLeavesTheCachedPartsAsTheirFilesHoldThem) {
    PutTables();
    const CpsEmblem e{0x35, 0x82, 0xC9, 2, 5, 7, 4};
    HGrTexture texture = Keep(CpsCreateEmblemTexture(0));
    CpsDrawEmblem(texture, 0, &e, 0);
    // These are the files that the emblem above selects: background 2 with its trim, symbol 5 and
    // second symbol 7. Its border is not 0, so that the trim is used as well.
    for (uint32_t id : {ConstTabardGetShapeFiles(2)->shape, ConstTabardGetShapeFiles(2)->trim,
                        ConstTabardGetPatternFile(5), ConstTabardGetEmblemFile(7)}) {
        HGrTexture cached = Keep(CpsTextureCacheGet(id, 0, nullptr));
        EXPECT_EQ(Pixels(cached).bgra, Coded(id, 0).bgra) << id;
    }
}

TEST_F(CpsEmblemPaint, AnEmblemNeedsATeamOrARecordAndABorderKindItKnows) {
    PutTables();
    HGrTexture texture = Keep(CpsCreateEmblemTexture(0));
    // With neither an emblem record nor a team there is no colour to paint with, so the call is
    // refused.
    EXPECT_ASSERTS(CpsDrawEmblem(texture, 0, nullptr, 0));
    // Another guild's record with an unknown border draws without a border.
    const CpsEmblem unknown{0x35, 0x82, 0xC9, 2, 5, 7, 14};
    // The same emblem with border 0 gives the expected picture. Each of the two goes into a fresh
    // texture, so equal pixels mean that kind 14 left nothing of a border behind.
    CpsEmblem none = unknown;
    none.border = 0;
    HGrTexture other = Keep(CpsCreateEmblemTexture(0));
    LogCapture log;
    CpsDrawEmblem(texture, 0, &unknown, 0);
    CpsDrawEmblem(other, 0, &none, 0);
    EXPECT_NE(log.Take().find("border kind 14 out of range"), std::string::npos);
    EXPECT_EQ(Pixels(texture).bgra, Pixels(other).bgra);
}

// ---------------------------------------------------------------------------
// Item icons
// ---------------------------------------------------------------------------
constexpr uint32_t kDataFile = 0x9100;
// The file ids looked up for the picture and the dye mask of a model that has none of its own.
constexpr uint32_t kDefaultImage = 54560, kDefaultMask = 54561;

// Builds a small composite data file: one byte for the race rows, then the words with their low
// byte first. Words({0, 14u << 22}) gives nine bytes, the last four being 00 00 80 03.
std::vector<uint8_t> Words(const std::vector<uint32_t> &words) {
    std::vector<uint8_t> out = {0};  // no race rows
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

// Alpha is compared as well, so the icon must be opaque. A picture without any pixels does not
// count as white, so a failed read cannot pass.
bool AllWhite(const CpsPicture &p) {
    for (uint8_t b : p.bgra)
        if (b != 0xFF)
            return false;
    return !p.bgra.empty();
}

using CpsIcon = CpsTextureFixture;

// A 64 x 64 picture of one opaque colour and a mask that lets the dye in on
// its right half only.
void HalfMaskedPair(CpsPicture *image, CpsPicture *mask) {
    *image = CpsPicture{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
    *mask = *image;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // The bytes are in the order blue, green, red, alpha, which is also the order of the
            // bgr values in the dye test below.
            const uint8_t px[4] = {0x60, 0xA0, 0x30, 0xFF};
            memcpy(image->At(x, y), px, 4);
            // Only the mask's alpha is set; its colours stay 0. The edge at 32 is a multiple of
            // the 4-texel DXT block, so no coded block mixes the two halves.
            mask->At(x, y)[3] = x < 32 ? 0 : 0xFF;
        }
    }
}

TEST_F(CpsIcon, ACompositeWithoutGeometryGetsAWhiteIconNamingTheId) {
    // Record 1: an item composite (class 14) with no files at all.
    Put(kDataFile, Words({0, 14u << 22}));
    CpsDataLoad(kDataFile);
    LogCapture log;
    // Flag 4 makes the 1 a composite id; without it the number would be taken for a file id.
    HGrTexture icon = Keep(LoadUiTexture(1, 4, 0, 0));
    ASSERT_TRUE(icon);
    EXPECT_EQ(SizeOf(icon).width, 4u);
    EXPECT_EQ(SizeOf(icon).height, 4u);
    EXPECT_TRUE(AllWhite(Pixels(icon)));
    EXPECT_NE(log.Take().find("LoadUiTexture(): Composite 1 does not have geometry."), std::string::npos);
    // A plain file id of 0 is answered the same way; as a composite id it is
    // refused.
    EXPECT_TRUE(AllWhite(Pixels(Keep(CpsLoadUiTextureFlags(0, 0)))));
    EXPECT_ASSERTS(CpsLoadUiTextureFlags(0, 4));
    EXPECT_ASSERTS(CpsLoadUiTexture(0));
}

// Knows item 77 only, whose file number is composite 1 because of kCpsItemComposite. For other
// items it returns 0 and leaves the output alone.
uint32_t CompositeItem(uint32_t itemId, CpsItemData *out) {
    if (itemId != 77)
        return 0;
    *out = CpsItemData{1, 0, 0, 0, 0, kCpsItemComposite};
    return 1;
}

TEST_F(CpsIcon, AnItemsIconFollowsItsDataToItsCompositesGeometry) {
    Put(kDataFile, Words({0, 14u << 22}));
    CpsDataLoad(kDataFile);
    CpsClientQueries queries;
    queries.itemGetData = CompositeItem;
    CpsSetClientQueries(queries);
    LogCapture log;
    // Item 77 leads through the query to composite 1, which has no geometry. The message with id 1
    // shows that the item's data was followed, since a white icon alone would look the same for an
    // unknown item.
    EXPECT_TRUE(AllWhite(Pixels(Keep(CpsLoadItemUiTexture(77)))));
    EXPECT_NE(log.Take().find("LoadUiTexture(): Composite 1 does not have geometry."), std::string::npos);
    // An item the world state does not know has no file: white, id 0.
    EXPECT_TRUE(AllWhite(Pixels(Keep(CpsLoadItemUiTexture(78)))));
    EXPECT_NE(log.Take().find("LoadUiTexture(): Composite 0 does not have geometry."), std::string::npos);
    // An empty set takes CompositeItem out again, so item 0 is refused with no query to ask.
    CpsSetClientQueries(CpsClientQueries{});
    EXPECT_ASSERTS(CpsLoadItemUiTexture(0));
}

TEST_F(CpsIcon, AModelWithoutPicturesShowsTheDefaultPairDyedThroughItsMask) {
    // The default image: one colour, opaque; its mask lets the dye in on the
    // right half only.
    CpsPicture image, mask;
    HalfMaskedPair(&image, &mask);
    PutPicture(kDefaultImage, image, kImgFmtDxt5);
    PutPicture(kDefaultMask, mask, kImgFmtDxt5);
    constexpr uint32_t kModel = 0x9200;  // no such model file

    LogCapture log;
    HGrTexture plain = Keep(CpsLoadUiTexture(kModel));
    // The coded default image is kept as the reference for the last check, where naming no dye
    // must give these very pixels again.
    const CpsPicture imageCoded = Pixels(plain);
    ASSERT_EQ(FormatOf(plain), kImgFmtDxt5);
    ASSERT_EQ(imageCoded.bgra.size(), size_t(64) * 64 * 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(imageCoded.bgra[c], image.bgra[c], 8) << c;
    EXPECT_NE(log.Take().find("LoadUiTexture(): Model (fileId = 0x9200) missing ui texture."), std::string::npos);

    // An item colour (a packed colour, no dye flag) that moves the image's
    // colour well away.
    const double bgr[3] = {0x60, 0xA0, 0x30};
    uint32_t dye = 0;
    const uint32_t part = 0;
    double want[3] = {};
    // The first value that moves the colour far enough is taken. A total change over the three
    // channels of 40 or less could be lost in the coding tolerance. The largest possible total is
    // 159 + 160 + 207 = 526, so the upper limit keeps out results that are clamped nearly
    // everywhere.
    for (uint32_t value : {0x3C5A7E91u, 0x9171A0C3u, 0x11223344u, 0xF0E0D0C0u, 0x5A5A5A5Au}) {
        ColorShift shift;
        ConstItemColorGet(value, 0, part, &shift);
        ImgColorMatrix m;
        // The order matters: each call adds to the matrix built so far, and matrix products do not
        // commute. Hue before brightness would predict another colour.
        ImgColorMatrixIdentity(&m);
        ImgColorMatrixBrightnessContrast(&m, shift.brightness, shift.contrast);
        ImgColorMatrixHueSaturation(&m, shift.hue, shift.saturation, shift.value);
        double moved = 0;
        for (int r = 0; r < 3; ++r) {
            // Each row holds three factors for blue, green and red and then an offset on the 0 to
            // 255 scale; the next line clamps the sum to that range.
            const double x = m.m[4 * r] * bgr[0] + m.m[4 * r + 1] * bgr[1] + m.m[4 * r + 2] * bgr[2] + m.m[4 * r + 3];
            want[r] = x < 0 ? 0 : x > 255 ? 255 : x;
            moved += std::abs(want[r] - bgr[r]);
        }
        if (moved > 40 && moved < 500) {
            dye = value;
            break;
        }
    }
    ASSERT_NE(dye, 0u) << "no colour of the list changes the image";
    HGrTexture dyed = Keep(LoadUiTexture(kModel, 0, dye, part));
    // The undyed icon keeps the DXT5 of its file, while the dyed one is a newly drawn DXT3
    // texture, which also shows that the dye took the drawing path.
    EXPECT_EQ(FormatOf(dyed), kImgFmtDxt3);
    EXPECT_EQ(SizeOf(dyed).width, 64u);
    CpsPicture got = Pixels(dyed);
    // Blue and red have five bits in RGB 565, a step of about 8, and green has six, a step of
    // about 4. The dyed half is allowed 2 more for the matrix arithmetic.
    const double steps[3] = {8, 4, 8};  // one RGB 565 step and 2 more
    for (int c = 0; c < 3; ++c) {
        // The two samples lie well inside the halves: x = 8 is where the mask's alpha is 0, x = 48
        // where it is 0xFF.
        EXPECT_NEAR(got.At(8, 8)[c], bgr[c], steps[c]) << "undyed half, channel " << c;
        EXPECT_NEAR(got.At(48, 8)[c], want[c], steps[c] + 2) << "dyed half, channel " << c;
    }
    // No dye named: the image itself.
    EXPECT_EQ(Pixels(Keep(CpsLoadUiTextureDyed(kModel, 0, 0, 0))).bgra, imageCoded.bgra);
}

TEST_F(CpsIcon, APictureWhoseFormatTakesNoMaskIsDrawnWithoutStoppingAndSaysWhy) {
    // A downloaded model whose picture and dye mask are both ARGB 8888: no
    // converter keeps an ARGB 8888 picture's colour while taking the mask's
    // alpha.
    constexpr uint32_t kModel = 0x9300;
    CpsPicture image, mask;
    HalfMaskedPair(&image, &mask);
    // The picture and its mask share the model's file id and differ in the last argument, 1 for
    // the picture and 12 for the mask.
    PutPicture(kModel, image, kImgFmtArgb8888, 1);
    PutPicture(kModel, mask, kImgFmtArgb8888, 12);

    LogCapture log;
    HGrTexture plain = Keep(CpsLoadUiTexture(kModel));
    ASSERT_EQ(SizeOf(plain).width, 64u);  // waits for the file's data
    ASSERT_EQ(FormatOf(plain), kImgFmtArgb8888);
    HGrTexture icon = nullptr;
    // The missing conversion must show in the log alone; the call has to return a texture that can
    // still be read.
    ASSERT_NO_THROW(icon = Keep(LoadUiTexture(kModel, 0, 0x3C5A7E91u, 0)));
    CpsPicture got;
    ASSERT_NO_THROW(got = Pixels(icon));
    EXPECT_NE(log.Take().find("ProcessBlt(): No conversion from format 0 into format 0 with blit flags 4"),
              std::string::npos);
    // The icon is whole: the picture's size, opaque wherever the picture is.
    ASSERT_EQ(got.width, 64u);
    ASSERT_EQ(got.height, 64u);
    // Every seventh texel from 0 to 63 gives ten samples each way, on both halves of the mask and
    // in the far corner. Only the alpha is checked, since the colour is not promised when the
    // conversion is missing.
    for (uint32_t y = 0; y < 64; y += 7)
        for (uint32_t x = 0; x < 64; x += 7)
            EXPECT_EQ(got.At(x, y)[3], 0xFF) << x << "," << y;
}

}  // namespace
