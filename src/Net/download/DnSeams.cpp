// The downloader's seams and its on/off switch.
#include "Net/download/DnInt.h"

#include "Base/exe/ExeApi.h"
#include "Net/download/DnApi.h"
#include "App/InApi.h"
#include "Net/filecache/FcApi.h"

namespace {

uint32_t Now() {
    return ExeTimeGetMs();
}

const DnSeams kDefault = {Now, ExeIoSleep, FcFlush, FcGetStats, DnArchiveCommit, InRequireAdmin};
const DnSeams *g_seams = &kDefault;
uint32_t g_disabled = 0;

}  // namespace

const DnSeams &DnSeam() {
    return *g_seams;
}

const DnSeams &DnDefaultSeams() {
    return kDefault;
}

void DnSetSeamsForTest(const DnSeams *seams) {
    g_seams = seams ? seams : &kDefault;
}

uint32_t DnIsDisabled() {
    return g_disabled;
}

void DnSetDisabledForTest(uint32_t disabled) {
    g_disabled = disabled;
}
