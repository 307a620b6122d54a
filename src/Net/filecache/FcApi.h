// The file cache client: keeps the local data archive supplied from the file
// servers. It finds and measures the servers (docs/NetFileServer.md holds
// the wire format), expands batches of archive file ids through the
// dependency table, asks the current server for what the archive lacks and
// hands every received file to the archive writer, which checks, expands and
// stores it.
//
// Thread rules: the entries for the downloader run on its event context;
// socket, look-up and timer callbacks arrive on the executive's threads. The
// server lock and the request lock are never held together.
#pragma once

#include <cstdint>
#include <vector>

#include "Base/files/File.h"

// ---------------------------------------------------------------------------
// Dependencies: the table the servers publish as an archive file (format in
// docs/NetFileServer.md) and the expansion of requested ids.
// ---------------------------------------------------------------------------
struct FcDepPair {
    uint32_t value;   // the version value the archive must hold
    uint32_t fileId;
};

// Load results.
enum : uint32_t {
    kFcDepOk = 0,
    kFcDepShort = 1,          // the data end inside a record header (or no data)
    kFcDepBadFormat = 2,      // the format word is not 0
    kFcDepZeroValue = 3,
    kFcDepZeroId = 4,
    kFcDepNoTerminator = 5,   // a dependency list runs to the end
    kFcDepDuplicate = 6,      // a file id occurs twice in one table
};

// Parses a table and, when it is sound, makes it the loaded table (a newly
// received table replaces the one before). A table that fails leaves the
// loaded one as it was.
uint32_t FcDepLoad(uint32_t size, const void *data);
// Parses a table without loading it; out receives its {value, file id}
// pairs. Returns the load result (out is empty unless 0).
uint32_t FcDepParse(uint32_t size, const void *data, std::vector<FcDepPair> *out);

// Reused between expansions; created on first use.
struct FcDepWorkspace;
// Replaces pairs by the expanded set: each listed id once with its table
// value, with its dependencies (recursively) when withDependencies is set.
// Ids the table does not list are left out; an unknown dependency id is left
// out and logged. Output order is unspecified.
void FcDepExpand(std::vector<FcDepPair> *pairs, FcDepWorkspace **workspace, bool withDependencies);
void FcDepWorkspaceFree(FcDepWorkspace **workspace);
// Appends every record of the loaded table.
void FcDepAll(std::vector<FcDepPair> *pairs);
// Records in the loaded table (0 when none is loaded).
uint32_t FcDepCount();
// Forgets the loaded table.
void FcDepFree();

// ---------------------------------------------------------------------------
// The client.
// ---------------------------------------------------------------------------
// Server status of FcGetServerState, FcBatchState and FcGetStats.
enum : uint32_t {
    kFcStatusSearching = 0,   // look-ups under way
    kFcStatusKnown = 1,       // servers known, none current
    kFcStatusConnected = 2,
    kFcStatusDone = 3,        // the asked thing is there
    kFcStatusFailed = 4,      // nothing found, or the dependency table is corrupt
};

// FcQueueFiles flags.
inline constexpr uint32_t kFcQueuePriorityMask = 3;
inline constexpr uint32_t kFcQueueNotify = 0x10;       // EvtPost code 0 {u32 batch id} at completion
inline constexpr uint32_t kFcQueueDependencies = 0x20;
inline constexpr uint32_t kFcQueueEverything = 0x40;

// Versions of the announced id: the dependency table and the program file.
inline constexpr uint32_t kFcVersionTableOld = 4096;
inline constexpr uint32_t kFcVersionTable = 4097;
inline constexpr uint32_t kFcVersionProgram = 4102;

// Default client port and the archive file of the client profile.
inline constexpr uint32_t kFcDefaultPort = 6112;
inline constexpr uint32_t kFcProfileFileId = 1;

void FcStart(HArchive archive, uint32_t fqdn);
void FcStop();
// 3 with *dependencyId written when the announced id is known, else the
// server status.
uint32_t FcGetServerState(uint32_t *dependencyId);
// Queues the program file (announced id, version 4102) at the head.
// REQUIRES: the announced id is known.
uint32_t FcRequestDependencyFile();
// REQUIRES: ids not null.
uint32_t FcQueueFiles(const uint32_t *ids, uint32_t count, uint32_t flags);
void FcCancelBatch(uint32_t batchId);
uint32_t FcBatchState(uint32_t batchId);
// Runs the archive writer once; 1 when it stored something.
uint32_t FcFlush();
// Deletes both stored forms of a fetched file (a refused program image).
void FcDeleteFile(uint32_t fileId);
// 1 when the client failed on data rather than on reaching a server: the
// dependency table was corrupt, or a file failed every attempt.
uint32_t FcFailedOnData();
void FcSetMode(uint32_t mode);

struct FcStats {
    uint32_t transferReceived;
    uint32_t transferExpected;
    uint64_t totalReceived;
    uint32_t entriesCreated;
    uint32_t entriesReceived;
    uint32_t requestedTotal;
    uint32_t receivedTotal;
    uint32_t batchWaiting;
};
uint32_t FcGetStats(FcStats *out);
// The client port from the client profile; 0 before the client starts.
uint32_t FcGetClientPort();
// Numbers of section "File" of the client profile in the archive the client
// started on (fallback, and nothing written, without one).
uint32_t FcProfileGetUint(const char16_t *key, uint32_t fallback);
void FcProfileSetUint(const char16_t *key, uint32_t value);

// Called by the protocol (never with a lock of the client held).
void FcOnServer(uint32_t a, uint32_t b, uint32_t c);
// 1 when accepted; 0 refuses the file (the server is then dropped). Takes
// the data (a MemAlloc block) in either case.
uint32_t FcFileReceived(uint32_t fileId, uint32_t checksum, uint32_t fileSize, uint32_t transferSize, void *data);
void FcOnSync(uint32_t fileId);

// ---------------------------------------------------------------------------
// The archive writer.
// ---------------------------------------------------------------------------
struct FcArchiveWorkspace;
void FcArchiveInit();
// 1 when the archive holds fileId at version. Otherwise 0, with the store
// job made, *base the version to ask a delta against (0: the full file) and
// *pending whether a write for it is still due.
// REQUIRES: priority <= 2, fileId >= 1, version >= 1.
uint32_t FcArchiveCheck(FcArchiveWorkspace **workspace, uint32_t priority, uint32_t fileId, uint32_t version,
                        uint32_t *base, uint32_t *pending);
void FcArchiveStore(uint32_t fileId, uint32_t version, uint32_t checksum, uint32_t fileSize, uint32_t transferSize,
                    void *data);
// Processes jobs in priority order; 1 when something was stored.
uint32_t FcArchiveRun(uint32_t immediate, uint32_t drain);
void FcArchiveSetMode(uint32_t threshold, uint32_t flag);
void FcArchiveStop();
