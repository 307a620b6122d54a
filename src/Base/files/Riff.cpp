// Chunk container files over the handle table and the chained hash table.
#include "Base/files/Riff.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"

static_assert(std::endian::native == std::endian::little, "chunk headers are copied as stored");

namespace {

// Copied through memcpy because nothing aligns a header: chunks follow each other without padding,
// and the first starts at offset 5.
uint32_t Load32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

void Store32(uint8_t *p, uint32_t v) {
    memcpy(p, &v, 4);
}

struct RiffChunk {
    uint32_t id;
    uint32_t open;     // being rewritten: between RiffChunkBegin and RiffChunkEnd
    uint32_t readers;  // RiffGetChunk calls not yet released
    // Points into the image after Index, or into content after RiffChunkEnd; never separately
    // owned, so the destructor frees only the chunk and ownImage.
    const uint8_t *data;
    uint32_t size;
    CArray<uint8_t> content{256};  // new content written through RiffChunkBegin
    CHashLink link;
};

// Invariant: total == 5 + the sum of (8 + size) over the chunks whose size is
// not 0 and which are not open for writing.
class CRiff : public CHandleObject {
public:
    CRiff(uint32_t type, uint32_t flags) : type(type), flags(flags) {}
    ~CRiff() override;

    uint32_t type;
    uint32_t flags;
    // Kept up to date by Index, RiffChunkBegin and RiffChunkEnd, so RiffWrite can size its output
    // before walking the chunks.
    uint64_t total = kRiffHeaderSize;
    uint8_t *ownImage = nullptr;  // the private copy of an opened image
    // Every chunk, newest first: walked from its last entry, the ids come in
    // the order they were first added, which is the order of writing.
    CHashTable<RiffChunk> chunks{offsetof(RiffChunk, link), 8};

    RiffChunk *Find(uint32_t id) const { return HashFindDword(&chunks, &RiffChunk::id, id); }
    RiffChunk *Add(uint32_t id);
    bool Writable() const { return (flags & (kRiffWritable | kRiffAddOnly)) != 0; }
};

using RiffKind = THandleKind<HRiff, CRiff, 0>;

CRiff::~CRiff() {
    // The link sits inside the chunk, so each one is taken out of the table before it is deleted.
    while (RiffChunk *chunk = ListFirst(&chunks.all)) {
        HashRemove(&chunks, chunk);
        delete chunk;
    }
    MemFree(ownImage);
}

RiffChunk *CRiff::Add(uint32_t id) {
    // The braces zero the size and counters; a new chunk therefore adds nothing to total until its
    // data is set.
    auto *chunk = new RiffChunk{};
    chunk->id = id;
    HashInsert(&chunks, chunk, HashDword(id));
    return chunk;
}

// Key 0 checks nothing, so the kind is checked here: a profile handle must
// not pass for a chunk file.
CRiff *Get(HRiff riff) {
    ASSERT(riff);
    CRiff *object = dynamic_cast<CRiff *>(HandleGetObject(HandleOf(riff), 0));
    ASSERTMSG(object, "Riff: not a chunk file handle");
    return object;
}

void Index(CRiff *riff, const uint8_t *image, uint32_t size) {
    // Never exceeds size: RiffGetType has already required 5 bytes, and each step below is checked
    // first, so size - at can't go below zero.
    uint64_t at = kRiffHeaderSize;
    // Sizes come from outside: compared in 64 bits so that none wraps.
    while (size - at >= kRiffChunkHeaderSize) {
        const uint32_t id = Load32(image + at);
        const uint32_t chunkSize = Load32(image + at + 4);
        // With a 20-byte image, 15 bytes remain at offset 5: a chunk size of 7 needs exactly 15
        // and is taken, a size of 8 needs 16 and ends the loop.
        if (size - at < kRiffChunkHeaderSize + uint64_t{chunkSize})
            break;  // truncated: what follows is ignored
        const uint8_t *data = image + at + kRiffChunkHeaderSize;
        at += kRiffChunkHeaderSize + uint64_t{chunkSize};
        // Skipped before the lookup, so an empty chunk neither creates an entry nor displaces an
        // earlier chunk with the same id.
        if (chunkSize == 0) {
            LogPrintf(1, "Riff: Discarding zero byte chunk %u", id);
            continue;
        }
        // A repeated id reuses its entry and keeps its first place in the writing order. If 10
        // bytes are followed by 4 under one id, total goes from 5 to 23, back to 5, then to 17.
        RiffChunk *chunk = riff->Find(id);
        if (!chunk)
            chunk = riff->Add(id);
        else if (chunk->size)
            riff->total -= kRiffChunkHeaderSize + chunk->size;
        chunk->data = data;
        chunk->size = chunkSize;
        riff->total += kRiffChunkHeaderSize + uint64_t{chunkSize};
    }
}

}  // namespace

uint8_t RiffGetType(uint32_t size, const void *data) {
    ASSERT(data);
    const auto *bytes = static_cast<const uint8_t *>(data);
    if (size < kRiffHeaderSize || memcmp(bytes, kRiffMagic, sizeof kRiffMagic) != 0)
        return 0;
    // A type byte of 0 also comes back as 0, so it is refused just like one above 8.
    return bytes[4] <= kRiffTypeMax ? bytes[4] : 0;
}

HRiff RiffCreate(uint32_t type) {
    ASSERT(type >= 1 && type <= kRiffTypeMax);
    if (type < 1 || type > kRiffTypeMax)
        return nullptr;
    return RiffKind::Create(new CRiff(type, kRiffWritable), "HRiff");
}

HRiff RiffOpen(uint32_t flags, uint32_t size, const void *data) {
    if (!data || size == 0)
        return nullptr;
    const uint8_t type = RiffGetType(size, data);
    if (type == 0)
        return nullptr;
    // Other flag bits are dropped. With neither kRiffWritable nor kRiffAddOnly the object is
    // read-only and RiffChunkBegin asserts.
    auto *riff = new CRiff(type, flags & (kRiffInPlace | kRiffWritable | kRiffAddOnly));
    const auto *image = static_cast<const uint8_t *>(data);
    if (!(flags & kRiffInPlace)) {
        riff->ownImage = static_cast<uint8_t *>(MEM_ALLOC(size, 0));
        memcpy(riff->ownImage, data, size);
        // Must happen before Index, which stores pointers into whichever image it is given; the
        // caller's buffer may go once the copy is made.
        image = riff->ownImage;
    }
    Index(riff, image, size);
    return RiffKind::Create(riff, "HRiff");
}

const void *RiffGetChunk(HRiff riff, uint32_t id, uint32_t *size) {
    CRiff *object = Get(riff);
    ASSERT(size);
    RiffChunk *chunk = object->Find(id);
    ASSERTMSG(!chunk || !chunk->open, "Riff: chunk read while open for writing");
    if (!chunk || chunk->size == 0) {
        *size = 0;
        // No reader is counted here, so a null result must not be paired with RiffReleaseChunk.
        return nullptr;
    }
    // While this count is above zero RiffChunkBegin refuses the chunk, since rewriting could
    // change or move the bytes the reader holds.
    ++chunk->readers;
    *size = chunk->size;
    return chunk->data;
}

void RiffReleaseChunk(HRiff riff, uint32_t id) {
    CRiff *object = Get(riff);
    RiffChunk *chunk = object->Find(id);
    ASSERTMSG(chunk, "Riff: released chunk is absent");
    ASSERTMSG(chunk->readers != 0, "Riff: released chunk has no reader");
    ASSERTMSG(!chunk->open, "Riff: chunk released while open for writing");
    --chunk->readers;
}

CArray<uint8_t> *RiffChunkBegin(HRiff riff, uint32_t id) {
    CRiff *object = Get(riff);
    ASSERTMSG(object->Writable(), "Riff: chunk file is read-only");
    RiffChunk *chunk = object->Find(id);
    if (chunk) {
        // Applies to any id already present, including one added through this same object or ended
        // with no content.
        ASSERTMSG(!(object->flags & kRiffAddOnly), "Riff: replacing a chunk of an add-only file");
        ASSERTMSG(!chunk->open, "Riff: chunk already open for writing");
        ASSERTMSG(chunk->readers == 0, "Riff: chunk replaced while read");
        // The old content leaves total now, because an open chunk isn't counted; RiffChunkEnd adds
        // the new size. The stale size and data stay in the entry until then.
        if (chunk->size) {
            ASSERT(object->total >= kRiffHeaderSize + kRiffChunkHeaderSize + uint64_t{chunk->size});
            object->total -= kRiffChunkHeaderSize + uint64_t{chunk->size};
        }
    } else {
        chunk = object->Add(id);
    }
    chunk->open = 1;
    ArrayTruncate(&chunk->content, 0);
    // The array lives in the heap-allocated chunk, so adding other chunks meanwhile doesn't move
    // it.
    return &chunk->content;
}

void RiffChunkEnd(HRiff riff, uint32_t id) {
    CRiff *object = Get(riff);
    ASSERTMSG(object->Writable(), "Riff: chunk file is read-only");
    RiffChunk *chunk = object->Find(id);
    ASSERTMSG(chunk, "Riff: ended chunk is absent");
    ASSERTMSG(chunk->open, "Riff: ended chunk is not open for writing");
    chunk->open = 0;
    // Size and pointer are taken only now, since the array's buffer can move while it grows; bytes
    // appended after this call are not picked up properly. An empty result keeps its entry and its
    // place in the order but is neither counted nor written.
    chunk->size = chunk->content.count;
    chunk->data = chunk->content.data;
    if (chunk->size)
        object->total += kRiffChunkHeaderSize + uint64_t{chunk->size};
}

void RiffWrite(HRiff riff, CArray<uint8_t> *out) {
    CRiff *object = Get(riff);
    ASSERT(out);
    ASSERTMSG(out->count + object->total < 0xFFFFFFFFull, "Riff: file too large");
    // Whatever out already holds stays in front; the file begins at this offset.
    const uint32_t start = out->count;
    const uint32_t end = start + static_cast<uint32_t>(object->total);
    ArrayGrow(out, end, end);
    // Taken after the array has grown, as growing can move its buffer.
    uint8_t *at = out->data + start;
    uint8_t *const last = out->data + end;
    memcpy(at, kRiffMagic, sizeof kRiffMagic);
    at[4] = static_cast<uint8_t>(object->type);
    at += kRiffHeaderSize;
    // The list is newest first, so going backwards from its last entry writes ids in the order
    // they were added.
    for (RiffChunk *chunk = ListLast(&object->chunks.all); chunk; chunk = ListPrev(&object->chunks.all, chunk)) {
        ASSERTMSG(!chunk->open, "Riff: written while a chunk is open for writing");
        if (chunk->size == 0)
            continue;
        ASSERTMSG(uint64_t(last - at) >= kRiffChunkHeaderSize + uint64_t{chunk->size}, "Riff: chunk does not fit");
        Store32(at, chunk->id);
        Store32(at + 4, chunk->size);
        memcpy(at + kRiffChunkHeaderSize, chunk->data, chunk->size);
        at += kRiffChunkHeaderSize + chunk->size;
    }
    // Holds only if total matched the chunks: a single 3-byte chunk gives 5 + 8 + 3 = 16, and the
    // cursor moves from 0 to 5 to 16.
    ASSERTMSG(at == last, "Riff: written size differs from the total");
}
