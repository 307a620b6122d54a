// The per-device shader cache of the Direct3D 9 back end: vertex shaders by
// key (generated, or made from a precompiled vertex program), the
// precompiled programs that material programs register, each stored once by
// content under a reusable index, and their constant maps.
#include <algorithm>
#include <cstring>

#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Engine/Dx/Dx9Int.h"

namespace {

constexpr const char *kCacheSource = "Dx9ShaderCache";

// Offsets are relative to the address of the field that holds them: a field at byte 12 of a record
// that holds 20 leads to byte 32. A byte-for-byte copy of a whole record therefore still resolves
// at its new address, which Dx9ShaderProgramAdd relies on.
const uint8_t *At(const int32_t *field) {
    return reinterpret_cast<const uint8_t *>(field) + *field;
}

// Key equality: the first stageCount stage words are significant.
bool Matches(const Dx9ShaderKey &k, uint32_t keyWord, uint32_t fvfCode, uint32_t programIndex, uint32_t stageCount,
             const uint32_t *stageWords) {
    if (k.keyWord != keyWord || k.fvfCode != fvfCode || k.programIndex != programIndex || k.stageCount != stageCount)
        return false;
    // Safe to index both arrays here because the counts were found equal above.
    for (uint32_t i = 0; i < stageCount; ++i)
        if (k.stageWords[i] != stageWords[i])
            return false;
    return true;
}

// Hashes the content that ContentEquals compares and leaves out the length and the offsets, so
// equal programs with a different layout get the same hash.
uint32_t ContentHash(const Dx9ShaderRecord *r) {
    uint32_t h = HashBytesUpdate(kHashSeed, Dx9ShaderRecordTokens(r), 4 * size_t(r->tokenCount));
    h = HashBytesUpdate(h, Dx9ShaderRecordConstants(r), 4 * size_t(r->constantCount));
    for (uint32_t i = 0; i < r->constantCount; ++i) {
        const char *name = Dx9ShaderRecordName(r, i);
        // The terminator is hashed too, so the names "ab", "c" and "a", "bc" feed different bytes.
        h = HashBytesUpdate(h, name, strlen(name) + 1);
    }
    return h;
}
bool ContentEquals(const Dx9ShaderRecord *a, const Dx9ShaderRecord *b) {
    // The counts are compared first, so that the memcmp lengths taken from a also hold for b.
    if (a->tokenCount != b->tokenCount || a->constantCount != b->constantCount ||
        memcmp(Dx9ShaderRecordTokens(a), Dx9ShaderRecordTokens(b), 4 * size_t(a->tokenCount)) ||
        memcmp(Dx9ShaderRecordConstants(a), Dx9ShaderRecordConstants(b), 4 * size_t(a->constantCount)))
        return false;
    for (uint32_t i = 0; i < a->constantCount; ++i)
        if (strcmp(Dx9ShaderRecordName(a, i), Dx9ShaderRecordName(b, i)))
            return false;
    return true;
}

// A program's constants as {id, constant word} pairs sorted by id: built-in
// names by their fixed ids, the others as the core's named constants.
void BuildConstantMap(const Dx9ShaderRecord *r, Dx9ConstantMap *map) {
    ArrayTruncate(map, 0);
    const uint32_t *words = Dx9ShaderRecordConstants(r);
    for (uint32_t i = 0; i < r->constantCount; ++i) {
        const char *name = Dx9ShaderRecordName(r, i);
        uint32_t id = Dx9ConstantId(name);
        // An id equal to kDx9ConstBuiltInCount means the name is not built in. The callback's
        // number is added to it, which keeps the ids of named constants after the built-in ones.
        if (id == kDx9ConstBuiltInCount)
            id += Dx9Global().callbacks.shaderConstantRegister(name, words[i] >> 16);
        ArrayPush(map, id);
        ArrayPush(map, words[i]);
    }
    struct Pair {
        uint32_t id, word;
    };
    // The map is a flat array of words, two to an entry, so count / 2 pairs are sorted in place.
    // The sort is stable: entries with the same id keep the record's order.
    Pair *pairs = reinterpret_cast<Pair *>(map->data);
    std::stable_sort(pairs, pairs + map->count / 2, [](const Pair &a, const Pair &b) { return a.id < b.id; });
}

// Takes the variant out of the hash and its program's list before freeing it. A generated variant
// was never put on such a list, so its link is unlinked while unattached.
void DestroyVariant(Dx9ShaderCache *cache, Dx9ShaderVariant *v) {
    HashRemove(&cache->variants, v);
    ListLinkUnlink(&v->programLink);
    ComRelease(v->shader);
    delete v;
}

void DestroyProgram(Dx9ShaderCache *cache, Dx9ShaderProgram *p) {
    HashRemove(p->pixel ? &cache->pixelPrograms : &cache->vertexPrograms, p);
    // The variants must go with their program. They are keyed by its index, and once that index is
    // reused a leftover variant would be found for the new program. DestroyVariant unlinks the
    // list head, which ends the loop.
    while (Dx9ShaderVariant *v = ListFirst(&p->variants))
        DestroyVariant(cache, v);
    ComRelease(p->pixelShader);
    ::operator delete(p->record);
    delete p;
}

Dx9ShaderProgram *ProgramAt(Dx9ShaderCache *cache, uint32_t index, int line) {
    DX_ASSERT(index < cache->programs.count && cache->programs.data[index], kCacheSource, line, "no program at the index");
    return cache->programs.data[index];
}

// The reduction of a key whose shader could not be made: one point light
// less, else one directional light less, else no fog; 0 when nothing is
// left to take away.
uint32_t Reduce(uint32_t *keyWord) {
    // The point count is known to be nonzero before one unit of its field is subtracted, so
    // nothing is borrowed from other bits; likewise the directional count, which starts at bit 0.
    // With two point lights, one directional light and fog, four calls succeed and the fifth
    // returns 0.
    const uint32_t k = *keyWord;
    if (k & kDx9KeyPointMask)
        *keyWord = k - (1u << kDx9KeyPointShift);
    else if (k & kDx9KeyDirMask)
        *keyWord = k - 1;
    else if ((k & kDx9KeyFogMask) >> kDx9KeyFogShift == kDx9KeyFogNone)
        return 0;
    else
        *keyWord = (k & ~kDx9KeyFogMask) | kDx9KeyFogNone << kDx9KeyFogShift;
    return 1;
}

void MakeGenerated(Dx9ShaderCache *cache, Dx9ShaderVariant *v, uint32_t boneLimit) {
    // Only this local copy is reduced. The variant keeps the key it was asked for, so later
    // lookups with that key find the simpler shader without repeating the attempts.
    uint32_t keyWord = v->key.keyWord;
    for (;;) {
        // Each attempt starts from an empty map, so that the pairs of a
        // refused attempt never reach the draw's uploads.
        ArrayTruncate(&v->constantMap, 0);
        const uint32_t generated = Dx9ShaderGenCreate(cache, &v->constantMap, keyWord, v->key.fvfCode,
                                                      v->key.stageCount, v->key.stageWords, boneLimit);
        // The device is asked only if the generator succeeded. The tokens lie in the cache's
        // shared array, which the next attempt overwrites.
        if (generated && SUCCEEDED(cache->d3dDevice->CreateVertexShader(
                             reinterpret_cast<const DWORD *>(cache->tokens.data), &v->shader)))
            return;
        v->shader = nullptr;
        LogPrintf(2, "Failed to create vertex shader, reducing complexity.\n");
        if (!Reduce(&keyWord)) {
            // Nothing could be made: the variant stays in the cache with a null shader and an
            // empty map.
            ArrayTruncate(&v->constantMap, 0);
            return;
        }
    }
}

}  // namespace

const uint32_t *Dx9ShaderRecordTokens(const Dx9ShaderRecord *record) {
    return reinterpret_cast<const uint32_t *>(At(&record->tokens));
}
const uint32_t *Dx9ShaderRecordConstants(const Dx9ShaderRecord *record) {
    return reinterpret_cast<const uint32_t *>(At(&record->constantWords));
}
const char *Dx9ShaderRecordName(const Dx9ShaderRecord *record, uint32_t constant) {
    // Two steps of self-relative offsets: the names field leads to a table with one offset per
    // constant, and each table entry is relative to its own address.
    const int32_t *table = reinterpret_cast<const int32_t *>(At(&record->names));
    return reinterpret_cast<const char *>(At(table + constant));
}

// No reference is added to the device here and Dx9ShaderCacheDestroy releases none, so the device
// has to outlive the cache.
Dx9ShaderCache *Dx9ShaderCacheCreate(Dx9Device *device) {
    auto *cache = new Dx9ShaderCache{};
    cache->d3dDevice = device->d3dDevice;
    HashInitialize(&cache->variants, offsetof(Dx9ShaderVariant, hashLink), 8);
    HashInitialize(&cache->pixelPrograms, offsetof(Dx9ShaderProgram, hashLink), 8);
    HashInitialize(&cache->vertexPrograms, offsetof(Dx9ShaderProgram, hashLink), 8);
    return cache;
}

void Dx9ShaderCacheDestroy(Dx9ShaderCache *cache) {
    // Programs go first, whatever their reference counts, and take their variants with them; the
    // variants left for the second loop are the generated ones. Released indices leave null
    // entries, hence the check.
    for (uint32_t i = 0; i < cache->programs.count; ++i)
        if (Dx9ShaderProgram *p = cache->programs.data[i])
            DestroyProgram(cache, p);
    while (Dx9ShaderVariant *v = ListFirst(&cache->variants.all))
        DestroyVariant(cache, v);
    delete cache;
}

// Finds or makes the vertex shader for a key. The shader is returned without an added reference
// and may be null; the map belongs to the variant and lives as long as it does. boneLimit is not
// part of the key, so it matters only on the call that builds the variant.
IDirect3DVertexShader9 *Dx9ShaderCacheGet(Dx9ShaderCache *cache, const Dx9ConstantMap **constantMap,
                                          uint32_t programIndex, uint32_t keyWord, uint32_t fvfCode,
                                          uint32_t stageCount, const uint32_t *stageWords, uint32_t boneLimit) {
    if (programIndex == kDx9ShadGenerated) {
        DX_ASSERT(stageCount <= kDx9ShadStages, kCacheSource, 393, "more than seven stage words");
    } else {
        // A precompiled program does not depend on these, so each such program has a single
        // variant. The zero count also keeps stageWords from being read.
        keyWord = fvfCode = stageCount = 0;  // the program index alone
    }
    // The hash: the exclusive or of the words (the count is not mixed in).
    uint32_t hash = keyWord ^ fvfCode ^ programIndex;
    // Exclusive or ignores order, so the stage words {1, 2} and {2, 1} hash alike; Matches tells
    // them apart.
    for (uint32_t i = 0; i < stageCount; ++i)
        hash ^= stageWords[i];
    Dx9ShaderVariant *v = HashFind(&cache->variants, hash, [&](const Dx9ShaderVariant *e) {
        return Matches(e->key, keyWord, fvfCode, programIndex, stageCount, stageWords);
    });
    if (!v) {
        v = new Dx9ShaderVariant{};
        v->key = {keyWord, fvfCode, programIndex, stageCount, {}};
        if (stageCount)
            memcpy(v->key.stageWords, stageWords, 4 * size_t(stageCount));
        // Inserted before the shader is made, so a failure is remembered as well and a later draw
        // does not try again.
        HashInsert(&cache->variants, v, hash);
        if (programIndex == kDx9ShadGenerated) {
            MakeGenerated(cache, v, boneLimit);
        } else {
            Dx9ShaderProgram *p = ProgramAt(cache, programIndex, 420);
            DX_ASSERT(!p->pixel, kCacheSource, 421, "a pixel program asked for as a vertex shader");
            ListPushBack(&p->variants, v);
            BuildConstantMap(p->record, &v->constantMap);
            // The tokens are a material file's: ones the device refuses make
            // no shader, and the draws of that program are skipped.
            if (FAILED(cache->d3dDevice->CreateVertexShader(
                    reinterpret_cast<const DWORD *>(Dx9ShaderRecordTokens(p->record)), &v->shader))) {
                LogRateLimited(2, __FILE__, __LINE__, "Dx9: vertex program %u refused by the device", programIndex);
                v->shader = nullptr;
            }
        }
    }
    *constantMap = &v->constantMap;
    return v->shader;
}

uint32_t Dx9ShaderProgramAdd(Dx9ShaderCache *cache, const Dx9ShaderRecord *record) {
    DX_ASSERT(record && record->tokenCount && record->length >= sizeof(Dx9ShaderRecord) - 8, kCacheSource, 301,
              "no shader record or no tokens");
    // The first token is the version: 0xFFFF in the high half marks a pixel shader and 0xFFFE a
    // vertex shader, so 0xFFFF0200 is ps_2_0 and 0xFFFE0101 is vs_1_1.
    const uint32_t pixel = Dx9ShaderRecordTokens(record)[0] >= 0xFFFF0000u;
    CHashTable<Dx9ShaderProgram> *table = pixel ? &cache->pixelPrograms : &cache->vertexPrograms;
    const uint32_t hash = ContentHash(record);
    Dx9ShaderProgram *p =
        HashFind(table, hash, [&](const Dx9ShaderProgram *e) { return ContentEquals(e->record, record); });
    if (!p) {
        p = new Dx9ShaderProgram{};
        // The length field leaves out eight bytes of the record, so a length of 100 means 108
        // bytes to copy.
        const size_t bytes = size_t(record->length) + 8;
        p->record = static_cast<Dx9ShaderRecord *>(::operator new(bytes));
        memcpy(p->record, record, bytes);
        p->pixel = pixel;
        if (cache->freeIndices.count) {
            p->index = ArrayPop(&cache->freeIndices);
        } else {
            p->index = cache->programs.count;
            // Adds an empty slot at the new index, so that the assignment below serves new and
            // reused indices alike.
            ArrayPush(&cache->programs, static_cast<Dx9ShaderProgram *>(nullptr));
        }
        cache->programs.data[p->index] = p;
        HashInsert(table, p, hash);
    }
    // Counted for a program already stored too: adding the same content twice gives one index and
    // needs two releases.
    ++p->refCount;
    return p->index;
}

void Dx9ShaderProgramRelease(Dx9ShaderCache *cache, uint32_t index) {
    Dx9ShaderProgram *p = ProgramAt(cache, index, 280);
    // On the last release the slot is emptied as its index becomes free for reuse, so the index
    // resolves to no program until another Add fills it.
    if (p->refCount == 1) {
        cache->programs.data[index] = nullptr;
        ArrayPush(&cache->freeIndices, index);
    }
    if (--p->refCount == 0)
        DestroyProgram(cache, p);
}

IDirect3DPixelShader9 *Dx9ShaderProgramGetPixel(Dx9ShaderCache *cache, const Dx9ConstantMap **constantMap,
                                               uint32_t index) {
    DX_ASSERT(index < cache->programs.count, kCacheSource, 346, "program index out of range");
    Dx9ShaderProgram *p = cache->programs.data[index];
    DX_ASSERT(p && p->index == index, kCacheSource, 348, "no program at the index");
    DX_ASSERT(p->pixel, kCacheSource, 349, "a vertex program asked for as a pixel shader");
    if (!p->pixelMade) {
        // Set before the attempt, so a refused shader is not tried again; the constant map is
        // built on this first call either way.
        p->pixelMade = 1;
        // A refused pixel shader leaves the pass without one.
        cache->d3dDevice->CreatePixelShader(reinterpret_cast<const DWORD *>(Dx9ShaderRecordTokens(p->record)),
                                            &p->pixelShader);
        BuildConstantMap(p->record, &p->constantMap);
    }
    *constantMap = &p->constantMap;
    return p->pixelShader;
}
