// The archive fuzz target's body, shared by the libFuzzer entry and the test
// that replays the seed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Opens the bytes as an archive (read-only, then writable with create),
// exercises it and checks its invariants. Returns "" or what went wrong.
std::string ArchiveFuzzOne(const uint8_t *data, size_t size);
