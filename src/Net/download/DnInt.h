// The downloader's internal seams: what its parts call of the clock, the
// file cache client, the archive and the installer, replaceable by tests.
#pragma once

#include <cstdint>

#include "Base/files/File.h"

struct FcStats;

// The archive handle the file cache client starts on. REQUIRES: open.
HArchive DnArchiveHandle();

struct DnSeams {
    uint32_t (*now)();          // the millisecond clock (ExeTimeGetMs)
    void (*sleep)(uint32_t ms);  // ExeIoSleep
    uint32_t (*fcFlush)();
    uint32_t (*fcGetStats)(FcStats *out);
    void (*archiveCommit)(uint32_t autoCommit);  // DnArchiveCommit
    uint32_t (*requireAdmin)();  // InRequireAdmin
    // The rest of the file cache client.
    void (*fcStart)(HArchive archive, uint32_t fqdn);
    void (*fcStop)();
    uint32_t (*fcGetServerState)(uint32_t *dependencyId);
    uint32_t (*fcRequestDependencyFile)();
    uint32_t (*fcQueueFiles)(const uint32_t *ids, uint32_t count, uint32_t flags);
    void (*fcCancelBatch)(uint32_t batchId);
    uint32_t (*fcBatchState)(uint32_t batchId);
    void (*fcSetMode)(uint32_t mode);
    // The splash's hand-off and disc rebuild.
    uint32_t (*installClientFile)(uint32_t fileId);  // DnInstallClientFile
    uint32_t (*discInstall)();                      // DnDiscInstall
    // The announced program image this build refused (0: none), kept in
    // the client profile (DnRefusedUpdate).
    uint32_t (*refusedUpdate)();
    uint32_t (*fcFailedOnData)();  // FcFailedOnData
};

// The program image id this build refused, from the client profile: an
// announcement of that id is not fetched again.
uint32_t DnRefusedUpdate();

// The table in force.
const DnSeams &DnSeam();
#if VD_TEST_BUILD
// Replaces the table for one test (null: the program's own).
void DnSetSeamsForTest(const DnSeams *seams);
#endif
// The program's own table (tests start from it and replace a few calls).
const DnSeams &DnDefaultSeams();

// The downloader's switch (DnEnable).
uint32_t DnIsDisabled();
#if VD_TEST_BUILD
void DnSetDisabledForTest(uint32_t disabled);
// Forgets the request lists, the open batch, the callbacks and the flags
// without asking the client (tests).
void DnQueueResetForTest();
// Records in list A and list B.
uint32_t DnListCountForTest(uint32_t listB);

// The disc the install is asking for (0: no prompt), and the last
// percentage its progress showed.
uint32_t DnDiscPromptingForTest();
uint32_t DnDiscLastPercentForTest();
#endif
