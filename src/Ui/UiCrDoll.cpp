// The preview driver of character creation and its download indicator. The
// driver keeps the pre-game scene's new character in step with the creation
// context: the appearance word, the equipment the creation server gives the
// character and which pieces show in which step (weapons and head armour
// only in the body step, the head only with its box ticked). A piece whose
// model files are not in the archive yet shows empty while they download,
// with an icon per waiting piece in the indicator.
#include <cstddef>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Net/download/DnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiInt.h"
#include "Ui/UiPregameApi.h"

namespace ui_cr_doll {

constexpr CrDollItems kProgramItems = {ItCliItemExists, ItCliItemGetData};
const CrDollItems *g_items = &kProgramItems;

// ---------------------------------------------------------------------------
// The item file cache: every model file a piece of the preview needed, asked
// of the downloader once, then opened until it can be read.
// ---------------------------------------------------------------------------
constexpr uint32_t kQueueFlags = kDnQueueUrgent;
constexpr uint32_t kOpenStream = 1;
constexpr uint32_t kManifestFlag = 4;

// An entry is made once per file and owned by the table until ReleaseFiles. It stays after its
// handle is closed, with ready set, so the file is neither queued nor opened again.
struct CacheEntry {
    uint32_t fileId;
    HFile handle;
    uint32_t ready;
    CHashLink link;
};
struct ItemFiles {
    CHashTable<CacheEntry> entries{offsetof(CacheEntry, link), 8};
};
ItemFiles g_files;

// Moves a file one stage further when polled. The first call queues the download and returns 0.
// Later calls open the file, keep the handle while it is not yet readable, and at last set ready.
// A failed open is not remembered, so the next call tries again.
uint32_t FileReady(uint32_t fileId, bool close) {
    CacheEntry *e = HashFindDword(&g_files.entries, &CacheEntry::fileId, fileId);
    if (!e) {
        DnQueueFiles(1, &fileId, kQueueFlags);
        HashInsert(&g_files.entries, new CacheEntry{fileId, nullptr, 0, {}}, HashDword(fileId));
        return 0;
    }
    if (e->ready)
        return 1;
    if (!e->handle) {
        uint32_t error = 0;
        e->handle = FileOpenId(fileId, kOpenStream, &error);
        if (!e->handle)
            return 0;
    }
    if (!FileIsReadable(e->handle))
        return 0;
    e->ready = 1;
    if (close) {
        // The handle served to find out whether the file can be read; ready now carries that
        // answer, so it need not stay open.
        HandleClose(HandleOf(e->handle));
        e->handle = nullptr;
    }
    return 1;
}
void ReleaseFiles() {
    // Takes the first entry until the list is empty, because removing entries would upset a walk
    // along the links. The entry must leave the table before it is deleted, as its link lies
    // inside it.
    while (CacheEntry *e = ListFirst(&g_files.entries.all)) {
        if (e->handle)
            HandleClose(HandleOf(e->handle));
        HashRemove(&g_files.entries, e);
        delete e;
    }
}

// While the account's current character is being changed to the created
// one, nothing new is loaded.
bool Selecting() {
    // Stays 0 if nobody answers the query, which means loading goes on as usual.
    uint32_t keep = 0;
    FrSendUiMsg(UI_MSG_CHAR_CREATE_QUERY_KEEP, 0, &keep);
    return keep != 0;
}

// The files of an item's model: the composite's manifest for a composite
// item, else its own file.
bool ItemFilesReady(uint32_t item) {
    if (Selecting())
        return false;
    const ItCliItemData *data = g_items->data(item);
    if (!data)
        return true;  // nothing to load: the scene shows what it can
    CArray<uint32_t> files{8};
    if (data->flags & kManifestFlag)
        CpsManifestAdd(1, &data->file, &files);
    else
        ArrayPush(&files, data->file);
    bool ready = true;
    // The loop goes on after a missing file, so the first pass queues all the missing files of the
    // item and they download together. File id 0 means no file and is skipped.
    for (uint32_t i = 0; i < files.count; ++i)
        if (files.data[i] && !FileReady(files.data[i], true))
            ready = false;
    return ready;
}

// ---------------------------------------------------------------------------
// The download indicator
// ---------------------------------------------------------------------------
constexpr uint32_t kIconsFile = 122641;
// Indexed by the equipment slot number that the driver sends. Slots marked -1 get no icon while
// they wait, and slots 2, 7 and 8 share one picture.
constexpr int32_t kIconCell[kCrSlots] = {-1, -1, 2, 3, 4, 5, 6, 2, 2};
constexpr uint32_t kTextId = 684, kTextStyle = 0x22000;
constexpr float kIconSide = 24.0f, kIconStep = 28.0f, kTextGap = 4.0f;
constexpr float kFade = 0.5f;
constexpr uint32_t kFadeFromStart = 4;

HFrameImageList g_icons = nullptr;

// An icon slides from start to end while progress runs from 0 to 1. The image itself is a child
// frame found by slot, so the array can be reordered without touching the frames.
struct Icon {
    float start, end, progress;
    uint32_t slot;
};

class CrDownload : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrDownload";

    void OnInitialize() {
        // The text is child 0, and the image for a slot is child slot + 1, so the two cannot
        // collide. It starts invisible and fades in with the first icon.
        const HFrame text = FrCreate(frame, kTextStyle, 0, CtlTextProc, 0, nullptr);
        CtlTextSetText(text, TextEncodeId(kTextId));
        FrSetAlpha(text, 0.0f);
        FrRegisterMsg(frame, kFrMsgRender);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        size = FrSize{a.clientWidth, a.clientHeight};
        if (const HFrame text = FrGetChild(frame, 0)) {
            FrSize s{};
            FrMeasureUnbounded(&s, text);
            const FrPoint at{0.0f, 0.0f};
            FrSetRect(text, &at, &s);
        }
    }
    void OnRender(const FrRenderMsg &r) override {
        for (uint32_t i = 0; i < icons.count; ++i) {
            Icon &icon = icons.data[i];
            // Stops at 1, so a long frame cannot carry an icon past its place. With start 0, end
            // 104 and progress 0.25, the icon is drawn at 26.
            icon.progress = icon.progress + r.fraction > 1.0f ? 1.0f : icon.progress + r.fraction;
            Place(icon.slot, icon.start + (icon.end - icon.start) * icon.progress);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kCrDownloadMsgWaiting)
            Waiting(UiArg<kCrDownloadMsgWaiting>(value));
        else if (msg->id == kCrDownloadMsgDone)
            Done(UiArg<kCrDownloadMsgDone>(value));
        else
            return false;
        return true;
    }

private:
    int32_t Find(uint32_t slot) const {
        for (uint32_t i = 0; i < icons.count; ++i)
            if (icons.data[i].slot == slot)
                return int32_t(i);
        return -1;
    }
    void Waiting(uint32_t slot) {
        // The driver may report the same piece as waiting again, for instance on a step change,
        // and a second icon for it must not appear.
        if (slot >= kCrSlots || kIconCell[slot] < 0 || Find(slot) >= 0)
            return;
        if (!icons.count)
            if (const HFrame text = FrGetChild(frame, 0))
                FrFadeAlpha(text, 0, 0.0f, 1.0f, kFade);
        ArrayPush(&icons, Icon{0.0f, 0.0f, 0.0f, slot});
        // Done fades an image out but leaves its frame in place. If the same piece waits again,
        // that old frame still has the child number needed here, so it is destroyed first.
        if (const HFrame old = FrGetChild(frame, int32_t(slot + 1)))
            FrDestroy(old);
        const HFrame image = FrCreate(frame, 0, slot + 1, CtlImgProc, 0, nullptr);
        const FrSize side{kIconSide, kIconSide};
        const FrPoint origin{0.0f, 0.0f};
        FrSetRect(image, &origin, &side);
        FrFadeAlpha(image, kFadeFromStart, 0.0f, 1.0f, kFade);
        if (g_icons) {
            float cellSize[2] = {}, cellOrigin[2] = {};
            HGrMaterial cell = FrImgListGetCell(g_icons, uint32_t(kIconCell[slot]), cellSize, cellOrigin);
            const float natural[2] = {kIconSide, kIconSide};
            CtlImgSetImage(image, cell, cellSize, cellOrigin, natural);
            HandleCloseSafe(HandleOf(cell));
        }
        // Must come after the image is created, because LayOut reads each icon's start from its
        // frame. The new one was put at the left edge and slides from there to the end of the row.
        LayOut();
        const Icon &added = icons.data[icons.count - 1];
        Place(slot, added.start);
    }
    void Done(uint32_t slot) {
        // The driver reports done for each piece it puts on, including those that never waited, so
        // an unknown slot is normal and ignored.
        const int32_t at = slot < kCrSlots ? Find(slot) : -1;
        if (at < 0)
            return;
        if (const HFrame image = FrGetChild(frame, int32_t(slot + 1)))
            FrFadeAlpha(image, 0, 1.0f, 0.0f, kFade);
        // Closes the gap and keeps the order. With four icons and at 1, two entries move from 2 to
        // 1 and the count drops to three.
        ArrayMoveElements(&icons, uint32_t(at), uint32_t(at) + 1, icons.count - uint32_t(at) - 1);
        ArrayTruncate(&icons, icons.count - 1);
        LayOut();
        if (!icons.count)
            if (const HFrame text = FrGetChild(frame, 0))
                FrFadeAlpha(text, 0, 1.0f, 0.0f, kFade);
    }
    // Every icon slides from where it is to its place behind the text.
    void LayOut() {
        FrSize text{};
        if (const HFrame t = FrGetChild(frame, 0))
            FrMeasureUnbounded(&text, t);
        // With a text 100 wide the icons end up at 104, 132, 160 and so on.
        float x = text.w + kTextGap;
        for (uint32_t i = 0; i < icons.count; ++i) {
            Icon &icon = icons.data[i];
            // Starting from the current position lets an icon that is still sliding change its
            // target without a jump.
            icon.start = X(icon.slot);
            icon.end = x;
            icon.progress = 0.0f;
            x += kIconStep;
        }
    }
    float X(uint32_t slot) const {
        FrPoint pos{};
        if (const HFrame image = FrGetChild(frame, int32_t(slot + 1)))
            FrGetRects(image, &pos, nullptr, nullptr, nullptr);
        return pos.x;
    }
    void Place(uint32_t slot, float x) {
        const HFrame image = FrGetChild(frame, int32_t(slot + 1));
        if (!image)
            return;
        const FrPoint at{x, 0.0f};
        FrSetPos(image, &at);
    }

    FrSize size{0.0f, 0.0f};
    CArray<Icon> icons{kCrSlots};
};

uintptr_t DownloadProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Waiting takes its cells from g_icons, so the class's image list gets to see a message before
    // the instance does.
    UiClassImageList(
        msg, &g_icons,
        UiClassImageListArt{kIconsFile, {32, 32}, {128, 64}, 0, 8, "CrDownload: the icons exist already"});
    return UiCtlInstance<CrDownload>::Proc(msg, value, out);
}

// ---------------------------------------------------------------------------
// The driver
// ---------------------------------------------------------------------------
constexpr uint32_t kIndicator = 0;
constexpr uint32_t kBodyStep = 4;
// An equipment slot, not a step: that it equals kBodyStep is chance, and the two must not be
// swapped.
constexpr uint32_t kHeadEquip = 4;
constexpr uint32_t kEquipSlots = 9;
// Before the first refresh: values no context holds.
constexpr uint32_t kNoSex = 2, kNoProfession = 0, kNoCampaign = 3;

// Context messages lead to Refresh, HeadFlag or Apply, and a piece reaches the scene through
// SetEquip once its files are ready. If they are not, its bit in waiting is set and OnRender tries
// again each frame. The bits and the scene's parts go by equipment slot, while Apply takes the
// creation's slot and translates it through kCrSlotEquip.
class CrAppearanceDoll : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrAppearanceDoll";

    void OnCreate(uintptr_t word) override {
        // The creation word points to a value that holds the context's address. The context is
        // borrowed, not freed here, and may be null, which the handlers check.
        cr = reinterpret_cast<CrContext *>(*reinterpret_cast<const uintptr_t *>(word));
    }
    void OnInitialize() {
        // Created before ApplyAll runs below, since that may already report waiting pieces to it.
        FrCreate(frame, 0, kIndicator, CrDownloadProc, 0, u"Download");
        for (uint32_t id : {uint32_t(CR_MSG_APPEARANCE_FIELD), uint32_t(CR_MSG_SEX), uint32_t(CR_MSG_SLOT_ITEM),
                            uint32_t(CR_MSG_FLAGS), uint32_t(CR_MSG_STEP), uint32_t(kFrMsgRender)})
            FrRegisterMsg(frame, id);
        if (!cr)
            return;
        SceneWord();
        // Runs before ApplyAll, so that showHead holds the box's state when the head piece is
        // decided.
        HeadFlag();
        ApplyAll();
        FrSetForm(frame, u"CharCreate-Doll");
    }
    void OnShowChanged(uintptr_t on) override {
        if (const HFrame scene = cr ? Scene() : 0)
            FrSendMsg(scene, kUiPregameMsgShowNew, UiWord<kUiPregameMsgShowNew>(on ? 1u : 0u), nullptr);
    }
    void OnRender(const FrRenderMsg &) override {
        if (!cr || Selecting())
            return;
        for (uint32_t i = 0; i < kCrSlots; ++i) {
            const uint32_t e = kCrSlotEquip[i];
            // The range test comes first because it also keeps the shift below within the width of
            // the word.
            if (e >= kEquipSlots || !(waiting & (1u << e)))
                continue;
            // Read again on each frame, so if the piece was replaced while its files were
            // downloading, the newer one is put on.
            const uint32_t item = CrGetSlotItem(cr, i);
            if (!item)
                SetEquip(e, 0);
            else if (ItemFilesReady(item))
                SetEquip(e, item);
        }
        // The composite jobs of the pieces just put on; the model clock is
        // the pre-game scene's, which advances it once a frame on its tick
        // (a second advance here would run the preview at twice its speed).
        CpsUpdate(0);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (!cr)
            return false;
        switch (msg->id) {
        // A new profession comes in here as well, since the context posts this message for the
        // profession field. After a chapter change the new campaign is likewise noticed when that
        // answer arrives.
        case CR_MSG_APPEARANCE_FIELD:
        case CR_MSG_SEX:
            Refresh();
            break;
        case CR_MSG_FLAGS:
            HeadFlag();
            break;
        case CR_MSG_SLOT_ITEM:
            Apply(UiArg<CR_MSG_SLOT_ITEM>(value));
            break;
        // Weapons and the head piece show or hide by step, so the slots are decided anew.
        case CR_MSG_STEP:
            ApplyAll();
            break;
        default:
            break;
        }
        return false;  // the creation's other frames hear it too
    }

private:
    HFrame Scene() const { return CrGetPreGame(cr); }
    void SceneWord() {
        if (const HFrame scene = Scene())
            FrSendMsg(scene, kUiPregameMsgAppearance, UiWord<kUiPregameMsgAppearance>(CrGetWord(cr)), nullptr);
    }
    void SceneSlot(uint32_t e, uint32_t item) {
        const uint32_t part[2] = {item, e};
        if (const HFrame scene = Scene())
            FrSendMsg(scene, kUiPregameMsgAppearancePart, UiWord<kUiPregameMsgAppearancePart>(part), nullptr);
    }
    // A new sex, profession or campaign dresses the character again from
    // nothing; any other change only re-sends the word.
    void Refresh() {
        const uint32_t sex = CrGetSex(cr), profession = CrGetProfession(cr), campaign = CrGetCampaign(cr);
        if (sex != lastSex || profession != lastProfession || campaign != lastCampaign) {
            lastSex = sex;
            lastProfession = profession;
            lastCampaign = campaign;
            // The old pieces are taken off before the new word is sent, so the changed character
            // does not wear the former one's equipment while its own still loads.
            for (uint32_t e = 0; e < kEquipSlots; ++e)
                SceneSlot(e, 0);
            SceneWord();
            ApplyAll();
            return;
        }
        SceneWord();
    }
    void HeadFlag() {
        const uint32_t show = CrGetFlags(cr, kCrFlagShowHead) ? 1 : 0;
        // The message comes for other flags too, and without this test each of them would send the
        // piece to the scene again.
        if (show == showHead)
            return;
        showHead = show;
        Apply(0);
    }
    void ApplyAll() {
        for (uint32_t i = 0; i < kCrSlots; ++i)
            Apply(i);
    }
    void Apply(uint32_t slot) {
        // A busy slot is left as it looks now. When the dyed item arrives, the context clears the
        // slot's bit and posts CR_MSG_SLOT_ITEM, which leads back here.
        if (slot >= kCrSlots || CrSlotBusy(cr, slot))
            return;
        const uint32_t e = kCrSlotEquip[slot];
        if (e >= kEquipSlots)
            return;
        const uint32_t item = CrGetSlotItem(cr, slot);
        if (item && !ItemFilesReady(item)) {
            // The slot is shown empty at once, so the former piece does not stand in for one that
            // is still downloading.
            SceneSlot(e, 0);
            waiting |= 1u << e;
            Indicator(true, e);
            return;
        }
        SetEquip(e, item);
    }
    void SetEquip(uint32_t e, uint32_t item) {
        // Done before the rules below may set item to 0. A weapon whose files arrive outside the
        // body step thus stops waiting, and the next step change puts it on.
        if (item) {
            waiting &= ~(1u << e);
            Indicator(false, e);
        }
        const bool hidden = CrGetStep(cr) != kBodyStep;
        // The order of these tests matters: a piece hidden by the step or the box is cleared
        // without asking whether the item exists, so the log speaks of pieces that would really be
        // shown.
        if ((e == 0 || e == 1) && hidden)
            item = 0;
        else if (e == kHeadEquip && (hidden || !showHead))
            item = 0;
        else if (item && !g_items->exists(item)) {
            LogPrintf(2, "Invalid item id %u set on slot %u", item, e);
            item = 0;
        }
        SceneSlot(e, item);
    }
    void Indicator(bool waitingNow, uint32_t e) {
        const HFrame indicator = FrGetChild(frame, kIndicator);
        if (!indicator)
            return;
        if (waitingNow)
            FrSendMsg(indicator, kCrDownloadMsgWaiting, UiWord<kCrDownloadMsgWaiting>(e), nullptr);
        else
            FrSendMsg(indicator, kCrDownloadMsgDone, UiWord<kCrDownloadMsgDone>(e), nullptr);
    }

    CrContext *cr = nullptr;
    uint32_t lastSex = kNoSex, lastProfession = kNoProfession, lastCampaign = kNoCampaign;
    uint32_t waiting = 0;
    uint32_t showHead = 0;
};

uintptr_t DollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The file cache is shared by all the drivers of this class, so it goes with the class and not
    // with a single frame.
    if (msg->id == kFrMsgClassShutdown)
        ReleaseFiles();
    return UiCtlInstance<CrAppearanceDoll>::Proc(msg, value, out);
}

}  // namespace ui_cr_doll

#if VD_TEST_BUILD
// Keeps the pointer, so the test's struct must outlive its use; null restores the item client's
// functions.
void CrDollSetItemsForTest(const CrDollItems *items) {
    ui_cr_doll::g_items = items ? items : &ui_cr_doll::kProgramItems;
}
#endif

uintptr_t CrAppearanceDollProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ui_cr_doll::DollProc(msg, value, out);
}
uintptr_t CrDownloadProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ui_cr_doll::DownloadProc(msg, value, out);
}
