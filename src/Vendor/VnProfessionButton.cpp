// The profession button: a 32 x 32 push button showing one profession's
// icon, with an overlay while it is checked and another while the mouse is
// over it, and the profession's name as its tip. Vendor pages put a row of
// them above their lists to filter the offer by profession.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Frame/FrNames.h"
#include "Ui/Controls/UiTipApi.h"
#include "Vendor/VendorInt.h"

namespace vn_prof {

// Answers a button's frame messages on top of CtlBtnProc, its base procedure. Class init loads
// three image lists into g_art, which the buttons share until class shutdown frees them, while the
// profession is kept per button in its procData word. SetProfession changes that word, renews the
// tip and invalidates the frame, and Draw turns the word and the pushed state into a cell of the
// icon list.
constexpr float kSide = 32.0f;
constexpr uint32_t kIconFile = 152638, kCheckedFile = 152641, kHoverFile = 152639;
// An image of 256 x 128 has room for 8 x 4 = 32 cells of this size. The 22 in use, 0 to 21, are
// the eleven pairs that VnProfessionButtonCell addresses.
constexpr FrCellSize kCell{32, 32}, kIconImage{256, 128};
constexpr uint32_t kIconCells = 22;
constexpr uint32_t kIconLayer = 0, kCheckedLayer = 1, kHoverLayer = 2;
constexpr uint32_t kTipAnchor = 8, kTipAlign = 1;

struct Art {
    HFrameImageList icons = nullptr, checked = nullptr, hover = nullptr;
};
Art g_art;

// Clearing the pointer after the close lets a later class init see that the list is gone and
// create it again.
void Free(HFrameImageList *list) {
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}

uint32_t Profession(const FrameMsg *msg) {
    return msg->procData ? uint32_t(*msg->procData) : kVnProfessionNone;
}

void Draw(const FrameMsg *msg, const FrDrawParams &p) {
    const HFrame frame = msg->frame;
    const FrQuadRect q{0.0f, 0.0f, p.width, p.height};
    // The layers word is a bit mask in which bit n stands for layer n, so the bit tested and the
    // layer drawn to must come from the same constant. An image list that is null is skipped.
    if ((p.layers & (1u << kIconLayer)) && g_art.icons)
        FrAddImgListImage(frame, &q, g_art.icons, VnProfessionButtonCell(Profession(msg), CtlMsg73Get(frame)),
                          kIconLayer, nullptr);
    if ((p.layers & (1u << kCheckedLayer)) && g_art.checked && CtlMsg72Get(frame))
        FrAddImgListImage(frame, &q, g_art.checked, 0, kCheckedLayer, nullptr);
    if ((p.layers & (1u << kHoverLayer)) && g_art.hover && FrIsMouseOver(frame))
        FrAddImgListImage(frame, &q, g_art.hover, 0, kHoverLayer, nullptr);
}

void SetProfession(HFrame frame, uintptr_t *word, uint32_t profession) {
    ASSERTMSG(profession <= kItCliLastProfession, "VnProfessionButton: no such profession");
    // A number out of range leaves the word, the tip and the picture as they were.
    if (profession > kItCliLastProfession)
        return;
    *word = profession;
    // 11 is an item of any profession, named as profession 0 is.
    const char16_t *tip = TextEncodeId(ConstProfessionGetNameId(profession == kVnProfessionNone ? 0 : profession));
    // The size is in bytes and includes the terminator: a name of 5 characters gives (5 + 1) * 2 =
    // 12.
    FrSetTip(frame, 0, UiTipProcText, tip, (StrLenW(tip) + 1) * sizeof(char16_t));
    FrInvalidate(frame);
}

}  // namespace vn_prof

// Each profession has two neighbouring cells, normal and pushed: profession 3 has base 10, so it
// shows cell 10, or 11 while pushed. Professions 0 and 11 share the pair 20 and 21, which also
// serves a number beyond the table.
uint32_t VnProfessionButtonCell(uint32_t profession, uint32_t pushed) {
    static constexpr uint32_t kBase[] = {20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20};
    ASSERTMSG(profession < sizeof kBase / sizeof kBase[0], "VnProfessionButton: no such profession");
    const uint32_t base = profession < sizeof kBase / sizeof kBase[0] ? kBase[profession] : kBase[0];
    return base + (pushed ? 1 : 0);
}

uintptr_t VnProfessionButton(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace vn_prof;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlBtnProc;
        break;
    case kFrMsgClassInit:
        FrNameProc(VnProfessionButton, "VnProfessionButton");
        ASSERTMSG(!g_art.icons && !g_art.checked && !g_art.hover, "VnProfessionButton: the art exists already");
        if (!g_art.icons)
            g_art.icons = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kCell, &kIconImage, FileIdName(kIconFile).name,
                                              kIconCells);
        if (!g_art.checked)
            g_art.checked =
                FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kCell, &kCell, FileIdName(kCheckedFile).name, 1);
        if (!g_art.hover)
            g_art.hover =
                FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &kCell, &kCell, FileIdName(kHoverFile).name, 1);
        break;
    case kFrMsgClassShutdown:
        Free(&g_art.icons);
        Free(&g_art.checked);
        Free(&g_art.hover);
        break;
    // A new button starts without a profession and with only the placing of its tip. The tip's
    // text comes with the first kVnProfessionMsgSet.
    case kFrMsgAttached: {
        *msg->procData = kVnProfessionNone;
        const FrPoint offset{0.0f, 0.0f};
        FrSetTipParams(frame, kTipAnchor, kTipAlign, &offset);
        break;
    }
    case kFrMsgDrawElement:
        return 0;  // the icon is the whole button
    case kFrMsgDraw:
        Draw(msg, *UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out))
            *in = {0.0f, 0.0f, 0.0f, 0.0f};
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = {kSide, kSide};
        return 0;
    case kVnProfessionMsgGet:
        ASSERTMSG(out, "VnProfessionButton: no answer word");
        if (out)
            *static_cast<uint32_t *>(out) = Profession(msg);
        return 0;
    case kVnProfessionMsgSet:
        SetProfession(frame, msg->procData, UiArg<kVnProfessionMsgSet>(value));
        return 0;
    default:
        break;
    }
    // Cases that break, such as attaching and drawing, go on to the default procedure after their
    // own work; those that return 0 keep their message from it.
    return FrDefProc(msg, value, out);
}

uint32_t VnProfessionButtonGet(HFrame button) {
    // Preset so that a button that does not answer reads as having no profession.
    uint32_t profession = kVnProfessionNone;
    FrSendMsg(button, kVnProfessionMsgGet, 0, &profession);
    return profession;
}
