// The program-wide CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 (reflected, polynomial 0xEDB88320, pre- and post-inverted). Pass 0 to
// start, or a previous result to continue over more bytes.
// REQUIRES: data not null when size > 0.
uint32_t CrcCompute(uint32_t crc, const void *data, size_t size);
// The table path alone, which processors without carry-less multiply take
// (tests compare both paths).
uint32_t CrcComputeTable(uint32_t crc, const void *data, size_t size);
// Whether CrcCompute folds with carry-less multiply on this processor.
bool CrcHasFolding();
