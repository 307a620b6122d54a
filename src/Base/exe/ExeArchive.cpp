// The data archive engine.
//
// Commit protocol (phase in brackets), the heart of the crash safety:
//   [0] commit: pending frees become released; the directory and the MFT are
//       written at new places; flush.                              -> [1]
//   [1] flush done: header bytes 16..31 (the new MFT) written; flush; barrier.
//                                                                  -> [2]
//   [2] barrier done: the released runs become reusable.           -> [0]
// Invariants:
//   I1 the header on disk always names an MFT that was durable before the
//      header was written (the header goes out only after a successful flush);
//   I2 a run referenced by the durable MFT is never in the free trees: a freed
//      run waits on the pending list until the next commit starts, and on the
//      released list until that commit's header is durable;
//   I3 the used runs, the free blocks, the pending and the released runs tile
//      [0, used end) exactly, in whole blocks;
//   I4 every used entry from 16 on belongs to exactly one chain, whose head is
//      named by at least one directory id.
// A failed flush or barrier breaks no invariant: the header stays (or is put
// back) on the last durable MFT, nothing is released, and the next commit
// writes everything again.
#include "Base/exe/ExeArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Base/exe/BTree.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

// Stores the streams of numbered files in one archive file. A directory maps file ids to the head
// of a chain of MFT entries, one entry per stream, and a space allocator hands out block-aligned
// runs for the stream data and for the two tables themselves. Opening loads and cross-checks both
// tables, scans for an older set when they do not load, and may move data down into free space.
// Writes, deletes and links change the tables in memory and start a commit, which the completions
// passed to ExeArchiveIoDone carry from phase to phase. Nothing here locks, so calls on one
// archive must not overlap.
static_assert(std::endian::native == std::endian::little, "archive records are read and written in place");

namespace {

// Ends the index lists of the directory. 0 would not do there, since node 0 is a real node; MFT
// chains end in 0 instead, because entry 0 is not a file entry.
constexpr uint32_t kNil = 0xFFFFFFFFu;
// The read step of the repair and the copy step of Reclaim. It is a multiple of every block size
// the open accepts (powers of two up to 65536), so the scan keeps to block boundaries when it goes
// from one chunk to the next.
constexpr uint32_t kRepairChunk = 0x100000;

// One id, linked into two lists at once: its hash bucket through bucketNext and the ids of its
// chain through groupPrev and groupNext. Links are indices into the nodes vector, not pointers, so
// they stay valid when it grows. An id of 0 marks a node that waits on freeNodes.
struct DirNode {
    uint32_t id;
    uint32_t slot;
    uint32_t mftIndex;
    uint32_t bucketNext;
    uint32_t groupPrev;
    uint32_t groupNext;
};

struct DirGroup {
    uint32_t first = kNil;
    uint32_t count = 0;
};

// The directory in two forms kept in step: records is the image Commit writes as it stands, while
// nodes, buckets and groups index it by id and by MFT entry. A deleted record leaves an empty slot
// instead of moving the others, because each node remembers its slot.
struct ArchiveDirectory {
    std::vector<ArchiveDirRecord> records;  // with empty slots, as on disk
    std::vector<uint32_t> freeSlots;
    std::vector<DirNode> nodes;
    std::vector<uint32_t> freeNodes;
    std::vector<uint32_t> buckets;  // power of two; bucket = id & (count - 1)
    std::vector<DirGroup> groups;   // per MFT index: the ids that name it
    uint32_t live = 0;
};

}  // namespace

// The allocator over [0, usedEnd). A free block is in both trees, so they must change together,
// through FreeInsert and FreeRemove. A freed run passes from pending to released and only then
// into the trees.
struct ArchiveSpace {
    uint32_t blockSize = kArchiveBlockSize;
    // Allocation raises it when no free block fits, and ReleaseRun lowers it when the topmost run
    // is freed.
    uint64_t usedEnd = 0;
    CBTree bySize{};
    CBTree byOffset{};
    std::vector<ArchiveFreeBlock> pending;   // freed since the current commit began
    std::vector<ArchiveFreeBlock> released;  // reusable once the current commit is durable
};

struct ExeArchive {
    ArchiveHeader header{};
    CArray<MftEntry> mft{1024};
    std::vector<uint32_t> freeIndex;
    ArchiveDirectory dir;
    ArchiveSpace space;
    ArchiveStorage storage{};
    void *user = nullptr;
    ArchiveProgress progress = nullptr;
    // The length given at the open. It bounds what loading and repair read; later writes do not
    // update it.
    uint64_t fileLength = 0;
    bool writable = false;
    // Changes exist that no commit has picked up. It can be set again while a commit runs, and the
    // end of that commit then starts another if autoCommit is on.
    bool dirty = false;
    bool autoCommit = true;
    // 0 idle, 1 waiting for the flush of the tables, 2 waiting for the barrier after the header
    // write.
    uint32_t phase = 0;
    uint32_t phaseError = 0;      // a failure reported in phase 2 before the barrier
    uint64_t durableMftOffset = 0;  // the MFT the header on disk names
    uint32_t durableMftSize = 0;
    bool rewriteHeaderStart = false;  // bytes 0..15 on disk are damaged
    bool repairCommitDue = false;  // the repair's commit clears the corrupt flag on disk
    bool ioFailed = false;
    // The commits still due for a reclaim at the open; they place the
    // tables as low as they fit.
    uint32_t reclaimCommits = 0;
};

namespace {

// ---------------------------------------------------------------------------
// Free space
// ---------------------------------------------------------------------------
int CompareBySize(const void *a, const void *b, void *) {
    auto *x = static_cast<const ArchiveFreeBlock *>(a);
    auto *y = static_cast<const ArchiveFreeBlock *>(b);
    // The offset breaks ties, so blocks of equal size are distinct keys and the tree can hold them
    // all, the lowest offset first.
    if (x->size != y->size)
        return x->size < y->size ? -1 : 1;
    return x->offset < y->offset ? -1 : x->offset > y->offset ? 1 : 0;
}

int CompareByOffset(const void *a, const void *b, void *) {
    auto *x = static_cast<const ArchiveFreeBlock *>(a);
    auto *y = static_cast<const ArchiveFreeBlock *>(b);
    if (x->offset != y->offset)
        return x->offset < y->offset ? -1 : 1;
    return x->size < y->size ? -1 : x->size > y->size ? 1 : 0;
}

// Rounds up to a multiple of block, which must be a power of two for the mask to work: with block
// 512, 1000 becomes 1024, while 1024 and 0 stay. The sum is 64-bit, so a 32-bit size near its
// limit does not wrap.
uint64_t RoundUp(uint64_t n, uint32_t block) {
    return (n + block - 1) & ~static_cast<uint64_t>(block - 1);
}

void SpaceInit(ArchiveSpace *space, uint32_t blockSize) {
    space->blockSize = blockSize;
    space->usedEnd = 0;
    BTreeInit(&space->bySize, CompareBySize, sizeof(ArchiveFreeBlock));
    BTreeInit(&space->byOffset, CompareByOffset, sizeof(ArchiveFreeBlock));
    space->pending.clear();
    space->released.clear();
}

void SpaceDestroy(ArchiveSpace *space) {
    BTreeDestroy(&space->bySize);
    BTreeDestroy(&space->byOffset);
}

void FreeInsert(ArchiveSpace *space, const ArchiveFreeBlock &block) {
    BTreeInsert(&space->bySize, &block);
    BTreeInsert(&space->byOffset, &block);
}

void FreeRemove(ArchiveSpace *space, const ArchiveFreeBlock &block) {
    const ArchiveFreeBlock copy = block;  // block may point into a tree
    BTreeRemove(&space->bySize, &copy);
    BTreeRemove(&space->byOffset, &copy);
}

struct BestFit {
    uint32_t want;
    const ArchiveFreeBlock *candidate;
};

// Never reports equality, so the descent runs to a leaf; records the smallest
// block of at least want bytes (the lowest offset among exact fits).
int BestFitCompare(const void *, const void *stored, void *user) {
    auto *fit = static_cast<BestFit *>(user);
    auto *block = static_cast<const ArchiveFreeBlock *>(stored);
    if (fit->want > block->size)
        return 1;
    // A later exact fit replaces an earlier one, because the descent goes on to the left, where
    // equal sizes have lower offsets. For want 1024 and free blocks of 2048 and 4096, the 2048 one
    // ends as the candidate.
    if (block->size == fit->want || !fit->candidate || block->size < fit->candidate->size)
        fit->candidate = block;
    return -1;
}

// Takes the start of the best-fitting free block and puts the rest back, or extends the used end
// when none fits. With 512-byte blocks a request for 1000 bytes becomes 1024; from a free block of
// 4096 at offset 8192 it returns 8192 and leaves 3072 free at 9216.
uint64_t SpaceAllocate(ArchiveSpace *space, uint32_t size) {
    ASSERT(size > 0);
    const uint64_t r64 = RoundUp(size, space->blockSize);
    ASSERT(r64 <= 0xFFFFFFFFu);
    const uint32_t r = static_cast<uint32_t>(r64);
    BestFit fit{r, nullptr};
    ArchiveFreeBlock probe{0, r};
    BTreeFind(&space->bySize, &probe, BestFitCompare, &fit);
    if (!fit.candidate) {
        const uint64_t offset = space->usedEnd;
        space->usedEnd += r;
        return offset;
    }
    // Copied out first, because the candidate points into the tree that FreeRemove changes.
    const ArchiveFreeBlock taken = *fit.candidate;
    FreeRemove(space, taken);
    if (taken.size > r)
        FreeInsert(space, ArchiveFreeBlock{taken.offset + r, taken.size - r});
    return taken.offset;
}

// The smallest free block of at least size bytes that ends at or below
// limit (the lowest such block among equal sizes); false when none does.
bool FindBlockBelow(ArchiveSpace *space, uint32_t size, uint64_t limit, ArchiveFreeBlock *out) {
    bool found = false;
    CBTreeWalk walk{};
    // This tree is ordered by offset and not by size, so every block has to be visited to find the
    // smallest one that fits.
    for (void *k = BTreeWalkBegin(&walk, &space->byOffset); k; k = BTreeWalkNext(&walk)) {
        const auto *b = static_cast<const ArchiveFreeBlock *>(k);
        if (b->size < size || b->offset + b->size > limit)
            continue;
        if (!found || b->size < out->size || (b->size == out->size && b->offset < out->offset)) {
            *out = *b;
            found = true;
        }
    }
    BTreeWalkEnd(&walk);
    return found;
}

// The free block of at least size bytes with the lowest offset; false when
// none is.
bool FindLowestBlock(ArchiveSpace *space, uint32_t size, ArchiveFreeBlock *out) {
    bool found = false;
    CBTreeWalk walk{};
    for (void *k = BTreeWalkBegin(&walk, &space->byOffset); k; k = BTreeWalkNext(&walk)) {
        const auto *b = static_cast<const ArchiveFreeBlock *>(k);
        if (b->size >= size) {
            *out = *b;  // the walk descends: the last one is the lowest
            found = true;
        }
    }
    return found;
}

// Takes size bytes (a multiple of the block size) from the start of the
// lowest free block that holds them, else allocates as usual.
uint64_t SpaceAllocateLowest(ArchiveSpace *space, uint32_t size) {
    ArchiveFreeBlock to{};
    if (!FindLowestBlock(space, size, &to))
        return SpaceAllocate(space, size);
    FreeRemove(space, to);
    if (to.size > size)
        FreeInsert(space, ArchiveFreeBlock{to.offset + size, to.size - size});
    return to.offset;
}

// Only queues the run: the durable MFT may still name it, so it must not be handed out yet. The
// size is rounded as SpaceAllocate rounded it, so callers pass the stream's exact size. An empty
// stream owns no run and is skipped.
void SpaceRelease(ArchiveSpace *space, uint64_t offset, uint32_t size) {
    if (size == 0)
        return;
    const uint64_t r = RoundUp(size, space->blockSize);
    space->pending.push_back(ArchiveFreeBlock{offset, static_cast<uint32_t>(r)});
}

struct Neighbour {
    uint64_t offset;  // the run's start
    const ArchiveFreeBlock *before;  // highest block starting below offset
};

// Steers BTreeFind to the highest block that starts below n->offset: right after each hit, left
// otherwise. It never reports equality, so the result comes back through the Neighbour and not
// through the search.
int BeforeCompare(const void *, const void *stored, void *user) {
    auto *n = static_cast<Neighbour *>(user);
    auto *block = static_cast<const ArchiveFreeBlock *>(stored);
    if (block->offset < n->offset) {
        if (!n->before || block->offset > n->before->offset)
            n->before = block;
        return 1;
    }
    return -1;
}

// Matches on the start alone; the tree's full order would also need the block's size, which the
// caller does not know.
int StartsAtCompare(const void *key, const void *stored, void *) {
    uint64_t at = static_cast<const ArchiveFreeBlock *>(key)->offset;
    uint64_t o = static_cast<const ArchiveFreeBlock *>(stored)->offset;
    return at < o ? -1 : at > o ? 1 : 0;
}

// Puts a run back so that no two free blocks touch. With free blocks [1024, 2048) and [4096,
// 5120), freeing [2048, 4096) removes both and inserts [1024, 5120). A run that ends at the used
// end is not inserted; the used end falls instead.
void ReleaseRun(ArchiveSpace *space, ArchiveFreeBlock run) {
    const uint64_t end = run.offset + run.size;
    ASSERT(end <= space->usedEnd);
    if (end < space->usedEnd) {
        Neighbour n{run.offset, nullptr};
        ArchiveFreeBlock probe{run.offset, 0};
        BTreeFind(&space->byOffset, &probe, BeforeCompare, &n);
        if (n.before) {
            ASSERTMSG(n.before->offset + n.before->size <= run.offset, "overlapping free block");
            if (n.before->offset + n.before->size == run.offset) {
                ArchiveFreeBlock prev = *n.before;
                FreeRemove(space, prev);
                run.offset = prev.offset;
                run.size += prev.size;
            }
        }
        ArchiveFreeBlock at{end, 0};
        if (const auto *after = static_cast<const ArchiveFreeBlock *>(
                BTreeFind(&space->byOffset, &at, StartsAtCompare, nullptr))) {
            ArchiveFreeBlock next = *after;
            FreeRemove(space, next);
            run.size += next.size;
        } else {
            // Nothing may start inside the run either.
            Neighbour inside{end, nullptr};
            ArchiveFreeBlock probe2{end, 0};
            BTreeFind(&space->byOffset, &probe2, BeforeCompare, &inside);
            ASSERTMSG(!inside.before || inside.before->offset < run.offset, "overlapping free block");
        }
        FreeInsert(space, run);
        return;
    }
    // The run was the topmost. If the highest free block now ends at the new used end, it is cut
    // off too; one step is enough, because touching free blocks have been merged before. With the
    // used end at 4096 and [1024, 2048) free, freeing [2048, 4096) brings the used end to 1024.
    space->usedEnd = run.offset;
    CBTreeWalk walk{};
    auto *last = static_cast<const ArchiveFreeBlock *>(BTreeWalkBegin(&walk, &space->byOffset));
    ArchiveFreeBlock top{};
    const bool absorb = last && last->offset + last->size == space->usedEnd;
    if (last) {
        ASSERTMSG(last->offset + last->size <= space->usedEnd, "overlapping free block");
        top = *last;
    }
    BTreeWalkEnd(&walk);
    // The removal waits until the walk over the same tree has ended.
    if (absorb) {
        space->usedEnd = top.offset;
        FreeRemove(space, top);
    }
}

// The order of the runs does not matter: ReleaseRun merges with whatever is already free, so
// neighbours freed one by one end as one block.
void ReleaseAll(ArchiveSpace *space) {
    std::vector<ArchiveFreeBlock> runs;
    runs.swap(space->released);
    for (const ArchiveFreeBlock &run : runs)
        ReleaseRun(space, run);
}

// ---------------------------------------------------------------------------
// Directory
// ---------------------------------------------------------------------------
uint32_t Bucket(const ArchiveDirectory &dir, uint32_t id) {
    // The mask stands in for a modulo and holds only while the bucket count is a power of two,
    // which DirRehash ensures.
    return id & static_cast<uint32_t>(dir.buckets.size() - 1);
}

// Rebuilds the bucket lists from the nodes. The groups do not depend on the bucket count and stay
// as they are; free nodes, with id 0, are left out.
void DirRehash(ArchiveDirectory *dir, size_t want) {
    size_t n = 16;
    while (n < want)
        n *= 2;
    dir->buckets.assign(n, kNil);
    for (uint32_t i = 0; i < dir->nodes.size(); ++i) {
        DirNode &node = dir->nodes[i];
        if (node.id == 0)
            continue;
        uint32_t b = Bucket(*dir, node.id);
        node.bucketNext = dir->buckets[b];
        dir->buckets[b] = i;
    }
}

// Empties the directory and sizes it for the expected records: the bucket count becomes the
// largest power of two not above slots + 512, so 0 slots give 512 buckets and 1000 slots give
// 1024.
void DirReset(ArchiveDirectory *dir, size_t slots) {
    dir->records.clear();
    dir->freeSlots.clear();
    dir->nodes.clear();
    dir->freeNodes.clear();
    dir->groups.clear();
    dir->live = 0;
    size_t want = 16;
    while (want * 2 <= slots + 512)
        want *= 2;
    dir->nodes.reserve(std::max(slots, want) + 256);
    DirRehash(dir, want);
}

uint32_t DirFind(const ArchiveDirectory &dir, uint32_t id) {
    for (uint32_t n = dir.buckets[Bucket(dir, id)]; n != kNil; n = dir.nodes[n].bucketNext) {
        if (dir.nodes[n].id == id)
            return n;
    }
    return kNil;
}

void GroupEnsure(ArchiveDirectory *dir, size_t mftCount) {
    if (dir->groups.size() < mftCount)
        dir->groups.resize(mftCount);
}

// Enters id -> mftIndex in a known slot (the slot's record is set too).
void DirEnter(ArchiveDirectory *dir, uint32_t id, uint32_t mftIndex, uint32_t slot) {
    uint32_t n;
    if (!dir->freeNodes.empty()) {
        n = dir->freeNodes.back();
        dir->freeNodes.pop_back();
    } else {
        n = static_cast<uint32_t>(dir->nodes.size());
        dir->nodes.push_back(DirNode{});
    }
    DirNode &node = dir->nodes[n];
    // The id has to be in place before a rehash, which skips nodes with id 0. The reference stays
    // good across it, since DirRehash adds no nodes.
    node = DirNode{id, slot, mftIndex, kNil, kNil, kNil};
    // More than two ids per bucket on average doubles the table; with 512 buckets that is the
    // 1025th id. The rehash links the new node as well, so linking it here too would enter it
    // twice.
    if (++dir->live > dir->buckets.size() * 2)
        DirRehash(dir, dir->buckets.size() * 2);
    else {
        uint32_t b = Bucket(*dir, id);
        node.bucketNext = dir->buckets[b];
        dir->buckets[b] = n;
    }
    GroupEnsure(dir, mftIndex + 1);
    DirGroup &g = dir->groups[mftIndex];
    node.groupNext = g.first;
    if (g.first != kNil)
        dir->nodes[g.first].groupPrev = n;
    g.first = n;
    ++g.count;
    dir->records[slot] = ArchiveDirRecord{id, mftIndex};
}

void DirAdd(ArchiveDirectory *dir, uint32_t id, uint32_t mftIndex) {
    uint32_t slot;
    if (!dir->freeSlots.empty()) {
        slot = dir->freeSlots.back();
        dir->freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(dir->records.size());
        dir->records.push_back(ArchiveDirRecord{});
    }
    DirEnter(dir, id, mftIndex, slot);
}

// Removes node n; returns the ids left naming its MFT index.
uint32_t DirRemove(ArchiveDirectory *dir, uint32_t n) {
    DirNode node = dir->nodes[n];
    for (uint32_t *p = &dir->buckets[Bucket(*dir, node.id)]; *p != kNil; p = &dir->nodes[*p].bucketNext) {
        if (*p == n) {
            *p = node.bucketNext;
            break;
        }
    }
    DirGroup &g = dir->groups[node.mftIndex];
    if (node.groupPrev != kNil)
        dir->nodes[node.groupPrev].groupNext = node.groupNext;
    else
        g.first = node.groupNext;
    if (node.groupNext != kNil)
        dir->nodes[node.groupNext].groupPrev = node.groupPrev;
    --g.count;
    --dir->live;
    // A record at the end is cut off, so the table on disk shrinks. Empty slots that then lie at
    // the end stay, because freeSlots still lists them.
    if (node.slot + 1 == dir->records.size()) {
        dir->records.pop_back();
    } else {
        dir->records[node.slot] = ArchiveDirRecord{0, 0};
        dir->freeSlots.push_back(node.slot);
    }
    // Id 0 keeps a later rehash from linking the dead node again.
    dir->nodes[n].id = 0;
    dir->freeNodes.push_back(n);
    return g.count;
}

// Needs a group with at least one id; an empty one gives lowest 0xFFFFFFFF and highest 0.
void GroupRange(const ArchiveDirectory &dir, uint32_t mftIndex, uint32_t *lowest, uint32_t *highest) {
    uint32_t lo = 0xFFFFFFFFu;
    uint32_t hi = 0;
    for (uint32_t n = dir.groups[mftIndex].first; n != kNil; n = dir.nodes[n].groupNext) {
        lo = std::min(lo, dir.nodes[n].id);
        hi = std::max(hi, dir.nodes[n].id);
    }
    *lowest = lo;
    *highest = hi;
}

// ---------------------------------------------------------------------------
// Entries and chains
// ---------------------------------------------------------------------------
bool IsFileHead(const ExeArchive *a, uint32_t index) {
    // Reserved entries carry the head flag too, so the lower bound is what keeps them from being
    // taken for files.
    return index >= kMftReserved && index < a->mft.Count() &&
           (a->mft[index].flags & (MFT_USED | MFT_HEAD)) == (MFT_USED | MFT_HEAD);
}

// Returns a fresh entry: the head of a new chain when head is 0, else linked in directly behind
// that head. Chain 16 -> 17 with new entry 20 becomes 16 -> 20 -> 17. The head stays the same, so
// the directory ids that name it stay right.
uint32_t EntryAllocate(ExeArchive *a, uint8_t stream, uint32_t head) {
    uint32_t index;
    if (!a->freeIndex.empty()) {
        index = a->freeIndex.back();
        a->freeIndex.pop_back();
    } else {
        index = static_cast<uint32_t>(a->mft.Count());
        // Keeps the byte size of the table, which the commit computes in 32 bits, from
        // overflowing.
        ASSERT(index < 0xFFFFFFFFu / sizeof(MftEntry));
        ArrayPush(&a->mft, MftEntry{});
        GroupEnsure(&a->dir, a->mft.Count());
    }
    MftEntry &e = a->mft[index];
    e = MftEntry{};
    e.stream = stream;
    if (head == 0) {
        e.flags = MFT_USED | MFT_HEAD;
    } else {
        e.flags = MFT_USED;
        e.next = a->mft[head].next;
        a->mft[head].next = index;
    }
    return index;
}

// Gives an entry a new run and describes it; the caller writes the data there. The old run is not
// written over, as the durable MFT may still name it: it goes to pending, so the allocation below
// cannot return it. Entry 1 is excluded because the header stays at offset 0.
void EntrySetData(ExeArchive *a, uint32_t index, uint32_t size, uint32_t trailer, uint32_t crc) {
    ASSERT(index != 1 && index < a->mft.Count() && trailer <= size && trailer <= 0xFFFF);
    MftEntry &e = a->mft[index];
    SpaceRelease(&a->space, e.dataOffset, e.dataSize);
    if (size == 0)
        e.dataOffset = 0;
    else if ((index == 2 || index == 3) && a->reclaimCommits)
        e.dataOffset = SpaceAllocateLowest(&a->space, uint32_t(RoundUp(size, a->space.blockSize)));
    else
        e.dataOffset = SpaceAllocate(&a->space, size);
    e.dataSize = size;
    e.trailerLength = static_cast<uint16_t>(trailer);
    e.dataCrc = crc;
}

// REQUIRES: no directory id names the chain any more. Its runs go to pending, so the data on disk
// survives until a commit without the chain is durable.
void ChainFree(ExeArchive *a, uint32_t head) {
    ASSERT(IsFileHead(a, head));
    for (uint32_t index = head; index != 0;) {
        ASSERT(index >= kMftReserved && index < a->mft.Count());
        MftEntry &e = a->mft[index];
        const uint32_t next = e.next;
        SpaceRelease(&a->space, e.dataOffset, e.dataSize);
        e = MftEntry{};
        // A last entry shortens the table instead of joining freeIndex, so a loop over the MFT
        // must read Count() again after this call.
        if (index + 1 == a->mft.Count())
            ArrayPop(&a->mft);
        else
            a->freeIndex.push_back(index);
        index = next;
    }
}

// Removes every id naming a chain, then frees the chain.
void ChainDrop(ExeArchive *a, uint32_t head) {
    while (head < a->dir.groups.size() && a->dir.groups[head].first != kNil)
        DirRemove(&a->dir, a->dir.groups[head].first);
    ChainFree(a, head);
}

// ---------------------------------------------------------------------------
// Header and commit
// ---------------------------------------------------------------------------
uint32_t HeaderCrc(const ArchiveHeader &h) {
    // Covers only the fixed start of the header. The MFT place and the flags lie behind it, so
    // WriteHeaderTail can send them out without a new checksum.
    return CrcCompute(0, &h, 12);
}

// Writes the changing 16 bytes alone while the start on disk is good. After a create or the repair
// of a damaged header, the whole header goes out until a commit has succeeded.
void WriteHeaderTail(ExeArchive *a) {
    if (a->rewriteHeaderStart)
        a->storage.writeAsync(a->user, &a->header, 0, sizeof(ArchiveHeader));
    else
        a->storage.writeAsync(a->user, reinterpret_cast<const uint8_t *>(&a->header) + 16, 16, 16);
}

// Leaves out bytes 72 to 95, which are entry 3 at 24 bytes per entry: that entry holds this
// checksum, and including it would make the value depend on itself.
uint32_t MftChecksum(const CArray<MftEntry> &mft) {
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(mft.data);
    uint32_t crc = CrcCompute(0, bytes, 72);
    return CrcCompute(crc, bytes + 96, size_t{mft.Count()} * sizeof(MftEntry) - 96);
}

void Commit(ExeArchive *a);

// Records the first change since a commit picked up the last ones. When idle, the dirty flag must
// also go to the header; during phases 1 and 2 the header already carries it, as it is cleared
// only when a commit ends with nothing left to do.
void MarkDirty(ExeArchive *a) {
    ASSERT(a->writable);
    a->dirty = true;
    if (a->phase == 0) {
        ASSERT(!(a->header.flags & ARCHIVE_FLAG_DIRTY));
        a->header.flags |= ARCHIVE_FLAG_DIRTY;
        WriteHeaderTail(a);
    }
}

// A change made while a commit runs is left for ExeArchiveIoDone to pick up.
void CommitIfIdle(ExeArchive *a) {
    if (a->phase == 0 && a->autoCommit && a->dirty)
        Commit(a);
}

void Commit(ExeArchive *a) {
    ASSERT(a->dirty && a->phase == 0 && (a->header.flags & ARCHIVE_FLAG_DIRTY));
    a->dirty = false;
    a->phaseError = 0;
    // Appended, not swapped in, since runs of a failed commit may still be waiting. The move comes
    // before the tables get new places, so the old tables' runs go to the emptied pending list and
    // are released one commit later.
    a->space.released.insert(a->space.released.end(), a->space.pending.begin(), a->space.pending.end());
    a->space.pending.clear();

    const uint32_t dirBytes = static_cast<uint32_t>(a->dir.records.size() * sizeof(ArchiveDirRecord));
    // The directory goes first, because the MFT written below holds its new offset, size and
    // checksum.
    EntrySetData(a, 2, dirBytes, 0, CrcCompute(0, a->dir.records.data(), dirBytes));
    if (dirBytes)
        a->storage.writeAsync(a->user, a->dir.records.data(), a->mft[2].dataOffset, dirBytes);

    MftEntry &head = a->mft[0];
    uint32_t words[4];
    memcpy(words, &head, 16);
    // Steps the sequence number by which Repair tells the newest MFT. It wraps from 0xFFFFFFFF to
    // 1 and skips 0.
    words[1] = words[1] == 0xFFFFFFFFu ? 1 : words[1] + 1;
    words[3] = static_cast<uint32_t>(a->mft.Count());
    memcpy(&head, words, 16);
    const uint32_t mftBytes = static_cast<uint32_t>(a->mft.Count() * sizeof(MftEntry));
    EntrySetData(a, 3, mftBytes, 0, 0);
    // Taken when the other entries, the sequence and the count have their final values. Entry 3
    // lies outside the checksum, so storing the result there does not spoil it.
    a->mft[3].dataCrc = MftChecksum(a->mft);
    a->storage.writeAsync(a->user, a->mft.data, a->mft[3].dataOffset, mftBytes);
    a->header.mftOffset = a->mft[3].dataOffset;
    a->header.mftSize = mftBytes;
    // Set before the flush is requested, so that its completion finds phase 1. The header in
    // memory names the new MFT by now, but it is written only after that completion reports
    // success.
    a->phase = 1;
    a->storage.flush(a->user);
}

// The tables or the header may not be on disk: keep the header on the last
// durable MFT, release nothing, and have the next commit write it all again.
// The stream data of this commit may be bad too, so the next open verifies.
void CommitFailed(ExeArchive *a, uint32_t result, bool headerMayBeOut) {
    LogPrintf(2, "Archive commit failed (error %u); it is retried by the next commit", result);
    if (!headerMayBeOut) {
        a->header.mftOffset = a->durableMftOffset;
        a->header.mftSize = a->durableMftSize;
    }
    a->header.flags |= ARCHIVE_FLAG_CORRUPT | ARCHIVE_FLAG_DIRTY;
    // Otherwise the next successful commit would clear the corrupt flag just set, and the next
    // open would not check the streams.
    a->repairCommitDue = false;
    // Leaves the archive idle with changes waiting. No commit is started here; the next change or
    // a call of ExeArchiveSetAutoCommit does that.
    a->dirty = true;
    a->phase = 0;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
bool ReadSync(ExeArchive *a, void *buffer, uint64_t offset, uint32_t size) {
    if (size == 0)
        return true;
    if (a->storage.readSync(a->user, buffer, offset, size) != 0) {
        // Tells a failed read from bad content: the open gives up on the first, but repairs or
        // creates on the second.
        a->ioFailed = true;
        return false;
    }
    return true;
}

bool ReservedValid(const MftEntry &e) {
    return e.trailerLength == 0 && e.flags == (MFT_USED | MFT_HEAD) && e.stream == 0 && e.next == 0;
}

// Takes the block size from the header, which must therefore be set before a load. Each load
// starts here, which lets Repair try one candidate after another.
void ResetTables(ExeArchive *a) {
    ArrayTruncate(&a->mft, 0);
    a->freeIndex.clear();
    DirReset(&a->dir, 0);
    SpaceDestroy(&a->space);
    SpaceInit(&a->space, a->header.blockSize);
}

// Loads the MFT at (offset, size) and rebuilds the free space from it.
bool MftLoad(ExeArchive *a, uint64_t offset, uint64_t size) {
    ResetTables(a);
    const uint64_t length = a->fileLength;
    // The offset is compared before the subtraction, so length - offset cannot wrap.
    if (size % sizeof(MftEntry) != 0 || size / sizeof(MftEntry) < kMftReserved || size > 0xFFFFFFFFu ||
        offset > length || size > length - offset)
        return false;
    const uint32_t n = static_cast<uint32_t>(size / sizeof(MftEntry));
    MftEntry first[kMftReserved];
    if (!ReadSync(a, first, offset, sizeof first))
        return false;
    uint32_t words[4];
    // Entry 0 is the table's own head and not a file entry: magic, sequence, a zero and the entry
    // count, which must agree with the size asked for.
    memcpy(words, &first[0], 16);
    if (words[0] != kMftMagic || words[2] != 0 || words[3] != n)
        return false;
    if (!ReservedValid(first[1]) || !ReservedValid(first[2]) || !ReservedValid(first[3]))
        return false;
    // Entry 3 has to describe the very place being read, so a copy of a table that lies somewhere
    // else is rejected.
    if (first[1].dataOffset != 0 || first[1].dataSize != 32 || first[3].dataOffset != offset ||
        first[3].dataSize != size)
        return false;
    ArraySetCount(&a->mft, n, 1);
    memcpy(a->mft.data, first, sizeof first);
    if (n > kMftReserved &&
        !ReadSync(a, a->mft.data + kMftReserved, offset + sizeof first, static_cast<uint32_t>(size - sizeof first)))
        return false;
    if (MftChecksum(a->mft) != a->mft[3].dataCrc)
        return false;

    const uint32_t block = a->space.blockSize;
    for (uint32_t i = 0; i < n; ++i) {
        MftEntry &e = a->mft[i];
        if (i >= kMftReserved && !(e.flags & MFT_USED)) {
            // A free entry owns nothing; whatever it says is stale.
            e = MftEntry{};
            continue;
        }
        if (e.dataSize == 0)
            continue;
        if (e.dataOffset % block != 0 || e.dataOffset > length || e.dataSize > length - e.dataOffset)
            return false;
    }

    // Chains: every continuation belongs to exactly one head, no stream twice.
    std::vector<uint32_t> owner(n, 0);
    for (uint32_t h = kMftReserved; h < n; ++h) {
        if (!IsFileHead(a, h))
            continue;
        // One bit for each of the 256 stream numbers; stream 70 is bit 6 of word 1.
        uint64_t streams[4] = {};
        for (uint32_t i = h;;) {
            if (owner[i] != 0)
                return false;  // a loop, or two chains sharing an entry
            // Stores the head's index, which is at least kMftReserved, so 0 can mean not reached
            // yet.
            owner[i] = h;
            const uint8_t s = a->mft[i].stream;
            if (streams[s / 64] & (uint64_t{1} << (s % 64)))
                return false;
            streams[s / 64] |= uint64_t{1} << (s % 64);
            const uint32_t next = a->mft[i].next;
            if (next == 0)
                break;
            // A continuation must be in use and must not be a head itself; a link into the
            // reserved entries or past the table fails the load.
            if (next < kMftReserved || next >= n || a->mft[next].flags != MFT_USED)
                return false;
            i = next;
        }
    }
    // Used entries that no head leads to are cleared before the space is built, so their runs turn
    // into gaps.
    for (uint32_t i = kMftReserved; i < n; ++i) {
        if (a->mft[i].flags & MFT_USED) {
            if (owner[i] == 0) {
                LogPrintf(2, "Entry %u exists in mft but not directory", i);
                a->mft[i] = MftEntry{};
            }
        }
    }
    for (uint32_t i = kMftReserved; i < n; ++i) {
        if (!(a->mft[i].flags & MFT_USED))
            a->freeIndex.push_back(i);
    }

    // Space: the gaps between the runs become free blocks.
    std::vector<uint32_t> order;
    order.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (a->mft[i].dataSize)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [&](uint32_t x, uint32_t y) { return a->mft[x].dataOffset < a->mft[y].dataOffset; });
    uint64_t end = 0;
    for (uint32_t i : order) {
        const MftEntry &e = a->mft[i];
        if (e.dataOffset < end)
            return false;  // overlapping runs
        // With 512-byte blocks, a 32-byte run at 0 and the next run at 2048 leave the free block
        // [512, 2048).
        if (e.dataOffset > end)
            FreeInsert(&a->space, ArchiveFreeBlock{end, static_cast<uint32_t>(e.dataOffset - end)});
        end = RoundUp(e.dataOffset + e.dataSize, block);
    }
    a->space.usedEnd = end;
    GroupEnsure(&a->dir, n);
    return true;
}

bool AnyFileEntry(const ExeArchive *a) {
    for (size_t i = kMftReserved; i < a->mft.Count(); ++i) {
        if (a->mft[i].flags & MFT_USED)
            return true;
    }
    return false;
}

// Loads the directory of entry 2 and reconciles it with the MFT.
bool DirLoad(ExeArchive *a) {
    const MftEntry e2 = a->mft[2];
    const bool files = AnyFileEntry(a);
    // File entries without a directory have no ids, so the load fails. With no file entry at all
    // the directory is not even read.
    if (files && (e2.dataSize == 0 || e2.trailerLength != 0))
        return false;
    const uint32_t slots = files ? e2.dataSize / 8 : 0;
    if (files && e2.dataSize % 8 != 0)
        return false;
    DirReset(&a->dir, slots);
    GroupEnsure(&a->dir, a->mft.Count());
    a->dir.records.resize(slots);
    if (slots) {
        if (!ReadSync(a, a->dir.records.data(), e2.dataOffset, e2.dataSize))
            return false;
        if (CrcCompute(0, a->dir.records.data(), e2.dataSize) != e2.dataCrc)
            return false;
    }
    std::vector<uint32_t> emptySlots;
    for (uint32_t slot = 0; slot < slots; ++slot) {
        const ArchiveDirRecord r = a->dir.records[slot];
        if (r.fileId == 0 || r.mftIndex == 0) {
            a->dir.records[slot] = ArchiveDirRecord{0, 0};
            emptySlots.push_back(slot);
            continue;
        }
        // Ids entered so far can already be found, so the second of two equal ids fails the load.
        if (DirFind(a->dir, r.fileId) != kNil)
            return false;
        if (r.mftIndex >= a->mft.Count()) {
            LogPrintf(2, "Entry %u exists in directory but not mft", r.mftIndex);
            a->dir.records[slot] = ArchiveDirRecord{0, 0};
            emptySlots.push_back(slot);
            continue;
        }
        DirEnter(&a->dir, r.fileId, r.mftIndex, slot);
    }
    // Pushed in reverse, as DirAdd takes from the back: the lowest empty slot is filled first.
    for (size_t k = emptySlots.size(); k-- > 0;)
        a->dir.freeSlots.push_back(emptySlots[k]);

    // Makes the two tables agree on the heads: ids that name anything else are removed, and chains
    // that no id names are freed. The runs go to pending and not into the free trees, since the
    // MFT on disk still names them.
    for (uint32_t i = 0; i < a->mft.Count(); ++i) {
        const bool named = a->dir.groups[i].count > 0;
        const bool head = IsFileHead(a, i);
        if (named && !head) {
            LogPrintf(2, "Entry %u exists in directory but not mft", i);
            while (a->dir.groups[i].first != kNil)
                DirRemove(&a->dir, a->dir.groups[i].first);
        } else if (!named && head) {
            LogPrintf(2, "Entry %u exists in mft but not directory", i);
            ChainFree(a, i);
        }
    }
    return true;
}

bool LoadAt(ExeArchive *a, uint64_t offset, uint64_t size) {
    if (!MftLoad(a, offset, size))
        return false;
    return DirLoad(a);
}

uint32_t SequenceOf(const ExeArchive *a) {
    uint32_t words[2];
    memcpy(words, &a->mft[0], 8);
    return words[1];
}

void Progress(ExeArchive *a, uint32_t step, uint32_t total) {
    if (a->progress)
        a->progress(step, total);
}

// Scans the file for the newest MFT that loads, then verifies every stream.
bool Repair(ExeArchive *a, bool loaded) {
    LogPrintf(1, "Repairing corrupt archive");
    const uint64_t length = a->fileLength;
    const uint64_t chunks = (length + kRepairChunk - 1) / kRepairChunk;
    // Steps for the progress report: e for the scan, none when the tables have loaded, and f for
    // the check, at least 10. A 3.5 MiB file that has to be scanned has 4 chunks, so e is 4, f is
    // 10 and total is 14.
    const uint32_t e = loaded ? 0 : static_cast<uint32_t>(chunks);
    const uint32_t f = static_cast<uint32_t>(std::max<uint64_t>(10, chunks));
    const uint32_t total = e + f;
    // One work buffer of 1 MiB, or the file's size when that is smaller.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kRepairChunk, std::max<uint64_t>(length, 1))));
    const uint32_t block = a->header.blockSize;

    if (e > 0) {
        bool kept = false;
        uint64_t keptOffset = 0;
        uint64_t keptSize = 0;
        uint32_t keptSeq = 0;
        // Whether the tables in memory are still those of the best candidate; a LoadAt replaces
        // them whether it succeeds or not.
        bool keptIsLast = false;
        for (uint64_t c = 0; c < chunks; ++c) {
            Progress(a, static_cast<uint32_t>(c), total);
            const uint64_t base = c * kRepairChunk;
            const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(kRepairChunk, length - base));
            if (!ReadSync(a, buffer.data(), base, bytes))
                return false;
            for (uint32_t pos = 0; pos + sizeof(MftEntry) <= bytes; pos += block) {
                uint32_t w[4];
                memcpy(w, buffer.data() + pos, sizeof w);
                // A cheap test before the full load, which reads the candidate from the file again
                // and checks it together with its directory.
                if (w[0] != kMftMagic || w[2] != 0 || w[3] < kMftReserved)
                    continue;
                const uint64_t size = uint64_t{w[3]} * sizeof(MftEntry);
                const bool ok = LoadAt(a, base + pos, size);
                if (a->ioFailed)
                    return false;
                // The signed difference orders sequences across the wrap: 1 against 0xFFFFFFFF
                // gives 2, so 1 counts as newer.
                if (ok && (!kept || static_cast<int32_t>(SequenceOf(a) - keptSeq) > 0)) {
                    kept = true;
                    keptOffset = base + pos;
                    keptSize = size;
                    keptSeq = SequenceOf(a);
                    keptIsLast = true;
                } else {
                    keptIsLast = false;
                }
            }
        }
        if (!kept)
            return false;
        if (!keptIsLast && !LoadAt(a, keptOffset, keptSize))
            return false;
        // The header has to name the MFT that was found, since the open takes the durable place
        // from it.
        a->header.mftOffset = keptOffset;
        a->header.mftSize = static_cast<uint32_t>(keptSize);
    }

    // Verify. Predecessors let a bad entry find its head without a scan.
    const uint32_t n = static_cast<uint32_t>(a->mft.Count());
    std::vector<uint32_t> prev(n, 0);
    for (uint32_t i = kMftReserved; i < n; ++i) {
        if ((a->mft[i].flags & MFT_USED) && a->mft[i].next)
            prev[a->mft[i].next] = i;
    }
    uint32_t lastStep = kNil;
    for (uint32_t i = kMftReserved; i < n; ++i) {
        // With 20 file entries and f at 10, index 26 gives e + 10 * 10 / 20, which is e + 5. The
        // product is 64-bit, so a large table does not overflow it.
        const uint32_t step = e + static_cast<uint32_t>(uint64_t{i - kMftReserved} * f / (n - kMftReserved));
        if (step != lastStep) {
            Progress(a, step, total);
            lastStep = step;
        }
        // An earlier drop may have cleared this entry or cut the table short.
        if (i >= a->mft.Count() || !(a->mft[i].flags & MFT_USED))
            continue;
        const MftEntry entry = a->mft[i];
        uint32_t crc = 0;
        // This bound also keeps each piece within the buffer, which is only as large as the file
        // when that is under 1 MiB.
        if (entry.dataOffset <= length && entry.dataSize <= length - entry.dataOffset) {
            for (uint32_t done = 0; done < entry.dataSize;) {
                const uint32_t piece = std::min(kRepairChunk, entry.dataSize - done);
                if (!ReadSync(a, buffer.data(), entry.dataOffset + done, piece))
                    return false;
                // The running value goes into the next call, so the pieces give the checksum of
                // the whole stream.
                crc = CrcCompute(crc, buffer.data(), piece);
                done += piece;
            }
        }
        if (crc == entry.dataCrc)
            continue;
        // One bad stream costs the whole file: its chain is dropped with every id that names it.
        // The walk back ends, because MftLoad kept only entries that a head leads to.
        uint32_t head = i;
        while (!(a->mft[head].flags & MFT_HEAD))
            head = prev[head];
        LogPrintf(2, "Entry %u failed its checksum: dropping file entry %u", i, head);
        ChainDrop(a, head);
    }
    Progress(a, total, total);
    return true;
}

// Counts only what can be handed out now, not the pending or the released runs.
uint64_t FreeBytes(ArchiveSpace *space) {
    uint64_t total = 0;
    CBTreeWalk walk{};
    for (void *k = BTreeWalkBegin(&walk, &space->byOffset); k; k = BTreeWalkNext(&walk))
        total += static_cast<const ArchiveFreeBlock *>(k)->size;
    BTreeWalkEnd(&walk);
    return total;
}

// Space freed inside the used end (a deleted download, a file replaced by a
// smaller one) is reused by later writes, but a hole below data that never
// changes again keeps the file long for ever. At the open of a writable
// archive with at least kReclaimMin bytes free, the streams at the top of the
// file move, highest first, into free blocks below them until one does not
// fit; the commit that follows names the new places, and once it is durable
// the old runs are released and the used end falls to the highest run left,
// where the file layer cuts the file when it closes. The moves follow the
// commit protocol: the copies go to free space only, and the old runs stay
// untouched until the header no longer names them, so a crash at any point
// leaves the old or the new tables over intact data. Each open moves at most
// kReclaimBudget bytes; the next open goes on.
constexpr uint64_t kReclaimMin = 0x100000;
constexpr uint64_t kReclaimBudget = 0x2000000;

void Reclaim(ExeArchive *a) {
    if (FreeBytes(&a->space) < kReclaimMin)
        return;
    const uint32_t block = a->space.blockSize;
    std::vector<uint32_t> order;
    // The directory and the MFT are left out: they take new places at every
    // commit.
    for (uint32_t i = kMftReserved; i < a->mft.Count(); ++i) {
        if (a->mft[i].dataSize)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(),
              [&](uint32_t x, uint32_t y) { return a->mft[x].dataOffset > a->mft[y].dataOffset; });
    std::vector<uint8_t> buffer;
    uint64_t moved = 0;
    uint32_t count = 0;
    for (const uint32_t i : order) {
        MftEntry &e = a->mft[i];
        const uint32_t size = static_cast<uint32_t>(RoundUp(e.dataSize, block));
        ArchiveFreeBlock to{};
        // Stops at the first stream that does not fit instead of trying the next: with the highest
        // one left in place, moving those below it would not shorten the file.
        if (moved + size > kReclaimBudget || !FindBlockBelow(&a->space, size, e.dataOffset, &to))
            break;
        // The block leaves the trees before the copy and its rest goes back at once, so the next
        // stream can use it.
        FreeRemove(&a->space, to);
        if (to.size > size)
            FreeInsert(&a->space, ArchiveFreeBlock{to.offset + size, to.size - size});
        if (buffer.empty())
            buffer.resize(kRepairChunk);
        bool read = true;
        for (uint32_t done = 0; done < e.dataSize && read;) {
            const uint32_t piece = std::min(kRepairChunk, e.dataSize - done);
            read = ReadSync(a, buffer.data(), e.dataOffset + done, piece);
            if (read)
                a->storage.writeAsync(a->user, buffer.data(), to.offset + done, piece);
            done += piece;
        }
        // The move is optional, so a failed read ends it without failing the open.
        if (!read) {
            // Nothing names the copy: its block is free again.
            a->ioFailed = false;
            // Undoes the split: the rest leaves the trees and the whole block goes back in, so no
            // two touching free blocks remain.
            if (to.size > size)
                FreeRemove(&a->space, ArchiveFreeBlock{to.offset + size, to.size - size});
            FreeInsert(&a->space, to);
            break;
        }
        // The entry takes its new place only after the whole copy was read and handed to the
        // storage. Size, trailer length and checksum stay, as the bytes are the same.
        SpaceRelease(&a->space, e.dataOffset, e.dataSize);
        e.dataOffset = to.offset;
        moved += size;
        ++count;
    }
    if (!count) {
        // Nothing moved: the tables alone go lower when one of them lies
        // above every stream (a crash between the two commits left it there)
        // and the larger fits below it.
        uint64_t top = 0;
        for (uint32_t i = kMftReserved; i < a->mft.Count(); ++i)
            top = std::max(top, a->mft[i].dataOffset + a->mft[i].dataSize);
        const MftEntry &dir = a->mft[2], &mft = a->mft[3];
        const uint64_t high = std::max(dir.dataSize ? dir.dataOffset : 0, mft.dataOffset);
        const uint32_t larger = static_cast<uint32_t>(RoundUp(std::max(dir.dataSize, mft.dataSize), block));
        ArchiveFreeBlock room{};
        // When high is below top, a stream reaches above the start of both tables, so lowering
        // them would not bring the used end below that stream.
        if (high < top || !FindLowestBlock(&a->space, larger, &room) || room.offset > high)
            return;
    } else {
        LogPrintf(1, "Archive: %u streams (%llu bytes) moved into free space below them", count,
                  static_cast<unsigned long long>(moved));
    }
    // The tables go as low as they fit; a second commit releases the places
    // the first one replaced.
    a->reclaimCommits = 2;
    MarkDirty(a);
    Commit(a);
}

ExeArchive *NewArchive(const ArchiveStorage *storage, void *user, ArchiveProgress progress, uint64_t length) {
    auto *a = new ExeArchive;
    a->storage = *storage;
    a->user = user;
    a->progress = progress;
    a->fileLength = length;
    // All four write services are needed for changes; a storage with only the read services gives
    // a read-only archive.
    a->writable = storage->writeAsync && storage->writeSync && storage->flush && storage->barrier;
    SpaceInit(&a->space, kArchiveBlockSize);
    return a;
}

void FreeArchive(ExeArchive *a) {
    SpaceDestroy(&a->space);
    delete a;
}

bool Create(ExeArchive *a) {
    ResetTables(a);
    a->header = ArchiveHeader{};
    memcpy(a->header.magic, kArchiveMagic, 4);
    a->header.headerSize = kArchiveHeaderSize;
    a->header.blockSize = kArchiveBlockSize;
    a->header.headerCrc = HeaderCrc(a->header);
    a->header.flags = ARCHIVE_FLAG_DIRTY;
    SpaceDestroy(&a->space);
    SpaceInit(&a->space, kArchiveBlockSize);
    ArrayTruncate(&a->mft, 0);
    ArraySetCount(&a->mft, kMftReserved, 1);
    const uint32_t head[4] = {kMftMagic, 0, 0, kMftReserved};
    memcpy(&a->mft[0], head, 16);
    for (uint32_t i : {1u, 3u, 2u})
        a->mft[i].flags = MFT_USED | MFT_HEAD;
    // The allocator is empty, so this first run lands at offset 0, where the header is. It must
    // come before the commit places the tables.
    a->mft[1].dataOffset = SpaceAllocate(&a->space, kArchiveHeaderSize);
    ASSERT(a->mft[1].dataOffset == 0);
    a->mft[1].dataSize = kArchiveHeaderSize;
    GroupEnsure(&a->dir, a->mft.Count());
    // The file holds no archive until the first commit's tables are durable:
    // only then does the commit write the whole header. A crash before that
    // leaves a blank header, never one that names tables not yet written.
    const ArchiveHeader blank{};
    if (a->storage.writeSync(a->user, &blank, 0, sizeof blank) != 0) {
        a->ioFailed = true;
        return false;
    }
    // There is no durable MFT to fall back to: should the first commit fail, the header in memory
    // returns to offset 0 and size 0.
    a->durableMftOffset = 0;
    a->durableMftSize = 0;
    a->rewriteHeaderStart = true;
    // Set directly and not through MarkDirty, which would write a header to the file now, before
    // the tables are durable.
    a->dirty = true;
    Commit(a);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------

ExeArchive *ExeArchiveOpen(uint64_t fileLength, bool create, ArchiveProgress progress, const ArchiveStorage *storage,
                           void *user, uint32_t *error) {
    ASSERT(storage && storage->readSync && storage->readAsync);
    uint32_t dummy;
    if (!error)
        error = &dummy;
    *error = kArchiveOpenOk;
    ExeArchive *a = NewArchive(storage, user, progress, fileLength);
    ASSERT(!create || a->writable);

    bool ok = false;
    bool repaired = false;
    // A file shorter than a header skips all of this and ends in a new archive when create is set,
    // else in kArchiveOpenNoArchive.
    if (fileLength >= sizeof(ArchiveHeader) && ReadSync(a, &a->header, 0, sizeof(ArchiveHeader))) {
        const ArchiveHeader &h = a->header;
        // RoundUp and the repair scan rely on a block size that is a power of two and at most
        // 65536, so any other value counts as a damaged header.
        const bool headerValid = memcmp(h.magic, kArchiveMagic, 4) == 0 && h.headerSize >= kArchiveHeaderSize &&
                                 h.blockSize >= 1 && h.blockSize <= 65536 && std::has_single_bit(h.blockSize) &&
                                 h.headerCrc == HeaderCrc(h);
        if (headerValid) {
            const bool beyond = h.mftOffset > fileLength || h.mftSize > fileLength - h.mftOffset;
            // Evaluated before the flags are cleared, as h refers to the same header. The dirty
            // flag alone asks for no repair, since the header still names an MFT that was durable.
            const bool needRepair = beyond || (h.flags & ARCHIVE_FLAG_CORRUPT);
            a->header.flags &= ~(ARCHIVE_FLAG_DIRTY | ARCHIVE_FLAG_CORRUPT);
            SpaceDestroy(&a->space);
            SpaceInit(&a->space, a->header.blockSize);
            const bool loaded = !beyond && LoadAt(a, a->header.mftOffset, a->header.mftSize);
            ok = loaded && !needRepair;
            // With the tables loaded, the repair only verifies the streams; without them it scans
            // for an MFT first.
            if (!ok && !a->ioFailed) {
                repaired = true;
                ok = Repair(a, loaded);
            }
        } else {
            // Only the header may be damaged: the MFT can be found without it,
            // and the repair's commit writes the whole header again.
            a->header = ArchiveHeader{};
            memcpy(a->header.magic, kArchiveMagic, 4);
            a->header.headerSize = kArchiveHeaderSize;
            a->header.blockSize = kArchiveBlockSize;
            a->header.headerCrc = HeaderCrc(a->header);
            SpaceDestroy(&a->space);
            SpaceInit(&a->space, kArchiveBlockSize);
            repaired = true;
            ok = Repair(a, false);
            // The start of the header on disk is what failed, so the next commit has to write that
            // part too.
            a->rewriteHeaderStart = ok;
        }
    }
    // Comes before the create branch: a file that could not be read must not be replaced by a new
    // archive.
    if (a->ioFailed) {
        LogPrintf(2, "Archive open failed: the file could not be read");
        FreeArchive(a);
        *error = kArchiveOpenIoError;
        return nullptr;
    }
    if (ok) {
        // The place CommitFailed falls back to, so it must be set before the first commit below.
        a->durableMftOffset = a->header.mftOffset;
        a->durableMftSize = a->header.mftSize;
        ReleaseAll(&a->space);
        if (repaired && a->writable) {
            // Until the repaired tables are durable the header on disk keeps
            // asking for the repair: a crash meanwhile repairs again.
            a->header.flags |= ARCHIVE_FLAG_CORRUPT;
            a->repairCommitDue = true;
            MarkDirty(a);
            Commit(a);
        } else if (a->writable) {
            Reclaim(a);
        }
        return a;
    }
    if (!create) {
        FreeArchive(a);
        *error = kArchiveOpenNoArchive;
        return nullptr;
    }
    if (fileLength >= sizeof(ArchiveHeader))
        LogPrintf(2, "Archive holds no usable master file table: creating a new archive");
    if (!Create(a)) {
        LogPrintf(2, "Archive create failed: the header could not be written");
        FreeArchive(a);
        *error = kArchiveOpenIoError;
        return nullptr;
    }
    return a;
}

// REQUIRES: no commit is running. Writes nothing, so changes not yet committed are lost with the
// tables. The result is the length the file needs, and the caller can cut it there.
uint64_t ExeArchiveClose(ExeArchive *archive) {
    ASSERT(archive && archive->phase == 0);
    const uint64_t end = archive->space.usedEnd;
    FreeArchive(archive);
    return end;
}

// Walks the chain behind the id. 0 means that the id or the stream is absent, which is unambiguous
// because no file entry has index 0.
uint32_t ExeArchiveFindStream(ExeArchive *archive, uint32_t fileId, uint8_t stream) {
    ASSERT(archive && fileId != 0);
    const uint32_t n = DirFind(archive->dir, fileId);
    if (n == kNil)
        return 0;
    for (uint32_t i = archive->dir.nodes[n].mftIndex; i != 0; i = archive->mft[i].next) {
        if (archive->mft[i].stream == stream)
            return i;
    }
    return 0;
}

bool ExeArchiveStreamInfo(ExeArchive *archive, uint32_t fileId, uint8_t stream, uint32_t *mftIndex, uint32_t *size,
                          uint32_t *trailerLength) {
    const uint32_t i = ExeArchiveFindStream(archive, fileId, stream);
    *mftIndex = i;
    *size = i ? archive->mft[i].dataSize : 0;
    *trailerLength = i ? archive->mft[i].trailerLength : 0;
    return i != 0;
}

// Starts the read and hands back the stored checksum; comparing it is left to the caller once the
// data has arrived. REQUIRES: a stream that is not empty and a buffer of at least its dataSize
// bytes.
void ExeArchiveReadStream(ExeArchive *archive, uint32_t mftIndex, void *buffer, uint32_t *dataCrc) {
    ASSERT(archive && buffer && dataCrc);
    ASSERT(mftIndex >= kMftReserved && mftIndex < archive->mft.Count() && (archive->mft[mftIndex].flags & MFT_USED));
    const MftEntry &e = archive->mft[mftIndex];
    ASSERT(e.dataSize > 0);
    *dataCrc = e.dataCrc;
    archive->storage.readAsync(archive->user, buffer, e.dataOffset, e.dataSize);
}

// Creates or replaces one stream. The data goes to a new run, so the old content stays on disk
// until a commit is durable. Every id linked to the chain sees the change. A size of 0 keeps the
// entry but gives it no run.
uint32_t ExeArchiveWriteStream(ExeArchive *archive, uint32_t fileId, uint8_t stream, const void *data, uint32_t size,
                               uint32_t trailerLength) {
    ASSERT(archive && archive->writable && fileId != 0 && trailerLength <= size && (data || size == 0));
    // A second MarkDirty while idle would trip its assertion, because the header already carries
    // the flag.
    if (!archive->dirty)
        MarkDirty(archive);
    ArchiveDirectory &dir = archive->dir;
    uint32_t head;
    const uint32_t n = DirFind(dir, fileId);
    if (n == kNil) {
        // The new head itself carries this stream, so the search below finds it at once.
        head = EntryAllocate(archive, stream, 0);
        DirAdd(&dir, fileId, head);
    } else {
        head = dir.nodes[n].mftIndex;
    }
    uint32_t index = 0;
    for (uint32_t i = head; i != 0; i = archive->mft[i].next) {
        if (archive->mft[i].stream == stream) {
            index = i;
            break;
        }
    }
    if (index == 0)
        index = EntryAllocate(archive, stream, head);
    EntrySetData(archive, index, size, trailerLength, CrcCompute(0, data, size));
    if (size > 0)
        archive->storage.writeAsync(archive->user, data, archive->mft[index].dataOffset, size);
    CommitIfIdle(archive);
    return index;
}

// Removes one name; the chain and its data go only with the last one. An unknown id returns 0 and
// changes nothing.
uint32_t ExeArchiveDeleteId(ExeArchive *archive, uint32_t fileId) {
    ASSERT(archive && archive->writable && fileId != 0);
    const uint32_t n = DirFind(archive->dir, fileId);
    if (n == kNil)
        return 0;
    if (!archive->dirty)
        MarkDirty(archive);
    const uint32_t head = archive->dir.nodes[n].mftIndex;
    if (DirRemove(&archive->dir, n) == 0)
        ChainFree(archive, head);
    CommitIfIdle(archive);
    return 1;
}

// Makes newId another name for the chain of existingId. Equal ids return 1 without a look-up; an
// unknown existingId returns 0.
uint32_t ExeArchiveLinkId(ExeArchive *archive, uint32_t newId, uint32_t existingId) {
    ASSERT(archive && archive->writable && newId != 0 && existingId != 0);
    if (newId == existingId)
        return 1;
    const uint32_t existing = DirFind(archive->dir, existingId);
    if (existing == kNil)
        return 0;
    if (!archive->dirty)
        MarkDirty(archive);
    const uint32_t head = archive->dir.nodes[existing].mftIndex;
    const uint32_t old = DirFind(archive->dir, newId);
    if (old != kNil) {
        // newId leaves its old chain, which is freed if that was its last name. If it already
        // named this chain, existingId keeps the count above 0, so nothing is freed and the link
        // is simply made again.
        const uint32_t oldHead = archive->dir.nodes[old].mftIndex;
        if (DirRemove(&archive->dir, old) == 0)
            ChainFree(archive, oldHead);
    }
    DirAdd(&archive->dir, newId, head);
    CommitIfIdle(archive);
    return 1;
}

bool ExeArchiveIdRange(ExeArchive *archive, uint32_t fileId, uint32_t *lowest, uint32_t *highest) {
    ASSERT(archive && lowest && highest);
    *lowest = *highest = 0;
    // Id 0 marks empty slots, so it is answered with false and not looked up.
    const uint32_t n = fileId ? DirFind(archive->dir, fileId) : kNil;
    if (n == kNil)
        return false;
    GroupRange(archive->dir, archive->dir.nodes[n].mftIndex, lowest, highest);
    return true;
}

// With either value, waiting changes are committed at once if no commit is running. A call with
// false thus commits the changes so far, and later ones collect until the next call.
void ExeArchiveSetAutoCommit(ExeArchive *archive, bool on) {
    ASSERT(archive);
    archive->autoCommit = on;
    if (archive->dirty && archive->phase == 0)
        Commit(archive);
}

// Appends to out without clearing it. Linked ids share one chain, so it is exported only at its
// highest id: ids 5 and 9 on one chain give its streams once, with lowest 5 and highest 9.
void ExeArchiveExport(ExeArchive *archive, CArray<ArchiveExportRecord> *out) {
    ASSERT(archive && out);
    const ArchiveDirectory &dir = archive->dir;
    for (const ArchiveDirRecord &r : dir.records) {
        if (r.fileId == 0)
            continue;
        uint32_t lowest;
        uint32_t highest;
        GroupRange(dir, r.mftIndex, &lowest, &highest);
        if (r.fileId != highest)
            continue;
        for (uint32_t i = r.mftIndex; i != 0; i = archive->mft[i].next) {
            const MftEntry &e = archive->mft[i];
            ArrayPush(out, ArchiveExportRecord{e.dataOffset, e.dataSize + e.trailerLength, e.stream, 0, 0, lowest,
                                               highest});
        }
    }
}

// Makes the next open verify the streams. During a commit nothing is written here; the flag goes
// out with the next header write. Dropping repairCommitDue keeps a running repair commit from
// clearing the flag again.
void ExeArchiveMarkCorrupt(ExeArchive *archive) {
    ASSERT(archive);
    archive->header.flags |= ARCHIVE_FLAG_CORRUPT;
    archive->repairCommitDue = false;
    if (archive->phase == 0 && archive->writable)
        WriteHeaderTail(archive);
}

// Drives the commit: a finished flush arrives as kind 0 and a finished barrier as kind 2. Other
// kinds, and reports that do not suit the phase, have no effect.
void ExeArchiveIoDone(ExeArchive *archive, uint32_t kind, uint32_t result) {
    ASSERT(archive);
    if (kind == 0 && archive->phase == 1) {
        if (result != 0) {
            CommitFailed(archive, result, false);
            return;
        }
        // The repaired tables are durable now, so the header write that names them can also end
        // the request for a repair.
        if (archive->repairCommitDue) {
            archive->header.flags &= ~ARCHIVE_FLAG_CORRUPT;
            archive->repairCommitDue = false;
        }
        WriteHeaderTail(archive);
        // Changed before the two calls, so that their completions are taken for the header's and
        // not for the tables'.
        archive->phase = 2;
        archive->storage.flush(archive->user);
        archive->storage.barrier(archive->user);
    } else if (kind == 0 && archive->phase == 2) {
        // Nothing is decided yet: the first error is kept, and the barrier requested after the
        // flush settles the commit.
        if (result != 0 && archive->phaseError == 0)
            archive->phaseError = result;
    } else if (kind == 2 && archive->phase == 2) {
        if (result == 0)
            result = archive->phaseError;
        if (result != 0) {
            // The new MFT is durable (its flush succeeded), so the header may
            // name it; the old runs stay held until a commit fully succeeds.
            archive->durableMftOffset = archive->header.mftOffset;
            archive->durableMftSize = archive->header.mftSize;
            CommitFailed(archive, result, true);
            return;
        }
        archive->durableMftOffset = archive->header.mftOffset;
        archive->durableMftSize = archive->header.mftSize;
        archive->rewriteHeaderStart = false;
        // Only here do the runs freed before this commit become reusable, as the header on disk no
        // longer leads to them.
        ReleaseAll(&archive->space);
        archive->phase = 0;
        // After a reclaim the count goes 2, 1, 0: the first completion forces a second commit,
        // which releases the old places of the tables, and the second completion stops.
        if (archive->reclaimCommits && --archive->reclaimCommits)
            archive->dirty = true;  // the header's dirty flag is still set
        if (!archive->dirty) {
            archive->header.flags &= ~ARCHIVE_FLAG_DIRTY;
            WriteHeaderTail(archive);
        } else if (archive->autoCommit) {
            Commit(archive);
        }
    }
}

// Reads the records at the end of a stream's data. Each starts with a 16-bit size, which includes
// the 4-byte record header, and a 16-bit type. A trailer of 14 bytes with a 6-byte and an 8-byte
// record leaves 8 and then 0 bytes. Without a kArchiveTrailerExpanded record, expandedSize stays
// 0.
bool ArchiveTrailerParse(const void *data, uint32_t size, uint32_t trailerLength, uint32_t *expandedSize) {
    *expandedSize = 0;
    if (trailerLength > size)
        return false;
    const uint8_t *p = static_cast<const uint8_t *>(data) + (size - trailerLength);
    uint32_t left = trailerLength;
    while (left > 0) {
        if (left < 4)
            return false;
        uint16_t recSize;
        uint16_t type;
        memcpy(&recSize, p, 2);
        memcpy(&type, p + 2, 2);
        // A size below the record header would never advance.
        if (recSize < 4 || recSize > left)
            return false;
        if (type == kArchiveTrailerExpanded) {
            if (recSize != 8)
                return false;
            memcpy(expandedSize, p + 4, 4);
        } else if (type & 0x8000) {
            // Other types are stepped over, except those with the top bit set, which fail the
            // parse.
            return false;
        }
        p += recSize;
        left -= recSize;
    }
    return true;
}

// This is the header in memory; during a commit it can be ahead of the one on disk.
void ExeArchiveGetHeader(const ExeArchive *archive, ArchiveHeader *out) {
    *out = archive->header;
}

uint32_t ExeArchiveCommitPhase(const ExeArchive *archive) {
    return archive->phase;
}

bool ExeArchiveIsDirty(const ExeArchive *archive) {
    return archive->dirty;
}

uint32_t ExeArchiveSequence(const ExeArchive *archive) {
    return SequenceOf(archive);
}

uint64_t ExeArchiveUsedEnd(const ExeArchive *archive) {
    return archive->space.usedEnd;
}

// The live table, not a copy: the next write, delete, link or commit can change it.
const CArray<MftEntry> &ExeArchiveMft(const ExeArchive *archive) {
    return archive->mft;
}

// The allocator on its own, without an archive. The caller owns it and ends it with
// ArchiveSpaceDestroy, which also frees the trees.
ArchiveSpace *ArchiveSpaceCreate(uint32_t blockSize) {
    ASSERT(blockSize >= 1 && blockSize <= 65536 && std::has_single_bit(blockSize));
    auto *space = new ArchiveSpace;
    SpaceInit(space, blockSize);
    return space;
}

void ArchiveSpaceDestroy(ArchiveSpace *space) {
    SpaceDestroy(space);
    delete space;
}

uint64_t ArchiveSpaceAllocate(ArchiveSpace *space, uint32_t size) {
    return SpaceAllocate(space, size);
}

// The run is not reusable yet; it waits for ArchiveSpaceCommitted.
void ArchiveSpaceFree(ArchiveSpace *space, uint64_t offset, uint32_t size) {
    SpaceRelease(space, offset, size);
}

// Does in one step what a commit spreads over its start and its durable end.
void ArchiveSpaceCommitted(ArchiveSpace *space) {
    space->released.insert(space->released.end(), space->pending.begin(), space->pending.end());
    space->pending.clear();
    ReleaseAll(space);
}

uint64_t ArchiveSpaceUsedEnd(const ArchiveSpace *space) {
    return space->usedEnd;
}

void ExeArchiveFreeBlocks(const ExeArchive *archive, std::vector<ArchiveFreeBlock> *out) {
    out->clear();
    CBTreeWalk walk{};
    for (void *k = BTreeWalkBegin(&walk, const_cast<CBTree *>(&archive->space.byOffset)); k; k = BTreeWalkNext(&walk))
        out->push_back(*static_cast<const ArchiveFreeBlock *>(k));
    // The walk descends, so the list is turned round to ascend by offset.
    std::reverse(out->begin(), out->end());
}

// Tests I3 and I4 on the tables in memory, together with the agreement of the two free trees and
// of the directory's index with its records. It reads nothing from the file and stops at the first
// mismatch.
bool ExeArchiveCheck(const ExeArchive *archive) {
    const ExeArchive *a = archive;
    const uint32_t block = a->space.blockSize;
    struct Run {
        uint64_t offset;
        uint64_t size;
    };
    std::vector<Run> runs;
    for (const MftEntry &e : a->mft) {
        if (e.dataSize)
            runs.push_back({e.dataOffset, RoundUp(e.dataSize, block)});
    }
    for (const auto *list : {&a->space.pending, &a->space.released}) {
        for (const ArchiveFreeBlock &b : *list)
            runs.push_back({b.offset, b.size});
    }
    size_t freeCount = 0;
    CBTreeWalk walk{};
    CBTree *byOffset = const_cast<CBTree *>(&a->space.byOffset);
    for (void *k = BTreeWalkBegin(&walk, byOffset); k; k = BTreeWalkNext(&walk)) {
        auto *b = static_cast<const ArchiveFreeBlock *>(k);
        runs.push_back({b->offset, b->size});
        ArchiveFreeBlock copy = *b;
        // Each block found by offset must be in the size tree too; with the equal counts tested
        // below, both trees hold the same blocks.
        if (!BTreeFind(const_cast<CBTree *>(&a->space.bySize), &copy, CompareBySize, nullptr))
            return false;
        ++freeCount;
    }
    if (freeCount != BTreeCount(&a->space.bySize) || !BTreeCheck(&a->space.bySize) ||
        !BTreeCheck(&a->space.byOffset))
        return false;
    std::sort(runs.begin(), runs.end(), [](const Run &x, const Run &y) { return x.offset < y.offset; });
    uint64_t end = 0;
    for (const Run &r : runs) {
        if (r.offset != end || r.offset % block)
            return false;  // a hole or an overlap
        end = r.offset + r.size;
    }
    if (end != a->space.usedEnd)
        return false;

    const uint32_t n = static_cast<uint32_t>(a->mft.Count());
    std::vector<uint8_t> owned(n, 0);
    for (uint32_t h = kMftReserved; h < n; ++h) {
        if (!IsFileHead(a, h))
            continue;
        if (h >= a->dir.groups.size() || a->dir.groups[h].count == 0)
            return false;
        for (uint32_t i = h; i != 0; i = a->mft[i].next) {
            // The owned mark also ends a chain that loops or runs into another one.
            if (i >= n || owned[i] || !(a->mft[i].flags & MFT_USED))
                return false;
            owned[i] = 1;
        }
    }
    for (uint32_t i = kMftReserved; i < n; ++i) {
        if ((a->mft[i].flags & MFT_USED) != owned[i])
            return false;
    }
    uint32_t live = 0;
    for (uint32_t slot = 0; slot < a->dir.records.size(); ++slot) {
        const ArchiveDirRecord &r = a->dir.records[slot];
        if (r.fileId == 0)
            continue;
        ++live;
        const uint32_t node = DirFind(a->dir, r.fileId);
        if (node == kNil || a->dir.nodes[node].slot != slot || a->dir.nodes[node].mftIndex != r.mftIndex ||
            !IsFileHead(a, r.mftIndex))
            return false;
    }
    // Each record was matched with its own node above, so an equal count leaves no node without a
    // record.
    return live == a->dir.live;
}
