// Lights and light zones, and the 32 device light slots.
//
// Slots are shared by all devices and kept in one order from least to most
// recently used; a freed slot moves to the least recently used end, so it is
// the next one taken. Within a scene a light keeps its slot and is sent once
// (DDI_CMD_SET_LIGHT into buffer 2), unless a change freed the slot; at scene
// end every slot empties, so each scene sends its lights again.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrInt.h"
#include "Engine/Gr/GrLightInt.h"

namespace {

constexpr HandleAccessKey kTagLight = HandleKey("grlt");
constexpr HandleAccessKey kTagZone = HandleKey("grlz");
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kByteScale = 0.003921569f;  // 1/255 in single precision

// Null means the slot is empty. The pointer holds no reference, so ~CGrLight has to clear it
// through FreeSlot.
struct Slot {
    CGrLight *light;
};

struct LightModule {
    CGrLightZone *defaultZone = nullptr;  // no reference: it goes with its last holder
    // Holds no reference either: ~CGrLightZone moves it back to the default zone when the current
    // zone goes. It is null until a zone is made current or the default zone is made.
    CGrLightZone *currentZone = nullptr;
    uint32_t frameMaxLights = 0;  // the largest per-part count of the frame
    // GrLightBindPart zeroes it once per part, so it adds up over the part's own zone and the
    // default zone.
    uint32_t partLights = 0;      // lights counted for the part being bound
    CArray<void *> scratch{16};   // partition query results
    Slot slots[kGrLightSlotCount] = {};
    uint8_t order[kGrLightSlotCount];  // slot indexes, least recently used first

    // The order starts as 0, 1, 2 and so on. MoveToBack and MoveToFront only shift entries, so
    // each slot index stays in it exactly once, which OrderIndex relies on.
    LightModule() {
        for (uint32_t i = 0; i < kGrLightSlotCount; ++i)
            order[i] = static_cast<uint8_t>(i);
    }
};

LightModule &State() {
    static LightModule *m = new LightModule;  // never destroyed: lights may outlive static destruction
    return *m;
}

uint32_t OrderIndex(const LightModule &m, uint32_t slot) {
    for (uint32_t i = 0; i < kGrLightSlotCount; ++i)
        if (m.order[i] == slot)
            return i;
    FATAL("light slot missing from the order");
}

// Marks a slot as most recently used by closing the gap it leaves and writing it at the end. With
// the order 3, 7, 1, ... and slot 7, at is 1, the 30 entries behind it move one place forward and
// 7 becomes the last.
void MoveToBack(LightModule &m, uint32_t slot) {
    const uint32_t at = OrderIndex(m, slot);
    memmove(m.order + at, m.order + at + 1, kGrLightSlotCount - 1 - at);
    m.order[kGrLightSlotCount - 1] = static_cast<uint8_t>(slot);
}

void MoveToFront(LightModule &m, uint32_t slot) {
    const uint32_t at = OrderIndex(m, slot);
    // Only the entries ahead of the slot shift, one place back over its old position; those behind
    // it keep their rank. With at 0 nothing moves.
    memmove(m.order + 1, m.order, at);
    m.order[0] = static_cast<uint8_t>(slot);
}

// A change of the light: its slot, when it still holds it, empties and is
// taken first, so the light is sent again at its next bind.
void FreeSlot(CGrLight *light) {
    LightModule &m = State();
    // The light's slot number may be stale, since GrLightBindSlot gives a slot to another light
    // without telling the old holder. Only the holder test shows that the slot is still this
    // light's. The number itself is kept, so the next bind can take the same slot again while it
    // is empty.
    if (light->slot < kGrLightSlotCount && m.slots[light->slot].light == light) {
        m.slots[light->slot].light = nullptr;
        MoveToFront(m, light->slot);
    }
}

CGrLight *LightOf(HGrLight light) {
    auto *l = static_cast<CGrLight *>(HandleGetObject(HandleOf(light), kTagLight));
    ASSERTMSG(l, "GrLight: unresolved light");
    return l;
}

// Undoes whichever filing the light has. It reads light->zone and light->type, so it has to run
// while the light still holds its zone.
void LeaveZone(CGrLight *light) {
    CGrLightZone *z = light->zone;
    if (ListIsLinked(&z->lights, &light->place))
        ListUnlink(&z->lights, &light->place);
    if (z->partition && light->type == GR_LIGHT_POINT)
        PartitionRemove(z->partition, &light->place);
}

void PutInList(CGrLight *light) {
    CGrLightZone *z = light->zone;
    // Point lights go to the front and directional lights to the back, so BindZone's walk meets
    // the list's point lights first and they get their slots first.
    if (light->type == GR_LIGHT_POINT)
        ListPushFront(&z->lights, &light->place);
    else
        ListPushBack(&z->lights, &light->place);
}

// Files the light by its state: out when disabled; a point light of finite
// range in a bounded zone into the grid, anything else into the list.
void FileLight(CGrLight *light) {
    CGrLightZone *z = light->zone;
    if (!light->enabled) {
        LeaveZone(light);
        return;
    }
    if (z->partition && light->type == GR_LIGHT_POINT) {
        // An infinite range cannot be placed as a circle in the grid, so such a light lives in the
        // list even when the zone is bounded. BindZone asserts this split. A light must never be
        // in both places, or it would be bound and counted twice for a part.
        if (light->rangeEnd == kInf) {
            PartitionRemove(z->partition, &light->place);
            if (!ListIsLinked(&z->lights, &light->place))
                PutInList(light);
        } else {
            // The grid covers x and y only; height is left to the box test in Reaches.
            const float center[2] = {light->vector.x, light->vector.y};
            PartitionPlaceCircle(z->partition, &light->place, center, light->rangeEnd);
            if (ListIsLinked(&z->lights, &light->place))
                ListUnlink(&z->lights, &light->place);
        }
        return;
    }
    if (!ListIsLinked(&z->lights, &light->place))
        PutInList(light);
}

// Makes the default zone on first need, and again if the earlier one has gone. It becomes the
// current zone only when there is none, so a zone chosen before stays chosen.
CGrLightZone *MakeDefaultZone() {
    LightModule &m = State();
    if (!m.defaultZone) {
        m.defaultZone = new CGrLightZone;
        if (!m.currentZone)
            m.currentZone = m.defaultZone;
    }
    return m.defaultZone;
}

void StoreColor(float *out, const uint8_t *color, float intensity) {
    // The result is not clamped: a byte of 255 at intensity 2 gives about 2.0, and 0 gives 0 at
    // any finite intensity.
    for (uint32_t i = 0; i < 3; ++i)
        out[i] = static_cast<float>(color[i]) * kByteScale * intensity;
}

HGrLight CreateIn(CGrLightZone *zone, uint32_t type, const uint8_t *color, float intensity) {
    auto *l = new CGrLight;
    l->zone = zone;
    // Each light keeps its zone alive with one reference, which ~CGrLight gives back.
    zone->AddRef();
    l->type = type;
    StoreColor(l->color, color, intensity);
    // With both ends infinite a new light reaches every part and is filed in the list, until
    // GrLightSetRange gives a point light a finite range.
    l->rangeStart = kInf;
    l->rangeEnd = kInf;
    // The link, the back pointer and the grid entry must be set up before FileLight, which tests
    // and changes them.
    l->place.zoneLink = {};
    l->place.light = l;
    PartitionEntryInit(&l->place.entry);
    FileLight(l);
    ASSERT(PropIsInteractive());
    return THandleKind<HGrLight, CGrLight, kTagLight>::Create(l, "HGrLight");
}

// The light reaches the part: an infinite range start reaches everything,
// else the light's box must overlap the part's.
bool Reaches(const CGrLight *l, const GrBound *bounds) {
    if (l->rangeStart == kInf)
        return true;
    // The range is taken as a box around the light, not a sphere, so a part near a corner can pass
    // although it is farther away than rangeEnd. A light at x = 10 with rangeEnd 5 spans 5 to 15
    // on that axis.
    const float r = l->rangeEnd;
    const Vec3 lo{l->vector.x - r, l->vector.y - r, l->vector.z - r};
    const Vec3 hi{l->vector.x + r, l->vector.y + r, l->vector.z + r};
    return GrBoundOverlapsBox(bounds, lo, hi) != 0;
}

// Binds one light and records its slot in both masks: slot 3 sets bit 3, value 8. False means that
// the batch already uses every slot; the masks are then unchanged.
bool BindOne(CGrLight *l, uint32_t deviceId, uint32_t *partMask, uint32_t *batchMask) {
    const uint32_t slot = GrLightBindSlot(l, deviceId, *batchMask);
    if (slot == kGrLightNoSlot)
        return false;
    *partMask |= 1u << slot;
    *batchMask |= 1u << slot;
    ++State().partLights;
    return true;
}

// Binds the lights of one zone that reach the part, first those in the list, then those in the
// grid. Returns 0 as soon as a light finds no slot; the lights bound up to then stay in the masks.
// With pointLights 0 only directional lights are taken, so the grid, which holds nothing but point
// lights, is not queried.
uint32_t BindZone(CGrLightZone *z, uint32_t deviceId, const GrBound *bounds, uint32_t pointLights,
                  uint32_t *partMask, uint32_t *batchMask) {
    LightModule &m = State();
    for (GrLightPlace *p = ListFirst(&z->lights); p; p = ListNext(&z->lights, p)) {
        CGrLight *l = p->light;
        if (z->partition && l->type == GR_LIGHT_POINT)
            ASSERTMSG(l->rangeEnd == kInf, "GrLight: a bounded light in the list of a bounded zone");
        if (l->type == GR_LIGHT_POINT && !pointLights)
            continue;
        if (!Reaches(l, bounds))
            continue;
        if (!BindOne(l, deviceId, partMask, batchMask))
            return 0;
    }
    if (z->partition && pointLights) {
        const Vec3 &c = bounds->sphere.center;
        const float r = bounds->sphere.radius;
        // The square around the bounding sphere picks the cells: a centre at (10, 20) with radius
        // 3 gives 7, 17, 13, 23. It is a coarse choice, so each light found still goes through
        // Reaches.
        const float square[4] = {c.x - r, c.y - r, c.x + r, c.y + r};
        uint32_t cells[4];
        PartitionCellRange(z->partition, cells, square);
        // A part outside the grid meets none of its lights (the query would
        // leave the previous results in place).
        if (cells[0] < cells[2] && cells[1] < cells[3]) {
            PartitionQueryRect(z->partition, cells);
            // The scratch array is shared by the whole module, so it is emptied before collecting,
            // and nothing called in the loop below may collect into it.
            m.scratch.count = 0;
            PartitionCollect(z->partition, &m.scratch);
            for (void *object : m.scratch) {
                CGrLight *l = static_cast<GrLightPlace *>(object)->light;
                if (Reaches(l, bounds) && !BindOne(l, deviceId, partMask, batchMask))
                    return 0;
            }
        }
    }
    if (m.partLights > m.frameMaxLights)
        m.frameMaxLights = m.partLights;
    return 1;
}

}  // namespace

CGrLightZone::CGrLightZone() : lights(offsetof(GrLightPlace, zoneLink)) {}

CGrLightZone::~CGrLightZone() {
    LightModule &m = State();
    // The default pointer has to be cleared first. If this zone is both default and current, the
    // current pointer then becomes null instead of pointing at the zone being destroyed.
    if (m.defaultZone == this)
        m.defaultZone = nullptr;
    if (m.currentZone == this)
        m.currentZone = m.defaultZone;
    if (partition) {
        PartitionDestroy(partition);
        delete partition;
        partition = nullptr;
    }
}

CGrLight::~CGrLight() {
    // A slot must not keep the address of a freed light: another light made
    // at the same address would pass for it and never be sent.
    FreeSlot(this);
    // The zone's list and grid point into this light, so it must be taken out of them before the
    // reference is released; that release may be the one that destroys the zone.
    LeaveZone(this);
    zone->Release();
    zone = nullptr;
}

CGrLight *GrLightFromHandle(HGrLight light) {
    return LightOf(light);
}

// Null until a light is first made in the default zone, and again once that zone has gone.
CGrLightZone *GrLightZoneGetDefault() {
    return State().defaultZone;
}

CGrLightZone *GrLightZoneGetCurrent() {
    return State().currentZone;
}

CGrLightZone *GrLightZoneFromHandle(HGrLightZone zone) {
    auto *z = static_cast<CGrLightZone *>(HandleGetObject(HandleOf(zone), kTagZone));
    ASSERTMSG(z, "GrLight: unresolved light zone");
    return z;
}

HGrLight GrLightCreate(uint32_t type, const uint8_t *color, float intensity) {
    // The type is checked before MakeDefaultZone runs, so a bad type does not leave an empty
    // default zone behind.
    if (type > GR_LIGHT_POINT) {
        ASSERTMSG(type <= GR_LIGHT_POINT, "GrLight: light type");
        return nullptr;
    }
    return CreateIn(MakeDefaultZone(), type, color, intensity);
}

HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t *color, float intensity) {
    CGrLightZone *z = GrLightZoneFromHandle(zone);
    if (!z)
        return nullptr;
    if (type > GR_LIGHT_POINT) {
        ASSERTMSG(type <= GR_LIGHT_POINT, "GrLight: light type");
        return nullptr;
    }
    return CreateIn(z, type, color, intensity);
}

void GrLightSetColor(HGrLight light, const uint8_t *color, float intensity) {
    if (CGrLight *l = LightOf(light)) {
        StoreColor(l->color, color, intensity);
        // Writing the colour alone would not reach the device in a scene that has already sent the
        // light. Emptying the slot makes GrLightBindSlot append a new record.
        FreeSlot(l);
    }
}

void GrLightSetSecondaryColor(HGrLight light, const uint8_t *color, float intensity) {
    if (CGrLight *l = LightOf(light)) {
        StoreColor(l->secondary, color, intensity);
        FreeSlot(l);
    }
}

void GrLightSetDirection(HGrLight light, const Vec3 *direction, uint32_t transform) {
    CGrLight *l = LightOf(light);
    if (!l)
        return;
    ASSERTMSG(l->type == GR_LIGHT_DIRECTIONAL, "GrLight: direction of a point light");
    Vec3 d = *direction;
    if (transform) {
        const GrTransform *t = GrTransGetTop(GR_TRANS_MODEL);
        // Only the 3x3 part of the model matrix is applied. A direction has no place, so a matrix
        // that merely moves by 100 leaves it unchanged.
        d = {t->m[0][0] * direction->x + t->m[0][1] * direction->y + t->m[0][2] * direction->z,
             t->m[1][0] * direction->x + t->m[1][1] * direction->y + t->m[1][2] * direction->z,
             t->m[2][0] * direction->x + t->m[2][1] * direction->y + t->m[2][2] * direction->z};
    }
    // Normalizing after the transform also takes out any scale in the matrix. No refiling follows,
    // as FileLight does not look at a directional light's vector.
    const float inv = 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    l->vector = {d.x * inv, d.y * inv, d.z * inv};
    FreeSlot(l);
}

void GrLightSetPosition(HGrLight light, const Vec3 *position, uint32_t transform) {
    CGrLight *l = LightOf(light);
    if (!l)
        return;
    ASSERTMSG(l->type == GR_LIGHT_POINT, "GrLight: position of a directional light");
    Vec3 p = *position;
    if (transform) {
        const GrTransform *t = GrTransGetTop(GR_TRANS_MODEL);
        const Vec3 &q = *position;
        p = {t->m[0][0] * q.x + t->m[0][1] * q.y + t->m[0][2] * q.z + t->m[0][3],
             t->m[1][0] * q.x + t->m[1][1] * q.y + t->m[1][2] * q.z + t->m[1][3],
             t->m[2][0] * q.x + t->m[2][1] * q.y + t->m[2][2] * q.z + t->m[2][3]};
    }
    // Compared after the transform, in the space the light is stored in. A light set to the same
    // place again keeps its slot and is not sent a second time.
    if (p.x == l->vector.x && p.y == l->vector.y && p.z == l->vector.z)
        return;
    l->vector = p;
    FreeSlot(l);
    // A move can change the grid cells the light covers; without refiling, BindZone would look for
    // it at its old place.
    FileLight(l);
}

void GrLightSetRange(HGrLight light, float start, float end) {
    CGrLight *l = LightOf(light);
    if (!l)
        return;
    ASSERTMSG(l->type == GR_LIGHT_POINT, "GrLight: range of a directional light");
    // Infinity equals itself, so setting an infinite range again also returns here.
    if (start == l->rangeStart && end == l->rangeEnd)
        return;
    l->rangeStart = start;
    l->rangeEnd = end;
    FreeSlot(l);
    // Going between a finite and an infinite end moves the light between grid and list in a
    // bounded zone.
    FileLight(l);
}

void GrLightEnable(HGrLight light) {
    CGrLight *l = LightOf(light);
    if (!l || l->enabled)
        return;
    l->enabled = 1;
    FreeSlot(l);
    // FileLight reads enabled, so the flag has to be set before this call; the same holds in
    // GrLightDisable, where the call takes the light out of its zone.
    FileLight(l);
}

void GrLightDisable(HGrLight light) {
    CGrLight *l = LightOf(light);
    if (!l || !l->enabled)
        return;
    l->enabled = 0;
    FreeSlot(l);
    FileLight(l);
}

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    auto *z = new CGrLightZone;
    z->flags = flags;
    ASSERT(PropIsInteractive());
    return THandleKind<HGrLightZone, CGrLightZone, kTagZone>::Create(z, "HGrLightZone");
}

void GrLightZoneSetCurrent(HGrLightZone zone) {
    // Stores the bare pointer without a reference, so the caller's handle has to keep the zone
    // alive for as long as it should stay current.
    if (CGrLightZone *z = GrLightZoneFromHandle(zone))
        State().currentZone = z;
}

void GrLightZoneUseDefault() {
    // The default zone may not exist yet. The current zone is then null, and GrLightBindPart binds
    // nothing for parts without a zone of their own.
    State().currentZone = State().defaultZone;
}

// Gives a zone a new grid and files its lights again; a null handle means the default zone.
// Disabled lights are in neither grid nor list, so they are not visited here and enter the new
// grid when GrLightEnable files them.
void GrLightZoneSetBounds(HGrLightZone zone, const float *rect, uint32_t n) {
    CGrLightZone *z = zone ? GrLightZoneFromHandle(zone) : State().defaultZone;
    ASSERTMSG(z, "GrLight: no zone to bound");
    if (!z)
        return;
    // The lights the old grid holds are in no list: take them along, or
    // they would be lost with it.
    LightModule &m = State();
    m.scratch.count = 0;
    if (CPartition *old = z->partition) {
        // The cell range is half open, so 0, 0, columns, rows covers the whole grid.
        const uint32_t all[4] = {0, 0, old->columns, old->rows};
        if (old->columns && old->rows) {
            PartitionQueryRect(old, all);
            PartitionCollect(old, &m.scratch);
        }
        PartitionDestroy(old);
        delete old;
        z->partition = nullptr;
        // These entries still describe places in the destroyed grid and must be reset before
        // FileLight puts them into the new one.
        for (void *object : m.scratch)
            PartitionEntryInit(&static_cast<GrLightPlace *>(object)->entry);
    }
    auto *grid = new CPartition;
    PartitionInit(grid);
    grid->entryOffset = offsetof(GrLightPlace, entry);
    grid->querySerial = 0;
    z->partition = grid;
    PartitionReset(grid, rect, n);
    // The new grid has to be in z->partition and reset to its bounds by now, because FileLight
    // places the lights through it.
    for (void *object : m.scratch)
        FileLight(static_cast<GrLightPlace *>(object)->light);
    for (GrLightPlace *p = ListFirst(&z->lights); p;) {
        // The next light is read first, because FileLight unlinks a point light of finite range
        // from this list when it moves it into the grid.
        GrLightPlace *next = ListNext(&z->lights, p);
        FileLight(p->light);
        p = next;
    }
}

// Returns the slot that holds the light. A light still in its slot costs no record; one whose old
// slot is empty takes that slot again; otherwise the least recently used slot outside the batch is
// taken. With slots 1 and 2 in batchMask and an order of 2, 1, 5, ... the result is 5.
uint32_t GrLightBindSlot(CGrLight *light, uint32_t deviceId, uint32_t batchMask) {
    LightModule &m = State();
    uint32_t slot = light->slot;
    if (slot < kGrLightSlotCount && m.slots[slot].light == light) {
        MoveToBack(m, slot);
        return slot;
    }
    if (slot >= kGrLightSlotCount || m.slots[slot].light) {
        slot = kGrLightNoSlot;
        for (uint32_t i = 0; i < kGrLightSlotCount; ++i) {
            // Slots in batchMask carry lights that parts of the same batch already refer to, so
            // replacing one would light those parts wrongly.
            if (!((batchMask >> m.order[i]) & 1)) {
                slot = m.order[i];
                break;
            }
        }
        if (slot == kGrLightNoSlot)
            return kGrLightNoSlot;
    }
    // A previous holder is not told. Its own slot number now fails the holder test, so it looks
    // for a slot and is sent again at its next bind.
    m.slots[slot].light = light;
    MoveToBack(m, slot);
    light->slot = slot;
    // The record is valid only until the next append to the device, so it is filled completely
    // here before anything else is called.
    auto *r = reinterpret_cast<DdiCmdSetLight *>(GrDeviceAppendRecord(deviceId, 2, sizeof(DdiCmdSetLight)));
    r->header.code = DDI_CMD_SET_LIGHT;
    r->slot = slot;
    r->type = light->type;
    memcpy(r->diffuse, light->color, sizeof r->diffuse);
    memcpy(r->ambient, light->secondary, sizeof r->ambient);
    r->vector[0] = light->vector.x;
    r->vector[1] = light->vector.y;
    r->vector[2] = light->vector.z;
    r->rangeStart = light->rangeStart;
    r->rangeEnd = light->rangeEnd;
    return slot;
}

// Binds the lights for one part of a batch and returns 0 when the slots run out. partMask starts
// at 0 for each part, while batchMask is only added to and gathers the slots of the whole batch.
// Two parts with lights A, B and B, C need three slots, since B is found in its slot the second
// time.
uint32_t GrLightBindPart(uint32_t deviceId, CGrLightZone *zone, const GrBound *bounds, uint32_t pointLights,
                         uint32_t *partMask, uint32_t *batchMask) {
    LightModule &m = State();
    *partMask = 0;
    m.partLights = 0;
    CGrLightZone *z = zone ? zone : m.currentZone;
    if (!z)
        return 1;
    if (!BindZone(z, deviceId, bounds, pointLights, partMask, batchMask))
        return 0;
    // The default zone's lights are added to those of any other zone, unless that zone is
    // exclusive. The first test keeps the default zone from being bound twice.
    if (z == m.defaultZone || (z->flags & GR_LIGHT_ZONE_EXCLUSIVE) || !m.defaultZone)
        return 1;
    return BindZone(m.defaultZone, deviceId, bounds, pointLights, partMask, batchMask);
}

uint32_t GrLightGetAmbient() {
    return 0;
}

void GrLightEndScene(uint32_t) {
    LightModule &m = State();
    // The order and each light's slot number survive, so in the next scene a light takes its
    // former slot again if that is still empty.
    for (Slot &s : m.slots)
        s.light = nullptr;
}

void GrLightFrameEnd() {
    LightModule &m = State();
    GrPerfAddCounter(5, m.frameMaxLights);
    // Reset after reporting, so each frame's figure stands for that frame alone.
    m.frameMaxLights = 0;
}

#if VD_TEST_BUILD
void GrLightGetSlotsForTest(uint32_t *order, const CGrLight **holders) {
    const LightModule &m = State();
    for (uint32_t i = 0; i < kGrLightSlotCount; ++i) {
        // The two arrays are indexed differently: order by rank, least recently used first, and
        // holders by slot number.
        order[i] = m.order[i];
        holders[i] = m.slots[i].light;
    }
}

void GrLightResetForTest() {
    LightModule &m = State();
    for (uint32_t i = 0; i < kGrLightSlotCount; ++i) {
        m.order[i] = static_cast<uint8_t>(i);
        m.slots[i].light = nullptr;
    }
    m.frameMaxLights = m.partLights = 0;
}
#endif
