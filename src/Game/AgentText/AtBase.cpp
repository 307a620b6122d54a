// The anchored base: projection and placement, the background box, the
// click and hover that select the agent, the overlap pass over the plates,
// bubbles and labels, and the module's start and end with the game view.
#include <algorithm>
#include <cstddef>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrNames.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/AgentText/AtInt.h"
#include "Text/TextApi.h"

namespace at_base {

constexpr uint32_t kMaterialFlags = 992;
constexpr uint32_t kBoxLight = 0x40000000u, kBoxDark = 0x80000000u;
constexpr uint32_t kBuckets = 8;
constexpr uint32_t kPartyIconFile = 9125;
constexpr uint32_t kPartyIconFormat = 17, kPartyIconOp = 7, kPartyIconStage = 0, kPartyIconCells = 1;
constexpr uint32_t kSelectMode = 2, kSelectModeAlt = 3;
// Asks an anchored frame for its object (out: AtBase **); far above the
// controls' own numbers and below the UI messages.
constexpr uint32_t kMsgObjectOf = 0x0FFFFF20;

AtServices g_services{};

// The registry entry's owner and back.
AtAvoid *Owner(AtAvoidEntry *e) {
    return e->owner;
}

}  // namespace at_base

AtModule &AtM() {
    static AtModule module;
    return module;
}

const AtServices &AtS() {
    return at_base::g_services;
}

void AtSetServices(const AtServices *services) {
    at_base::g_services = services ? *services : AtServices{};
}

AtBase *AtObject(const FrameMsg *msg) {
    return msg->procData ? reinterpret_cast<AtBase *>(*msg->procData) : nullptr;
}

// ---------------------------------------------------------------------------
// Projection and placement.
// ---------------------------------------------------------------------------
uint32_t AtProjectedOnScreen(const Vec3 &p, FrPoint *normalised) {
    // Behind the camera whatever the ratios say.
    if (p.z < 0.0f)
        return 0;
    const float x = p.x / p.z, y = p.y / p.z;
    if (!(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f))
        return 0;
    *normalised = FrPoint{x, y};
    return 1;
}

FrRectF AtPlaceRect(FrPoint anchor, FrPoint offset, float width, float height, float sw) {
    FrRectF r{anchor.x - width / 2 + offset.x, anchor.y - height / 2 + offset.y, anchor.x + width / 2 + offset.x,
              anchor.y + height / 2 + offset.y};
    // The right edge wins for a box wider than the view; the vertical
    // position is never clamped (the overlap pass may push it off the top).
    if (r.right > sw - 1) {
        const float d = r.right - (sw - 1);
        r.left -= d;
        r.right -= d;
    } else if (r.left < 1) {
        const float d = 1 - r.left;
        r.left += d;
        r.right += d;
    }
    return r;
}

void AtBaseHide(AtBase *base) {
    base->flags |= kAtHidden;
    FrShow(base->frame, 0);
}

void AtBaseShow(AtBase *base) {
    base->flags &= ~uint32_t(kAtHidden);
    FrShow(base->frame, 1);
}

uint32_t AtBaseProject(AtBase *base) {
    const AtServices &s = AtS();
    if (!s.agentValid || !s.agentValid(base->agent)) {
        AtBaseHide(base);
        return 0;
    }
    float at[3] = {0, 0, 0};
    if (s.position)
        s.position(base->agent, at);
    const float h = s.height ? s.height(base->agent) : 0.0f;
    Vec3 p{at[0], at[1], at[2]};
    // z grows downwards: a point above the agent has a smaller z.
    if (base->flags & kAtAboveHead)
        p.z -= h + 12;
    else if (base->flags & kAtThreeQuarters)
        p.z -= 0.75f * h + 12;
    else
        p.z += 2;
    GrTransTransformPoints(GR_TRANS_VIEW, 0, 1, &p);
    GrTransTransformPoints(GR_TRANS_PROJECTION, 0, 1, &p);
    FrPoint n{};
    if (!AtProjectedOnScreen(p, &n)) {
        if (!(base->flags & kAtHidden))
            AtBaseHide(base);
        return 0;
    }
    if (base->flags & kAtHidden)
        AtBaseShow(base);
    if (const HFrame parent = FrGetParent(base->frame))
        FrMapViewPoint(&base->anchor, parent, &n);
    return 1;
}

void AtBasePlace(AtBase *base, float width, float height) {
    const FrSize screen = AtS().screenSize ? AtS().screenSize() : FrSize{0, 0};
    base->box = AtPlaceRect(base->anchor, base->offset, width, height, screen.w);
    base->pos = FrPoint{base->box.left, base->box.bottom};
}

void AtBaseSetPos(AtBase *base) {
    FrSetPos(base->frame, &base->pos);
}

uint32_t AtBase::UpdatePosition() {
    if (!AtBaseProject(this))
        return 0;
    const HFrame first = FrGetChild(frame, 0);
    FrSize size{};
    FrMeasureUnbounded(&size, first ? first : frame);
    AtBasePlace(this, size.w + 3, size.h + 3);
    if (first) {
        // The first line (a plate's name) stays on the anchor and the
        // frame's other lines hang below it; the box keeps the first
        // line's size, so the overlap pass compares names only.
        FrSize whole{};
        FrMeasureUnbounded(&whole, frame);
        pos.y -= whole.h - size.h;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The overlap pass.
// ---------------------------------------------------------------------------
AtAvoid::AtAvoid(HFrame self) : AtBase(self) {
    AtModule &m = AtM();
    entry.key = self;
    entry.owner = this;
    ListPairInit(&entry.link);
    ListLinkInitOffset(&entry.sorted, offsetof(AtAvoidEntry, sorted));
    const uint32_t hash = HashBytes(&entry.key, sizeof entry.key);
    HashInsert(&m.registry, &entry, hash);
    // The registry's own list runs newest first; the pass walks it from
    // the back so that the first registered frame comes first.
    ++m.live;
}

AtAvoid::~AtAvoid() {
    AtModule &m = AtM();
    ASSERTMSG(m.live, "AtAvoid: destroyed with no live objects");
    --m.live;
    ListLinkUnlink(&entry.sorted);
    ListLinkInitOffset(&entry.sorted, offsetof(AtAvoidEntry, sorted));
    HashRemove(&m.registry, &entry);
}

void AtAvoidInit() {
    AtModule &m = AtM();
    if (m.avoidReady)
        return;
    ASSERTMSG(!m.live, "AtAvoidInit: objects alive");
    ASSERTMSG(ListIsEmpty(&m.registry.all), "AtAvoidInit: registry filled");
    HashInitialize(&m.registry, offsetof(AtAvoidEntry, link), at_base::kBuckets);
    for (CList<AtAvoidEntry> &l : m.sorted)
        ListInitOffset(&l, offsetof(AtAvoidEntry, sorted));
    m.avoidReady = 1;
}

void AtAvoidDestroyAll() {
    AtModule &m = AtM();
    if (!m.avoidReady)
        return;
    // Oldest first. A frame that still stands goes with its object (its
    // data word would otherwise point at freed memory); an object whose
    // frame is gone is deleted alone.
    while (AtAvoidEntry *e = ListLast(&m.registry.all)) {
        if (FrIsValid(e->key))
            FrDestroy(e->key);
        if (ListLast(&m.registry.all) == e)
            delete at_base::Owner(e);
    }
}

namespace at_base {

inline bool Overlap(const FrRectF &e, const FrRectF &s) {
    return std::max(e.left, s.left) < std::min(e.right, s.right) &&
           std::max(e.bottom, s.bottom) < std::min(e.top, s.top);
}

float CentreY(const AtAvoid *a) {
    return (a->box.bottom + a->box.top) / 2;
}

}  // namespace at_base

void AtAvoidUpdate(float) {
    using namespace at_base;
    AtModule &m = AtM();
    if (!m.avoidReady)
        return;
    m.current ^= 1;
    CList<AtAvoidEntry> *list = &m.sorted[m.current];
    ASSERTMSG(ListIsEmpty(list), "AtAvoidUpdate: the new list is not empty");
    // Lowest box first; equal centres keep the registry's order: each
    // shown entry goes before the first higher centre, then the list is
    // linked in that order.
    CArray<AtAvoidEntry *> &shown = m.scratch;
    ArrayTruncate(&shown, 0);
    for (AtAvoidEntry *e = ListLast(&m.registry.all); e; e = ListPrev(&m.registry.all, e)) {
        AtAvoid *a = Owner(e);
        a->UpdatePosition();
        if (a->flags & kAtHidden) {
            ListLinkUnlink(&e->sorted);
            ListLinkInitOffset(&e->sorted, offsetof(AtAvoidEntry, sorted));
            continue;
        }
        // Before the first higher centre (a binary search), the array
        // kept between passes so that a pass allocates nothing.
        e->centre = CentreY(a);
        AtAvoidEntry **at = std::upper_bound(shown.data, shown.data + shown.count, e->centre,
                                             [](float c, const AtAvoidEntry *x) { return c < x->centre; });
        const uint32_t index = uint32_t(at - shown.data);
        ArrayPush(&shown, e);
        std::move_backward(shown.data + index, shown.data + shown.count - 1, shown.data + shown.count);
        shown.data[index] = e;
    }
    const uint32_t n = shown.count;
    if (!n)
        return;
    for (uint32_t i = 0; i < n; ++i)
        ListPushBack(list, shown.data[i]);
    // The scans run over copies of the boxes in sorted order; each entry's
    // box goes back once it is placed.
    CArray<FrRectF> &boxes = m.passBoxes;
    CArray<float> &reach = m.passReach;
    CArray<uint32_t> &near = m.passNear;
    ArrayGrow(&boxes, n, n);
    ArrayGrow(&reach, n, n);
    for (uint32_t i = 0; i < n; ++i)
        boxes.data[i] = Owner(shown.data[i])->box;
    AtBaseSetPos(Owner(shown.data[0]));
    reach.data[0] = shown.data[0]->reach = boxes.data[0].top;
    for (uint32_t i = 1; i < n; ++i) {
        FrRectF s = boxes.data[i];
        // The entries before s that can ever overlap it, nearest first: its
        // columns (x never changes in the pass) among those reaching above
        // its bottom (which only rises). The restarted scan over them finds
        // exactly what a scan over the whole list would.
        ArrayTruncate(&near, 0);
        for (uint32_t j = i; j-- > 0 && reach.data[j] > s.bottom;) {
            const FrRectF &b = boxes.data[j];
            if (std::max(b.left, s.left) < std::min(b.right, s.right))
                ArrayPush(&near, j);
        }
        AtAvoid *a = Owner(shown.data[i]);
        for (uint32_t k = 0; k < near.count;) {
            const FrRectF &other = boxes.data[near.data[k]];
            if (Overlap(other, s)) {
                const float d = other.top - s.bottom;
                s.bottom += d;
                s.top += d;
                a->pos.y += d;
                // Those now wholly below s stay below it (s only rises):
                // the restarted scan skips them.
                uint32_t kept = 0;
                for (uint32_t q = 0; q < near.count; ++q)
                    if (boxes.data[near.data[q]].top > s.bottom)
                        near.data[kept++] = near.data[q];
                near.count = kept;
                k = 0;
                continue;
            }
            ++k;
        }
        boxes.data[i] = s;
        a->box = s;
        AtBaseSetPos(a);
        reach.data[i] = shown.data[i]->reach = std::max(reach.data[i - 1], s.top);
    }
}

// ---------------------------------------------------------------------------
// The base procedure.
// ---------------------------------------------------------------------------
namespace at_base {

void AtBaseDraw(const AtBase *b, const FrDrawParams &d) {
    if (!(b->flags & kAtBox) || !(d.layers & 1))
        return;
    const AtModule &m = AtM();
    const FrQuadRect rect{0, 0, d.width, d.height};
    const FrTexCoord size{1, 1}, origin{0, 0};
    FrAddImage(b->frame, &rect, (b->flags & kAtDarkBox) ? m.boxDark : m.boxLight, &size, &origin, 0, nullptr);
}

uint32_t AtBaseHitTest(const AtBase *b, const FrHitRecord &r) {
    if (!(b->flags & kAtPickable))
        return 0;
    const HFrame second = FrGetChild(b->frame, 1);
    if (!second || !FrIsVisible(second))
        return 1;
    // With a second line only the first one (the name, at the top) answers.
    FrSize name{};
    FrMeasureUnbounded(&name, FrGetChild(b->frame, 0));
    return r.y > r.height - (name.h + 10) && r.x < name.w + 10 ? 1 : 0;
}

bool AgentValid(uint32_t agent) {
    return AtS().agentValid && AtS().agentValid(agent);
}

void AtBaseClick(const AtBase *b, const FrMouseMsg &m) {
    if (!(b->flags & kAtPickable) || !AgentValid(b->agent) || m.button != 0)
        return;
    const uint32_t words[2] = {(m.modifiers & 1) ? kSelectModeAlt : kSelectMode, b->agent};
    FrPostUi<UI_MSG_AGENT_SELECT>(words);
}

void AtBaseHover(const AtBase *b, uintptr_t entered) {
    if (!(b->flags & kAtPickable) || !AgentValid(b->agent))
        return;
    FrPostUi<UI_MSG_AGENT_TEXT_HOVER>(entered ? b->agent : 0);
}

}  // namespace at_base

AtBase *AtBaseOf(HFrame frame) {
    AtBase *b = nullptr;
    if (FrIsValid(frame))
        FrSendMsg(frame, at_base::kMsgObjectOf, 0, &b);
    return b;
}

uintptr_t AtBaseProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace at_base;
    if (msg->id == kMsgObjectOf) {
        if (out)
            *static_cast<AtBase **>(out) = AtObject(msg);
        return 0;
    }
    const AtBase *b = AtObject(msg);
    if (!b)
        return FrDefProc(msg, value, out);
    switch (msg->id) {
    case kFrMsgDraw:
        AtBaseDraw(b, *UiArg<kFrMsgDraw>(value));
        return 0;
    case kFrMsgHitTestClient: {
        const FrHitRecord *r = UiArg<kFrMsgHitTestClient>(value);
        const uint32_t hit = AtBaseHitTest(b, *r);
        if (r->result)
            *r->result = hit;
        return hit;
    }
    case kFrMsgMouseDown:
        AtBaseClick(b, *UiArg<kFrMsgMouseDown>(value));
        return 0;
    case kFrMsgHover:
        AtBaseHover(b, value);
        return 0;
    default:
        return FrDefProc(msg, value, out);
    }
}

// ---------------------------------------------------------------------------
// Start and end.
// ---------------------------------------------------------------------------
void AtBaseInit() {
    AtModule &m = AtM();
    ASSERTMSG(!m.boxLight && !m.boxDark, "AtInit: the box materials exist");
    m.boxLight = GrBuildColorMaterial(at_base::kBoxLight, at_base::kMaterialFlags, 0);
    m.boxDark = GrBuildColorMaterial(at_base::kBoxDark, at_base::kMaterialFlags, 0);
}

void AtBaseRelease() {
    AtModule &m = AtM();
    ASSERTMSG(m.boxLight && m.boxDark, "AtShutdown: a box material is missing");
    HandleCloseClear(&m.boxLight);
    HandleCloseClear(&m.boxDark);
}

void AtInit(HFrame) {
    using namespace at_base;
    AtModule &m = AtM();
    // Named for whoever reads the frame tree from outside (the captures'
    // trees and triggers find the plates and floating numbers so).
    FrNameProc(AtNameProc, "AtName");
    FrNameProc(AtMonologProc, "AtMonolog");
    FrNameProc(AtFloatProc, "AtFloat");
    FrNameProc(AtModelNumberProc, "AtModelNumber");
    FrNameProc(AtModelTextProc, "AtModelText");
    FrNameProc(AtPartyProc, "AtParty");
    AtBaseInit();
    AtAvoidInit();
    AtFloatListSetup();
    AtModelTextSetup();
    AtModelNumberSetup();
    ASSERTMSG(!m.partyIcons, "AtInit: the party icons exist");
    const FrCellSize cell{16, 16}, image{16, 16};
    m.partyIcons = FrImgListCreateGrid(ImgFormat(kPartyIconFormat), kPartyIconOp, kPartyIconStage, &cell, &image,
                                       FileIdName(kPartyIconFile).name, kPartyIconCells);
}

void AtShutdown() {
    AtModule &m = AtM();
    AtBaseRelease();
    AtAvoidDestroyAll();
    AtFloatDestroyAll();
    AtModelNumberRelease();
    HandleCloseClear(&m.partyIcons);
    HandleCloseClear(&m.bubble);
    ArrayDestroy(&m.scratch);
    ArrayDestroy(&m.passBoxes);
    ArrayDestroy(&m.passReach);
    ArrayDestroy(&m.passNear);
}
