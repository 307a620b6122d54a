// A guild's lasting identity, which every guild header shares.
#pragma once

#include <cstdint>

// A guild's lasting identity; compared word by word.
struct GuildKey {
    uint32_t words[4];
};

inline bool operator==(const GuildKey &a, const GuildKey &b) {
    return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
           a.words[3] == b.words[3];
}
