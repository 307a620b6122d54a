// The downloader's seams.
#include "Net/download/DnInt.h"

#include "Base/exe/ExeApi.h"
#include "Net/download/DnApi.h"
#include "App/InApi.h"
#include "Net/filecache/FcApi.h"

namespace {

uint32_t Now() {
    return ExeTimeGetMs();
}

// Filled by position, so the entries must keep the order of the members of DnSeams.
const DnSeams kDefault = {Now,          ExeIoSleep,         FcFlush,      FcGetStats,    DnArchiveCommit,
                          InRequireAdmin, FcStart,          FcStop,       FcGetServerState, FcRequestDependencyFile,
                          FcQueueFiles,   FcCancelBatch,    FcBatchState, FcSetMode, DnInstallClientFile, DnDiscInstall,
                          DnRefusedUpdate, FcFailedOnData};
// Points at a table it does not own; one set by a test must outlive its use.
const DnSeams *g_seams = &kDefault;

}  // namespace

const DnSeams &DnSeam() {
    return *g_seams;
}

const DnSeams &DnDefaultSeams() {
    return kDefault;
}

#if VD_TEST_BUILD
// Null puts the default table back.
void DnSetSeamsForTest(const DnSeams *seams) {
    g_seams = seams ? seams : &kDefault;
}
#endif
