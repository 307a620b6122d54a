// The built-in impostor material: a material file ("QMAT" version 4) of a
// GRMT and a GRSN chunk (docs/formats/impostor-material.md). One layer draws
// the view's picture alpha-blended, multiplied by the part colour (the quad's
// share of the instance's alpha in its alpha byte) through texture transform
// 0, which picks the view's rectangle out of its sheet. Fog and haze apply as
// to every world material. The layer is drawn by fixed-function stages (it
// prepares on the Direct3D 8 back end), so no shader chunk is needed.
#include <cstring>
#include <vector>

#include "Base/rtl/ByteReader.h"
#include "Engine/Mdl/MdlImpostorInt.h"

namespace {

void PutTag(std::vector<uint8_t> *out, const char *tag, uint32_t size) {
    ByteWriteTag(out, tag);
    ByteWriteU32(out, size);
}

// File-side values (the material reader converts them).
constexpr uint8_t kSortTranslucent = 8;     // sort order 11, drawn after the opaque world
constexpr uint16_t kFlagTranslucent = 0x80;
constexpr uint32_t kOpAlphaBlend = 6;
constexpr uint32_t kStageMultiply = 0x2, kStageDrawColour = 0x4, kStageDrawAlpha = 0x8, kStageTransform = 0x400;

std::vector<uint8_t> Build() {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'Q', 'M', 'A', 'T'});
    ByteWriteU32(&out, 4);
    // GRMT: one coordinate array, one texture, one transform.
    PutTag(&out, "GRMT", 24);
    out.insert(out.end(), {1, 1, 1, kSortTranslucent, uint8_t(kFlagTranslucent), uint8_t(kFlagTranslucent >> 8), 0, 0});
    for (int level = 0; level < 4; ++level)
        ByteWriteU32(&out, 0x1);
    // GRSN: one layer; each array offset is relative to its own word.
    PutTag(&out, "GRSN", 24 + 5 * 4);
    ByteWriteU32(&out, 1);
    for (uint32_t k = 0; k < 5; ++k)
        ByteWriteU32(&out, 24 + 4 * k - (4 + 4 * k));
    ByteWriteU32(&out, kOpAlphaBlend);
    ByteWriteU32(&out, 0);  // coordinate array 0
    ByteWriteU32(&out, 0);  // transform 0
    ByteWriteU32(&out, kStageMultiply | kStageDrawColour | kStageDrawAlpha | kStageTransform);
    ByteWriteU32(&out, 0);  // texture 0
    return out;
}

}  // namespace

const uint8_t *ImpostorMaterialData(uint32_t *size) {
    static const std::vector<uint8_t> data = Build();
    *size = uint32_t(data.size());
    return data.data();
}
