// Cluster models: small decoration models whose single geoset and single
// texture a caller batches into static models of its own (the zones' ground
// cover). The load hands out a reference on each model's geoset and one
// texture per distinct texture file, and lets the shared records go at once.
//
// Thread rules: the game's event context's thread only.
#include <string>
#include <vector>

#include "Base/os/OsPath.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

constexpr uint32_t kPathChars = 520;
constexpr uint32_t kTwoSided = 0x80;        // the graphics core's "disable culling" material flag
constexpr uint32_t kOpaqueLayer = 0x40000;  // the only stage flag a cluster stage may carry
constexpr uint32_t kClusterOp = 7;          // the texture blended by the draw colour's alpha
constexpr uint32_t kClusterTextureFlags = 2;

bool HasParts(const MdlMeshRecord *m) {
    return !m->geosets.empty() || m->cloudCount || !m->clothRecords.empty() || m->lightningCount || m->streakCount;
}

// One distinct texture: its name, and the directory it is looked up in
// (the model's for a relative name, else the name's own).
struct TextureKey {
    const char16_t *texture;
    std::u16string directory;
};

std::u16string DirectoryOf(const char16_t *path) {
    char16_t dir[kPathChars];
    if (!PathGetDir(dir, path, kPathChars))
        return std::u16string();
    return dir;
}

uint32_t FindOrAddTexture(std::vector<TextureKey> *keys, const char16_t *model, const char16_t *texture) {
    const char16_t *source = OsPathIsRelative(texture) ? model : texture;
    std::u16string directory = DirectoryOf(source);
    for (uint32_t i = 0; i < keys->size(); ++i) {
        const TextureKey &k = (*keys)[i];
        if (k.directory.size() == directory.size() && StrCompareNoCaseW(k.texture, texture) == 0 &&
            StrCompareNoCaseW(k.directory.c_str(), directory.c_str()) == 0)
            return i;
    }
    keys->push_back(TextureKey{texture, std::move(directory)});
    return uint32_t(keys->size() - 1);
}

}  // namespace

uint32_t GetClusterInfo(const MdlMeshRecord *mesh, const char16_t **modelName, const char16_t **textureName) {
    ASSERTMSG(mesh && modelName && textureName, "GetClusterInfo: arguments required");
    // One blend group too: the batch places each copy rigidly.
    bool ok = mesh->geosets.size() == 1 && mesh->geosets[0].groupCount <= 1 &&
              mesh->materials.size() + mesh->shaderMaterials.size() == 1 && mesh->header &&
              LeU32(mesh->header + 32) == 0 && !mesh->textureNames.names.empty();
    bool culling = false;
    if (ok && !mesh->materials.empty()) {
        const MdlMaterial &material = mesh->materials[0];
        const MdlStage *stage = material.stageCount ? &mesh->stages[material.firstStage] : nullptr;
        ok = !(material.blend & ~kTwoSided) && stage && !(stage->flags & ~kOpaqueLayer) && stage->op == kClusterOp;
        culling = !(material.blend & kTwoSided);
    }
    const std::u16string shown = MdlDisplayName(mesh->name.c_str());
    if (!ok) {
        LogPrintf(2, "Model: GetClusterInfo failed on '%S' %s", shown.c_str(), "(undefined)");
        *modelName = nullptr;
        *textureName = nullptr;
        return 0;
    }
    if (culling)
        LogPrintf(1, "ClusterModel '%S' doesn't use GR_MATERIAL_DISABLE_CULLING", shown.c_str());
    *modelName = mesh->name.c_str();
    *textureName = mesh->textureNames.names[0];
    return 1;
}

void ModelLoadClusters(uint32_t count, const FileName *names, const ModelClusterOut &out) {
    ASSERTMSG(count >= 1 && names && out.geosets && out.textureCount && out.textureIndex && out.textures && out.flags,
              "ModelLoadClusters: arguments required");
    std::vector<MdlMeshRecord *> meshes(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        HFile file = MdlOpenBloated(names[i], kFileRead);
        if (!file)
            continue;
        MdlMeshRecord *mesh = nullptr;
        MdlLoad(names[i], &mesh, nullptr, nullptr);
        HandleClose(HandleOf(file));
        if (!mesh)
            continue;
        MdlRecordUse(mesh);
        if (!HasParts(mesh)) {
            MdlRecordRelease(mesh, true);
            continue;
        }
        meshes[i] = mesh;
    }

    std::vector<TextureKey> keys;
    for (uint32_t i = 0; i < count; ++i) {
        out.geosets[i] = nullptr;
        out.textureIndex[i] = 0;
        MdlMeshRecord *mesh = meshes[i];
        if (!mesh)
            continue;
        const char16_t *model = nullptr, *texture = nullptr;
        if (!GetClusterInfo(mesh, &model, &texture))
            continue;
        ASSERTMSG(mesh->geosets.size() == 1, "a cluster model has one geoset part");
        // Geometry the graphics core cannot draw fails as the instance
        // build would fail it.
        if (mesh->built.empty() && !MdlGeosetDataFits(mesh->geosets[0])) {
            MdlLoadReportError(mesh->name.c_str(), kMdlErrGeosets);
            continue;
        }
        MdlCreateGeosets(mesh);
        if (!mesh->built.empty() && mesh->built[0])
            out.geosets[i] = HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(mesh->built[0])));
        const uint32_t before = uint32_t(keys.size());
        const uint32_t index = FindOrAddTexture(&keys, model, texture);
        if (index == before)
            out.textures[index] = MdlTexLoadStageTexture(model, texture, 0, kClusterTextureFlags);
        out.textureIndex[i] = index;
        out.flags[i] = ((mesh->flags & kMdlMeshFlagFile1000) ? 1u : 0u) | ((mesh->geosets[0].format & 0x300) ? 2u : 0u);
    }
    *out.textureCount = uint32_t(keys.size());
    for (uint32_t i = uint32_t(keys.size()); i < count; ++i)
        out.textures[i] = nullptr;
    for (MdlMeshRecord *mesh : meshes) {
        if (mesh)
            MdlRecordRelease(mesh, true);
    }
}
