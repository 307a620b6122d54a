// Replays a fuzz target's seed corpus: every regular file below the folder
// given on the command line goes through the named target's entry once. A
// finding of the target (an assertion, which aborts as in the libFuzzer
// programs, or a sanitizer report) ends the program with a failure; an
// unknown target, an empty or a missing corpus is a failure too.
#include "FuzzReplay.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

void FuzzAssertProbe();

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "--assert") == 0) {
        FuzzAssertProbe();
        return 0;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: %s target corpus-folder\n", argv[0]);
        return 2;
    }
    const FuzzReplayTarget *target = nullptr;
    for (size_t n = 0; n < kFuzzReplayTargetCount; ++n) {
        if (strcmp(kFuzzReplayTargets[n].name, argv[1]) == 0)
            target = &kFuzzReplayTargets[n];
    }
    if (!target) {
        fprintf(stderr, "no fuzz target %s; the targets:", argv[1]);
        for (size_t n = 0; n < kFuzzReplayTargetCount; ++n)
            fprintf(stderr, " %s", kFuzzReplayTargets[n].name);
        fprintf(stderr, "\n");
        return 2;
    }
    size_t count = 0;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[2], error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->entry(bytes.data(), bytes.size());
        ++count;
    }
    if (error || count == 0) {
        fprintf(stderr, "no corpus files in %s\n", argv[2]);
        return 1;
    }
    printf("%s: %zu corpus files replayed\n", target->name, count);
    return 0;
}
