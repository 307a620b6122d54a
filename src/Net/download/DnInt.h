// The downloader's internal seams: what its parts call of the clock, the
// file cache client, the archive and the installer, replaceable by tests.
#pragma once

#include <cstdint>

struct FcStats;

struct DnSeams {
    uint32_t (*now)();          // the millisecond clock (ExeTimeGetMs)
    void (*sleep)(uint32_t ms);  // ExeIoSleep
    uint32_t (*fcFlush)();
    uint32_t (*fcGetStats)(FcStats *out);
    void (*archiveCommit)(uint32_t autoCommit);  // DnArchiveCommit
    uint32_t (*requireAdmin)();  // InRequireAdmin
};

// The table in force.
const DnSeams &DnSeam();
// Replaces the table for one test (null: the program's own).
void DnSetSeamsForTest(const DnSeams *seams);
// The program's own table (tests start from it and replace a few calls).
const DnSeams &DnDefaultSeams();

// The downloader's switch; until its interface exists it is always on.
uint32_t DnIsDisabled();
void DnSetDisabledForTest(uint32_t disabled);

// The disc the install is asking for (0: no prompt), and the last
// percentage its progress showed.
uint32_t DnDiscPromptingForTest();
uint32_t DnDiscLastPercentForTest();
