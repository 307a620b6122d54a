// The content downloader: the life-cycle steps the main routine calls. The
// request lists, the file cache client, the splash window and the
// self-update come with the downloader; until then there is no splash and
// no start-up check to run.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The start-up check on the game's context: 1 to go on, 0 to stop the
// program. REQUIRES: a current interactive context.
uint32_t DnStart(uint32_t installMode, uint32_t imageMode, uint32_t rebuild, uint32_t fqdn);
// Closes the start-up splash window when one is still open.
void DnSplashClose();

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

// ---------------------------------------------------------------------------
// Windows shown without the game's UI.
// ---------------------------------------------------------------------------
// The modal error box (512 x 360): returns when the user pressed OK or the
// window was gone. text is UTF-8.
void DnShowError(const char *text);
// The alert windows: the message with a web link and OK; the question with
// Yes (1) and No (0; also when the window was gone).
void AlertShow(const char *text, uint32_t linkId);
uint32_t AlertAsk(const char *text, const char *question, uint32_t linkId);
// The installer's message box drawn as the alert message window without its
// link: (text, caption, flags) -> OK.
uint32_t AlertMessageBox(const char *text, const char *caption, uint32_t flags);
