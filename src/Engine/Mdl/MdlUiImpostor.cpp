// UI impostor images: the two pre-rendered pictures of a type-5 model file
// (an item's icon and a second picture, its dye mask) as textures. Archive
// models keep them in streams 1 and 12, unpacked from the compact stream on
// first use; a model on disk carries the first one in chunk 4003 behind a
// 16-byte head.
//
// Thread rules: the game's event context's thread only.
#include <cstring>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/ByteReader.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kHeadSize = 16;
constexpr ImgSize kPlaceholderSize{4, 4};
// Both colours white in the three-colour order with every index 3: the
// placeholder shows transparent black, so a caller's own substitute or the
// frame behind it shows through.
constexpr uint8_t kPlaceholderBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool PowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

HGrTexture Placeholder() {
    ImgImage block = GrImageCreate(kImgFmtDxt1, kPlaceholderSize, 1, nullptr);
    if (!block)
        return nullptr;
    memcpy(block[0], kPlaceholderBlock, sizeof kPlaceholderBlock);
    HGrTexture t = GrTextureCreate(block, kImgFmtDxt1, kPlaceholderSize, 1, GR_TEX_EDITABLE);
    GrImageDestroy(block);
    return t;
}

// The picture of a disk model's chunk 4003; null when the head is not the
// expected one, the placeholder when the picture does not decode.
HGrTexture FromChunk(const uint8_t *chunk, uint32_t size, uint32_t flags) {
    if (size < kHeadSize || LeU32(chunk) != 1 || LeU32(chunk + 8) != 1)
        return nullptr;
    const uint32_t offset = LeU32(chunk + 12);
    if (offset < kHeadSize || offset > size)
        return nullptr;
    ImgImage image = nullptr;
    ImgFormat format = kImgFmtNone;
    ImgSize dimensions{0, 0};
    uint32_t levels = 0;
    GrImageReadMemory(size - offset, chunk + offset, &image, nullptr, &format, &dimensions, &levels);
    // A texture needs power-of-two sides of at least 4, as for texture
    // files; a picture without them counts as undecodable.
    if (image && dimensions.width > 3 && dimensions.height > 3 && PowerOfTwo(dimensions.width) &&
        PowerOfTwo(dimensions.height) && levels)
        return GrTextureCreate(image, format, dimensions, levels, flags | GR_TEX_TAKE_IMAGE);
    if (image)
        GrImageDestroy(image);
    NoOp("MdlImp: load image failed");
    return Placeholder();
}

uint32_t FromArchive(uint32_t id, HGrTexture *first, uint32_t firstFlags, HGrTexture *second,
                     uint32_t secondFlags) {
    if (!FileIdExists(nullptr, id, kMdlStreamUiImpostor) && !IMdlDecompUnpackUiImpostor(id))
        return 0;
    uint32_t filled = 0;
    const struct {
        HGrTexture *out;
        uint32_t flags;
        uint8_t stream;
    } outputs[] = {{first, firstFlags, kMdlStreamUiImpostor}, {second, secondFlags, kMdlStreamUiImpostor2}};
    for (const auto &o : outputs) {
        if (!o.out || !FileIdExists(nullptr, id, o.stream))
            continue;
        char16_t name[4];
        FileIdToNameStream(id, o.stream, name);
        *o.out = GrTextureCreateFromFile(name, o.flags);
        filled += *o.out ? 1 : 0;
    }
    return filled;
}

uint32_t FromDisk(FileName name, HGrTexture *first, uint32_t flags) {
    uint32_t error = 0;
    HFile file = FileOpen(name, kFileRead, &error);
    if (!file)
        return 0;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    if (data && size) {
        const uint8_t type = RiffGetType(size, data);
        HRiff riff = (type == 2 || type == 5) ? RiffOpen(kRiffInPlace, size, data) : nullptr;
        if (riff) {
            uint32_t chunkSize = 0;
            const void *chunk = RiffGetChunk(riff, kMdlChunkUiImpostor, &chunkSize);
            if (chunk) {
                if (first)
                    *first = FromChunk(static_cast<const uint8_t *>(chunk), chunkSize, flags);
                RiffReleaseChunk(riff, kMdlChunkUiImpostor);
            }
            HandleClose(HandleOf(riff));
        }
    }
    if (data)
        FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return first && *first ? 1 : 0;
}

}  // namespace

uint32_t UiImpostorLoad(FileName name, HGrTexture *first, uint32_t firstFlags, HGrTexture *second,
                        uint32_t secondFlags) {
    ASSERTMSG(name, "UiImpostorLoad: no name");
    if (first)
        *first = nullptr;
    if (second)
        *second = nullptr;
    if (!name)
        return 0;
    if (const uint32_t id = FileIdFromName(name))
        return FromArchive(id, first, firstFlags, second, secondFlags);
    return FromDisk(name, first, firstFlags);
}
