// The composite texture tests' world: a recording graphics back end, a
// temporary archive as the default one, images put into it as DDS files,
// the pixels of a texture read back as ARGB 8888, and the numpy painter of
// composite textures (cps_texture_model.py) run over a case.
#pragma once

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/CpsInt.h"
#include "Img/ImgApi.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

// Level 0 of an image as ARGB 8888 bytes (blue, green, red, alpha), rows
// from the top.
struct CpsPicture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgra;

    uint8_t *At(uint32_t x, uint32_t y) { return &bgra[(size_t(y) * width + x) * 4]; }
};

// Pixels a block-compressed texture holds closely: every block of side
// texels (4 or more) one RGB 565 colour and one alpha, a multiple of 17 (one
// of the blend's sixteen levels) from level alphaFrom to alphaTo.
inline CpsPicture CpsBlockPicture(uint32_t width, uint32_t height, uint32_t seed, uint32_t alphaFrom = 0,
                                  uint32_t alphaTo = 15, uint32_t side = 4) {
    std::mt19937 rng(seed);
    CpsPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (uint32_t by = 0; by < height; by += side) {
        for (uint32_t bx = 0; bx < width; bx += side) {
            const uint32_t r5 = rng() % 32, g6 = rng() % 64, b5 = rng() % 32;
            const uint8_t px[4] = {uint8_t(b5 << 3 | b5 >> 2), uint8_t(g6 << 2 | g6 >> 4), uint8_t(r5 << 3 | r5 >> 2),
                                   uint8_t(17 * (alphaFrom + rng() % (alphaTo - alphaFrom + 1)))};
            for (uint32_t y = by; y < by + side && y < height; ++y)
                for (uint32_t x = bx; x < bx + side && x < width; ++x)
                    memcpy(p.At(x, y), px, 4);
        }
    }
    return p;
}

// Any ARGB 8888 pixels, alpha in the blend's sixteen levels.
inline CpsPicture CpsNoisePicture(uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 rng(seed);
    CpsPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (size_t i = 0; i < p.bgra.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            p.bgra[i + c] = uint8_t(rng());
        p.bgra[i + 3] = uint8_t(17 * (rng() % 16));
    }
    return p;
}

class CpsTextureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        GrTextureSetUpdateBudget(0);
        const std::u16string path = ProgramPath(dir.Path() + "/Vd.dat");
        uint32_t error = 0;
        archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
    }
    void TearDown() override {
        for (HGrTexture t : kept)
            HandleClose(HandleOf(t));
        // The data tables, client queries and caches as at start.
        CpsResetForTest();
        CpsTextureCacheEmpty();
        CpsSetRegionsForTest(nullptr);
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        HandleClose(HandleOf(device));
        GrTextureSetUpdateBudget(1);
        GrDdiResetForTest();
        GrRecorder::ForType(kDdiTypeDx8) = nullptr;
        GrIdResetForTest();
    }

    void Put(uint32_t id, const std::vector<uint8_t> &bytes, uint8_t stream = 0) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // A full-chain image in the format from the picture's level 0; level k
    // takes every 2^k-th texel, so a picture of blocks of 8 texels keeps its
    // blocks at level 1.
    static ImgImage MakeImage(const CpsPicture &p, ImgFormat format) {
        const ImgSize size{p.width, p.height};
        ImgImage argb = GrImageCreate(kImgFmtArgb8888, size, 0, nullptr);
        const uint32_t levels = GrImageLevelCount(size);
        for (uint32_t k = 0; k < levels; ++k) {
            const uint32_t w = p.width >> k ? p.width >> k : 1, h = p.height >> k ? p.height >> k : 1;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    memcpy(argb[k] + (size_t(y) * w + x) * 4, &p.bgra[(size_t(y << k) * p.width + (x << k)) * 4], 4);
        }
        ImgImage out = GrImageCreate(format, size, 0, nullptr);
        GrImageBlt(out, nullptr, format, argb, nullptr, kImgFmtArgb8888, size, 0, 0);
        GrImageDestroy(argb);
        return out;
    }
    // The picture as a DDS file of the whole chain, in archive file id (in
    // the given stream of it).
    void PutPicture(uint32_t id, const CpsPicture &p, ImgFormat format, uint8_t stream = 0) {
        ImgImage image = MakeImage(p, format);
        CArray<uint8_t> bytes;
        ASSERT_TRUE(GrImageWriteBuffer(&bytes, u"dds", image, nullptr, format, {p.width, p.height}, 0));
        GrImageDestroy(image);
        Put(id, std::vector<uint8_t>(bytes.data, bytes.data + bytes.count), stream);
    }
    // An editable texture holding the picture in the format.
    HGrTexture Texture(const CpsPicture &p, ImgFormat format) {
        ImgImage image = MakeImage(p, format);
        HGrTexture t = GrTextureCreate(image, format, {p.width, p.height}, GrImageLevelCount({p.width, p.height}),
                                       GR_TEX_EDITABLE | GR_TEX_TAKE_IMAGE);
        return Keep(t);
    }
    HGrTexture Keep(HGrTexture t) {
        if (t)
            kept.push_back(t);
        return t;
    }
    // Runs the texture loads and queued level operations (the archive reads
    // a file in the background, so passes go on until the texture has its
    // data, within a generous time: a count of passes alone ran out before
    // the loader's thread got a turn on a busy machine).
    static void Settle(HGrTexture t = nullptr) {
        for (int i = 0; i < 40; ++i)
            GrTextureFrameUpdate();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (t && !Data(t)->IsReady() && std::chrono::steady_clock::now() < limit) {
            GrTextureFrameUpdate();
            std::this_thread::yield();
        }
    }
    static CIGrTexture2dData *Data(HGrTexture t) { return GrTexture2dResolve(t, nullptr); }
    // A level of a texture as ARGB 8888.
    static CpsPicture Pixels(HGrTexture t, uint32_t level = 0) {
        Settle(t);
        CIGrTexture2dData *d = Data(t);
        ImgFormat format = kImgFmtNone;
        ImgSize size{0, 0};
        const uint8_t *p = d->GetLevel(level, &format, &size);
        CpsPicture out{size.width, size.height, {}};
        if (!p)
            return out;
        out.bgra.resize(size_t(size.width) * size.height * 4);
        uint8_t *dst[1] = {out.bgra.data()};
        const uint8_t *src[1] = {p};
        GrImageBlt(dst, nullptr, kImgFmtArgb8888, src, nullptr, format, size, 1, 0);
        return out;
    }
    // What the texture's data is made as (a blank texture describes itself as
    // the placeholder until its first copy).
    static ImgFormat FormatOf(HGrTexture t) {
        Settle();
        return Data(t)->format;
    }
    // A texture read from a file is made on the loader's threads: wait until
    // it is ready, or its size reads 0 on a busy machine.
    static ImgSize SizeOf(HGrTexture t) {
        Settle(t);
        return Data(t)->size;
    }
    static uint32_t LevelsOf(HGrTexture t) {
        Settle(t);
        return Data(t)->levelCount;
    }

    // Writes a picture for the numpy painter; returns its JSON entry.
    std::string Raw(const std::string &name, const CpsPicture &p) {
        std::ofstream(dir.Path() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(p.bgra.data()), std::streamsize(p.bgra.size()));
        std::ostringstream out;
        out << R"({"file": ")" << name << R"(", "width": )" << p.width << R"(, "height": )" << p.height << "}";
        return out.str();
    }
    // Colour-adjustment matrices the core builds for five values, as the
    // painter's list entry.
    static std::string MatrixEntry(const ColorShift &s) {
        ImgColorMatrix m;
        ImgColorMatrixIdentity(&m);
        if (s.brightness != 0.0f || s.contrast != 1.0f)
            ImgColorMatrixBrightnessContrast(&m, s.brightness, s.contrast);
        if (s.hue != 0.0f || s.saturation != 1.0f || s.value != 1.0f)
            ImgColorMatrixHueSaturation(&m, s.hue, s.saturation, s.value);
        std::ostringstream out;
        out.precision(9);
        out << "[" << Shift(s) << ", [";
        for (int i = 0; i < 12; ++i)
            out << (i ? ", " : "") << m.m[i];
        out << "]]";
        return out.str();
    }
    static std::string Shift(const ColorShift &s) {
        std::ostringstream out;
        out.precision(9);
        out << "[" << s.brightness << ", " << s.contrast << ", " << s.hue << ", " << s.saturation << ", " << s.value
            << "]";
        return out.str();
    }
    // Runs the painter over the case; "ok N" when every pixel agrees.
    std::string Paint(const std::string &caseJson, const std::string &name) {
        const std::string path = dir.Path() + "/" + name + ".json";
        std::ofstream(path) << caseJson;
        const std::string script = VdSourcePath("/tests/Engine/Mdl/cps_texture_model.py");
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + path);
        return run.output;
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    TempDir dir;
    HArchive archive = nullptr;
    std::vector<HGrTexture> kept;
};
