// The name plate: an agent's name line and an optional description line
// below it, an optional translucent box, a marker beside a marked agent,
// and an alpha that falls with the agent's distance from the camera.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/AgentText/AtInt.h"
#include "Text/TextApi.h"

// The plate's request is the avatars' record.
#include "Avatar/AvatarApi.h"

namespace at_name {

// Runs the frame that names an agent: AtNameProc creates an AtAvoid object on attach, keeps it in
// the frame's proc data and deletes it on detach. A request record fills the two markup children
// and the flag bits at creation and again on a refresh; measuring, arranging and drawing then work
// from the children and b->flags, not from the request. Between refreshes, state, tick and
// preference messages change the marker and the alpha. Messages without a case here go to
// AtBaseProc.
enum Child : int32_t { kChildName = 0, kChildDesc = 1 };
constexpr uint32_t kLineStyle = 0x300;
constexpr uint32_t kMsgTextColour = 77, kMsgTextFlags = 79, kAlwaysFlags = 0x10;
constexpr int32_t kDarkFromOrder = -2;
constexpr uint32_t kCharMarked = 0x80000000u;
constexpr uint32_t kPrefNoFade = 60;
// Masks with one bit per layer: 32 is 1 << 5 and belongs to kMarkerLayer = 5, so the two have to
// change together.
constexpr uint32_t kLayerBox = 1, kLayerMarker = 32;
constexpr uint32_t kMarkerFile = 379423, kBoxFile = 143005;
constexpr uint32_t kBlend = 7, kMarkerLayer = 5;
constexpr float kBoxMarginX = 7, kBoxMarginY = 9;

// A text the plate may hand to its markup lines: the avatars' texts come
// from the server's records.
bool Usable(const char16_t *text) {
    return text && TextIsEncoded(text);
}
// A text that is not encoded counts as empty, so a malformed description hides its line instead of
// leaving an old text on show.
bool NonEmpty(const char16_t *text) {
    return Usable(text) && text[0] != 0;
}

// A refused text costs only the text: the colour and the font still reach the line.
void SetLine(HFrame line, const char16_t *text, uintptr_t colour, uint32_t font) {
    if (Usable(text))
        CtlTextMlSetText(line, text);
    else
        LogPrintf(1, "AtName: a line's text is not an encoded text; it stays as it was");
    // Only a colour with an alpha byte replaces the line's own.
    const uint32_t argb = uint32_t(colour);
    // 0x00FFFFFF has a zero top byte and is not sent; 0xFF00FF00 is.
    if (argb >> 24)
        FrSendMsg(line, kMsgTextColour, reinterpret_cast<uintptr_t>(&argb), nullptr);
    FrSetFont(line, font);
}

void SetName(HFrame f, const AvNamePlateMsg &r) {
    const HFrame name = FrGetChild(f, kChildName);
    SetLine(name, r.nameText, r.color, uint32_t(r.nameValue));
    FrSendMsg(name, kMsgTextFlags, uint32_t(r.titleFlag) | kAlwaysFlags, nullptr);
}

// Order, dark box, box and pickable from the request; the other bits stay.
void SetFlags(AtBase *b, const AvNamePlateMsg &r) {
    // The style is read as signed: 0xFFFFFFFE becomes order -2 and gets the dark box, 0xFFFFFFFD
    // becomes -3 and does not.
    const int32_t order = int32_t(r.style);
    FrSetOrder(b->frame, order);
    // Clearing first lets a refresh switch these bits off. kAtMarked is not in the mask because
    // the marker follows the agent's state, not the request.
    b->flags &= ~uint32_t(kAtDarkBox | kAtBox | kAtPickable);
    if (order >= kDarkFromOrder)
        b->flags |= kAtDarkBox;
    if (r.emphasis1)
        b->flags |= kAtBox;
    if (r.emphasis2)
        b->flags |= kAtPickable;
}

// Without a valid agent, or without the position or camera service, the alpha stays as last set.
// The distance is passed on squared, as AtNameFadeAlpha expects, so no root is needed.
void AtNameFade(AtBase *b) {
    const AtServices &s = AtS();
    if (!s.agentValid || !s.agentValid(b->agent) || !s.position || !s.cameraEye)
        return;
    Vec3 eye{};
    s.cameraEye(&eye);
    float p[3] = {0, 0, 0};
    s.position(b->agent, p);
    const float dx = eye.x - p[0], dy = eye.y - p[1], dz = eye.z - p[2];
    FrSetAlpha(b->frame, AtNameFadeAlpha(dx * dx + dy * dy + dz * dz));
}

// Runs at creation and whenever the preference changes, so each branch undoes the other: no ticks
// and full alpha, or ticks and an alpha set at once instead of at the first tick.
void AtNameSetFadeMode(AtBase *b) {
    if (PrefGetFlag(kPrefNoFade)) {
        FrUnregisterMsg(b->frame, kFrMsgTick);
        FrSetAlpha(b->frame, 1.0f);
        return;
    }
    FrRegisterMsg(b->frame, kFrMsgTick);
    AtNameFade(b);
}

// The order matters: the agent is stored before the state query and the first fade read it, and
// the lines exist before SetName looks them up by child id.
void AtNameInit(AtBase *b, const AvNamePlateMsg &r) {
    const HFrame f = b->frame;
    ASSERTMSG(r.nameText, "AtName: a plate without a name");
    b->agent = uint32_t(r.agent);
    for (int32_t id : {kChildName, kChildDesc}) {
        if (const HFrame line = FrCreate(f, kLineStyle, uint32_t(id), CtlTextMlProc, 0, nullptr))
            FrSetMouseFlags(line, 0, 0xFFFFFFFFu);
    }
    const bool desc = NonEmpty(r.titleText);
    FrShow(FrGetChild(f, kChildDesc), desc ? 1 : 0);
    SetName(f, r);
    if (desc)
        SetLine(FrGetChild(f, kChildDesc), r.titleText, r.titleColor, uint32_t(r.titleValue));
    SetFlags(b, r);
    const AtServices &s = AtS();
    // Reads the marked state as it is now; later changes arrive through AtNameSetMarked.
    if (s.charFlags && s.agentValid && s.agentValid(b->agent) && (s.charFlags(b->agent) & kCharMarked))
        b->flags |= kAtMarked;
    // Hidden until the first pass finds the agent on screen.
    AtBaseHide(b);
    AtNameSetFadeMode(b);
    // The request again (0x1000001c) comes straight from the game view to
    // this plate; a registration would let any broadcast of it rewrite
    // every plate with one agent's request.
    FrRegisterMsg(f, UI_MSG_PREF_FLAG);
}

// The plate keeps the agent it was created with; the request's agent is not read here.
void AtNameUpdate(AtBase *b, const AvNamePlateMsg &r) {
    const HFrame f = b->frame, desc = FrGetChild(f, kChildDesc);
    ASSERTMSG(FrGetChild(f, kChildName) && desc, "AtName: a line is missing");
    ASSERTMSG(r.nameText, "AtName: a plate without a name");
    SetName(f, r);
    if (NonEmpty(r.titleText)) {
        SetLine(desc, r.titleText, r.titleColor, uint32_t(r.titleValue));
        FrShow(desc, 1);
    } else {
        FrShow(desc, 0);
    }
    SetFlags(b, r);
    // The box layer is always redrawn because the box flag or the visible lines may have changed,
    // the marker layer only when there is a marker.
    FrInvalidateLayers(f, (b->flags & kAtMarked) ? kLayerMarker | kLayerBox : kLayerBox);
}

// The record is {agent, state bits}; only the top bit of the second word counts here.
void AtNameSetMarked(AtBase *b, const uint32_t *record) {
    ASSERTMSG(record[0] == b->agent, "AtName: marked for another agent");
    b->flags = (record[1] & kCharMarked) ? b->flags | kAtMarked : b->flags & ~uint32_t(kAtMarked);
    FrInvalidateLayers(b->frame, kLayerMarker);
}

// Must mirror AtNameMeasure. With a name 14 high and a description 10 high the plate is 30 high:
// the description covers y 1 to 11 and the name y 15 to 29, above it because y grows upwards.
void AtNameArrange(HFrame f, const FrArrangedMsg &a) {
    const float W = a.clientWidth, H = a.clientHeight;
    const HFrame name = FrGetChild(f, kChildName), desc = FrGetChild(f, kChildDesc);
    FrSize n{};
    if (name) {
        const FrSize available{std::min(W - 2, float(kAtNameMaxWidth)), H - 1};
        FrMeasure(&n, name, &available);
        const FrPoint at{1, H - n.h - 1};
        FrSetRect(name, &at, &n);
    }
    if (desc && FrIsVisible(desc)) {
        const FrSize size{W - 2, H - n.h - 6};
        const FrPoint at{1, 1};
        FrSetRect(desc, &at, &size);
    }
}

// Both lines have to exist; if one is missing, the remaining child ids are logged before the fatal
// stop.
FrSize AtNameMeasure(HFrame f, const FrMeasureRecord &m) {
    const HFrame name = FrGetChild(f, kChildName), desc = FrGetChild(f, kChildDesc);
    if (!name || !desc) {
        LogPrintf(2, "AtName with no name or desc; child codes:");
        for (HFrame c = FrGetRelative(f, kFrRelSiblingFirst, 0); c; c = FrGetRelative(f, kFrRelSiblingNext, c))
            LogPrintf(2, "%u", uint32_t(FrGetChildId(c)));
        FATAL("AtName: a line is missing");
    }
    const FrSize available{std::min(m.width, float(kAtNameMaxWidth)), m.height};
    FrSize n{}, d{0, 0};
    FrMeasure(&n, name, &available);
    if (FrIsVisible(desc))
        FrMeasure(&d, desc, &available);
    // The 5 and the 1 are the 6 that AtNameArrange takes off the description's height. A hidden
    // description adds neither height nor gap.
    return FrSize{std::max(n.w, d.w) + 2, n.h + d.h + (d.h != 0 ? 5.0f : 0.0f) + 1};
}

// 1 when the base box is to be drawn (a plate of one line).
uint32_t AtNameDraw(AtBase *b, const FrDrawParams &d) {
    const float left = d.local[0], bottom = d.local[1], right = d.local[2], top = d.local[3];
    if ((b->flags & kAtMarked) && (d.layers & kLayerMarker)) {
        // The marker is a square 10 larger than the plate's height, starting 2 inside the right
        // edge: a plate 20 high gets one of 30 x 30.
        const FrQuadRect rect{right - 2, bottom - 3, right + (top - bottom) + 8, top + 7};
        const FrTexSize tex{32, 32}, source{32, 32};
        const FrPixelPos origin{0, 0};
        FrAddTexture(b->frame, &rect, FileIdName(kMarkerFile).name, &tex, &origin, &source, kBlend, 0,
                     kMarkerLayer, nullptr);
    }
    if (!(b->flags & kAtBox))
        return 0;
    const HFrame desc = FrGetChild(b->frame, kChildDesc);
    // A single line leaves the box to AtBaseProc; two lines get the wider nine-grid box below and
    // answer 0, so the base does not draw a second one.
    if (!desc || !FrIsVisible(desc))
        return 1;
    if (d.layers & kLayerBox) {
        const FrQuadRect rect{left - kBoxMarginX, bottom - kBoxMarginY, right + kBoxMarginX, top + kBoxMarginY};
        const FrTexSize tex{32, 32};
        FrAddNineGridThirds(b->frame, &rect, FileIdName(kBoxFile).name, &tex, kBlend, 0, 0, nullptr);
    }
    return 0;
}

}  // namespace at_name

// Takes the squared distance. Up to 1000 units the alpha is 1, from 3000 on it stays at 0.55. At
// 2000, d2 is 4000000, t is 0.375, v is 0.625 and the alpha is about 0.83.
float AtNameFadeAlpha(float d2) {
    const float t = (d2 - 1000000.0f) * 1.25e-7f;
    const float v = t >= 1 ? 0.0f : t < 0 ? 1.0f : 1 - t;
    return 0.45f * v + 0.55f;
}

uintptr_t AtNameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_name;
    AtBase *b = AtObject(msg);
    switch (msg->id) {
    case kFrMsgAttached: {
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        const auto *r = param ? reinterpret_cast<const AvNamePlateMsg *>(*param) : nullptr;
        ASSERTMSG(r, "AtName: created without a request");
        // The pointer is stored before AtNameInit, so a message reaching the plate while its lines
        // are being created finds the object.
        auto *plate = new AtAvoid(msg->frame);
        *msg->procData = reinterpret_cast<uintptr_t>(static_cast<AtBase *>(plate));
        AtNameInit(plate, *r);
        return 0;
    }
    case kFrMsgDetached:
        delete b;
        *msg->procData = 0;
        return 0;
    default:
        break;
    }
    // Before attach and after detach there is no object, and the cases below all rely on one.
    if (!b)
        return FrDefProc(msg, value, out);
    switch (msg->id) {
    case kFrMsgDraw:
        return AtNameDraw(b, *UiArg<kFrMsgDraw>(value)) ? AtBaseProc(msg, value, out) : 0;
    case kFrMsgNotifyChild:
        // AtNameUpdate and AtNameMeasure need both lines, so a child may go only together with the
        // plate.
        if (const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value); n && n->code == kFrNotifyDestroyed)
            ASSERTMSG(FrIsDestroying(b->frame), "AtName: a line destroyed while the plate lives");
        return 0;
    case kFrMsgArranged:
        AtNameArrange(msg->frame, *UiArg<kFrMsgArranged>(value));
        return 0;
    case kFrMsgMeasure:
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = AtNameMeasure(msg->frame, *m);
        return 0;
    case kFrMsgTick:
        AtNameFade(b);
        return 0;
    case UI_MSG_CHAR_STATE_BITS:
        if (const uint32_t *w = UiArg<UI_MSG_CHAR_STATE_BITS>(value))
            AtNameSetMarked(b, w);
        return 0;
    case UI_MSG_NAME_PLATE_REFRESH:
        if (const AvNamePlateMsg *r = UiArg<UI_MSG_NAME_PLATE_REFRESH>(value))
            AtNameUpdate(b, *r);
        return 0;
    case UI_MSG_PREF_FLAG:
        // The message names the changed preference; its value is read again through PrefGetFlag.
        if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kPrefNoFade)
            AtNameSetFadeMode(b);
        return 0;
    default:
        return AtBaseProc(msg, value, out);
    }
}
