// The self-update hand-off: replaces the program file with a new image and
// restarts it, in three processes that hand over to each other through the
// update lock ("QZ-Mutex-OsPatch", OsLock.h), and starts another copy of the
// program with the current arguments.
//
// For a program file P (kPathProgramExt, no extension here):
//   1. P (old) runs OsPatchStart with the new image: it takes the lock,
//      writes P.tmp, starts P.tmp with its own arguments and ends.
//   2. P.tmp reaches OsPatchFinish, waits for the lock until P has ended,
//      copies itself over P (moving a P still busy aside to P.000 and waiting
//      out a sharing violation for up to 2,000 ms), starts P and ends.
//   3. P (new) waits until P.tmp has ended, cuts P.tmp to zero length,
//      deletes P.000 onwards, frees the lock and goes on starting.
// A process that called OsPatchStart, or got 0 from OsPatchFinish, must end
// promptly: the next process of the hand-off waits for it.
//
// Side files beside the program: the side image ".tmp"; ".000" to ".999"
// for a side image when ".tmp" cannot be written; ".000" to ".099" for a
// file moved aside because opening it failed. Images get mode 0755.
#pragma once

#include <cstdint>

#include "Base/os/OsApi.h"
#include "Base/rtl/Array.h"

// The launch line, the quoted program path and the current arguments, may
// hold at most this many characters; a longer one fails (it is never cut).
inline constexpr uint32_t kOsPatchMaxCommandLine = 520;
// How long OsPatchFinish waits out a sharing violation on the program file.
inline constexpr uint32_t kOsPatchFinishWaitMs = 2000;

// Hands over to another copy of the program and returns; the caller then
// ends its process. The program to start is target when it names an
// existing, non-empty file, else the program's own file. With an image
// (size > 0) the image is written beside that program as ".tmp" (or the
// first of ".000" .. ".999" that can be written when ".tmp" exists and
// cannot be) and the written file is started. Failing to write any side
// image or to start the program is a failed assertion.
void OsPatchStart(const void *image, uint32_t size, const char16_t *target);
// Runs once early in every start: 0 when this process must end now (a side
// image that has copied itself over the program and started it), 1 when the
// start-up goes on (the program itself, or a side image that could not hand
// over and runs as the program), kOsPatchNoLock (logged) when the update lock
// cannot be taken at all (its folder cannot be written): the start-up ends
// with an error.
inline constexpr uint32_t kOsPatchNoLock = 2;
uint32_t OsPatchFinish();

// Writes data over the file at path (created when missing), in pieces of at
// most 65,536 bytes, sets its end there, gives it mode 0755 and flushes it:
// 1 when every byte was written. Opening waits out a sharing violation for up to waitMs.
uint32_t OsPatch(const char16_t *path, const void *data, uint32_t size, uint32_t waitMs);
// Starts the program at path with the arguments of this process: nonzero
// when it started.
uint32_t OsPatchLaunch(const char16_t *path);
// Opens the file for writing (created when missing, no sharing) or for
// reading (read sharing). After the first failure the file is moved aside
// (".000" .. ".099", the first free name) and the open is tried again; a
// sharing violation is retried every 50 ms while waitMs lasts.
OsFileHandle OsPatchOpen(const char16_t *path, bool write, uint32_t waitMs);
// The whole file: 1 when every byte was read.
uint32_t OsPatchReadFile(const char16_t *path, CArray<uint8_t> *out);
// The launch line for a program path: the path in double quotes, then what
// follows the program name in the process command line (the blank
// included). False when it would not fit outChars.
bool OsPatchBuildCommandLine(const char16_t *path, char16_t *out, uint32_t outChars);
