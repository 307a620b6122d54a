// JPEG encoding through the system's libjpeg, opened at run time on first
// use: a system without the library loses JPEG output and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// Receives the encoded bytes in order.
using PlatJpegSink = void (*)(void *context, const uint8_t *bytes, size_t count);

// Loads the library on the first call, whatever the outcome only once; true
// when the encoder is available. Safe from any thread.
bool PlatJpegAvailable();

// Encodes width x height pixels of 4 bytes (blue, green, red, ignored) whose
// rows, from the top, lie `pitch` bytes apart, as a baseline JPEG of the
// given quality with the library's default sampling and tables. False when
// the library is missing or reports an error (the sink may then have had
// part of a stream).
bool PlatJpegEncodeBgrx(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch, int quality,
                        PlatJpegSink sink, void *context);

// Test seams: the number of times loading was tried, and forgetting the
// loaded state so that the next use tries `library` (null: the system's).
uint32_t PlatJpegLoadAttempts();
#if VD_TEST_BUILD
void PlatJpegResetForTest(const char *library);
#endif
