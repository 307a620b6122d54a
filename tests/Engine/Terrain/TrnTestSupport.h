// Helpers of the terrain tests: the python models' records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

using TrnRecords = std::map<std::string, std::vector<uint8_t>>;

// Runs tests/Engine/Terrain/<script> OUT <args> with the system python and
// returns the records it wrote to OUT (empty, with a test failure, when it
// failed).
inline TrnRecords RunTerrainModel(const std::string &script, const std::string &args) {
    TempDir dir;
    const std::string out = dir.Path() + "/records.bin";
    const std::string command = std::string(VdSystemPython()) + " " +
                                VdSourcePath("/tests/Engine/Terrain/" + script) + " " + out + " " + args;
    const CommandRun run = RunCommand(command);
    TrnRecords records;
    if (run.status != 0) {
        ADD_FAILURE() << command << " failed (" << run.status << "): " << run.output;
        return records;
    }
    const std::string data = ReadWholeFile(out);
    size_t p = 0;
    while (p < data.size()) {
        const size_t nameLength = uint8_t(data[p++]);
        const std::string name = data.substr(p, nameLength);
        p += nameLength;
        uint32_t size;
        std::memcpy(&size, data.data() + p, 4);
        p += 4;
        records[name].assign(data.begin() + p, data.begin() + p + size);
        p += size;
    }
    return records;
}

template <typename T>
std::vector<T> RecordAs(const TrnRecords &records, const std::string &name) {
    const auto it = records.find(name);
    if (it == records.end()) {
        ADD_FAILURE() << "no record " << name;
        return {};
    }
    std::vector<T> out(it->second.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), it->second.data(), out.size() * sizeof(T));
    return out;
}

// Bytes from a hex text: pairs of hex digits; spaces, line ends and
// comments from '#' to the end of the line are skipped.
inline std::vector<uint8_t> HexBytes(const char *text) {
    std::vector<uint8_t> out;
    int high = -1;
    for (const char *p = text; *p; ++p) {
        if (*p == '#') {
            while (*p && *p != '\n')
                ++p;
            if (!*p)
                break;
            continue;
        }
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            v = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            v = *p - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(uint8_t(high * 16 + v));
            high = -1;
        }
    }
    return out;
}
