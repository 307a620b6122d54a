// ExeArchive: the engine of the local data archive, one file that holds every
// game data file by a 32-bit file id, each with up to 256 streams. It keeps the
// on-disk tables (header, master file table, directory), allocates space in the
// file, commits so that a crash at any moment leaves a consistent archive, and
// repairs a damaged one. The format is described in docs/formats/archive.md.
//
// The engine does no I/O of its own and takes no lock: it talks to its file
// through six storage callbacks, and its owner calls every operation (and
// reports flush and barrier completions) under one lock, so at most one thread
// is inside an archive at a time. It relies on the requests of its file
// completing in the order they were issued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
struct CArray;

// ---------------------------------------------------------------------------
// On-disk records. All integers little-endian.
// ---------------------------------------------------------------------------
inline constexpr uint32_t ARCHIVE_FLAG_DIRTY = 1;    // changes may exist that the committed MFT lacks
inline constexpr uint32_t ARCHIVE_FLAG_CORRUPT = 2;  // the next open runs the repair
inline constexpr uint8_t kArchiveMagic[4] = {0x33, 'Q', 'Z', 0x1A};
inline constexpr uint32_t kArchiveHeaderSize = 32;
inline constexpr uint32_t kArchiveBlockSize = 512;

struct ArchiveHeader {
    uint8_t magic[4];
    uint32_t headerSize;   // 32 when written; readers accept any value >= 32
    uint32_t blockSize;    // power of two 1..65,536; written as 512
    uint32_t headerCrc;    // CRC-32 of bytes 0..11
    uint64_t mftOffset;
    uint32_t mftSize;      // 24 x entry count
    uint32_t flags;        // ARCHIVE_FLAG_*
};
static_assert(sizeof(ArchiveHeader) == 32 && offsetof(ArchiveHeader, headerCrc) == 12 &&
              offsetof(ArchiveHeader, mftOffset) == 16 && offsetof(ArchiveHeader, mftSize) == 24 &&
              offsetof(ArchiveHeader, flags) == 28, "archive header layout");

inline constexpr uint8_t MFT_USED = 1;
inline constexpr uint8_t MFT_HEAD = 2;
inline constexpr uint32_t kMftMagic = 0x1A74664Du;  // 'M' 'f' 't' 0x1A
inline constexpr uint32_t kMftReserved = 16;         // entries 0..15; files use 16 and above

struct MftEntry {
    uint64_t dataOffset;     // 0 when dataSize is 0
    uint32_t dataSize;       // stored bytes, trailer included
    uint16_t trailerLength;  // bytes at the end of the data that form the trailer
    uint8_t flags;           // MFT_USED, MFT_HEAD
    uint8_t stream;
    uint32_t next;           // next entry of the chain; 0 ends it
    uint32_t dataCrc;        // CRC-32 of the data (0 for no data)
};
static_assert(sizeof(MftEntry) == 24 && offsetof(MftEntry, dataSize) == 8 && offsetof(MftEntry, trailerLength) == 12 &&
              offsetof(MftEntry, flags) == 14 && offsetof(MftEntry, stream) == 15 && offsetof(MftEntry, next) == 16 &&
              offsetof(MftEntry, dataCrc) == 20, "MFT entry layout");

struct ArchiveDirRecord {
    uint32_t fileId;    // 0 = empty slot
    uint32_t mftIndex;  // head of the file's chain
};
static_assert(sizeof(ArchiveDirRecord) == 8, "directory record layout");

// Stream trailer records, at the end of a stream's data.
inline constexpr uint16_t kArchiveTrailerExpanded = 0x8001;  // {u16 8, u16 0x8001, u32 expanded size}

// ---------------------------------------------------------------------------
// In-memory records.
// ---------------------------------------------------------------------------
struct ArchiveFreeBlock {
    uint64_t offset;
    uint32_t size;
};

struct ArchiveExportRecord {
    uint64_t offset;
    uint32_t size;      // data size plus trailer length
    uint8_t stream;
    uint8_t mark;       // 0, for the caller's use
    uint16_t zero;
    uint32_t lowestId;  // lowest and highest file id naming the chain
    uint32_t highestId;
};

// The six storage callbacks; each gets the user value first. The async write
// must copy or finish with the bytes before it returns (the engine reuses its
// tables at once). Sync calls return 0 or an executive result code.
struct ArchiveStorage {
    void (*readAsync)(void *user, void *buffer, uint64_t offset, uint32_t size);
    uint32_t (*readSync)(void *user, void *buffer, uint64_t offset, uint32_t size);
    void (*writeAsync)(void *user, const void *data, uint64_t offset, uint32_t size);
    uint32_t (*writeSync)(void *user, const void *data, uint64_t offset, uint32_t size);
    // Flush the file to disk, then report kind 0 through ExeArchiveIoDone.
    void (*flush)(void *user);
    // Report kind 2 once every earlier request has completed.
    void (*barrier)(void *user);
};

using ArchiveProgress = void (*)(uint32_t step, uint32_t total);

enum : uint32_t {
    kArchiveOpenOk = 0,
    kArchiveOpenNoArchive = 1,  // no usable archive and no create asked
    kArchiveOpenIoError = 2,    // a read or write failed: nothing was changed
};

struct ExeArchive;

// Opens the archive in a file of fileLength bytes, repairing it when needed;
// with create, makes a new empty archive when the file holds none. A read-only
// archive has null write, flush and barrier callbacks and is never modified.
// A failing read never leads to a create.
ExeArchive *ExeArchiveOpen(uint64_t fileLength, bool create, ArchiveProgress progress, const ArchiveStorage *storage,
                           void *user, uint32_t *error = nullptr);
// Frees the engine and returns the end of the used space; does not commit.
// REQUIRES: no commit runs.
uint64_t ExeArchiveClose(ExeArchive *archive);

uint32_t ExeArchiveFindStream(ExeArchive *archive, uint32_t fileId, uint8_t stream);
bool ExeArchiveStreamInfo(ExeArchive *archive, uint32_t fileId, uint8_t stream, uint32_t *mftIndex, uint32_t *size,
                          uint32_t *trailerLength);
// Stores the entry's checksum, then issues one async read of its data.
void ExeArchiveReadStream(ExeArchive *archive, uint32_t mftIndex, void *buffer, uint32_t *dataCrc);
// Replaces the stream's content; returns its MFT index.
uint32_t ExeArchiveWriteStream(ExeArchive *archive, uint32_t fileId, uint8_t stream, const void *data, uint32_t size,
                               uint32_t trailerLength);
uint32_t ExeArchiveDeleteId(ExeArchive *archive, uint32_t fileId);
uint32_t ExeArchiveLinkId(ExeArchive *archive, uint32_t newId, uint32_t existingId);
bool ExeArchiveIdRange(ExeArchive *archive, uint32_t fileId, uint32_t *lowest, uint32_t *highest);
// Stores the flag, then commits when dirty and no commit runs.
void ExeArchiveSetAutoCommit(ExeArchive *archive, bool on);
// Appends to out.
void ExeArchiveExport(ExeArchive *archive, CArray<ArchiveExportRecord> *out);
void ExeArchiveMarkCorrupt(ExeArchive *archive);
// A flush (kind 0) or barrier (kind 2) of the archive's file completed with
// result (0 or an executive result code); other kinds are ignored.
void ExeArchiveIoDone(ExeArchive *archive, uint32_t kind, uint32_t result);

// Parses the trailer in the last trailerLength bytes of data. Valid when its
// records end exactly at the end; *expandedSize is the 0x8001 record's size
// or 0 when there is none.
bool ArchiveTrailerParse(const void *data, uint32_t size, uint32_t trailerLength, uint32_t *expandedSize);

// The archive's space manager on its own (tests, tools, benchmarks): best
// fit over the free blocks, else the end of the used space; a freed run is
// reusable only after ArchiveSpaceCommitted, which does what the end of a
// durable commit does (pending runs released, neighbours merged, the end
// lowered).
struct ArchiveSpace;
ArchiveSpace *ArchiveSpaceCreate(uint32_t blockSize);
void ArchiveSpaceDestroy(ArchiveSpace *space);
uint64_t ArchiveSpaceAllocate(ArchiveSpace *space, uint32_t size);
void ArchiveSpaceFree(ArchiveSpace *space, uint64_t offset, uint32_t size);
void ArchiveSpaceCommitted(ArchiveSpace *space);
uint64_t ArchiveSpaceUsedEnd(const ArchiveSpace *space);

// Inspection for tests, tools and the file layer.
void ExeArchiveGetHeader(const ExeArchive *archive, ArchiveHeader *out);
uint32_t ExeArchiveCommitPhase(const ExeArchive *archive);  // 0 idle, 1 tables written, 2 header written
bool ExeArchiveIsDirty(const ExeArchive *archive);
uint32_t ExeArchiveSequence(const ExeArchive *archive);
uint64_t ExeArchiveUsedEnd(const ExeArchive *archive);
const CArray<MftEntry> &ExeArchiveMft(const ExeArchive *archive);
// The reusable free blocks in ascending offset order (not the pending or
// released runs).
void ExeArchiveFreeBlocks(const ExeArchive *archive, std::vector<ArchiveFreeBlock> *out);
// Checks every in-memory invariant (space tiles the used end exactly, both
// free trees agree, chains and directory agree); false when one fails.
bool ExeArchiveCheck(const ExeArchive *archive);
