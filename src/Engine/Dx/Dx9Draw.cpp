// Draw batches of the Direct3D 9 back end: the core's batch of material,
// texture and draw records becomes a list of items ordered by sort key and,
// inside one key, chained by vertex buffer; each run of items sharing a
// material record is drawn once per pass of its program. Every draw sets
// only the render states and shader constants that differ from what the
// device was last given. Also the device lights the draws read.
#include <cmath>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Engine/Dx/Dx9Int.h"
#include "Engine/Dx/Dx9Priv.h"

namespace {

// Stands for "no id" in several roles below: an empty texture slot, a stage without a transform, a
// transform id that matches no draw, and an unbound stage.
constexpr uint32_t kNone = kDx9None;
// Equals 288,000,000,000 clock units. The time constant is the clock modulo this, so it runs from
// 0 up to 28800 seconds and then starts again at 0.
constexpr uint64_t kEightHours = 8ull * 3600 * 10000000;  // in 100 ns

// Draw flags read here.
enum : uint32_t {
    kDrawDepthEqual = 0x4,
    kDrawKeepLessEqual = 0x40,
    kDrawNoFog = 0x100,
    kDrawNoMultisample = 0x200,
    kDrawNoDirLights = 0x1000,
    // Three separate bits, 0x20000, 0x40000 and 0x80000. ApplyDepth tests them together, so any
    // one of them counts as sorted.
    kDrawSorted = 0xE0000,
};
// Material flags read here.
enum : uint32_t {
    kMatNoDepthTest = 0x80,
    kMatNoDepthWrite = 0x100,
    kMatFactorColour = 0x20000,
    kMatFactorZero = 0x40000,
    kMatLit = 0x80000,
    kMatTranslucentDepth = 0x400000,
    // Any one of the three bits is enough to turn depth writes off in ApplyDepth.
    kMatStencilWrites = 0x3800000,  // 0x800000, 0x1000000, 0x2000000
    kMatTranslucent = 0x4000000,
    kMatPassBias = 0x40000000,
};

// One list for the whole process, emptied and refilled by each Dx9DrawBuildList. Its items point
// into the batch's memory, so they are good for drawing only while that batch is still there.
CArray<Dx9DrawItem> &Items() {
    static CArray<Dx9DrawItem> items(256);
    return items;
}
// Index of the first item to draw, or -1 for an empty list. Items are chained by index through
// their next field, not by array position, so walking the array from 0 upwards would lose the
// sorted order.
int32_t g_first = -1;

// Scratch space for ApplyWorld, refilled for every draw whose shader reads bones. Nothing may rely
// on its contents after the upload.
CArray<float> &BoneRows() {
    static CArray<float> rows(64);
    return rows;
}

// Render and texture stage states take a 32-bit integer, so a float value has to travel as its bit
// pattern: 1.0f goes out as 0x3F800000, not as 1.
uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// Sends without comparing. A caller that wants to skip repeated values must do so itself, as the
// fog and multisample code in Dx9DrawBatch does through modelState.
void SetState(Dx9Device *device, D3DRENDERSTATETYPE state, uint32_t value, int line) {
    Dx9CheckResult(device->d3dDevice->SetRenderState(state, value), "Dx9Draw", line);
}

// The constant of a built-in id when the vertex shader reads it: at most the
// registers the shader gives it.
void Upload(Dx9Device *device, uint32_t id, const float *values, uint32_t registers) {
    // The map word holds the first register in its low half and the register count in its high
    // half; all ones means the shader does not read the constant. With 0x00030008 and a 4-register
    // matrix, n is 3 and registers 8 to 10 are written. The map belongs to the vertex shader
    // selected last, so Dx9SelectVertexShader has to run before any upload.
    const uint32_t word = device->drawState.constantMap[id];
    if (word == 0xFFFFFFFFu)
        return;
    const uint32_t count = word >> 16;
    const uint32_t n = count < registers ? count : registers;
    if (n)
        Dx9SetVsConstants(device, (word & 0xFFFF) | n << 16, values);
}

// The matrices here are for row vectors, with the translation in the last row. Transposing puts
// one column in each register, so the shader gets a component with one dot product. A shader that
// was given only three registers receives the first three columns.
void UploadTransposed(Dx9Device *device, uint32_t id, const float m[4][4]) {
    float t[4][4];
    memcpy(t, m, sizeof t);
    DxMatrixTranspose(t);
    Upload(device, id, &t[0][0], 4);
}

// Turns the pass's texture slots into texture ids. A slot is an index into the texture set of the
// current record, not an id itself. With a set of 2 textures, slots 0 and 1 resolve, while slot 5
// or kNone leaves the stage empty. Without a texture record the count stays 0 and every stage is
// bound to kNone.
void BindTextures(Dx9Device *device, const Dx9DrawState &s) {
    const Dx9PassOutputs &pass = s.passOutputs;
    DX_ASSERT(pass.stageCount <= kDx9MaxStages, "Dx9Draw", 1120, "more texture stages than the back end binds");
    uint32_t count = 0;
    const uint32_t *setIds = nullptr;
    if (s.textureRecord)
        Dx9Global().callbacks.getTextureSet(s.textureRecord->textureSetId, &count, &setIds);
    uint32_t ids[kDx9MaxStages];
    for (uint32_t k = 0; k < pass.stageCount; ++k) {
        const uint32_t slot = pass.textureIds[k];
        ids[k] = slot != kNone && slot < count ? setIds[slot] : kNone;
    }
    Dx9TextureBindStages(device, pass.stageCount, ids, s.textureRecord ? s.textureRecord->nearestDepth : 0.0f);
}

// Finds the lights of one draw and leaves their slots, counts and summed ambient colour in the
// draw state. The counts choose the vertex shader, and UploadLights and ApplyPixelConstants read
// the rest, so it has to run before all three.
void CollectLights(Dx9Device *device, Dx9DrawState &s, const Dx9DrawItem &item) {
    s.dirCount = s.pointCount = 0;
    memset(s.lightSum, 0, sizeof s.lightSum);
    const uint32_t flags = item.material->implementationFlags;
    // Unlit materials, and vertices that bring their own diffuse colour, use no device lights. The
    // counts and the sum were cleared above, so nothing of the previous draw's lights remains.
    if (!(flags & kMatLit) || (item.code & D3DFVF_DIFFUSE))
        return;
    const uint32_t mask = item.draw->lightMask;
    const bool directional = !(item.draw->drawFlags & kDrawNoDirLights);
    // Runs from the highest slot down to 0. Mask 0x5 therefore gives slot 2 first and slot 0
    // second, and slot 2 becomes the first light the constants see. When there are more lights of
    // a kind than places, the lowest slots are the ones left out.
    for (uint32_t slot = kDx9LightSlots; slot-- > 0;) {
        if (!((mask >> slot) & 1))
            continue;
        const Dx9Light &l = device->lights[slot];
        // The shader key holds 3 bits a count: an eighth light of a kind
        // would read as none, so it only adds its ambient colour.
        if (l.type == 0) {
            // A draw that refuses directional lights keeps dirCount at 0, yet the ambient colour
            // of those lights is still added below.
            if (directional && s.dirCount < kDx9LightsPerKind)
                s.dirSlots[s.dirCount++] = slot;
        } else if (l.type == 1) {
            if (s.pointCount < kDx9LightsPerKind)
                s.pointSlots[s.pointCount++] = slot;
        } else {
            DX_ASSERT(false, "Dx9Draw", 1180, "a light of an unknown type");
        }
        for (uint32_t c = 0; c < 4; ++c)
            s.lightSum[c] += l.ambientColour[c];
    }
}

// Fills the constants for the lights CollectLights chose. Light i goes to the id base plus i, so
// the ids of one kind must stay consecutive and in the same order as the slots.
void UploadLights(Dx9Device *device, const Dx9DrawState &s) {
    static const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Upload(device, kDx9ConstLightAmbient, s.lightSum, 1);
    for (uint32_t i = 0; i < s.dirCount; ++i) {
        DX_ASSERT(s.dirSlots[i] < kDx9LightSlots, "Dx9Draw", 1200, "light slot beyond 31");
        const Dx9Light &l = device->lights[s.dirSlots[i]];
        const float direction[4] = {l.vector[0], l.vector[1], l.vector[2], 0.0f};
        Upload(device, kDx9ConstLightDirDir0 + i, direction, 1);
        Upload(device, kDx9ConstLightDirDiffuse0 + i, l.diffuseColour, 1);
    }
    for (uint32_t i = 0; i < s.pointCount; ++i) {
        DX_ASSERT(s.pointSlots[i] < kDx9LightSlots, "Dx9Draw", 1210, "light slot beyond 31");
        const Dx9Light &l = device->lights[s.pointSlots[i]];
        // The fourth component carries the range, divided by 32 here and whole in the diffuse
        // constant. A light with range 64 sends 2.0 beside its position and 64.0 beside its
        // colour.
        const float position[4] = {l.vector[0], l.vector[1], l.vector[2], l.range / 32.0f};
        const float diffuse[4] = {l.diffuseColour[0], l.diffuseColour[1], l.diffuseColour[2], l.range};
        Upload(device, kDx9ConstLightPtPos0 + i, position, 1);
        Upload(device, kDx9ConstLightPtDiffuse0 + i, diffuse, 1);
    }
    // Registers keep their values between draws, so without these zeros a shader that reads the
    // first directional light would still see the one from an earlier draw.
    if (!s.dirCount) {
        Upload(device, kDx9ConstLightDirDir0, kZero, 1);
        Upload(device, kDx9ConstLightDirDiffuse0, kZero, 1);
    }
}

// Splits a packed colour into red, green, blue, alpha between 0 and 1. For example 0x80FF0000
// becomes 1, 0, 0 and about 0.502.
void ColourOf(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Works out the depth test, depth write and depth enable for one draw of the current pass. The
// order of the steps sets the priority: later ones override earlier ones.
void ApplyDepth(Dx9Device *device, Dx9DrawState &s, const Dx9DrawItem &item) {
    const uint32_t flags = item.material->implementationFlags;
    const uint32_t drawFlags = item.draw->drawFlags;
    const uint32_t passFlags = s.passOutputs.passFlags;
    uint32_t func, write, enable = 1;
    if (device->targetWithoutDepth) {
        // With no depth buffer on the target every pixel passes and nothing is written, whatever
        // the material asks for.
        func = D3DCMP_ALWAYS;
        write = 0;
    } else {
        // Later passes test EQUAL against the first pass's depth, unless the
        // pass (flag 0x10) or the draw keeps LESSEQUAL.
        func = (s.pass == 0 || (passFlags & kDx9PassDepthEqual) || (drawFlags & kDrawKeepLessEqual)) ? D3DCMP_LESSEQUAL
                                                                                                     : D3DCMP_EQUAL;
        // Depth is written unless the material has a stencil-write flag, or is translucent without
        // kMatTranslucentDepth, or is translucent and drawn with a sorted flag. A translucent
        // material with kMatTranslucentDepth in an unsorted draw therefore still writes depth.
        write = !((flags & kMatStencilWrites) || ((flags & kMatTranslucent) && !(flags & kMatTranslucentDepth)) ||
                  ((flags & kMatTranslucent) && (drawFlags & kDrawSorted)));
    }
    if ((flags & kMatNoDepthWrite) || (passFlags & kDx9PassNoDepthWrite))
        write = 0;
    if ((flags & kMatNoDepthTest) || (passFlags & kDx9PassNoDepthTest))
        enable = 0;
    // Comes last on purpose of priority: the draw's own EQUAL request replaces whatever was chosen
    // above, including the ALWAYS of a target without depth.
    if (drawFlags & kDrawDepthEqual)
        func = D3DCMP_EQUAL;
    DxSetStateIfChanged(device->d3dDevice, D3DRS_ZFUNC, func, &s.zFunc, "Dx9Draw", 1312);
    DxSetStateIfChanged(device->d3dDevice, D3DRS_ZWRITEENABLE, write, &s.zWrite, "Dx9Draw", 1318);
    DxSetStateIfChanged(device->d3dDevice, D3DRS_ZENABLE, enable, &s.zEnable, "Dx9Draw", 1324);
}

// The transform's matrices, kept until another transform id is drawn; the
// one clip plane of a device without user clip planes becomes the near
// plane of the projection.
void ApplyTransform(Dx9Device *device, Dx9DrawState &s, uint32_t transformId) {
    // The kept matrices are trusted for as long as the id stays the same. Dx9DrawBatch sets the id
    // back to kNone at its end, so every batch asks the core again even when it starts with the id
    // the last one ended on.
    if (transformId == s.transformId)
        return;
    float eye[3];
    Dx9Global().callbacks.viewGetMatrices(transformId, &s.view[0][0], &s.projection[0][0], eye);
    const bool userPlanes = !(device->adapter.compatFlags & kDxCompatNoClipPlanes);
    if (device->clipPlaneCount && !userPlanes) {
        DX_ASSERT(device->clipPlaneCount == 1 && device->clipPlanes.count >= 1, "Dx9Draw", 1470,
                  "clip planes by projection take exactly one plane");
        float toClip[4][4], plane[4];
        DxMatrixClipTransform(s.view, s.projection, toClip);
        // The plane has to be in clip space before it can be fitted into the projection, hence the
        // transform by view and projection first.
        DxTransformPlane(device->clipPlanes.data[0].v, toClip, plane);
        DxMatrixObliqueNearFitted(s.projection, plane);
    }
    // Must follow the near-plane change above, so that the combined matrix clips in the same way
    // as the projection alone.
    DxMatrixMultiply(s.viewProj, s.view, s.projection);
    // With vertex shaders Direct3D 9 takes clip planes in clip space. A plane moves by the inverse
    // transpose of the matrix that moves points, which is what is built here from viewProj. It is
    // handed over only when the device's planes were last set for another transform.
    if (device->clipPlaneCount && userPlanes && Dx9DeviceGetClipTransformId(device) != transformId) {
        float toClip[4][4];
        DxMatrixInvert(toClip, s.viewProj);
        DxMatrixTranspose(toClip);
        Dx9DeviceSetClipTransform(device, toClip, transformId);
    }
    s.transformId = transformId;
}

// World, bones and the products with the view; the processor-skinned
// vertices are in world space already.
void ApplyWorld(Dx9Device *device, const Dx9DrawState &s, const Dx9DrawItem &item) {
    float world[4][4];
    if (item.skinned) {
        // Positions are already in world space, so an identity matrix keeps the world products
        // below valid: world by view is then just the view. The bones are not asked for or
        // uploaded.
        DxMatrixIdentity(world);
    } else {
        uint32_t count = 0;
        const float(*matrices)[16] = nullptr;
        Dx9Global().callbacks.modelGetMatrices(item.draw->modelId, item.draw->partIndex, &count, &matrices);
        DX_ASSERT(count != 0, "Dx9Draw", 1500, "a draw without bone matrices");
        const uint32_t word = s.constantMap[kDx9ConstBones];
        if (word != 0xFFFFFFFFu) {
            // Three rows a bone: the columns of its matrix.
            const uint32_t room = (word >> 16) / 3;
            const uint32_t bones = count < room ? count : room;
            CArray<float> &rows = BoneRows();
            ArraySetCount(&rows, bones * 12, 0);
            for (uint32_t b = 0; b < bones; ++b)
                for (uint32_t k = 0; k < 3; ++k)
                    for (uint32_t c = 0; c < 4; ++c)
                        rows.data[b * 12 + k * 4 + c] = matrices[b][c * 4 + k];
            if (bones)
                Dx9SetVsConstants(device, (word & 0xFFFF) | (3 * bones) << 16, rows.data);
        }
        // The first bone matrix doubles as the world matrix. Its last column is then forced to 0,
        // 0, 0, 1, so the products below do not depend on what the core left in those four
        // elements.
        memcpy(world, matrices[0], sizeof world);
        world[0][3] = world[1][3] = world[2][3] = 0.0f;
        world[3][3] = 1.0f;
    }
    Upload(device, kDx9ConstCameraPosition, s.origin, 1);
    UploadTransposed(device, kDx9ConstWorld, world);
    float m[4][4];
    DxMatrixMultiply(m, world, s.view);
    UploadTransposed(device, kDx9ConstWorldView, m);
    DxMatrixMultiply(m, world, s.viewProj);
    UploadTransposed(device, kDx9ConstWorldViewProj, m);
}

// The pass lists pairs of constant id and pixel shader register. Each id is looked up in the draw
// state, the draw or the device and written to its register. A built-in id with no branch here
// leaves v null and its register untouched.
void ApplyPixelConstants(Dx9Device *device, const Dx9DrawState &s, const Dx9DrawItem &item) {
    const Dx9PassOutputs &pass = s.passOutputs;
    if (!pass.pixelConstantCount)
        return;
    static const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Slots in dirSlots mean something only when dirCount is above 0, so dir stays null otherwise
    // and the light ids below get zeros.
    const bool firstDir = s.dirCount && !(item.draw->drawFlags & kDrawNoDirLights);
    const Dx9Light *dir = firstDir ? &device->lights[s.dirSlots[0]] : nullptr;
    uint32_t deviceCount = 0;
    const DdiVec4 *deviceTable = nullptr;
    bool deviceRead = false;
    for (uint32_t i = 0; i < pass.pixelConstantCount; ++i) {
        const uint32_t id = pass.pixelConstants[2 * i], reg = pass.pixelConstants[2 * i + 1];
        float value[4];
        const float *v = nullptr;
        if (id == kDx9ConstLightAmbient) {
            v = s.lightSum;
        } else if (id == kDx9ConstLightDirDiffuse0) {
            v = dir ? dir->diffuseColour : kZero;
        } else if (id == kDx9ConstLightDirDir0) {
            if (dir) {
                value[0] = dir->vector[0], value[1] = dir->vector[1], value[2] = dir->vector[2], value[3] = 0.0f;
                v = value;
            } else {
                v = kZero;
            }
        } else if (id == kDx9ConstModelColor) {
            ColourOf(item.draw->color, value);
            v = value;
        } else if (id == kDx9ConstHazeColor) {
            v = device->fogColour;
        } else if (id >= kDx9ConstBuiltInCount) {
            // Ids from kDx9ConstBuiltInCount upwards are the program's own constants, numbered
            // from 0 after the subtraction. The draw's value wins, then the device's table, and an
            // index beyond that table reads as zero.
            const uint32_t named = id - kDx9ConstBuiltInCount;
            if (const DdiShaderConstEntry *own =
                    DxFindShaderConstant(item.draw->constants, item.draw->constantCount, named)) {
                v = own->value;
            } else {
                // The device table is fetched on first need and at most once per call, so passes
                // whose constants all come from the draw never ask for it.
                if (!deviceRead) {
                    Dx9Global().callbacks.deviceGetShaderConstants(device->deviceId, &deviceCount, &deviceTable);
                    deviceRead = true;
                }
                v = named < deviceCount ? deviceTable[named].v : kZero;
            }
        }
        if (v)
            Dx9SetPsConstant(device, reg, v);
    }
}

// Asks the core for one matrix per coordinate stage and uploads those the pass uses. A stage whose
// word is kNone is skipped, though it still takes its place in the arrays, so stage k always reads
// matrices[k].
void ApplyTextureTransforms(Dx9Device *device, const Dx9DrawState &s, const Dx9DrawItem &item) {
    const Dx9PassOutputs &pass = s.passOutputs;
    const uint32_t n = pass.coordStageCount;
    DX_ASSERT(n <= kDx9MaxStages, "Dx9Draw", 1560, "texture transforms of more than seven stages");
    uint32_t projected[kDx9MaxStages];
    for (uint32_t k = 0; k < n; ++k)
        projected[k] = pass.stageWords[k] != kNone && (pass.stageWords[k] & kDx9StageTransform3) ? 1 : 0;
    const float(*matrices)[16] = nullptr;
    Dx9Global().callbacks.modelGetTextureMatrices(item.draw->modelId, n, pass.transformWords, projected, &matrices);
    for (uint32_t k = 0; k < n; ++k)
        if (pass.transformWords[k] != kNone)
            UploadTransposed(device, kDx9ConstTexTrans0 + k, reinterpret_cast<const float(*)[4]>(matrices[k]));
}

// Sets the four bump environment values on each stage whose transform word has bit 0x100. The
// kNone test must come first, because kNone has every bit set and would otherwise pass as a bump
// stage.
void ApplyBumpMatrices(Dx9Device *device, const Dx9DrawState &s, const Dx9DrawItem &item) {
    const Dx9PassOutputs &pass = s.passOutputs;
    const uint32_t n = pass.coordStageCount;
    const float(*bump)[4] = nullptr;
    Dx9Global().callbacks.modelGetBumpMatrices(item.draw->modelId, n, pass.transformWords, &bump);
    static constexpr D3DTEXTURESTAGESTATETYPE kStates[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01,
                                                            D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11};
    for (uint32_t k = 0; k < n; ++k) {
        if (pass.transformWords[k] == kNone || !(pass.transformWords[k] & 0x100))
            continue;
        for (uint32_t i = 0; i < 4; ++i) {
            DX_ASSERT(bump[k][i] >= -1.0f && bump[k][i] <= 1.0f, "Dx9Draw", 1580, "bump matrix value out of range");
            // SetTextureStageState takes a DWORD, so the float goes in as its bits. These states
            // have no kept copy here and are sent on every such draw.
            Dx9CheckResult(device->d3dDevice->SetTextureStageState(k, kStates[i], FloatBits(bump[k][i])), "Dx9Draw",
                           1582);
        }
    }
}

// The draw call; a driver's internal error (or a fault inside the driver)
// marks the device, and the walk stops before the next item.
void Draw(Dx9Device *device, const Dx9DrawItem &item) {
    IDirect3DDevice9 *d = device->d3dDevice;
    Dx9BufferSetStream(device, &device->bufferBinding, item.vertices);
    uint32_t base = 0, count = 0;
    Dx9BufferGetRange(item.vertices, &base, &count);
    HRESULT hr = D3D_OK;
    try {
        if (item.indices) {
            Dx9BufferSetIndices(device, &device->bufferBinding, item.indices);
            uint32_t start = 0, indexCount = 0;
            Dx9BufferGetRange(item.indices, &start, &indexCount);
            hr = d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(base), 0, item.vertexCount, start, indexCount / 3);
        } else {
            hr = d->DrawPrimitive(D3DPT_TRIANGLELIST, base, count / 3);
        }
    } catch (const PlatD3dInjectedFault &) {
        LogPrintf(2, "Exception inside a draw call.");
        // Gives the fault the same result code as a driver failure, so the one test below handles
        // both.
        hr = D3DERR_DRIVERINTERNALERROR;
    }
    if (hr == D3DERR_DRIVERINTERNALERROR)
        Dx9DeviceSetDriverError(device);
}

}  // namespace

// Sets the kept copies to what a fresh device is taken to hold. They decide which state calls are
// skipped, so a copy that disagreed with the device would let a needed call be dropped.
void Dx9DrawResetState(Dx9Device *device) {
    Dx9DrawState &s = device->drawState;
    memset(&s, 0, sizeof s);
    s.origin[3] = 1.0f;
    // The draws use only 0, the alpha bit or 0xF here, so this value matches none of them and the
    // first draw always sends its own write mask.
    s.colourWrite = 0xFFFFFFFFu;
    s.textureFactor = 0xFFFFFFFFu;
    s.zFunc = D3DCMP_LESSEQUAL;
    s.zWrite = 1;
    s.zEnable = 1;
    s.transformId = kNone;
    s.modelState = kDrawNoFog;  // the device starts with fog off and multisampling on
    // All ones means "not read", so nothing is uploaded until a vertex shader has been selected
    // and has filled the map.
    for (uint32_t &w : s.constantMap)
        w = 0xFFFFFFFFu;
}

// Compares bits, so 0.0 and -0.0 count as different and an unchanged NaN is still skipped. A
// register beyond the kept table is sent every time.
void Dx9SetVsConstant(Dx9Device *device, uint32_t reg, const float value[4]) {
    if (reg < kDx9VsConstants) {
        float *copy = device->vsConstants[reg];
        if (!memcmp(copy, value, 16))
            return;
        memcpy(copy, value, 16);
    }
    Dx9CheckResult(device->d3dDevice->SetVertexShaderConstantF(reg, value, 1), "Dx9Draw", 560);
}

// Writes a block of registers, given as first register in the low half and count in the high half,
// and skips it when the whole block equals the kept copy. A count of 0 compares equal and returns.
void Dx9SetVsConstants(Dx9Device *device, uint32_t regAndCount, const float *values) {
    const uint32_t reg = regAndCount & 0xFFFF, count = regAndCount >> 16;
    if (reg < kDx9VsConstants) {
        // Only the part of the block that fits the table is kept. If the table ended at 100, four
        // registers from 98 would keep two. Such a block is always sent, since the rest cannot be
        // compared.
        const uint32_t kept = reg + count <= kDx9VsConstants ? count : kDx9VsConstants - reg;
        if (kept == count && !memcmp(device->vsConstants[reg], values, size_t(count) * 16))
            return;
        memcpy(device->vsConstants[reg], values, size_t(kept) * 16);
    }
    Dx9CheckResult(device->d3dDevice->SetVertexShaderConstantF(reg, values, count), "Dx9Draw", 580);
}

void Dx9SetPsConstant(Dx9Device *device, uint32_t reg, const float value[4]) {
    if (reg < kDx9PsConstants) {
        float *copy = device->psConstants[reg];
        // Compares as floats, unlike the vertex constants: -0.0 counts as equal to 0.0 and is not
        // sent again, while a NaN never equals itself and so is sent every time.
        if (copy[0] == value[0] && copy[1] == value[1] && copy[2] == value[2] && copy[3] == value[3])
            return;
        memcpy(copy, value, 16);
    }
    Dx9CheckResult(device->d3dDevice->SetPixelShaderConstantF(reg, value, 1), "Dx9Draw", 600);
}

// Only stores the light; no device call happens here. A later draw whose light mask has the slot's
// bit picks it up through CollectLights, so a change takes effect from the next draw on.
DdiResult Dx9SetLight(Dx9Device *device, const DdiCmdSetLight *cmd) {
    // The core sends slots 0..31; another would write past the table.
    DX_ASSERT(cmd->slot < kDx9LightSlots, "Dx9PerfHud", 2110, "light slot beyond 31");
    Dx9Light &l = device->lights[cmd->slot];
    l.type = cmd->type;
    memcpy(l.vector, cmd->vector, sizeof l.vector);
    // Colours arrive blue, green, red.
    for (uint32_t c = 0; c < 3; ++c) {
        // Index 2 - c swaps the ends: c = 0 takes the red value at index 2, green stays in the
        // middle, and c = 2 takes the blue at index 0.
        l.diffuseColour[c] = cmd->diffuse[2 - c];
        l.ambientColour[c] = cmd->ambient[2 - c];
    }
    l.diffuseColour[3] = l.ambientColour[3] = 0.0f;
    const float range = cmd->rangeEnd;
    l.rangeFactor = 32.0f / range;
    // A range above 1e19 is cut to 1e19, whose square, 1e38, still fits a float. The comparison is
    // written so that a NaN fails it and lands on the limit as well.
    l.range = range <= 1e19f ? range : 1e19f;  // NaN too
    return kDdiOk;
}

// Reads the batch record by record and turns each draw into an item with its buffers prepared.
// Material and texture records set what the draws after them use, until the next record of that
// kind. The result is the list in Items with its head in g_first.
void Dx9DrawBuildList(Dx9Device *device, const DdiCmdDrawBatch *batch) {
    CArray<Dx9DrawItem> &items = Items();
    ArrayTruncate(&items, 0);
    g_first = -1;
    DxDrawOrder<Dx9DrawItem> order(&items);
    uint32_t key = 0;
    const DdiCmdDrawMaterial *material = nullptr;
    const DdiCmdDrawTextureSet *texture = nullptr;
    const auto *at = reinterpret_cast<const uint8_t *>(batch) + sizeof(DdiCmdDrawBatch);
    const auto *end = reinterpret_cast<const uint8_t *>(batch) + batch->byteCount;
    // Checks a record's size before stepping over it. A size smaller than the header, such as 0,
    // would keep the walk on the same record for ever, and one beyond the remaining bytes would
    // take it past the end of the batch.
    const auto step = [&](const DdiCommand *r) {
        DX_ASSERT(r->size >= sizeof(DdiCommand) && r->size <= uint64_t(end - at), "Dx9Draw", 1600,
                  "draw batch record of a bad size");
        at += r->size;
    };
    // Goes on while a whole record header still fits; fewer trailing bytes than that are ignored.
    while (at + sizeof(DdiCommand) <= end) {
        const auto *r = reinterpret_cast<const DdiCommand *>(at);
        // A material record comes before a texture record, and both before their draw, so the two
        // tests run in this order in one round. Each moves on to the following record, which must
        // exist, because r is read again right after.
        if (r->code == DDI_CMD_DRAW_MATERIAL) {
            material = reinterpret_cast<const DdiCmdDrawMaterial *>(r);
            step(r);
            DX_ASSERT(at + sizeof(DdiCommand) <= end, "Dx9Draw", 1610, "material record at the end of a batch");
            r = reinterpret_cast<const DdiCommand *>(at);
        }
        if (r->code == DDI_CMD_DRAW_TEXTURE_SET) {
            texture = reinterpret_cast<const DdiCmdDrawTextureSet *>(r);
            step(r);
            DX_ASSERT(at + sizeof(DdiCommand) <= end, "Dx9Draw", 1616, "texture record at the end of a batch");
            r = reinterpret_cast<const DdiCommand *>(at);
        }
        if (r->code == DDI_CMD_DRAW_GEOSET || r->code == DDI_CMD_DRAW_DYNASET) {
            DX_ASSERT(r->size >= sizeof(DdiCmdDraw), "Dx9Draw", 1620, "short draw record");
            DX_ASSERT(material, "Dx9Draw", 1621, "draw record before any material record");
            const auto *draw = reinterpret_cast<const DdiCmdDraw *>(r);
            // A new group closes the chains of the old one before its first item is added.
            // Otherwise draws of different keys that share a vertex buffer could be chained
            // together.
            if (draw->group != key) {
                order.Flush();
                key = draw->group;
            }
            Dx9DrawItem item{};
            item.draw = draw;
            item.textureRecord = texture;
            item.material = material;
            item.next = -1;
            if (r->code == DDI_CMD_DRAW_GEOSET) {
                Dx9BufferPrepareGeoset(device, material->implementationFlags, draw, &item.skinned, &item.code,
                                       &item.vertices, &item.indices, &item.vertexCount);
            } else {
                uint32_t transformed = 0;
                Dx9BufferFillDynaset(device, draw, &transformed, &item.code, &item.vertices, &item.indices,
                                     &item.vertexCount);
                // Marks vertices already in world space, exactly as for a geoset skinned on the
                // processor, so ApplyWorld uses the identity for both.
                item.skinned = transformed ? 1 : 0;
            }
            order.Add(item);
        }
        // Also steps over records of other kinds, which are passed by without effect.
        step(r);
    }
    g_first = order.Finish();
}

// Draws one batch: builds the item list, walks it run by run and pass by pass, then unbinds
// everything it bound. The checks that can refuse the batch all come before inDrawBatch is set, so
// no early return leaves that mark standing.
DdiResult Dx9DrawBatch(Dx9Device *device, const DdiCmdDrawBatch *batch) {
    if (!device->d3dDevice) {
        DX_ASSERT(false, "Dx9Draw", 1650, "draw batch without a Direct3D device");
        return kDdiNoDevice;
    }
    if (const DdiResult r = Dx9DeviceBeginScene(device))
        return r;
    if (device->lost)
        return kDdiDeviceLost;
    Dx9DrawState &s = device->drawState;
    DxSetStateIfChanged(device->d3dDevice, D3DRS_AMBIENT, batch->ambient, &s.ambient, "Dx9Draw", 1660);
    Dx9DrawBuildList(device, batch);
    if (g_first == -1)
        return kDdiOk;
    // Checked after the list is built because preparing the buffers also uses the device and may
    // have marked it.
    if (device->driverError)
        return kDdiDriverError;
    device->inDrawBatch = 1;

    CArray<Dx9DrawItem> &items = Items();
    int32_t index = g_first, runStart = -1;
    // Starts at 1 so that the first item opens a run instead of repeating one that does not exist.
    uint32_t lastPassDone = 1;
    uint32_t draws = 0, firstPassSetups = 0, setups = 0;
    while (!device->lost && !device->driverError) {
        bool passChanged = false;
        // The end of the list ends a run too: its later passes still come.
        if (index == -1 && lastPassDone)
            break;
        // Take items A1 and A2 of one material with two passes, then B. A1 and A2 are drawn in
        // pass 0; at B the material differs but passes remain, so the walk returns to A1 for pass
        // 1. At B the second time lastPassDone is set, and B opens its own run. Materials are
        // compared by record address, so two equal records still make two runs.
        if (index == -1 || items.data[index].material != s.material) {
            if (lastPassDone) {
                s.material = items.data[index].material;
                s.pass = 0;
                runStart = index;
            } else {
                index = runStart;
                ++s.pass;
            }
            if (!Dx9SetupPass(device, s.material->implementationId, s.pass, &s.passOutputs)) {
                s.material = nullptr;
                lastPassDone = 1;
                index = items.data[index].next;
                continue;
            }
            lastPassDone = s.passOutputs.last;
            passChanged = true;
        }
        const Dx9DrawItem &item = items.data[index];
        // An item whose buffers could not be prepared has no vertices and is passed over; the
        // others in the chain still draw.
        if (!item.vertices) {
            index = item.next;
            continue;
        }
        const uint32_t flags = item.material->implementationFlags;
        const uint32_t drawFlags = item.draw->drawFlags;
        const uint32_t passFlags = s.passOutputs.passFlags;

        // A new pass rebinds even for the same texture record, because the pass decides which
        // slots of the set go to which stages.
        if (passChanged || item.textureRecord != s.textureRecord) {
            s.textureRecord = item.textureRecord;
            BindTextures(device, s);
            ++setups;
            if (s.pass == 0)
                ++firstPassSetups;
        }

        CollectLights(device, s, item);
        // Needs the light counts from CollectLights and fills constantMap, which every vertex
        // constant upload after it reads. That fixes its place between the two. An item without a
        // usable shader is skipped.
        if (!Dx9SelectVertexShader(device, s.material->implementationId, drawFlags, s.pass, item.code, s.dirCount,
                                   s.pointCount, item.draw->constants, item.draw->constantCount, s.constantMap)) {
            index = item.next;
            continue;
        }
        // The same test CollectLights uses, so light constants are sent only when lights were
        // gathered for this item.
        if ((flags & kMatLit) && !(item.code & D3DFVF_DIFFUSE))
            UploadLights(device, s);

        const uint32_t colourWrite = (passFlags & kDx9PassNoColourWrite)    ? 0u
                                     : (passFlags & kDx9PassAlphaWriteOnly) ? uint32_t(D3DCOLORWRITEENABLE_ALPHA)
                                                                            : 0xFu;
        DxSetStateIfChanged(device->d3dDevice, D3DRS_COLORWRITEENABLE, colourWrite, &s.colourWrite, "Dx9Draw", 1300);

        // Zero wins when a material has both flags. With neither flag the factor keeps its last
        // value.
        if (flags & kMatFactorZero)
            DxSetStateIfChanged(device->d3dDevice, D3DRS_TEXTUREFACTOR, 0, &s.textureFactor, "Dx9Draw", 1340);
        else if (flags & kMatFactorColour)
            DxSetStateIfChanged(device->d3dDevice, D3DRS_TEXTUREFACTOR, item.draw->color, &s.textureFactor, "Dx9Draw",
                                1346);
        float colour[4];
        ColourOf(item.draw->color, colour);
        Upload(device, kDx9ConstModelColor, colour, 1);

        // Collects the two "off" switches in one word. Fog is off when the draw says so or when
        // the device has it disabled. The XOR with the last word shows which switch moved: from
        // 0x100 to 0 only the fog bit differs, so only the fog state is sent.
        const uint32_t modelState =
            (drawFlags & (kDrawNoFog | kDrawNoMultisample)) | (device->fogEnabled ? 0u : uint32_t(kDrawNoFog));
        const uint32_t changed = modelState ^ s.modelState;
        if (changed & kDrawNoFog)
            SetState(device, D3DRS_FOGENABLE, (modelState & kDrawNoFog) ? 0 : 1, 1306);
        if ((changed & kDrawNoMultisample) && device->msType != D3DMULTISAMPLE_NONE)
            SetState(device, D3DRS_MULTISAMPLEANTIALIAS, (modelState & kDrawNoMultisample) ? 0 : 1, 1308);
        s.modelState = modelState;

        ApplyDepth(device, s, item);
        // Each later pass moves 1/65535 nearer, so pass 2 gets about -0.0000305, and the first
        // pass stays at 0. The state takes the bits of the float.
        const uint32_t bias =
            (s.pass > 0 && (flags & kMatPassBias)) ? FloatBits(float(s.pass) * (-1.0f / 65535.0f)) : 0u;
        DxSetStateIfChanged(device->d3dDevice, D3DRS_DEPTHBIAS, bias, &s.depthBias, "Dx9Draw", 1330);

        const float haze[4] = {device->hazeNear, device->hazeHalfInvRange, device->hazeInvRange,
                               device->hazeFarOverRange};
        const float fog[4] = {device->fogStart, device->fogEnd, device->fogInvRange, device->fogEndOverRange};
        Upload(device, kDx9ConstHazeColor, device->fogColour, 1);
        Upload(device, kDx9ConstHazeHeight, haze, 1);
        Upload(device, kDx9ConstHazeParams, fog, 1);

        // Comes before the uploads below and before ApplyWorld, which multiply and send the
        // matrices it leaves in the draw state.
        ApplyTransform(device, s, item.draw->viewId);
        UploadTransposed(device, kDx9ConstView, s.view);
        UploadTransposed(device, kDx9ConstProjection, s.projection);
        UploadTransposed(device, kDx9ConstViewProj, s.viewProj);
        ApplyWorld(device, s, item);
        ApplyPixelConstants(device, s, item);

        // The modulo is taken on the integer clock, before the conversion to float. Near 28800
        // seconds a float still resolves about 2 ms, whereas the full clock value would lose far
        // more.
        const float time = float(double(DxClockNow() % kEightHours) * 1e-7);
        const float times[4] = {time, time, time, time};
        Upload(device, kDx9ConstTime, times, 1);

        if (passFlags & kDx9PassTexTransforms)
            ApplyTextureTransforms(device, s, item);
        if (passFlags & kDx9PassBumpMatrices)
            ApplyBumpMatrices(device, s, item);

        s.draw = item.draw;
        Draw(device, item);
        ++draws;
        index = item.next;
    }

    // Reached after an early stop as well as after a full walk. The device's bindings and the kept
    // copies are cleared together, so that the copies never claim something is bound that is not.
    IDirect3DDevice9 *d = device->d3dDevice;
    Dx9CheckResult(d->SetStreamSource(0, nullptr, 0, 0), "Dx9Draw", 1700);
    Dx9CheckResult(d->SetIndices(nullptr), "Dx9Draw", 1702);
    device->bufferBinding.vertices = nullptr;
    device->bufferBinding.stride = 0;
    device->bufferBinding.indices = nullptr;
    device->inDrawBatch = 0;
    // Stages beyond the last pass's take no texture into the next draws.
    for (uint32_t i = s.passOutputs.stageCount; i < device->boundStageCount; ++i)
        if (device->boundStages[i] != kNone) {
            Dx9CheckResult(d->SetTexture(i, nullptr), "Dx9Draw", 1710);
            device->boundStages[i] = kNone;
        }
    Dx9CheckResult(d->SetPixelShader(nullptr), "Dx9Draw", 1712);
    Dx9CheckResult(d->SetVertexShader(nullptr), "Dx9Draw", 1714);
    device->pixelShader = nullptr;
    device->vertexShader = nullptr;
    s.textureRecord = nullptr;
    s.transformId = kNone;
    // The material, draw and texture pointers lead into the batch, which may be gone after the
    // return. A null material also makes the next batch's first item open a run, even if its
    // record lies at the same address.
    s.material = nullptr;
    s.pass = 0;
    s.passOutputs = {};
    s.draw = nullptr;

    const DdiCallbacks &core = Dx9Global().callbacks;
    core.perfAddCounter(2, draws);
    core.perfAddCounter(6, firstPassSetups);
    core.perfAddCounter(7, setups);
    return device->driverError ? kDdiDriverError : kDdiOk;
}

#if VD_TEST_BUILD
// Holds the items of the last batch until the next one is built, because the list is emptied at
// the start of a build and not after the draws.
const CArray<Dx9DrawItem> &Dx9DrawItemsForTest() {
    return Items();
}

int32_t Dx9DrawFirstItemForTest() {
    return g_first;
}
#endif
