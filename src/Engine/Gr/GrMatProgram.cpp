// Material programs: compiled shaders held as bytes with the named constants
// they read, shared by bytes and kind; and the program materials built from
// one program (and an optional fallback) per pass.
#include <cstring>
#include <utility>

#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrMatInt.h"

// A list of constant names, shared by content.
class CGrMatProgramNames : public CHandleObject {
public:
    ~CGrMatProgramNames() override;

    // Each string is a StrDupA copy owned by the list and freed in its destructor, so the caller's
    // strings need not outlive GrMaterialProgramCreate.
    CArray<char *> names;
    uint32_t hash = 0;
};

class CGrMatProgram : public GrIdObject {
public:
    explicit CGrMatProgram(uint32_t kind) : GrIdObject(kind ? kGrIdProgramArg : kGrIdProgram), programKind(kind) {}
    ~CGrMatProgram() override;

    uint32_t programKind;
    CArray<uint8_t> bytes;
    CGrMatProgramNames *names = nullptr;  // referenced, or none
    uint32_t hash = 0;
};

namespace {

using ProgramKind = THandleKind<HGrMaterialProgram, CGrMatProgram, kGrTagProgram>;

// The table is never deleted, so a list destroyed late in shutdown can still remove itself.
GrMatTable<CGrMatProgramNames> &NameLists() {
    static auto *t = new GrMatTable<CGrMatProgramNames>;
    return *t;
}

GrMatTable<CGrMatProgram> &Programs() {
    static auto *t = new GrMatTable<CGrMatProgram>;
    return *t;
}

}  // namespace

// The table keeps plain pointers, so the entry must go before the memory does. Remove matches by
// pointer under the stored hash, which leaves other lists with an equal hash in place.
CGrMatProgramNames::~CGrMatProgramNames() {
    NameLists().Remove(hash, this);
    for (uint32_t i = 0; i < names.count; ++i)
        MemFree(names.data[i]);
}

CGrMatProgram::~CGrMatProgram() {
    Programs().Remove(hash, this);
    if (names)
        names->Release();
}

CGrMatProgram *GrMatProgramResolve(HGrMaterialProgram program) {
    CGrMatProgram *p = ProgramKind::Get(program);
    ASSERTMSG(p, "not a material program handle");
    return p;
}

uint32_t GrMatProgramId(const CGrMatProgram *program) {
    return program->id;
}

void GrMatProgramAddRef(CGrMatProgram *program) {
    program->AddRef();
}

void GrMatProgramRelease(CGrMatProgram *program) {
    program->Release();
}

// Equal bytes and kind yield a further handle to the same program. The name list is shared
// separately and first, because programs with different bytes may read the same constants.
HGrMaterialProgram GrMaterialProgramCreate(uint32_t kind, uint32_t size, const void *data, uint32_t nameCount,
                                           const char *const *names) {
    if (!size || !data || (nameCount && !names)) {
        ASSERTMSG(size, "a program has bytes");
        ASSERTMSG(data, "a program has bytes");
        ASSERTMSG(!nameCount || names, "a program with constants needs their names");
        return nullptr;
    }
    ASSERT(PropIsInteractive());
    CGrMatProgramNames *list = nullptr;
    if (nameCount) {
        uint32_t hash = kHashSeed;
        // The terminating zero is hashed with each name, so "ab", "c" and "a", "bc" feed different
        // bytes instead of the same "abc".
        for (uint32_t i = 0; i < nameCount; ++i)
            hash = HashBytesUpdate(hash, names[i], strlen(names[i]) + 1);
        list = NameLists().Find(hash, [&](const CGrMatProgramNames *e) {
            if (e->names.count != nameCount)
                return false;
            for (uint32_t i = 0; i < nameCount; ++i) {
                if (StrCompareA(e->names.data[i], names[i]) != 0)
                    return false;
            }
            return true;
        });
        if (!list) {
            list = new CGrMatProgramNames;
            for (uint32_t i = 0; i < nameCount; ++i)
                ArrayPush(&list->names, StrDupA(names[i]));
            list->hash = hash;
            NameLists().Add(hash, list);
        }
        // This reference passes to a new program, or is dropped again when the program already
        // exists.
        list->AddRef();
    }
    const uint32_t normalizedKind = kind ? 1 : 0;
    // Equal bytes under kinds 0 and 1 get hashes that differ in the lowest bit. The hash only
    // narrows the search: the comparison still checks kind, size and bytes, with the size first so
    // that memcmp stays inside the stored bytes.
    const uint32_t hash = HashBytes(data, size) ^ normalizedKind;
    CGrMatProgram *program = Programs().Find(hash, [&](const CGrMatProgram *e) {
        return e->programKind == normalizedKind && e->bytes.count == size && !memcmp(e->bytes.data, data, size);
    });
    if (program) {
        if (list)
            list->Release();  // the first program's list stays
    } else {
        program = new CGrMatProgram(normalizedKind);
        GrMatArraySet(&program->bytes, static_cast<const uint8_t *>(data), size);
        program->names = list;
        program->hash = hash;
        Programs().Add(hash, program);
    }
    // The handle takes its own reference, so a new program gets no AddRef here.
    return ProgramKind::Create(program, "HGrMaterialProgram");
}

void DdiGetMaterialProgram(uint32_t kind, uint32_t programId, uint32_t *size, const uint8_t **data,
                           uint32_t *nameCount, const char *const **names) {
    // The kind goes to GrIdLookup unchanged, so it has to be an id kind; the mapping the
    // constructor applies to programKind is not repeated here. An unknown id gives zero counts and
    // null pointers.
    auto *program = static_cast<CGrMatProgram *>(GrIdLookup(kind, programId));
    *size = program ? program->bytes.count : 0;
    *data = program ? program->bytes.data : nullptr;
    // The pointers handed out lead into the program's and the list's own arrays, so they hold only
    // while the program lives. A program without constants reports zero names and a null pointer.
    const CGrMatProgramNames *list = program ? program->names : nullptr;
    *nameCount = list ? list->names.count : 0;
    *names = list ? list->names.data : nullptr;
}

// ---------------------------------------------------------------------------
// Program materials
// ---------------------------------------------------------------------------
namespace {

// The records are built in full at creation, so describing a pass is only a copy.
class CGrMatProgramImpl : public CGrMatImpl {
public:
    ~CGrMatProgramImpl() override;
    uint32_t DescribePass(uint32_t pass, uint32_t *capacities, GrStageRecord *records, uint32_t *lastPass) override {
        // The qualified name picks the member; the bare one is the output parameter.
        return GrMatCopyPrebuiltPass(textureCounts, this->records, pass, capacities, records, lastPass);
    }

    // Both arrays have one entry per pass, so one index serves them together.
    CArray<CGrMatProgram *> programs, fallbacks;  // each referenced (fallbacks may be null)
    CArray<uint32_t> textureCounts;
    // Passes lie end to end, each with one record per texture and then a pass end. With
    // textureCounts {2, 1} there are 5 records and pass 1 starts at index 3.
    CArray<GrStageRecord> records;
};

GrMatTable<CGrMatProgramImpl> &ProgramImpls() {
    static auto *t = new GrMatTable<CGrMatProgramImpl>;
    return *t;
}

CGrMatProgramImpl::~CGrMatProgramImpl() {
    ProgramImpls().Remove(hash, this);
    for (uint32_t i = 0; i < programs.count; ++i) {
        programs.data[i]->Release();
        if (fallbacks.data[i])
            fallbacks.data[i]->Release();
    }
}

// Compares only the fields a caller can vary on their own. The slots follow from the texture
// counts and the program ids from the program arrays, and the look-up compares those itself.
bool SameRecords(const CArray<GrStageRecord> &a, const CArray<GrStageRecord> &b) {
    if (a.count != b.count)
        return false;
    for (uint32_t i = 0; i < a.count; ++i) {
        const GrStageRecord &x = a.data[i], &y = b.data[i];
        if (x.colourOp != y.colourOp || x.texArray != y.texArray || x.stageFlags != y.stageFlags ||
            x.transform != y.transform)
            return false;
    }
    return true;
}

}  // namespace

HGrMaterial GrMaterialCreateFromPrograms(uint32_t passCount, const HGrMaterialProgram *programs,
                                         const HGrMaterialProgram *fallbacks, const uint32_t *textureCounts,
                                         const HGrTexture *textures, const uint32_t *stageFlags,
                                         const int32_t *texArrays, const int32_t *transforms,
                                         const uint32_t *passEndOps, uint32_t flags, uint32_t sortOrder) {
    ASSERT(PropIsInteractive());
    if (!passCount || !programs || !textureCounts || !textures || !passEndOps || sortOrder > 16) {
        ASSERTMSG(programs, "a program material needs its programs");
        ASSERTMSG(textureCounts, "a program material needs its texture counts");
        ASSERTMSG(textures, "a program material needs its textures");
        ASSERTMSG(passEndOps, "a program material needs its pass-end ops");
        ASSERTMSG(passCount && sortOrder <= 16, "a program material needs passes and a sort order up to 16");
        return nullptr;
    }
    // Summed in 64 bits, so large counts cannot wrap round to a small total and pass the limit
    // below.
    uint64_t total = 0;
    for (uint32_t i = 0; i < passCount; ++i) {
        total += textureCounts[i];
        if (passEndOps[i] > 23) {
            ASSERTMSG(false, "pass-end op above 23");
            return nullptr;
        }
    }
    if (total > 0xFFFF) {
        ASSERTMSG(false, "too many textures");
        return nullptr;
    }
    CArray<CIGrTexture *> objects;
    if (!GrMatResolveTextures(uint32_t(total), textures, &objects))
        return nullptr;
    // These pointers are borrowed, like the textures above. References are taken only when an
    // implementation or a set is made, so the early returns have nothing to release.
    CArray<CGrMatProgram *> passPrograms, passFallbacks;
    for (uint32_t i = 0; i < passCount; ++i) {
        CGrMatProgram *p = GrMatProgramResolve(programs[i]);
        CGrMatProgram *f = fallbacks && fallbacks[i] ? GrMatProgramResolve(fallbacks[i]) : nullptr;
        if (!p || (fallbacks && fallbacks[i] && !f))
            return nullptr;
        ArrayPush(&passPrograms, p);
        ArrayPush(&passFallbacks, f);
    }
    // The prebuilt passes.
    CArray<GrStageRecord> records;
    // k runs on across the passes and indexes textures, stage flags, arrays and transforms alike.
    // With textureCounts {2, 1}, pass 0 uses 0 and 1, and pass 1 uses 2.
    uint32_t k = 0;
    bool anyFallback = false;
    for (uint32_t i = 0; i < passCount; ++i) {
        for (uint32_t t = 0; t < textureCounts[i]; ++t, ++k) {
            GrStageRecord r{3, 0, kGrOpDisabled, stageFlags ? stageFlags[k] : 0, k, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
            const int32_t array = texArrays ? texArrays[k] : 0;
            r.texArray = uint32_t(array);
            // A negative index sets the generated flag and keeps its bits in the unsigned field.
            // Read back as signed, it never raises the range computed below.
            if (array < 0)
                r.stageFlags |= kGrStageGenerated;
            // Without the transform flag the caller's value is replaced by a fixed one, so
            // materials that differ only in an unused transform can still share an implementation.
            r.transform = (r.stageFlags & kGrStageTransform) ? uint32_t(transforms ? transforms[k] : 0) : 0xFFFFFFFFu;
            ArrayPush(&records, r);
        }
        anyFallback |= passFallbacks.data[i] != nullptr;
        // The pass end carries the pass-end op as its colour op, and it is the record that names
        // the programs; texture records hold 0xFFFFFFFF there.
        ArrayPush(&records, GrStageRecord{0x7FFFFFFF, passEndOps[i], kGrOpNone, 0, kGrNoSlot, kGrNoTexArray,
                                          0x7FFFFFFF, passPrograms.data[i]->id,
                                          passFallbacks.data[i] ? passFallbacks.data[i]->id : 0xFFFFFFFFu});
    }
    uint32_t mapped = GrMatMapPublicFlags(flags);
    if (sortOrder == 1)
        mapped |= kGrImplSortOrder1;
    uint32_t implFlags = (mapped & 0x2381B9FE) | kGrImplProgram | (anyFallback ? uint32_t(kGrImplFallbacks) : 0u);
    const uint32_t key = implFlags & kGrImplEqualityMask;
    uint32_t hash = HashBytes(textureCounts, passCount * 4u) ^ key;
    for (uint32_t i = 0; i < passCount; ++i)
        hash = HashDword(hash ^ passPrograms.data[i]->id ^ (passFallbacks.data[i] ? passFallbacks.data[i]->id << 16 : 0));
    // Comparing program pointers is enough, since programs are shared by content and an
    // implementation in the table keeps its own referenced.
    CGrMatProgramImpl *impl = ProgramImpls().Find(hash, [&](const CGrMatProgramImpl *e) {
        return (e->implFlags & kGrImplEqualityMask) == key && e->programs.count == passCount &&
               !memcmp(e->textureCounts.data, textureCounts, passCount * 4u) &&
               !memcmp(e->programs.data, passPrograms.data, passCount * sizeof(CGrMatProgram *)) &&
               !memcmp(e->fallbacks.data, passFallbacks.data, passCount * sizeof(CGrMatProgram *)) &&
               SameRecords(e->records, records);
    });
    if (impl) {
        impl->AddRef();
    } else {
        if (!records.count) {
            ASSERTMSG(false, "a program material needs a record");
            return nullptr;
        }
        impl = new CGrMatProgramImpl;
        impl->programs = std::move(passPrograms);
        impl->fallbacks = std::move(passFallbacks);
        for (uint32_t i = 0; i < passCount; ++i) {
            impl->programs.data[i]->AddRef();
            if (impl->fallbacks.data[i])
                impl->fallbacks.data[i]->AddRef();
        }
        GrMatArraySet(&impl->textureCounts, textureCounts, passCount);
        // The first pass decides: an end op above 2 makes the material translucent. After that,
        // any pass end other than 3 or 13 also sets the mixed flag, which lets GrMatMaterialGet
        // keep the kGrMatSortMask bits. Ends {3, 13} are translucent only; {3, 5} are translucent
        // and mixed.
        if (!(passEndOps[0] <= 2)) {
            implFlags |= kGrImplTranslucent;
            for (uint32_t i = 0; i < passCount; ++i) {
                if (passEndOps[i] != 3 && passEndOps[i] != 13)
                    implFlags |= kGrImplMixedBlend;
            }
        }
        // Starting from -1 gives a range of 0 when nothing is used; a highest index of 4 gives 5.
        int32_t maxArray = -1, maxTransform = -1;
        for (uint32_t i = 0; i < records.count; ++i) {
            const GrStageRecord &r = records.data[i];
            if (r.texArray != kGrNoTexArray && int32_t(r.texArray) > maxArray)
                maxArray = int32_t(r.texArray);
            if ((r.stageFlags & kGrStageTransform) && int32_t(r.transform) > maxTransform)
                maxTransform = int32_t(r.transform);
            if (r.stageFlags & kGrStageBumpEnv)
                implFlags |= kGrImplBumpEnv;
        }
        impl->texArrayRange = uint32_t(maxArray + 1);
        impl->texTransformRange = uint32_t(maxTransform + 1);
        impl->records = std::move(records);
        impl->implFlags = implFlags;
        impl->hash = hash;
        ProgramImpls().Add(hash, impl);
        impl->AddRef();
    }
    // Flags that take no part in the sharing still reach the material.
    impl->implFlags |= mapped;
    CGrMatTextureSet *set = GrMatTextureSetGet(uint32_t(total), objects.data);
    if (!set) {
        // GrMatMaterialGet would have taken over this reference; on this path it is never called.
        impl->Release();
        return nullptr;
    }
    return GrMatMakeHandle(GrMatMaterialGet(set, impl, flags, sortOrder));
}
