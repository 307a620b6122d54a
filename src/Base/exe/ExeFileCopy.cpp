// Copying one archive into another.
//
// The plan walks the source's streams by (lowest id, stream) beside the
// destination's: a stream the destination already holds under the same
// lowest id is not copied. Each chain's stream that lies last in the source
// file carries the last-mark: once it is copied, every stream of the chain
// sits under a temporary id (highest id | 0x80000000) in the destination,
// and the chain's ids are moved onto it at once. The source is then read
// front to back, with the bytes in flight bounded by the write limit.
#include <algorithm>

#include "Base/exe/ExeFilePriv.h"
#include "Base/exe/ExePriv.h"
#include "Base/rtl/Array.h"

namespace {

constexpr uint8_t kMarkCopy = 1;
constexpr uint8_t kMarkLast = 2;
constexpr uint32_t kTemporaryIdBit = 0x80000000u;

bool ByIdAndStream(const ArchiveExportRecord &a, const ArchiveExportRecord &b) {
    return a.lowestId != b.lowestId ? a.lowestId < b.lowestId : a.stream < b.stream;
}

bool ByOffset(const ArchiveExportRecord &a, const ArchiveExportRecord &b) {
    if (a.offset != b.offset)
        return a.offset < b.offset;
    return ByIdAndStream(a, b);
}

// Marks what to copy and returns the bytes to copy.
uint64_t Plan(CArray<ArchiveExportRecord> *source, const CArray<ArchiveExportRecord> &destination) {
    uint64_t total = 0;
    ArchiveExportRecord *group = nullptr;  // the chain's stream read last so far
    uint32_t d = 0;
    for (uint32_t i = 0; i < source->count; ++i) {
        ArchiveExportRecord *p = &source->data[i];
        p->mark |= kMarkCopy;
        if (!group) {
            group = p;
        } else if (group->highestId == p->highestId) {
            if (p->offset > group->offset)
                group = p;
        } else {
            group->mark |= kMarkLast;
            group = p;
        }
        while (d < destination.count && ByIdAndStream(destination.data[d], *p))
            ++d;
        if (d < destination.count && !ByIdAndStream(*p, destination.data[d])) {
            p->mark &= static_cast<uint8_t>(~kMarkCopy);
            if (p->highestId < destination.data[d].highestId)
                group = nullptr;
            ++d;
        }
        if (p->mark & kMarkCopy)
            total += p->size;
    }
    if (group)
        group->mark |= kMarkLast;
    return total;
}

void CopyStream(CExeArchiveFile *source, CExeArchiveFile *destination, const ArchiveExportRecord &r) {
    FileThrottle();
    if (!FileStreamOpenReadLocked(source, r.highestId, r.stream))
        return;
    CFileBuffer *stored = FileStreamLockRawLocked(source, r.highestId, r.stream);
    if (!stored->error && stored->size != 0) {
        FileThrottle();
        FileStreamWriteRawLocked(destination, r.highestId | kTemporaryIdBit, r.stream, stored);
    }
    FileBufferUnlock(stored);
    FileStreamCloseLocked(source, r.highestId, r.stream);
}

// Moves the chain's ids onto the streams copied under the temporary id.
void MoveIds(CExeArchiveFile *destination, const ArchiveExportRecord &r) {
    ExeArchive *engine = destination->engine;
    uint32_t lowest, highest;
    while (ExeArchiveIdRange(engine, r.lowestId, &lowest, &highest)) {
        FileIdDeleteLocked(destination, highest);
        FileIdDeleteLocked(destination, highest | kTemporaryIdBit);
        if (lowest == highest)
            break;
    }
    const uint32_t temporary = r.highestId | kTemporaryIdBit;
    FileIdLinkLocked(destination, r.highestId, temporary);
    FileIdLinkLocked(destination, r.lowestId, temporary);
    FileIdDeleteLocked(destination, temporary);
}

}  // namespace

#if VD_TEST_BUILD
void ExeFileSetCopyWriteLimitForTest(uint64_t bytes) {
    CFileLock lock;
    FileState().copyWriteLimit = bytes ? bytes : kExeFileCopyWriteLimit;
}
#endif

void ExeFileArchiveCopy(CExeArchiveFile *source, CExeArchiveFile *destination, CArray<ArchiveExportRecord> *sourceExport,
                        ExeFileCopyProgress progress, void *user, uint32_t *cancelled) {
    ASSERT(source && destination && source != destination && sourceExport && cancelled);
    *cancelled = 0;
    CFileLock lock;
    CArray<ArchiveExportRecord> destinationExport;
    ExeArchiveExport(destination->engine, &destinationExport);
    ArchiveExportRecord *first = sourceExport->data;
    std::sort(first, first + sourceExport->count, ByIdAndStream);
    std::sort(destinationExport.data, destinationExport.data + destinationExport.count, ByIdAndStream);
    const uint64_t total = Plan(sourceExport, destinationExport);
    ArrayDestroy(&destinationExport);
    std::sort(first, first + sourceExport->count, ByOffset);

    ExeArchiveSetAutoCommit(destination->engine, false);
    ExeFileState &s = FileState();
    const uint64_t standingLimit = s.writeLimit;
    s.writeLimit = s.copyWriteLimit;
    uint64_t copied = 0;
    for (uint32_t i = 0; i < sourceExport->count; ++i) {
        const ArchiveExportRecord r = sourceExport->data[i];
        if (r.mark & kMarkCopy) {
            CopyStream(source, destination, r);
            copied += r.size;
            if (progress && progress(user, copied, total) == 0) {
                *cancelled = 1;
                break;
            }
            if (r.mark & kMarkLast)
                MoveIds(destination, r);
        }
    }
    s.writeLimit = standingLimit;
    ExeArchiveSetAutoCommit(destination->engine, true);
}
