// The item client's context in slot 16: its making and release, the seam
// to the frame, the downloader and the models, and the reset.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Client/Av/AvApi.h"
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

// The composite models sit above this floor; the program installs their
// hooks at start-up (ItCliInstallHooks), and until then composites are not
// told of item changes and a composite's files are its own file.
void NoComposite(uint32_t) {}

void ManifestOwnFile(uint32_t fileId, CArray<uint32_t> *files) {
    ArrayPush(files, fileId);
}

ItCliWorld g_itCliRealWorld = {
    .postUi = RealPostUi,
    .queueFiles = DnQueueFiles,
    .addDownloadCallback = RealAddCallback,
    .removeDownloadCallback = DnRemoveCallback,
    .rebuildItemAvatar = AvItemAgentRebuild,
    .compositeItemChanged = NoComposite,
    .compositeManifestAdd = ManifestOwnFile,
};

}  // namespace

const ItCliWorld &ItCliRealWorld() {
    return g_itCliRealWorld;
}

void ItCliInstallHooks(void (*rebuildItemAvatar)(uint32_t), void (*compositeItemChanged)(uint32_t),
                       void (*compositeManifestAdd)(uint32_t, CArray<uint32_t> *)) {
    if (rebuildItemAvatar)
        g_itCliRealWorld.rebuildItemAvatar = rebuildItemAvatar;
    if (compositeItemChanged)
        g_itCliRealWorld.compositeItemChanged = compositeItemChanged;
    if (compositeManifestAdd)
        g_itCliRealWorld.compositeManifestAdd = compositeManifestAdd;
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
    auto *context = new ItCliContext;
    ItCliAgentRegister();
    return context;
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
    ItCliMarketClear(context);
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
