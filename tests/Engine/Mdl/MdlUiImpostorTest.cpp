// The user-interface pictures of model files, from the generated type-5
// models of tests/worldgen/model_ui.py: the textures hold the generator's
// pixels, archive models unpack their pictures once, and disk models give
// their first picture, nothing or the placeholder by the head of chunk 4003.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ByteReader.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrRecorder.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string ModelsDir() {
    return std::string(VdWorldgenDir()) + "/models/";
}

Bytes ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture {
    uint32_t width = 0, height = 0;
    Bytes bgra;
};

std::map<std::string, Picture> Pictures() {
    std::map<std::string, Picture> out;
    std::ifstream in(ModelsDir() + "ui_pictures.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        Picture p;
        words >> name >> p.width >> p.height;
        for (uint32_t b; words >> b;)
            p.bgra.push_back(uint8_t(b));
        out[name] = p;
    }
    return out;
}

// A type-5 container of the given chunks.
Bytes Container(const std::vector<std::pair<uint32_t, Bytes>> &chunks) {
    Bytes out = {'f', 'f', 'v', 'r', 5};
    for (const auto &[id, data] : chunks) {
        for (uint32_t v : {id, uint32_t(data.size())})
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// Chunk id of a container image.
Bytes ChunkOf(const Bytes &file, uint32_t wanted) {
    ByteReader in(file.data(), file.size());
    in.Take(5);
    while (in.Has(8)) {
        const uint32_t id = in.U32(), size = in.U32();
        const uint8_t *p = in.Take(size);
        if (!p)
            break;
        if (id == wanted)
            return Bytes(p, p + size);
    }
    return {};
}

constexpr uint32_t kFileId = 0x61234;

class MdlUiImpostor : public ::testing::Test {
protected:
    void SetUp() override {
        device = GrRecordedDeviceOpen(backEnd);
        ASSERT_TRUE(device);
        const std::u16string path = ProgramPath(dir.Path() + "/Vd.dat");
        uint32_t error = 0;
        archive = ArchiveOpen(path.c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        pictures = Pictures();
        ASSERT_EQ(pictures.size(), 2u);
    }
    void TearDown() override {
        for (HGrTexture t : kept)
            HandleClose(HandleOf(t));
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        GrRecordedDeviceClose(device);
    }
    void Put(uint32_t id, uint8_t stream, const Bytes &bytes) {
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    Bytes Stream(uint32_t id, uint8_t stream) {
        uint32_t error = 0, size = 0;
        HFile file = FileOpenStream(nullptr, id, stream, kFileRead, &error);
        if (!file)
            return {};
        void *data = FileReadAll(file, &size);
        Bytes out(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + (data ? size : 0));
        if (data)
            FileFreeData(file, data);
        HandleClose(HandleOf(file));
        return out;
    }
    // Loads through UiImpostorLoad, keeping what it gives for TearDown.
    void Load(FileName name, HGrTexture *first, HGrTexture *second) {
        UiImpostorLoad(name, first, 0x70, second, 2);
        for (HGrTexture *t : {first, second}) {
            if (t && *t)
                kept.push_back(*t);
        }
    }
    // Level 0 of a texture once its file has been read by the load passes
    // (a pass retries a file every tenth time; the caller has read an
    // archive stream whole first, so its bytes are there by then).
    Bytes Pixels(HGrTexture t, ImgFormat *format, ImgSize *size) {
        CIGrTexture2dData *d = GrTexture2dResolve(t, nullptr);
        for (int i = 0; i < 40 && !d->loaded; ++i)
            GrTextureLoadPass();
        const uint8_t *p = d->GetLevel(0, format, size);
        if (!p)
            return {};
        return Bytes(p, p + ImgCalcLevelSize(*format, *size, 0));
    }
    void ExpectPicture(HGrTexture t, const Picture &want) {
        ASSERT_TRUE(t);
        ImgFormat format = kImgFmtNone;
        ImgSize size{0, 0};
        EXPECT_EQ(Pixels(t, &format, &size), want.bgra);
        EXPECT_EQ(format, kImgFmtArgb8888);
        EXPECT_EQ(size.width, want.width);
        EXPECT_EQ(size.height, want.height);
    }

    GrRecorder backEnd;
    HGrDevice device = nullptr;
    TempDir dir;
    HArchive archive = nullptr;
    std::map<std::string, Picture> pictures;
    std::vector<HGrTexture> kept;
};

TEST_F(MdlUiImpostor, ArchivePicturesUnpackOnceIntoTheirStreamsAndHoldTheGeneratorsPixels) {
    const Bytes compact = ReadBytes(ModelsDir() + "ui_archive.compact");
    ASSERT_EQ(compact[4], 5);
    Put(kFileId, 0, compact);
    char16_t name[3];
    FileIdToName(kFileId, name);
    HGrTexture icon = nullptr, mask = nullptr;
    Load(name, &icon, &mask);
    EXPECT_EQ(Stream(kFileId, 1), ChunkOf(compact, 4003));
    EXPECT_EQ(Stream(kFileId, 12), ChunkOf(compact, 4010));
    ExpectPicture(icon, pictures["icon"]);
    ExpectPicture(mask, pictures["mask"]);

    // Stream 1 stands now: a second call reads it and unpacks nothing, so a
    // changed compact stream is not looked at.
    Put(kFileId, 0, Container({{4003, ChunkOf(compact, 4010)}}));
    HGrTexture again = nullptr;
    Load(name, &again, nullptr);
    EXPECT_EQ(Stream(kFileId, 1), ChunkOf(compact, 4003));
    ExpectPicture(again, pictures["icon"]);
}

TEST_F(MdlUiImpostor, ArchiveModelsWithoutPicturesGiveNothing) {
    char16_t name[3];
    // A type-2 model has no pictures: unpacking fails, both outputs null.
    Put(kFileId, 0, ReadBytes(std::string(VdWorldgenDir()) + "/models/world_900010.compact"));
    FileIdToName(kFileId, name);
    HGrTexture first = reinterpret_cast<HGrTexture>(1), second = reinterpret_cast<HGrTexture>(1);
    Load(name, &first, &second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_FALSE(FileIdExists(nullptr, kFileId, 1));

    // No stream 0 at all.
    FileIdToName(kFileId + 1, name);
    first = second = reinterpret_cast<HGrTexture>(1);
    LogCapture log;
    Load(name, &first, &second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);

    // Without chunk 4010 only the first picture exists; an output not asked
    // for is left alone.
    Put(kFileId + 2, 0, ReadBytes(ModelsDir() + "ui_archive_one.compact"));
    FileIdToName(kFileId + 2, name);
    Load(name, &first, &second);
    EXPECT_EQ(Stream(kFileId + 2, 1), ChunkOf(ReadBytes(ModelsDir() + "ui_archive_one.compact"), 4003));
    ExpectPicture(first, pictures["icon"]);
    EXPECT_EQ(second, nullptr);
    HGrTexture only = nullptr;
    Load(name, nullptr, &only);
    EXPECT_EQ(only, nullptr);
}

TEST_F(MdlUiImpostor, DiskModelsGiveTheirPictureNothingOrThePlaceholderByTheHead) {
    enum Want { kNothing, kPicture, kPlaceholder };
    const struct {
        const char *file;
        Want want;
    } cases[] = {
        {"ui_disk", kPicture},
        {"ui_disk_type2", kPicture},
        {"ui_disk_gap", kPicture},               // the offset skips bytes before the picture
        {"ui_disk_type3", kNothing},             // another container type
        {"ui_disk_none", kNothing},              // no chunk 4003
        {"ui_disk_short", kNothing},             // 15 bytes
        {"ui_disk_first", kNothing},             // first head word 2
        {"ui_disk_third", kNothing},             // third head word 0
        {"ui_disk_low", kNothing},               // offset 15
        {"ui_disk_past", kNothing},              // offset past the chunk's end
        {"ui_disk_missing_file", kNothing},
        {"ui_disk_garbage", kPlaceholder},       // bytes no reader takes
        {"ui_disk_empty_picture", kPlaceholder}, // offset at the chunk's end
        {"ui_disk_odd", kPlaceholder},           // a 3 x 4 picture
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::u16string path = ProgramPath(ModelsDir() + c.file + ".mdl");
        HGrTexture first = reinterpret_cast<HGrTexture>(1), second = reinterpret_cast<HGrTexture>(1);
        Load(path.c_str(), &first, &second);
        EXPECT_EQ(second, nullptr) << "a disk model gives its first picture only";
        if (c.want == kNothing) {
            EXPECT_EQ(first, nullptr);
        } else if (c.want == kPicture) {
            ExpectPicture(first, pictures["icon"]);
        } else {
            ASSERT_TRUE(first);
            ImgFormat format = kImgFmtNone;
            ImgSize size{0, 0};
            const Bytes block = Pixels(first, &format, &size);
            EXPECT_EQ(format, kImgFmtDxt1);
            EXPECT_EQ(size.width, 4u);
            EXPECT_EQ(size.height, 4u);
            EXPECT_EQ(block, Bytes(8, 0xFF)) << "transparent black in the three-colour order";
        }
    }
}

}  // namespace
