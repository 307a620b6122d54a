// The trash place: items and empty containers dropped on it are destroyed
// once the player confirms.
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Client/It/ItCliApi.h"
#include "Game/Items/InvApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace inv_trash {

constexpr uint32_t kAcceptTrash = 4;
constexpr uint32_t kBackpack = 0;
constexpr uint32_t kPicture = 122676, kPictureLayer = 6;
constexpr FrTexSize kPictureSize{32, 32};
constexpr uint32_t kDialogStyle = 0x289010;
constexpr uint32_t kTextConfirm = 793, kTextYes = 23, kTextNo = 24;
constexpr uint32_t kYesButton = 5, kNoButton = 2;
constexpr uint32_t kNotifyConfirmed = 10;
constexpr uint32_t kNameAllParts = 255;

class CInvTrash : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvTrash";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() { FrSetMouseFlags(frame, kFrMouseDropTarget, 0); }

    void OnDraw(const FrDrawParams &p) override {
        // The draw request carries a bit mask of layers; the picture belongs to layer 6, so it is
        // added just when bit 0x40 is set.
        if (!(p.layers & (1u << kPictureLayer)))
            return;
        const FrQuadRect rect{0, 0, p.width, p.height};
        const FrPixelPos origin{0, 0};
        FrAddTexture(frame, &rect, FileIdName(kPicture).name, &kPictureSize, &origin, &kPictureSize, 7, 0,
                     kPictureLayer, nullptr);
    }

    // Hovering and dropping share this answer, so the pointer's feedback and the drop cannot
    // follow different rules. A container must be empty and must not be bag 0.
    static uint32_t Answer(const FrDragMsg &d) {
        const uint32_t item = uint32_t(reinterpret_cast<uintptr_t>(d.data));
        if (d.type == kInvDragItem)
            return kAcceptTrash;
        if (d.type != kInvDragContainer)
            return 0;
        uint32_t bag = kInvNoBag, used = 0;
        ItCliItemGetBagInfo(item, &bag, &used);
        return used == 0 && bag != kBackpack ? kAcceptTrash : 0;
    }

    void OnDragOver(const FrDragMsg &d) {
        if (d.accept)
            *reinterpret_cast<uintptr_t *>(d.accept) = Answer(d);
    }

    // A drop destroys nothing by itself; it opens the question. The answer and the item's
    // existence are checked again here because hovering may have been answered earlier.
    void OnDrop(const FrDragMsg &d) {
        const uint32_t item = uint32_t(reinterpret_cast<uintptr_t>(d.data));
        if (!Answer(d) || !ItCliItemExists(item))
            return;
        // The box has a fixed child id, so an older question is removed first. That leaves one
        // question at a time, about the item dropped last.
        if (const HFrame old = FrGetChild(frame, kInvTrashConfirm))
            FrDestroy(old);
        const char16_t *name = ItCliItemGetName(item, kNameAllParts, 0);
        const HFrame box = UiMsgBoxCreate(
            frame, kInvTrashConfirm, kDialogStyle,
            TextEncodeIdParams(kTextConfirm, {{kTextParamFirstNested, name ? name : u""}}));
        if (!box)
            return;
        UiMsgBoxSetLabel(box, kYesButton, kTextYes);
        UiMsgBoxSetLabel(box, kNoButton, kTextNo);
        // The box carries the item id until the player answers, and OnNotifyChild reads it back
        // from the sender. Without it the confirmation would not know which item was meant.
        FrSetUserData(box, item);
    }

    // Notifications other than code 10 from the confirm box are ignored, so they lead to no
    // destroy request.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kInvTrashConfirm || n.code != kNotifyConfirmed)
            return;
        const uint32_t item = uint32_t(FrGetUserData(n.sender));
        // The item may have gone while the question was open: the item
        // client takes requests for existing items only.
        if (ItCliItemExists(item))
            ItCliRequestDestroy(item);
        else
            LogPrintf(2, "InvTrash: item %u left before its destruction was confirmed; nothing sent", item);
    }
};

}  // namespace inv_trash

uintptr_t InvTrashProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_trash::CInvTrash, InvTrashProc>(msg, value, out);
}
