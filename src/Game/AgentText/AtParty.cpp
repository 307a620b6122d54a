// The party label: a mark over every other player of the own party, the
// agent name label for the first two groups, else the group's number
// beside the party icon. It takes part in the overlap pass and selects its
// agent on a click; it draws no box.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliQuery.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/AgentText/AtInt.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Text/TextApi.h"

namespace at_party {

// Builds a small label from a party record and keeps it laid out. AtPartyInit picks the children
// by group, and AtPartyMeasure and AtPartyArrange later look them up by id, so the group itself is
// not stored. AtPartyProc owns the AtParty object through the frame's proc data and leaves the
// remaining messages to AtBaseProc.
enum Child : int32_t { kChildText = 4, kChildLabel = 5, kChildIcon = 6 };
constexpr uint32_t kLabelStyle = 0xa300, kTextStyle = 0xa4000, kIconStyle = 0x300;
constexpr uint32_t kLabelPlayer = 74, kLabelColour = 71, kLabelTextOption = 73, kLabelOption = 16;
constexpr uint32_t kTextColour = 74, kTextFormat = 75, kTextFormatValue = 16;
constexpr uint32_t kGroupText = 4;
constexpr float kIcon = 16;

class AtParty : public AtAvoid {
public:
    explicit AtParty(HFrame self) : AtAvoid(self) {}
    // The children's colour messages carry this field's address, so the colour is kept in the
    // object and not read from the creation record.
    uint32_t colour = 0;
};

// AtPartyInit creates one of the two, never both; the result is null when neither exists.
HFrame TextChild(HFrame frame) {
    const HFrame text = FrGetChild(frame, kChildText);
    return text ? text : FrGetChild(frame, kChildLabel);
}

void AtPartyInit(AtParty *p, const GmPartyLabelRecord &r) {
    const HFrame f = p->frame;
    p->agent = ChCliPlayerGetAgentId(r.player);
    p->colour = r.colour;
    // Groups 0 and 1 get the name label and no icon. Any other group gets the icon and a text
    // whose parameter is the group unchanged, so group 2 passes 2.
    if (r.group == 0 || r.group == 1) {
        if (const HFrame label = FrCreate(f, kLabelStyle, kChildLabel, GmAgentNameLabelProc, 0, nullptr)) {
            FrSendMsg(label, kLabelPlayer, r.player, nullptr);
            FrSendMsg(label, kLabelColour, reinterpret_cast<uintptr_t>(&p->colour), nullptr);
            FrSendMsg(label, kLabelTextOption, kLabelOption, nullptr);
        }
    } else {
        if (const HFrame icon = FrCreate(f, kIconStyle, kChildIcon, CtlImageListProc, 0, nullptr))
            CtlImageListSetImage(icon, AtM().partyIcons, 0);
        if (const HFrame text = FrCreate(f, kTextStyle, kChildText, CtlTextProc, 0, nullptr)) {
            CtlTextSetText(text, TextEncodeIdParams(kGroupText, {{1, r.group}}));
            FrSendMsg(text, kTextColour, reinterpret_cast<uintptr_t>(&p->colour), nullptr);
            FrSendMsg(text, kTextFormat, kTextFormatValue, nullptr);
        }
    }
    FrSetFont(f, 0);
    AtBaseHide(p);
    // The bits are added, so flags already set on the object stay.
    p->flags |= kAtPickable | kAtAboveHead;
}

// Has to agree with AtPartyMeasure. A text of 10 x 12 with an icon measures 31 x 20: the text sits
// at x 2 and y 4, the icon at x 13 and y 2, which leaves 2 free on the right.
void AtPartyArrange(HFrame f, const FrArrangedMsg &a) {
    const float H = a.clientHeight;
    FrSize size{};
    if (const HFrame text = TextChild(f)) {
        const FrSize available{a.clientWidth, a.clientHeight};
        FrMeasure(&size, text, &available);
        const FrPoint at{2, (H - size.h) / 2};
        FrSetRect(text, &at, &size);
    }
    // Without a text child the size is still zero and the icon moves to x 3.
    if (const HFrame icon = FrGetChild(f, kChildIcon)) {
        const FrSize iconSize{kIcon, kIcon};
        const FrPoint at{size.w + 3, (H - kIcon) / 2};
        FrSetRect(icon, &at, &iconSize);
    }
}

// The icon adds its 16 and a gap of 1 to the width but only a minimum to the height; the final 4
// is a margin of 2 on each side.
FrSize AtPartyMeasure(HFrame f) {
    FrSize size{0, 0};
    if (const HFrame text = TextChild(f))
        FrMeasureUnbounded(&size, text);
    if (FrGetChild(f, kChildIcon)) {
        size.w += kIcon + 1;
        size.h = std::max(size.h, kIcon);
    }
    return FrSize{size.w + 4, size.h + 4};
}

}  // namespace at_party

uintptr_t AtPartyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_party;
    switch (msg->id) {
    case kFrMsgAttached: {
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        const auto *r = param ? reinterpret_cast<const GmPartyLabelRecord *>(*param) : nullptr;
        ASSERTMSG(r, "AtParty: created without a record");
        // Stored as an AtBase pointer, the type AtObject hands back, and before AtPartyInit
        // creates children that may already cause messages.
        auto *p = new AtParty(msg->frame);
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<AtBase *>(p));
        AtPartyInit(p, *r);
        return 0;
    }
    case kFrMsgDetached:
        delete AtObject(msg);
        *msg->procData = 0;
        return 0;
    case kFrMsgArranged:
        AtPartyArrange(msg->frame, *UiArg<kFrMsgArranged>(value));
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = AtPartyMeasure(msg->frame);
        return 0;
    // Answered here so that the draw message does not reach AtBaseProc, which paints the box of a
    // one-line name plate.
    case kFrMsgDraw:
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}
