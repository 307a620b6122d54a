// The item client's context in slot 16: its making and release, the seam
// to the frame, the downloader and the models, and the reset.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Client/It/ItCliInt.h"
#include "Engine/Frame/FrApi.h"
#include "Net/download/DnApi.h"

namespace {

void RealPostUi(uint32_t code, const uint32_t *words, uint32_t count) {
    FrSendUiMsg(code, count ? reinterpret_cast<uintptr_t>(words) : 0, nullptr);
}

void RealAddCallback(uint32_t (*callback)()) {
    DnAddCallback(callback, 1);
}

// The avatars and the composite models sit above this floor; the program
// installs their hooks at start-up (ItCliInstallHooks), and until then an
// item change is posted to the windows only.
void NoAvatar(uint32_t) {}

uint32_t ManifestOwnFile(uint32_t fileId, uint32_t *files, uint32_t max) {
    if (max == 0)
        return 0;
    files[0] = fileId;
    return 1;
}

ItCliWorld g_itCliRealWorld = {
    .postUi = RealPostUi,
    .queueFiles = DnQueueFiles,
    .addDownloadCallback = RealAddCallback,
    .removeDownloadCallback = DnRemoveCallback,
    .rebuildItemAvatar = NoAvatar,
    .compositeItemChanged = NoAvatar,
    .compositeFiles = ManifestOwnFile,
};

}  // namespace

const ItCliWorld &ItCliRealWorld() {
    return g_itCliRealWorld;
}

void ItCliInstallHooks(void (*rebuildItemAvatar)(uint32_t), void (*compositeItemChanged)(uint32_t),
                       uint32_t (*compositeFiles)(uint32_t, uint32_t *, uint32_t)) {
    if (rebuildItemAvatar)
        g_itCliRealWorld.rebuildItemAvatar = rebuildItemAvatar;
    if (compositeItemChanged)
        g_itCliRealWorld.compositeItemChanged = compositeItemChanged;
    if (compositeFiles)
        g_itCliRealWorld.compositeFiles = compositeFiles;
}

ItCliContext::ItCliContext() : world(&ItCliRealWorld()) {
    PoolInit(&bagPool);
    PoolInit(&itemPool);
}

ItCliContext::~ItCliContext() {
    ItCliContextClear(this);
    PoolFreeAll(&bagPool);
    PoolFreeAll(&itemPool);
}

void *ItCliContextCreate() {
    // The agents' item query reads this client from now on.
    AgCliSetItemDataSource(ItCliItemGetDataOf);
    return new ItCliContext;
}

void ItCliContextDestroy(void *context) {
    delete static_cast<ItCliContext *>(context);
}

ItCliContext *ItCliGetContext() {
    auto *context = static_cast<ItCliContext *>(PropGet(kItCliPropSlot));
    ASSERTMSG(context, "item client used without its context");
    return context;
}

ItCliContext *ItCliFindContext() {
    return static_cast<ItCliContext *>(PropGet(kItCliPropSlot));
}

void ItCliContextClear(ItCliContext *context) {
    // Timers first: an item's running assignment ends with its record.
    ItCliItemTimersRelease(context);
    ItCliInvReleaseAll(context);
    ItCliItemReleaseAll(context);
    ItCliFileTableClear(&context->files, context->world);
    ItCliBookPagesRelease(context);
}

void ItCliReset() {
    if (ItCliContext *context = ItCliFindContext())
        ItCliContextClear(context);
}

#if VD_TEST_BUILD
void ItCliSetWorldForTest(const ItCliWorld *world) {
    ItCliGetContext()->world = world ? world : &ItCliRealWorld();
}
#endif
