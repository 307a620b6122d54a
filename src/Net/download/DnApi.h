// The content downloader: the layer through which the client asks for game
// data that may not be in the local archive yet. Callers name archive file
// ids; the downloader submits them to the file cache client as batches,
// keeps those it may have to cancel or submit again in two request lists,
// and tells its callers when everything they queued has arrived. It also
// owns the start-up: the archive, the version check, the self-update and the
// splash window.
//
// Thread rules: DnEnable, DnOpenArchive and DnShutdown run on the main
// thread while no event context runs; everything else on the game's event
// context's thread.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------
// Switches the downloader on or off; off frees every request record (their
// client batches are left alone).
void DnEnable(uint32_t enable);
uint32_t DnIsEnabled();
// Completes a pending self-update hand-off, checks that this is the only
// copy ("Already Running" when another holds it), then opens the archive: 1
// to go on, 0 to stop. REQUIRES: no current event context.
uint32_t DnOpenArchive();
// The start-up check on the game's context: starts the file cache client and
// runs the splash. 1 to go on, 0 to stop the program.
// REQUIRES: a current interactive context.
uint32_t DnStart(uint32_t installMode, uint32_t imageMode, uint32_t rebuild, uint32_t fqdn);
// Fetches the files now, with the start-up splash showing the progress (the
// one still open, or a new one): 1 when every file is in the archive; 0 when
// the fetch failed (the splash showed the failure until the user closed
// it), the downloader is disabled or the program is stopping.
// REQUIRES: a current interactive context, after DnStart.
uint32_t DnFetchFiles(uint32_t count, const uint32_t *ids);
// Closes the start-up splash window when one is still open.
void DnSplashClose();
// Closes the splash, stops the client, drops the archive and frees both
// lists. REQUIRES: no current event context.
void DnShutdown();

// ---------------------------------------------------------------------------
// Queueing
// ---------------------------------------------------------------------------
// DnQueueFiles flags.
inline constexpr uint32_t kDnQueueListB = 0x1;         // keep a record in list B
inline constexpr uint32_t kDnQueueRelease = 0x2;       // then DnTrackRelease
inline constexpr uint32_t kDnQueueDependencies = 0x4;  // with the files' dependencies
inline constexpr uint32_t kDnQueueLow = 0x8;           // low priority; needs a list flag
inline constexpr uint32_t kDnQueueUrgent = 0x10;
inline constexpr uint32_t kDnQueueEverything = 0x20;   // every file of the dependency table
inline constexpr uint32_t kDnQueueListA = 0x10000;     // keep a record in list A

// Queues archive file ids: at once in mode 0, else into the open batch
// (flushed when a call with other flags arrives). Nothing when count is 0 or
// the downloader is off (kDnQueueRelease still acts).
void DnQueueFiles(uint32_t count, const uint32_t *fileIds, uint32_t flags);
// Flushes the batch and sets the client's mode word: 0 and 3 -> 1, 1 and 2
// -> 0x40000002, 4 -> 0xC0000002. REQUIRES: mode <= 4.
void DnSetMode(uint32_t mode);
// 1 while the client's mode word has bit 1 (modes 1, 2 and 4): requests
// with kDnQueueLow are then refused by their callers.
uint32_t DnIsRestricted();
// Submits the open batch: its batch id, 0 when it was empty.
int32_t DnFlushBatch();
// Cancels list A and queues manifest 1 (flags 0).
void DnQueueStartupManifest();
// Cancels list A and queues manifest 1 (list A) and 2 (list A, low).
void DnQueueBackground();
// Flushes, cancels every unfinished batch of both lists and frees them.
void DnCancelAll();
// A cinematic starts: unfinished list batches are cancelled and kept,
// finished ones freed. DnResume submits every kept record again.
void DnSuspend();
void DnResume();
uint32_t DnIsSuspended();
// The cinematic client's switch: on = 1 suspends (DnSuspend) unless the
// queue is suspended already, on = 0 resumes (DnResume) only a suspended
// queue, so no request is submitted twice.
void DnSetCinematicMode(uint32_t on);
uint32_t DnHasPending();
// 1 while a background request (list A: the start-up and background
// manifests) has not finished.
uint32_t DnHasBackgroundWork();
// The bytes received since the tracking began (DnTrackBytes of the
// client's current statistics), without a poll step.
uint32_t DnGetAmount();

// ---------------------------------------------------------------------------
// Completion
// ---------------------------------------------------------------------------
using DnCallback = uint32_t (*)();
// Nothing pending: runs fn now and returns its result. Else adds it (once)
// to the complete set (whenComplete) or the received set and returns 0.
uint32_t DnAddCallback(DnCallback fn, uint32_t whenComplete);
void DnRemoveCallback(DnCallback fn);
// Flushes the batch and runs the archive writer once.
// REQUIRES: a current interactive context.
uint32_t DnPump();
// Runs the archive writer once.
uint32_t DnProcessArchive();
// One poll step: the received-entry count while files are outstanding, else
// 0 after the received set (and, when every batch finished, the lists and
// the complete set) have been dealt with. DnPoll writes the bytes since the
// tracking baseline; DnPollStatus the display values of DnTrackStatus.
int32_t DnPoll(uint32_t *bytes);
int32_t DnPollStatus(uint32_t *signature, uint32_t *percent, uint32_t *phase, uint32_t *bytes, uint32_t *speed,
                     int32_t *filesLeft);
// Flushes the batch, then DnTrackReset; DnTrackEnd is DnTrackStop.
void DnTrackBegin(uint32_t holdUntilQueued, uint32_t exclusive);
void DnTrackEnd();

// ---------------------------------------------------------------------------
// Splash and self-update
// ---------------------------------------------------------------------------
// The start-up step machine: version check, program fetch and hand-off,
// optional rebuild from discs, start-up manifest. 0 when the program must
// stop; else nonzero (!imageMode once the manifest arrived).
uint32_t DnSplashRun(uint32_t installMode, uint32_t imageMode, uint32_t rebuild);
// Installs (install mode) or hands over to the fetched program file: nonzero
// when the hand-off happened. Only an image identical to this program's own
// file is run: nothing else can be verified yet.
uint32_t DnInstallClientFile(uint32_t fileId);
// The start-up's entry to the install prompt (DnShowInstallPrompt,
// Dlg/DlgApi.h): 0 run the installed program, 1 reinstall there, 2
// uninstall, 3 the window was closed.
uint32_t DnRunInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption);

// ---------------------------------------------------------------------------
// The data archive the downloader owns for the whole run ("Vd.dat" beside the
// program). Open and release run on the main thread before and after the
// event loop; the rest on the game's event context.
// ---------------------------------------------------------------------------
// Takes a reference; opens (or creates) the archive unless it is open or
// create is 0, retrying up to 10 times 500 ms apart. 1 on success (or when
// nothing had to be opened), 0 when the start-up must stop.
uint32_t DnArchiveOpen(uint32_t create);
// Drops a reference; the last one switches auto-commit on (committing what
// is pending) and closes the archive. REQUIRES: a reference is held.
void DnArchiveRelease();
// Sets the archive's auto-commit flag and starts a commit of what is
// pending. REQUIRES: the archive is open and referenced.
void DnArchiveCommit(uint32_t autoCommit);
// The archive's engine object (for the file cache client). REQUIRES: open.
void *DnArchiveGetEngine();
// Copies the install discs' archives into the local one when the program
// was installed from discs: 1 when there was nothing to copy or the copy
// finished, 0 when the user gave up.
uint32_t DnDiscInstall();

// ---------------------------------------------------------------------------
// Download progress for the splash and the load screen.
// ---------------------------------------------------------------------------
struct FcStats;
// Starts a tracking: auto-commit off, the flags, a baseline of the counters.
void DnTrackReset(uint32_t holdUntilQueued, uint32_t exclusive);
// Ends it: auto-commit on, flags cleared.
void DnTrackStop();
// Releases the fraction frozen by holdUntilQueued.
void DnTrackRelease();
uint32_t DnIsExclusive();
// Bytes received since the baseline (status 2 or 3), else 0.
uint32_t DnTrackBytes(uint32_t status, const FcStats *progress);
// The display values from the client's status (0..4) and counters: the
// fraction 0..4096 (never backwards within a tracking, 4096 only when every
// file is done), the percentage, the phase (0 connecting, 2 downloading,
// 3 expanding, 4 loading, 5 failed), bytes, speed (bytes/s), files left (-1
// unknown) and a signature that changes with any of them. percent and
// fraction may be null.
void DnTrackStatus(uint32_t status, const FcStats *progress, uint32_t *signature, uint32_t *percent,
                   uint32_t *fraction, uint32_t *phase, uint32_t *bytes, uint32_t *speed, int32_t *filesLeft);

// The error box, the alerts, the folder chooser and the install prompt are
// the dialog kit's windows: Dlg/DlgApi.h.
