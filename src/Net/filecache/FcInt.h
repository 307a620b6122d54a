// Internals of the file cache client shared by its files and its tests: the
// clock hook, the connection record of a file server and the protocol entry
// points. Not part of the module's public face (FcApi.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/files/File.h"

// ---------------------------------------------------------------------------
// Time. Every latency, window, time-out and countdown reads this clock; it
// is the executive tick until the platform-services seam takes it over.
// ---------------------------------------------------------------------------
uint32_t FcNow();
#if VD_TEST_BUILD
// Test seam: replaces the clock (null restores the executive tick).
void FcSetClockForTest(uint32_t (*clock)());
// Runs hook as the current server is about to be dropped, where another
// thread's work could fall between the decision and the drop.
void FcSetBeforeDropForTest(void (*hook)());
#endif
// How long a file server may stay silent: a connection that brought no
// information packet within it, or the current server while files are
// wanted. 30,000 ms; VD_FILE_SILENCE_MS replaces it (whole-program tests).
uint32_t FcSilenceLimitMs();

// ---------------------------------------------------------------------------
// Wire constants (docs/NetFileServer.md).
// ---------------------------------------------------------------------------
inline constexpr uint32_t kFcHeaderSize = 4;
inline constexpr uint32_t kFcOpeningSize = 21;
inline constexpr uint8_t kFcFirstSequence = 241;
inline constexpr uint32_t kFcMaxPacket = 32772;
inline constexpr uint32_t kFcReassemblyAbove = 1460;
inline constexpr uint32_t kFcMaxFileSize = 0x3F00000;
inline constexpr uint32_t kFcWindowMode0 = 16384;
inline constexpr uint32_t kFcWindowMode1 = 512;
inline constexpr uint32_t kFcWindowMin = 512;
inline constexpr uint32_t kFcWindowMax = 32768;
inline constexpr uint32_t kFcPairsPerPacket = 16;
inline constexpr uint32_t kFcMaxWanted = 32;

enum : uint8_t {
    kFcPktOpen = 0,
    kFcPktHello = 1,
    kFcPktInfo = 2,
    kFcPktRequest = 3,
    kFcPktFileStart = 5,
    kFcPktFileData = 6,
    kFcPktAck = 7,
    kFcPktKeepAlive = 8,
    kFcPktNop = 9,
    kFcPktSync = 15,
    kFcPktWindow = 16,
};

// ---------------------------------------------------------------------------
// A file server's connection record (one per resolved address). Guarded by
// the server lock; records live until the client stops.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kFcSrvReady = 1;
inline constexpr uint32_t kFcSrvFailed = 4;
// The running attempt follows a failed one (on the other port).
inline constexpr uint32_t kFcSrvRetry = 8;
// Both ports failed in a row: nothing answers at this address.
inline constexpr uint32_t kFcSrvUnreachable = 16;

struct FcServer {
    ExeNetAddr addr;
    ExeSocket *socket;
    uint32_t socketId;
    bool pending;  // a connection attempt is in flight
    uint32_t flags;
    uint32_t lastAttempt;
    uint32_t latency;
    uint32_t cls;
    uint32_t a, b, c;
    uint32_t lastReceive, lastSend;
    // Bytes received since progressSince, for the least progress a current
    // server with work asked of it must make (FcServer.cpp).
    uint32_t progressSince, progressBytes;
    uint32_t unacked;
    uint8_t clientSeq, serverSeq;
    uint32_t fast, slow;
    uint32_t lastSeqStep;
    uint32_t lastWindow;
    uint32_t window[2];
    std::vector<uint8_t> reassembly;  // kFcMaxPacket bytes once a large packet came
    uint32_t reassemblyPos, reassemblyEnd;
    bool answered;  // this connection brought the information packet
    uint32_t connectedAt;  // when the connection was made
    uint32_t brokenFile;   // the file on its way when the protocol broke (0: none)
#if VD_TEST_BUILD
    std::string sentForTest;  // what a record without a socket sends (tests)
#endif
};

// The receiver: consumes what it can of a block from srv (REQUIRES: the
// server lock is not held). Returns 1 to keep the connection, 0 when it must
// be dropped (the caller then closes it and counts the server as lost).
uint32_t FcServerReceive(FcServer *srv, const void *data, uint32_t size, uint32_t *consumed);

// ---------------------------------------------------------------------------
// Server part entry points used by the request part and the tests. Each
// takes the server lock itself.
// ---------------------------------------------------------------------------
// Sends the request pairs ({id, version} words) to the current server;
// false when there is none.
bool FcServerSendRequests(const uint32_t *words, uint32_t pairCount);
// Sends the synchronisation marker to the current server.
void FcServerSendSync();
// Active mode: files are wanted.
void FcServerSetActive(bool active);
void FcServerSetWindowMode(uint32_t mode);
// Drops the current server (a transfer kept failing on it).
void FcServerDropCurrent();
uint32_t FcServerStatus();
void FcServerStart(uint32_t fqdn, uint32_t clientPort);
void FcServerStop();
// The transfer's received and expected bytes and the total received.
void FcServerTransferStats(uint32_t *received, uint32_t *expected, uint64_t *total);

#if VD_TEST_BUILD
// Test seams of the server part.
FcServer *FcServerAddForTest(uint32_t ip, uint16_t port, uint32_t cls);
void FcServerSelectForTest();
void FcServerConnectAttemptsForTest(uint32_t cls);
void FcServerTimerForTest();
FcServer *FcServerCurrentForTest();
// Makes srv the current server without a socket (its sends go to
// sentForTest) and runs the connect initialisation.
void FcServerMakeCurrentForTest(FcServer *srv);
void FcServerResetForTest();
// The look-up pass as FcStart runs it, on the slot states given.
void FcServerSetSlotStatesForTest(const uint8_t states[12]);
uint32_t FcServerLookupsStartedForTest();
bool FcServerPendingForTest(const FcServer *srv);
#endif

// ---------------------------------------------------------------------------
// Request part internals used by the archive writer.
// ---------------------------------------------------------------------------
// A stored file failed its check or expansion: ask again in full, and after
// a second failure change servers first. The fifth failed attempt at one
// file ends the retries: the client then reports failure.
void FcRequestRetry(uint32_t fileId);
// After the writer stored files: finish the batches the archive now holds.
void FcRequestUpdateBatches();
// A dependency table was stored and handed to FcDepLoad with loadResult.
void FcRequestTableStored(uint32_t fileId, uint32_t version, uint32_t loadResult);
// The protocol broke while fileId was on its way: counts as a failed
// attempt at it (see FcRequestRetry).
void FcRequestTransferFailed(uint32_t fileId);
// A current server was dropped for silence or too little progress before
// any file was on its way: counts as a failed attempt at the first file
// still wanted, so that a server that never delivers ends in the failure.
void FcRequestStalled();
// A file was stored: its next request is an ordinary one again.
void FcRequestStored(uint32_t fileId);
// 1 when fileId is the announced id.
uint32_t FcRequestIsAnnounced(uint32_t fileId);
// 1 when a batch still waits for fileId (the archive lacks it; it is asked
// for, on its way or handed to the writer) and the client has not given
// up: an expansion that reads it may wait for it.
uint32_t FcRequestIsComing(uint32_t fileId);
#if VD_TEST_BUILD
// Test seams: every part of the client back to its start, with archive
// (may be null) attached without starting timers or look-ups.
void FcResetForTest(HArchive archive);
uint32_t FcWantedCountForTest();
uint32_t FcTableLoadedForTest();
void FcArchiveResetForTest();
#endif
// The archive of the client (FcStart), or null.
CExeArchiveFile *FcArchiveFile();
// The version value that the archive holds for fileId (0 when none); found
// reports whether the id is present at all.
uint32_t FcArchiveVersionOf(uint32_t fileId, bool *found);
// Stream 0 of fileId, whole; false when absent or unreadable.
bool FcArchiveRead(uint32_t fileId, std::vector<uint8_t> *out);
// 1 when the archive holds fileId at version (no job is made).
uint32_t FcArchiveHas(uint32_t fileId, uint32_t version);
// Runs the writer once unless the timer or FcFlush already runs it; 1 when
// it stored something.
uint32_t FcArchiveRunOnce(uint32_t immediate);
// The writer's reconciliation of the archive after a version-4097 table.
void FcArchiveReconcile();
// Deletes both forms (and their version ids) of fileId.
void FcArchiveDeleteBoth(uint32_t fileId);
// Drops the jobs without data whose file no batch wants any more.
void FcArchiveDropIdle(const std::unordered_set<uint32_t> &stillWanted);
#if VD_TEST_BUILD
// Store jobs still held (tests).
uint32_t FcArchiveJobCountForTest();
#endif

// The module's locks, created on first use and never destroyed.
enum FcLockId : int { kFcLockServer, kFcLockRequest, kFcLockWriter, kFcLockDeps, kFcLockCount };
OsCritSect *FcLock(FcLockId which);

// Lock discipline: the server and request locks are never held together.
void FcLockNoteEnter(int which);
void FcLockNoteLeave(int which);
