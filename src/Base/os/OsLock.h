// Locks between the processes of one user, and the single-instance guard.
// Included through OsApi.h.
//
// Each named lock is a lock file ("QZ-Mutex-" and its name) in one per-user
// folder: $XDG_RUNTIME_DIR, else the per-user data folder. Never beside the
// program: the self-update hand-off crosses folders (installer -> installed
// copy). A lock is held by an open descriptor, so a holder that dies frees
// it and the next taker simply takes it; started programs never inherit it.
#pragma once

#include <cstddef>
#include <cstdint>

// The per-user folder of the lock files as a system path without its final
// "/" (not created here). False when none can be had.
bool OsLockGetFolder(char *out, size_t outBytes);
// The full system path of a named lock's file, the folder created
// (owner-only) when missing. False when no folder can be had or the name
// does not fit. Characters other than letters, digits, "-", "_" and "."
// are written as %XX, so a name never leaves the folder.
bool OsLockGetPath(const char *name, char *out, uint32_t outBytes);

// The guard that keeps a second copy of the game from running: 0 when this
// is the only copy (it holds the lock "QZ-Mutex-Window-" + suffix for the
// rest of its run; asking again in that process answers 0), 1 when the
// program must stop. error is 1 when another copy holds the lock, or when
// the lock cannot be had at all (both failures logged): the caller then shows
// its "already running" text. There is no window list to raise
// the other copy's window from, so the answer comes at once.
// REQUIRES: suffix and error not null; "QZ-Mutex-Window-" + suffix within
// 255 characters.
uint32_t OsSingleInstance(const char *suffix, uint32_t *error);
