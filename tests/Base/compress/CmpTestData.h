// Inputs shared by the compression tests: files nobody here wrote, and
// generated data of known character.
#pragma once

#include "TestSupport/TestSupport.h"  // LogCapture, ReadFileBytes

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Files below a folder whose names end with suffix, sorted, at most count.
std::vector<std::string> ListFiles(const std::string &folder, const std::string &suffix, size_t count);

Bytes RandomBytes(size_t size, uint32_t seed);
// Text-like data: words from a small vocabulary with random spacing.
Bytes TextLike(size_t size, uint32_t seed);
// A copy with a few random edits (replacements, insertions, deletions).
Bytes Edited(const Bytes &data, uint32_t edits, uint32_t seed);

// Compresses and returns the block (raw or coded).
Bytes Compress(const Bytes &source, const Bytes *reference = nullptr);
