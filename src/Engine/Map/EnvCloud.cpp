// The cloud layer: a wide textured disc at each drawn environment's cloud
// height, following the camera across the map, its texture drifting with
// the wind and fading out toward the rim, where the camera nears the layer
// and, through an alpha texture made from the terrain's heights, where high
// ground reaches up into it.
#include <algorithm>
#include <cmath>

#include "Base/rtl/Log.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/EnvSkyInt.h"
#include "Engine/Terrain/TrnApi.h"

namespace {

// Builds and draws up to two cloud models, one for each of the two environments that weigh most at
// the camera's target. The caller empties the weight list each frame, adds and normalises weights,
// then calls EnvCloudUpdate, which trims the list, rebuilds the models when its key changes and
// advances the scroll. EnvCloudRender then sets each model's transforms and strength and appends
// it to the draw list. Models, usesAlpha flags and weights share one index, so a render must see
// the list as the last update left it. The alpha textures are made ahead by EnvCloudBuildAlpha and
// looked up by cloud height.
constexpr uint32_t kRenderClassSky = 4;
constexpr uint32_t kOpReplace = 0, kOpModulate = 13, kOpSelectCurrent = 16;
constexpr uint32_t kPassEndAlphaBlend = 7;
constexpr uint32_t kCloudMaterialFlags = kGrMatNoDepthWrite | kGrMatTwoSided;

// 0 and 1 give 1, 5 gives 8. The second condition stops p at the top bit: one more shift would
// make it 0 and the loop would never end.
uint32_t NextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

void CloseHandle(HHandle h) {
    if (h)
        HandleClose(h);
}

// The alpha texture from the texels: its levels built, then DXT5.
HGrTexture AlphaTexture(const CArray<uint8_t> &alpha, ImgSize size) {
    const uint32_t levels = ImgCalcLevelCount(size);
    ImgImage argb = GrImageCreate(kImgFmtArgb8888, size, levels, nullptr);
    if (!argb)
        return nullptr;
    auto *texels = reinterpret_cast<uint32_t *>(argb[0]);
    // The terrain fade goes in the top byte with white below it. The image must hold at least
    // alpha.count texels, which is so because size and texels come from the same
    // EnvCloudAlphaTexels call.
    for (uint32_t i = 0; i < alpha.count; ++i)
        texels[i] = uint32_t(alpha.data[i]) << 24 | 0x00FFFFFFu;
    if (levels > 1)
        GrImageGenerateMips(argb, nullptr, GrImageMipArgs{kImgFmtArgb8888, size, 1, levels, 0.0f});
    HGrTexture texture = nullptr;
    if (ImgImage dxt = GrImageCreate(kImgFmtDxt5, size, levels, nullptr)) {
        GrImageBlt(dxt, nullptr, kImgFmtDxt5, argb, nullptr, kImgFmtArgb8888, size, levels, 0);
        // The new texture takes over dxt, so just the working image is destroyed below. If dxt
        // can't be made the result stays null and argb is still freed.
        texture = GrTextureCreate(dxt, kImgFmtDxt5, size, levels, GR_TEX_TAKE_IMAGE);
    }
    GrImageDestroy(argb);
    return texture;
}

// Slots are keyed by cloud height alone: environments at one height share the texture made for the
// first of them. Once five different heights are stored, a further one is logged and gets no
// texture, and its layer is drawn without the high ground fade.
void MakeAlpha(EnvCloudLayer *cloud, const TrnTerrain *terrain, const EnvCloudParams &g) {
    uint32_t free = kEnvCloudAlphaSlots;
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) {
        if (cloud->alphaHeight[i] == g.height && cloud->alpha[i])
            return;
        if (cloud->alphaHeight[i] == 0.0f && free == kEnvCloudAlphaSlots)
            free = i;
    }
    if (free == kEnvCloudAlphaSlots) {
        LogPrintf(1, "Maps can have a maximum of %d cloud alpha textures.", int32_t(kEnvCloudAlphaSlots));
        return;
    }
    CArray<uint8_t> texels;
    ImgSize size{0, 0};
    if (!EnvCloudAlphaTexels(terrain, g.height, g.fadeBand, &texels, &size))
        return;
    cloud->alpha[free] = AlphaTexture(texels, size);
    // The height is stored after the texture is known to exist, so a failed attempt leaves the
    // slot free for the next height.
    if (cloud->alpha[free])
        cloud->alphaHeight[free] = g.height;
}

// The exact float comparison works because the stored height was copied from a settings record and
// the record's own height is looked up. Null makes the caller build a material without the alpha
// stage.
HGrTexture AlphaFor(const EnvCloudLayer *cloud, float height) {
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i)
        if (cloud->alpha[i] && cloud->alphaHeight[i] == height)
            return cloud->alpha[i];
    return nullptr;
}

// The layer's stages: the cloud texture's colour; its alpha times the
// model colour's alpha (the layer's strength), times the alpha texture's
// (high ground) when there is one, times the vertex alpha (the rim fade).
HGrMaterial LayerMaterial(HGrTexture texture, HGrTexture alpha) {
    const uint32_t passEnd = kPassEndAlphaBlend;
    const uint32_t n = alpha ? 3 : 2;
    const HGrTexture textures[3] = {texture, alpha, nullptr};
    const uint32_t args[3] = {kGrArgTexColour | kGrArgTexAlpha | kGrArg2DrawAlpha, kGrArgTexAlpha, kGrArgLitAlpha};
    const uint32_t colourOps[3] = {kOpReplace, kOpSelectCurrent, kOpSelectCurrent};
    const uint32_t alphaOps[3] = {kOpModulate, kOpModulate, kOpModulate};
    // The alpha texture is clamped so that parts of the disc beyond the map repeat the map's edge
    // texels and not its far side.
    const uint32_t flags[3] = {kGrStageTransform, kGrStageClampU | kGrStageClampV | kGrStageTransform, 0};
    const int32_t sets[3] = {0, 0, 0};
    // These are the transform slots that EnvCloudRender fills: 0 for the drifting cloud texture, 1
    // for the map's alpha texture, -1 for the stage without a texture.
    const int32_t transforms[3] = {0, 1, -1};
    HGrTexture t[3];
    uint32_t a[3], c[3], al[3], f[3];
    int32_t s[3], tr[3];
    // Without an alpha texture the second row is left out.
    for (uint32_t i = 0, k = 0; i < 3; ++i) {
        if (i == 1 && !alpha)
            continue;
        t[k] = textures[i];
        a[k] = args[i];
        c[k] = colourOps[i];
        al[k] = alphaOps[i];
        f[k] = flags[i];
        s[k] = sets[i];
        tr[k] = transforms[i];
        ++k;
    }
    // k has packed the rows, so without an alpha texture the vertex alpha row moves from stage 2
    // to stage 1 and n is 2.
    return GrMaterialCreateFromStages(1, &passEnd, &n, n, a, t, c, al, f, s, tr, kCloudMaterialFlags, 0);
}

// The material the device accepts: with the alpha texture when it can, else
// without; null when it takes neither.
HGrMaterial PreparedMaterial(HGrTexture texture, HGrTexture alpha, uint32_t *usesAlpha) {
    *usesAlpha = 0;
    // A material that was created but refused by the device is closed before the simpler one is
    // tried. usesAlpha must report which one won, since it decides whether the render sets the
    // second texture transform.
    if (alpha) {
        if (HGrMaterial m = LayerMaterial(texture, alpha)) {
            if (GrDevicePrepareMaterial(nullptr, m)) {
                *usesAlpha = 1;
                return m;
            }
            HandleClose(HandleOf(m));
        }
    }
    if (HGrMaterial m = LayerMaterial(texture, nullptr)) {
        if (GrDevicePrepareMaterial(nullptr, m))
            return m;
        HandleClose(HandleOf(m));
    }
    return nullptr;
}

// The disc has the same shape for every environment, so it is made once and survives model
// rebuilds. If creation fails, the next rebuild tries again.
void EnsureDisc(EnvCloudLayer *cloud) {
    if (cloud->disc)
        return;
    EnvVertex vertices[kEnvDiscVertexCount];
    uint16_t indices[kEnvDiscIndexCount];
    EnvDiscVertices(vertices);
    EnvRingIndices(kEnvDiscRings, indices);
    cloud->disc = GrGeosetCreate(kEnvDiscVertexCount, kEnvVertexFormat, vertices, kEnvDiscIndexCount, indices, 0);
}

void ReleaseModels(EnvCloudLayer *cloud) {
    for (uint32_t i = 0; i < 2; ++i) {
        CloseHandle(HandleOf(cloud->models[i]));
        cloud->models[i] = nullptr;
        cloud->usesAlpha[i] = 0;
    }
}

// Fills models[i] from weights[i]. An entry without a texture name, or for which no material or
// model can be made, keeps a null model, which the render skips.
void RebuildModels(EnvCloudLayer *cloud) {
    ReleaseModels(cloud);
    EnsureDisc(cloud);
    for (uint32_t i = 0; i < cloud->weights.count && i < 2; ++i) {
        const EnvCloudParams &g = EnvParamsOf(cloud->environment, cloud->weights.data[i].index)->cloud;
        if (!g.texture || !*g.texture || !cloud->disc)
            continue;
        HGrTexture texture = GrTextureCreateFromFile(g.texture, 0);
        HGrMaterial m = PreparedMaterial(texture, AlphaFor(cloud, g.height), &cloud->usesAlpha[i]);
        if (m) {
            const HHandle geometry = HandleOf(cloud->disc);
            cloud->models[i] = GrModelCreate(1, &geometry, &m, nullptr, nullptr);
            if (cloud->models[i])
                GrModelSetRenderClass(cloud->models[i], kRenderClassSky);
            else
                cloud->usesAlpha[i] = 0;
            // The material and texture handles belong to this pass and are closed whether or not
            // the model was made.
            HandleClose(HandleOf(m));
        }
        CloseHandle(HandleOf(texture));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry and arithmetic.
// ---------------------------------------------------------------------------
void EnvDiscVertices(EnvVertex *out) {
    constexpr float kTwoPi = 6.28318530717958647692f;
    for (uint32_t k = 0; k < kEnvDiscRings; ++k) {
        // Rings are a sixth of the radius apart and the alpha falls with the square of the
        // distance: ring 3 lies at half the radius with alpha 191, ring 6 at the full radius with
        // alpha 0.
        const float f = float(k) / 6.0f;
        const float radius = f * kEnvDiscRadius;
        const uint32_t alpha = uint32_t((1.0f - f * f) * 255.0f);
        for (uint32_t j = 0; j < kEnvRingVertices; ++j) {
            // In steps of a 23rd of a turn, j = 23 lands on j = 0 again. The texture coordinates
            // reach 0.5 at ring 6, so the disc is one texture unit wide before tiling.
            const float theta = float(j) * (kTwoPi / 23.0f);
            const float c = std::cos(theta), s = std::sin(theta);
            out[k * kEnvRingVertices + j] =
                EnvVertex{radius * c, radius * s, 0.0f, alpha << 24 | 0x00FFFFFFu, c * float(k) / 12.0f,
                          s * float(k) / 12.0f};
        }
    }
}

// Ground below a - band leaves the clouds whole, ground at the cloud height a removes them, with a
// linear ramp between. With a = 1600 and k = 0.25 the band is 800, so ground at 1200 gives 1 - 400
// / 800 = 0.5, stored as 127.
uint32_t EnvCloudAlphaTexel(float h, float a, float k) {
    const float above = -h;  // up is -z
    const float band = 2.0f * a * k;
    const float low = a - band;
    float alpha = 1.0f;
    if (above > low)
        alpha = 1.0f - std::min(1.0f, (above - low) / band);
    return uint32_t(alpha * 255.0f);
}

// The layer fades out as the eye comes within 500 units of its height, from either side. At 250
// units g is 0.5 and its square 0.25, so full opacity and weight give 63. Opacity times weight
// must stay within 0..1, because the result is shifted into a colour's top byte.
uint32_t EnvCloudLayerAlpha(float eyeZ, float a, float opacity, float weight) {
    const float g = std::min(1.0f, std::fabs(-eyeZ - a) * 0.002f);
    return uint32_t(g * g * opacity * weight * 255.0f);
}

// Samples the terrain at about half its resolution: 257 columns round up to 512 and give 256
// texels, 100 give 64. A terrain without samples returns 0 and leaves out and size untouched.
uint32_t EnvCloudAlphaTexels(const TrnTerrain *terrain, float a, float k, CArray<uint8_t> *out, ImgSize *size) {
    uint32_t columns = 0, rows = 0;
    TrnGetSampleSize(terrain, &columns, &rows);
    if (!columns || !rows)
        return 0;
    // A texture side is at least 4 texels.
    const uint32_t w = std::max<uint32_t>(4, NextPowerOfTwo(columns) / 2);
    const uint32_t h = std::max<uint32_t>(4, NextPowerOfTwo(rows) / 2);
    ArrayTruncate(out, 0);
    ArraySetCount(out, w * h, 0);
    for (uint32_t j = 0; j < h; ++j) {
        // The product is taken in 64 bits so that it can't overflow. Each texel reads the one
        // sample at or before its place, without filtering.
        const uint32_t row = std::min<uint32_t>(rows - 1, uint32_t(uint64_t(j) * rows / h));
        for (uint32_t i = 0; i < w; ++i) {
            const uint32_t column = std::min<uint32_t>(columns - 1, uint32_t(uint64_t(i) * columns / w));
            out->data[j * w + i] = uint8_t(EnvCloudAlphaTexel(TrnGetHeight(terrain, column, row), a, k));
        }
    }
    *size = ImgSize{w, h};
    return 1;
}

// ---------------------------------------------------------------------------
// The cloud layer.
// ---------------------------------------------------------------------------
void EnvCloudInit(EnvCloudLayer *cloud, Environment *env) {
    // The rest of the layer must already be zero, as it is in the object EnvAlloc creates. The
    // stale key makes the first update build the models.
    cloud->environment = env;
    cloud->key = -2;
}

void EnvCloudBuildAlpha(EnvCloudLayer *cloud, TrnTerrain *terrain) {
    // The old textures go first, so a second call starts with five free slots. Without a terrain
    // the call just empties them.
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) {
        CloseHandle(HandleOf(cloud->alpha[i]));
        cloud->alpha[i] = nullptr;
        cloud->alphaHeight[i] = 0.0f;
    }
    const Environment *env = cloud->environment;
    auto consider = [&](const EnvParams &p) {
        if ((p.flags & kEnvGroupCloud) && p.cloud.texture && *p.cloud.texture && p.cloud.fadeBand != 0.0f)
            MakeAlpha(cloud, terrain, p.cloud);
    };
    if (terrain) {
        // The default environment comes first and so gets a slot before the regions do. A region
        // that doesn't set the cloud group is passed over, since it shows the default's clouds.
        consider(env->defaultRegion.params);
        for (uint32_t i = 0; i < env->regions.count; ++i)
            consider(env->regions.data[i]->params);
    }
    cloud->key = -2;
}

void EnvCloudAddWeight(EnvCloudLayer *cloud, int32_t index, float weight) {
    EnvWeightsAdd(&cloud->weights, index, weight);
}

void EnvCloudNormalise(EnvCloudLayer *cloud, float total) {
    EnvWeightsScale(&cloud->weights, total);
}

void EnvCloudUpdate(EnvCloudLayer *cloud, float elapsed, const Vec3 &wind) {
    // The trim must come before the key and the rebuild, as there are just two model slots and
    // they are matched to weights by position.
    EnvWeightsKeepTopTwo(&cloud->weights);
    const int32_t key = EnvWeightsKey(cloud->weights);
    if (key != cloud->key) {
        RebuildModels(cloud);
        cloud->key = key;
    }
    // The scroll factor is the weighted mean of the environments in view. With a wind of 1 along
    // x, a factor of 0.5 and 2 seconds elapsed, the offset grows by 0.01. It runs on across
    // rebuilds, so the clouds don't jump when the environment changes.
    float s = 0.0f;
    for (uint32_t i = 0; i < cloud->weights.count; ++i)
        s += cloud->weights.data[i].weight *
             EnvParamsOf(cloud->environment, cloud->weights.data[i].index)->cloud.scrollFactor;
    cloud->scroll[0] += elapsed * wind.x * 0.01f * s;
    cloud->scroll[1] += elapsed * wind.y * 0.01f * s;
}

void EnvCloudRender(EnvCloudLayer *cloud, const Vec3 &eye, CArray<void *> *list) {
    const MapRect &r = cloud->environment->rect;
    const float width = r.maxX - r.minX, height = r.maxY - r.minY;
    for (uint32_t i = 0; i < cloud->weights.count && i < 2; ++i) {
        HGrModel model = cloud->models[i];
        const EnvCloudParams &g = EnvParamsOf(cloud->environment, cloud->weights.data[i].index)->cloud;
        if (!model || !g.texture || !*g.texture)
            continue;
        // A layer too faint to see is skipped alone; the other keeps its own
        // strength.
        const uint32_t alpha = EnvCloudLayerAlpha(eye.z, g.height, g.opacity, cloud->weights.data[i].weight);
        if (!alpha)
            continue;
        const float s = g.tiling;
        GrTransPush(GR_TRANS_TEXTURE);
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        // Adding the eye's position to the offset keeps the cloud pattern fixed to the world while
        // the disc moves with the camera. Tiling multiplies the offset too, so both scale
        // together.
        GrTransScaleTranslate(GR_TRANS_TEXTURE, Vec3{s, s, 1.0f},
                              Vec3{s * (eye.x / kEnvDiscSpan + cloud->scroll[0]),
                                   s * (eye.y / kEnvDiscSpan + cloud->scroll[1]), 0.0f});
        GrModelSetTextureTransform(model, 0);
        if (cloud->usesAlpha[i]) {
            // Disc coordinates onto the map rectangle, rows from the north.
            // The alpha stage reads this transform, so a rectangle without
            // area still gets one (the identity).
            GrTransLoadIdentity(GR_TRANS_TEXTURE);
            if (width > 0.0f && height > 0.0f)
                GrTransScaleTranslate(GR_TRANS_TEXTURE, Vec3{kEnvDiscSpan / width, -kEnvDiscSpan / height, 1.0f},
                                      Vec3{(eye.x - r.minX) / width, 1.0f - (eye.y - r.minY) / height, 0.0f});
            // On a map 1000 wide starting at 0, an eye at x = 250 puts the disc's centre at u =
            // 0.25. An eye on the northern edge gives v = 0.
            GrModelSetTextureTransform(model, 1);
        }
        GrTransPop(GR_TRANS_TEXTURE, 1);
        const uint32_t colour = alpha << 24 | 0x00FFFFFFu;
        GrModelSetColor(model, &colour);
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // Up is -z, so the height is negated.
        GrTransTranslate(GR_TRANS_MODEL, Vec3{0.0f, 0.0f, -g.height});
        GrModelSetTransform(model, 0);
        GrTransPop(GR_TRANS_MODEL, 1);
        // The list borrows the model. The layer still owns it and closes it at the next rebuild or
        // in EnvCloudDestroy.
        ArrayPush(list, static_cast<void *>(model));
    }
}

void EnvCloudMarkStale(EnvCloudLayer *cloud) {
    cloud->key = -2;
}

// Handles and heights are reset as they are closed, so a second call finds nothing left to close.
void EnvCloudDestroy(EnvCloudLayer *cloud) {
    ReleaseModels(cloud);
    CloseHandle(HandleOf(cloud->disc));
    cloud->disc = nullptr;
    for (uint32_t i = 0; i < kEnvCloudAlphaSlots; ++i) {
        CloseHandle(HandleOf(cloud->alpha[i]));
        cloud->alpha[i] = nullptr;
        cloud->alphaHeight[i] = 0.0f;
    }
    ArrayDestroy(&cloud->weights);
    cloud->key = -2;
}
