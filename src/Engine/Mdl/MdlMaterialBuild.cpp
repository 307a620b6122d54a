// Material builders: a mesh material into a graphics material for an opaque
// set (with an effect key's extra stages), for the translucent set, and the
// shader materials from their material files or the effect file's
// replacements. The program builder picks the built-in program, a built-in
// description or the fixed-function combination by the device's
// capabilities.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cstring>
#include <string>

#include "Base/os/OsPath.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

namespace {

// With both bits set MdlProgramBuild takes the built-in program, with kCapsPrograms alone a
// built-in description. Without kCapsPrograms it takes the fixed-function layers, whatever
// kCapsProgramPasses says.
constexpr uint32_t kCapsPrograms = 0x8000;
constexpr uint32_t kCapsProgramPasses = 0x200;
// The size of every stage array here. Gather fills at most 15 of the 16 entries.
constexpr uint32_t kMaxStages = 16;
constexpr uint32_t kSortBlended = 15;
constexpr uint32_t kSortAdditive = 11;
// Counted in UTF-16 units, not bytes. It sizes the relative path buffer and is also the limit
// handed to the reader when it checks a name in the effect file.
constexpr uint32_t kPathChars = 520;
constexpr uint32_t kOpBlend = 4;  // blended by the stage's alpha

// Parallel arrays: entry i of each describes stage i, and only entries below n count. The builders
// pass the arrays on as plain pointers and some change ops and flags in place, so a caller that
// wants to try another builder afterwards hands over a copy. Nothing here closes the texture
// handles.
struct Stages {
    uint32_t n = 0;
    HGrTexture textures[kMaxStages] = {};
    uint32_t ops[kMaxStages] = {};
    uint32_t flags[kMaxStages] = {};
    int32_t slots[kMaxStages] = {};
    int32_t values[kMaxStages] = {};
};

// Collects a material's run of stages from the mesh's shared stage table, starting at first. On
// return n is at least 1, whatever the mesh holds.
void Gather(MdlMeshRecord *mesh, const MdlMaterial &m, uint32_t first, const HGrTexture *slots, Stages *out) {
    out->n = std::min<uint32_t>(m.stageCount, 15);
    for (uint32_t i = 0; i < out->n; ++i) {
        const uint32_t at = first + i;
        // A run that reaches past the table is cut at the last stage that exists. With first 10, a
        // stage count of 4 and 12 stages in the table, i = 2 gives at = 12, so n becomes 2.
        if (at >= mesh->stages.size()) {
            out->n = i;
            break;
        }
        const MdlStage &s = mesh->stages[at];
        out->textures[i] = MdlStageTexture(mesh, s.nameIndex, s.blit, slots);
        out->ops[i] = s.op;
        out->flags[i] = s.flags;
        out->slots[i] = s.slot;
        out->values[i] = MdlStageValue(mesh, at);
    }
    // A material without stages draws its parts in plain white.
    if (out->n == 0) {
        // A run cut down to nothing ends here as well. The value -1 is what MdlStageValue gives
        // for a stage without a transform row.
        out->n = 1;
        out->textures[0] = MdlBuiltinTexture(kMdlTexWhite);
        out->ops[0] = 0;
        out->flags[0] = 0;
        out->slots[0] = 0;
        out->values[0] = -1;
    }
}

// Returns a handle of its own on the same material, because the owner of a built material closes
// it. Handing out the shared one directly would let the first closed set take it from the others.
// Null stays null.
HGrMaterial NewHandle(HGrMaterial m) {
    return m ? HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(m))) : nullptr;
}

HGrMaterial NoEffect() {
    return NewHandle(MdlWhiteMaterial());
}

// Gives the material when the device can prepare it, else releases it.
HGrMaterial Prepared(HGrMaterial m) {
    // Takes over m: the caller gets it back or it is closed here. A null result lets the caller
    // move on to its next way of building, and a null m passes straight through.
    if (m && !GrDevicePrepareMaterial(nullptr, m)) {
        HandleClose(HandleOf(m));
        return nullptr;
    }
    return m;
}

// The fixed-function combination: the stages as layers, which the
// graphics core packs into as many passes as the device's stages need.
HGrMaterial FixedFunction(const Stages &s, uint32_t flags, uint32_t sortOrder) {
    if (s.n == 0)
        return nullptr;
    // The step builder gets a copy, since s is const and the arrays are passed as writable
    // pointers.
    Stages copy = s;
    return Prepared(MdlMaterialStep(copy.n, copy.textures, copy.ops, copy.flags, copy.slots, copy.values, flags,
                                    sortOrder));
}

uint32_t ProgramKind(const MdlMaterial &m) {
    return m.programKind;
}

HGrMaterial ProgramOf(Stages *s, uint32_t flags, uint32_t sortOrder, const uint8_t *record, bool translucent) {
    return MdlProgramBuild(s->n, s->textures, s->ops, s->flags, s->slots, s->values, flags, sortOrder, record,
                           translucent);
}

// The first stage blended by its texture times the draw colour's alpha.
void FadeFirstStage(Stages *s) {
    // Changes the caller's stages, so it may run only once a builder has accepted the material, or
    // on a copy. The flags already set on the stage are kept.
    s->ops[0] = kOpBlend;
    s->flags[0] |= kGrStageCombineMul | kGrStageDrawAlpha;
}

// The single-pass multi-texture builder of translucent sets.
HGrMaterial SinglePass(Stages *s, const MdlMaterial &m, uint32_t flags) {
    // Takes one to four stages: a first stage with operation 0, 1, 2, 7 or 8, and after it only 13
    // or 14, the two multiplying operations. Anything else gives null before a stage is changed,
    // and the caller tries the next builder.
    if (s->n == 0 || s->n > 4)
        return nullptr;
    const uint32_t first = s->ops[0];
    if (first != 0 && first != 1 && first != 2 && first != 7 && first != 8)
        return nullptr;
    for (uint32_t i = 1; i < s->n; ++i) {
        if (s->ops[i] != 13 && s->ops[i] != 14)
            return nullptr;
    }
    // False only for a replacing first stage in a material whose sort order is not 11. So
    // operations {0, 13} with sort order 2 are drawn at 11, the same stages with sort order 11
    // move up to 15, and a first operation of 1 gives 15 in either case.
    const bool blended = m.sortOrder == kSortAdditive || first == 1 || first == 2 || first == 7 || first == 8;
    // A replacing first stage is drawn blended by the draw colour's alpha,
    // which carries the instance's fade.
    if (first == 0)
        FadeFirstStage(s);
    return MdlMaterialStep(s->n, s->textures, s->ops, s->flags, s->slots, s->values, flags,
                           blended ? kSortBlended : kSortAdditive);
}

// The two-stage builder: a base and a lit second stage that multiplies.
HGrMaterial TwoStage(Stages *s, const MdlMaterial &m, uint32_t flags) {
    // Both bits of 0x22 must be set on the second stage; one alone is not enough. The tests come
    // before FadeFirstStage, so a refused material leaves s as it was.
    if (s->n != 2 || s->ops[0] != 0 || s->ops[1] != 5 || (s->flags[1] & 0x22) != 0x22)
        return nullptr;
    FadeFirstStage(s);
    // A material already at sort order 11 moves up to 15, and any other goes to 11.
    return MdlMaterialStep(2, s->textures, s->ops, s->flags, s->slots, s->values, flags,
                           m.sortOrder == kSortAdditive ? kSortBlended : kSortAdditive);
}

// The blend conversion: additive stages drawn as blended ones.
HGrMaterial BlendConversion(Stages *s, const MdlMaterial &m, uint32_t flags) {
    if (s->n == 0)
        return nullptr;
    // One stage that is not operation 3, or that has any of its low three flag bits set, refuses
    // the whole material: a mixture cannot be converted stage by stage.
    for (uint32_t i = 0; i < s->n; ++i) {
        if (s->ops[i] != 3 || (s->flags[i] & 0x7))
            return nullptr;
    }
    // Works on a copy, so the caller's stages keep their additive operations.
    Stages c = *s;
    for (uint32_t i = 0; i < c.n; ++i) {
        c.ops[i] = kOpBlend;
        c.flags[i] |= kGrStageCombineMul | kGrStageDrawAlpha;
    }
    return MdlMaterialStep(c.n, c.textures, c.ops, c.flags, c.slots, c.values, flags,
                           m.sortOrder == kSortAdditive ? kSortBlended : kSortAdditive);
}

}  // namespace

// Rows are stored one higher than they count, so that 0 can mean no transform: a stored 3 gives 2,
// and a stored 0 gives -1. A stage past the end of the table counts as 0 and also gives -1.
int32_t MdlStageValue(const MdlMeshRecord *mesh, uint32_t stage) {
    const uint32_t row = stage < mesh->stageTransformRow.size() ? mesh->stageTransformRow[stage] : 0;
    return row ? int32_t(row - 1) : -1;
}

// Chooses by device capability, not by trying each way in turn: once a branch is taken, its
// failure returns null and the callers fall back to MdlMaterialStep or another builder.
HGrMaterial MdlProgramBuild(uint32_t n, const HGrTexture *textures, const uint32_t *ops, uint32_t *stageFlags,
                            const int32_t *slots, const int32_t *values, uint32_t materialFlags, uint32_t sortOrder,
                            const uint8_t *, bool translucent) {
    const uint32_t caps = GrDeviceGetParam(nullptr, kGrParamCaps);
    if ((caps & kCapsPrograms) && (caps & kCapsProgramPasses)) {
        // The built-in program samples exactly two textures and MdlBuiltinProgramMaterial passes a
        // fixed count of 2, so another number of stages cannot use it.
        if (n != 2)
            return nullptr;
        // The argument is the pass-end blend: 0 for an opaque material at sort order 2, 7 for
        // everything else, including a sort order of 2 in a translucent set.
        const uint32_t argument = (sortOrder == 2 && !translucent) ? 0 : 7;
        return Prepared(MdlBuiltinProgramMaterial(textures, stageFlags, slots, values, argument,
                                                  materialFlags | 0x1800000, sortOrder));
    }
    if (caps & kCapsPrograms) {
        // kMdlDescriptionCount stands for no match. The opaque test must come before the plain n
        // == 2 test, which would otherwise take opaque materials too. Three stages need a third
        // operation of 14 and the variant switch on, so operations {0, 13, 13} find nothing and
        // return null.
        uint32_t which = kMdlDescriptionCount;
        if (sortOrder == 2 && !translucent && n == 2)
            which = kMdlDescriptionOpaque;
        else if (n == 2)
            which = kMdlDescriptionBlend;
        else if (n == 3 && ops[2] == 14 && ModelGetMaterialVariant())
            which = kMdlDescriptionThree;
        if (which == kMdlDescriptionCount)
            return nullptr;
        // The description brings its own operations and stage flags. Only the textures and the
        // material flags go in from here; the caller's slots and values are not used on this path.
        return Prepared(MdlBuiltinDescriptionMaterial(which, n, textures, materialFlags));
    }
    // The pointers are gathered into a Stages again, capped at the array size, because
    // FixedFunction works on that type.
    Stages s;
    s.n = std::min(n, kMaxStages);
    for (uint32_t i = 0; i < s.n; ++i) {
        s.textures[i] = textures[i];
        s.ops[i] = ops[i];
        s.flags[i] = stageFlags[i];
        s.slots[i] = slots[i];
        s.values[i] = values[i];
    }
    return FixedFunction(s, materialFlags, sortOrder);
}

HGrMaterial MdlMaterialBuild(MdlMeshRecord *mesh, uint32_t material, uint32_t firstStage, uint32_t key,
                             const HGrTexture *slots, uint32_t transformSlot, uint32_t buildFlags,
                             uint32_t *setFlags) {
    // Builds in this order: gather the mesh's stages, let the effect key change them, then try the
    // program builder and last the plain step builder. The effect comes first because it can
    // change the stage count, on which the program builder's choice depends.
    const MdlMaterial &m = mesh->materials[material];
    Stages s;
    Gather(mesh, m, firstStage, slots, &s);
    const uint8_t *record = nullptr;
    // Key 0 means no effect. Materials at sort order 11 and those whose first stage has operation
    // 3 keep their own stages even under a key, so they never end up white for want of an effect.
    if (key != 0 && m.sortOrder != kSortAdditive && (s.n == 0 || s.ops[0] != 3)) {
        uint32_t added = 0;
        // Changes the stage arrays and n in place. The flags it reports reach the caller's set
        // only on success.
        if (!MdlEffectFindStages(MdlEffectSetOf(mesh), key, &s.n, s.textures, s.ops, s.flags, s.slots, s.values,
                                 transformSlot, &added, &record)) {
            LogPrintf(1, "no effect found for 0x%x", key);
            return NoEffect();
        }
        *setFlags |= added;
    }
    if (s.n == 0)
        return NoEffect();
    const uint32_t flags = buildFlags | m.blend;
    const uint32_t kind = ProgramKind(m);
    // A null from the program builder is no error here: the stages are then built by
    // MdlMaterialStep, as they are for the other kinds.
    if (kind == 1 || kind == 2) {
        if (HGrMaterial p = ProgramOf(&s, flags, m.sortOrder, record, false))
            return p;
    }
    return MdlMaterialStep(s.n, s.textures, s.ops, s.flags, s.slots, s.values, flags, m.sortOrder);
}

HGrMaterial MdlTranslucentMaterialBuild(MdlMeshRecord *mesh, uint32_t firstStage, uint32_t material,
                                        const HGrTexture *slots, uint32_t transformSlot, uint32_t buildFlags,
                                        uint32_t *setFlags) {
    // Tries the builders from the most special to the most general and returns the first material
    // made. The order matters, since the last step is the opaque build, which draws without the
    // fade.
    const MdlMaterial &m = mesh->materials[material];
    Stages s;
    Gather(mesh, m, firstStage, slots, &s);
    const uint32_t flags = buildFlags | m.blend;
    const uint32_t kind = ProgramKind(m);
    if (kind == 1 || kind == 2) {
        // Each attempt gets a fresh copy. SinglePass and TwoStage rewrite the first stage before
        // they build, and if that build then gave null, the next builder would see operation 4 in
        // place of 0 and refuse a material it should take.
        Stages c = s;
        if (HGrMaterial p = ProgramOf(&c, flags, kSortBlended, nullptr, true))
            return p;
    }
    {
        Stages c = s;
        if (HGrMaterial p = SinglePass(&c, m, flags))
            return p;
    }
    {
        Stages c = s;
        if (HGrMaterial p = TwoStage(&c, m, flags))
            return p;
    }
    // Needs no copy from here, since it makes its own and nothing reads s afterwards.
    if (HGrMaterial p = BlendConversion(&s, m, flags))
        return p;
    // Gathers the stages again from the mesh. Key 0 keeps effect stages out of the translucent
    // set.
    return MdlMaterialBuild(mesh, material, firstStage, 0, slots, transformSlot, buildFlags, setFlags);
}

// The set builder adds up these counts to find where each shader material's stages start, so the
// same count must be used there and when the stages are read. An index out of range counts as no
// stages.
uint32_t MdlShaderStageCount(const MdlMeshRecord *mesh, uint32_t shader) {
    return shader < mesh->shaderMaterials.size() ? mesh->shaderMaterials[shader].byte8 : 0;
}

namespace {

// A UTF-16 string of the effect file at at (checked by the reader first).
std::u16string WideAt(const QmetReader &r, uint64_t at) {
    // Joins byte pairs, low byte first, until a zero pair or the end of the data. A single byte
    // left at the end is dropped.
    std::u16string s;
    for (; at + 1 < r.size && (r.base[at] || r.base[at + 1]); at += 2)
        s.push_back(char16_t(r.base[at] | r.base[at + 1] << 8));
    return s;
}

// Folds only the letters A to Z and compares the rest by code unit. When one string begins the
// other, the shorter sorts first. The name table must be sorted in this order for the search in
// FindMaterial to work.
int CompareNoCase(const std::u16string &a, const std::u16string &b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The index of the shader material's file in the effect file's material
// table: by archive file id, or by its name relative to the art root.
int64_t FindMaterial(const QmetReader &r, uint32_t fileFlags, const MdlMeshRecord *mesh, const char16_t *file,
                     std::u16string *label) {
    uint32_t count = 0;
    uint64_t table;
    if (!r.U32(kQmetMaterialCount, &count) || !r.Table(kQmetMaterialTable, count, 4, &table))
        return -1;
    // Bit 0 of the file flags tells the table's form: ascending file ids when set, else offsets of
    // names in ascending order. label is filled only in the second form.
    if (fileFlags & 1) {
        const uint32_t id = FileIdFromName(file);
        // Finds the first id not below the wanted one, then checks that it is equal. In {5, 9, 12}
        // the id 9 ends at lo = 1 and matches; 10 ends at lo = 2, where 12 differs, so the result
        // is -1. An id above all ends at count, which is tested before the read.
        uint64_t lo = 0, hi = count;
        while (lo < hi) {
            const uint64_t mid = lo + (hi - lo) / 2;
            uint32_t v = 0;
            r.U32(table + 4 * mid, &v);
            if (v < id)
                lo = mid + 1;
            else
                hi = mid;
        }
        uint32_t v;
        return lo < count && r.U32(table + 4 * lo, &v) && v == id ? int64_t(lo) : -1;
    }
    std::u16string resolved, root;
    char16_t relative[kPathChars];
    if (!MdlResolveTextureName(mesh->name.c_str(), file, &resolved) || !MdlArtRoot(&root) ||
        !OsPathMakeRelative(relative, kOsPathBaseIsDir, root.c_str(), resolved.c_str(), kPathChars)) {
        LogPrintf(1, "unable to create effect key for model %S", MdlDisplayName(mesh->name.c_str()).c_str());
        return -1;
    }
    StrLowerW(relative, kPathChars);
    const std::u16string wanted(relative);
    *label = wanted;
    uint64_t lo = 0, hi = count;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        uint64_t at;
        // A damaged offset or name ends the search as not found. The check must precede WideAt,
        // which does not limit a name's length.
        if (!r.Rel(table + 4 * mid, &at) || !r.Wide(at, kPathChars))
            return -1;
        if (CompareNoCase(WideAt(r, at), wanted) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint64_t at;
    // The search ignores case but this test is exact. As wanted is in lower case, a table name
    // matches only if it is stored in lower case too.
    if (lo < count && r.Rel(table + 4 * lo, &at) && r.Wide(at, kPathChars) && WideAt(r, at) == wanted)
        return int64_t(lo);
    return -1;
}

void LacksEntry(uint32_t fileFlags, const char16_t *file, const std::u16string &label, uint32_t key) {
    if (fileFlags & 1)
        LogPrintf(1, "binary material 0x%x lacks effect entry for for 0x%x", FileIdFromName(file), key);
    else
        LogPrintf(1, "binary material '%S' lacks effect entry for 0x%x", label.c_str(), key);
}

}  // namespace

// Builds from the shader material's own file, or from the effect file's replacement when mode is
// an effect key. Indices of the constants the instance must still supply are appended to extra;
// after a failed effect lookup that is the material's whole range. entryOut is set only when a
// replacement was built, and then points into the effect file's data.
HGrMaterial MdlShaderMaterialBuild(MdlMeshRecord *mesh, uint32_t shader, uint32_t firstEntry, const HGrTexture *slots,
                                   uint32_t firstConst, uint32_t buildFlags, int32_t mode, const MdlEffectSet *effects,
                                   const uint8_t **entryOut, CArray<uint32_t> *extra) {
    *entryOut = nullptr;
    const MdlShaderMaterial &g = mesh->shaderMaterials[shader];
    // Clamped to the table, so the loops that push constants never name one that does not exist.
    const uint32_t constEnd = std::min<uint32_t>(firstConst + g.constCount, uint32_t(mesh->shaderConsts.size()));
    // The shader material's own stage textures: its entries draw with the
    // instance's slots.
    HGrTexture own[kMaxStages] = {};
    const uint32_t stageCount = std::min<uint32_t>(
        {MdlShaderStageCount(mesh, shader), kMaxStages,
         firstEntry < mesh->shaderStages.size() ? uint32_t(mesh->shaderStages.size() - firstEntry) : 0u});
    for (uint32_t i = 0; i < stageCount; ++i) {
        // The low five bits pick one of the six slots. A higher number, a missing slot array or an
        // empty slot gives the missing-name texture, so each stage has something to draw with.
        const uint32_t blit = mesh->shaderStages[firstEntry + i].blit & 0x1F;
        own[i] = blit < 6 && slots && slots[blit] ? slots[blit] : MdlBuiltinTexture(kMdlTexMissingName);
    }
    uint32_t flags = buildFlags | g.blend;
    if (!ModelGetMaterialVariant())
        flags |= 0x4000;
    const char16_t *file = g.byte1 < mesh->names2.names.size() ? mesh->names2.names[g.byte1] : nullptr;
    if (!file)
        return NoEffect();
    // Only positive keys that do not stand for the translucent or black-stage set look into the
    // effect file.
    const bool keyed = mode != 0 && mode != kMdlSetKeyTranslucent && mode != kMdlSetKeyBlackStage && mode > 0;
    HGrMaterial made = nullptr;
    if (!keyed || !effects || !effects->header) {
        std::u16string resolved;
        // A name that cannot be resolved is tried as it stands.
        if (!MdlResolveTextureName(mesh->name.c_str(), file, &resolved))
            resolved = file;
        made = GrMaterialCreateFromFile(resolved.c_str(), stageCount, own, 0, nullptr, flags);
        for (uint32_t c = firstConst; c < constEnd; ++c)
            ArrayPush(extra, c);
        return made ? made : NoEffect();
    }
    const QmetReader r = QmetReaderOf(effects->bytes);
    uint32_t fileFlags = 0, keys = 0, materials = 0;
    r.U32(kQmetFlags, &fileFlags);
    r.U32(kQmetKeyCount, &keys);
    r.U32(kQmetMaterialCount, &materials);
    const uint32_t key = uint32_t(mode);
    // The key's index: its position in the ascending key table.
    uint64_t keyTable;
    int64_t k = -1;
    if (r.Table(kQmetKeyTable, keys, 4, &keyTable)) {
        for (uint64_t i = 0; i < keys && k < 0; ++i) {
            uint32_t v = 0;
            r.U32(keyTable + 4 * i, &v);
            if (v == key)
                k = int64_t(i);
        }
    }
    if (k < 0) {
        LogPrintf(2, "no effect found for 0x%x", key);
        for (uint32_t c = firstConst; c < constEnd; ++c)
            ArrayPush(extra, c);
        return NoEffect();
    }
    std::u16string label;
    const int64_t mi = FindMaterial(r, fileFlags, mesh, file, &label);
    // Two levels of tables: the key's index picks a row of entries, the material's index the entry
    // in it. With k = 1 and mi = 2 the row's offset is read at entryTables + 4 and the entry lies
    // two entry sizes into the row. A first word of 0 marks a material without a replacement under
    // this key. mi is tested first because a negative one must not reach the casts.
    uint64_t entryTables, entries;
    uint32_t word0 = 0, t = 0;
    if (mi < 0 || !r.Table(kQmetEntryTables, keys, 4, &entryTables) ||
        !r.Table(entryTables + 4 * uint64_t(k), materials, kQmetEntrySize, &entries) ||
        !r.U32(entries + kQmetEntrySize * uint64_t(mi), &word0) || word0 == 0) {
        if (mi >= 0 || (fileFlags & 1))
            LacksEntry(fileFlags, file, label, key);
        for (uint32_t c = firstConst; c < constEnd; ++c)
            ArrayPush(extra, c);
        return NoEffect();
    }
    const uint64_t at = entries + kQmetEntrySize * uint64_t(mi);
    uint64_t kinds, indices;
    HGrTexture textures[kMaxStages] = {};
    // The entry holds the texture count at 4, the texture kinds at 8 and their indices at 12. The
    // count is checked before the loop, which writes into an array of kMaxStages.
    bool ok = r.U32(at + 4, &t) && t <= kMaxStages && r.Table(at + 8, t, 4, &kinds) && r.Table(at + 12, t, 4, &indices);
    for (uint32_t i = 0; ok && i < t; ++i) {
        uint32_t kind = 0, index = 0;
        r.U32(kinds + 4 * i, &kind);
        r.U32(indices + 4 * i, &index);
        // Kind 1 takes a texture of the effect file, kind 2 one of the material's own stages. One
        // unknown kind or bad index drops the whole replacement, not just that texture.
        if (kind == 1 && index < effects->textures.size())
            textures[i] = effects->textures[index];
        else if (kind == 2 && index < stageCount)
            textures[i] = own[index];
        else
            ok = false;
    }
    std::u16string materialFile;
    if (ok) {
        if (fileFlags & 1) {
            char16_t name[3];
            FileIdToName(word0, name);
            materialFile = name;
        } else {
            uint64_t nameAt;
            std::u16string root;
            ok = r.Rel(at, &nameAt) && r.Wide(nameAt, kPathChars) && MdlArtRoot(&root) &&
                 MdlCombinedName((root + u"x").c_str(), WideAt(r, nameAt).c_str(), &materialFile);
        }
    }
    if (ok)
        made = GrMaterialCreateFromFile(materialFile.c_str(), t, textures, 0, nullptr, flags);
    // Covers a damaged entry as well as a material file that could not be loaded.
    if (!made) {
        LacksEntry(fileFlags, file, label, key);
        for (uint32_t c = firstConst; c < constEnd; ++c)
            ArrayPush(extra, c);
        return NoEffect();
    }
    *entryOut = r.base + at;
    uint32_t c = 0;
    uint64_t constKinds, values;
    if (r.U32(at + 16, &c) && r.Table(at + 24, c, 4, &constKinds) && r.Table(at + 28, c, 4, &values)) {
        for (uint64_t i = 0; i < c; ++i) {
            uint32_t kind, value;
            r.U32(constKinds + 4 * i, &kind);
            r.U32(values + 4 * i, &value);
            // Values count from the material's first constant: with firstConst 10 a value of 3
            // names constant 13. The sum is made in 64 bits, so a huge value cannot wrap round to
            // a valid index.
            const uint64_t index = uint64_t(firstConst) + value;
            if (kind == 4 && index < mesh->shaderConsts.size())
                ArrayPush(extra, uint32_t(index));
        }
    }
    return made;
}
