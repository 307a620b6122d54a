/*
 * Supplies the compression tests with inputs and with a wrapper around CmpCompress. The generators
 * take raw values from std::mt19937, whose sequence the C++ standard fixes, so a seed gives the
 * same bytes on every run. Adding or reordering a draw changes the data behind every seed, and
 * with it sizes that tests rely on.
 */
#include "CmpTestData.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "Base/compress/CmpApi.h"
#include "Base/files/RtlApi.h"

std::vector<std::string> ListFiles(const std::string &folder, const std::string &suffix, size_t count) {
    std::vector<std::string> files;
    std::error_code ec;
    // Errors end the walk without throwing, and what was found so far is kept. increment sets ec
    // anew, so a failed query on one entry skips only that entry.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        std::string name = it->path().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(name);
    }
    // Directory order is unspecified; sorting makes the selection below repeatable.
    std::sort(files.begin(), files.end());
    if (files.size() > count) {
        // An even spread over the sorted list rather than the first few.
        std::vector<std::string> picked;
        // With 100 files and a count of 40 this takes indices 0, 2, 5, 7 and so on up to 97.
        for (size_t i = 0; i < count; ++i)
            picked.push_back(files[i * files.size() / count]);
        files.swap(picked);
    }
    return files;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes data(size);
    for (auto &b : data)
        b = static_cast<uint8_t>(rng());
    return data;
}

Bytes TextLike(size_t size, uint32_t seed) {
    static const char *const kWords[] = {"the", "archive", "block", "stream", "of", "and", "compressed", "data",
                                         "reference", "window", "match", "a", "length", "distance", "code", "to"};
    std::mt19937 rng(seed);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        const char *w = kWords[rng() % 16];
        data.insert(data.end(), w, w + strlen(w));
        data.push_back(rng() % 9 == 0 ? '\n' : ' ');
    }
    // The last word usually overshoots and is cut to the exact size.
    data.resize(size);
    return data;
}

Bytes Edited(const Bytes &data, uint32_t edits, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out = data;
    // Positions refer to the data as already edited. Deletions can empty it, and the modulo below
    // needs at least one byte.
    for (uint32_t e = 0; e < edits && !out.empty(); ++e) {
        size_t at = rng() % out.size();
        switch (rng() % 3) {
        case 0:
            out[at] = static_cast<uint8_t>(rng());
            break;
        case 1:
            out.insert(out.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng()));
            break;
        default:
            out.erase(out.begin() + static_cast<ptrdiff_t>(at));
            break;
        }
    }
    return out;
}

Bytes Compress(const Bytes &source, const Bytes *reference) {
    // The block gets no more room than the source, which is enough for storing it raw.
    Bytes block(source.size());
    uint32_t size = 0xDEADBEEF;
    CmpCompress(block.data(), &size, source.data(), static_cast<uint32_t>(source.size()),
                reference ? reference->data() : nullptr, reference ? static_cast<uint32_t>(reference->size()) : 0, 0);
    block.resize(size);
    return block;
}
