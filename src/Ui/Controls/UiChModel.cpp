// The character model of the front-end screens: a player composite with its
// idle, its fade and the draw objects of the last update, the slot-wise
// equipping with its weapon idles, and the light zone every interface
// character shares.
#include <cmath>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Random.h"
#include "Base/files/File.h"
#include "Client/Char/CharData.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Ui/Controls/UiChModelApi.h"

namespace {

// Row 1's first id is the letter u; rows 3 to 6 hold single ids of the
// character files.
constexpr uint32_t kInitialRows[kUiChModelRows] = {0, 0x8985FC38, 0, 0x7F6FAA22, 0xC2420D5A, 0xD0EB63A4, 0x372E7A83};
// Added to a letter's code to give its sequence id. For u the code is 19 (0x13), so the sum is
// 0x8985FC38, the id that row 1 starts with.
constexpr uint32_t kLetterBase = 0x8985FC25;
constexpr uint32_t kNoLetter = 0x33E46F23;
// a..z; several letters share a code.
constexpr uint8_t kLetterCode[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  10, 11,
                                     12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21};
// The weapon idles to try, in order; a row stops at its first zero.
constexpr char kWeaponRows[12][12] = {"usthbcr", "stuhbcr", "wstuhcr", "hbwsucr", "bswuhcr", "tsrcubh",
                                      "phbuscr", "rswcubh", "crswuhb", "dswtuhc", "yhcwsur", "atrswch"};
// Bit in an item's flags. When the main hand's item has it, UiCharModelSetItem empties slot 1.
constexpr uint32_t kTwoHanded = 0x200000;
constexpr uint32_t kFastIdleFlags = 0x12, kIdleFlags = 0x10;
constexpr uint32_t kAppearanceProfession = 3, kAppearanceBodySize = 5;
// The field holds four bits in two's complement, so the bit pattern 8 reads as -8.
constexpr uint32_t kShortest = 8, kTallest = 7;  // body size -8 and 7, 4 bits
constexpr uint32_t kDefaultSlots = 4;
constexpr uint32_t kColorMapSize = 8;
constexpr uint32_t kCampaignFirst = 1, kCampaignLast = 5;

struct LightRow {
    uint8_t color[3];
    float intensity;
    Vec3 direction;
    uint8_t second[3];
};
constexpr LightRow kLights[2] = {
    {{134, 164, 209}, 0.347f, {0.219465f, -0.845841f, 0.484308f}, {112, 98, 98}},
    {{255, 205, 125}, 0.323232f, {0.0f, -1.0f, 0.0f}, {0, 0, 0}},
};

// Holds no reference. The last UiChModelRelease clears it, so it does not outlive the model.
UiChModel *g_current = nullptr;
// The zone and both lights exist while users is above 0: the first acquire creates them and the
// last release closes them.
struct Lights {
    uint32_t users = 0;
    HGrLightZone zone = nullptr;
    HGrLight lights[2] = {};
} g_lights;

// The list owns one duplicated handle per entry, made by UiChModelUpdate. Truncating after the
// closes keeps a second call from closing the same handles again.
void CloseDrawList(UiChModel *m) {
    for (uint32_t i = 0; i < m->drawList.count; ++i)
        HandleClose(HandleOf(m->drawList.data[i]));
    ArrayTruncate(&m->drawList, 0);
}

// The item's data when it exists.
const ItCliItemData *Item(uint32_t itemId) {
    // Id 0 means an empty slot and is answered without a lookup.
    return itemId ? ItCliItemGetData(itemId) : nullptr;
}

}  // namespace

uint32_t UiChModelLetterSequence(char letter) {
    if (letter < 'a' || letter > 'z')
        return kNoLetter;
    return kLetterBase + kLetterCode[letter - 'a'];
}

// Maps an item's hold kind to its row in kWeaponRows. Kind 15 gives row 3, "hbwsucr", so the idle
// for h is tried first. Kind 0, which stands in for a missing item, falls to row 0.
uint32_t UiChModelWeaponIdleRow(uint32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 12:
    case 27:
        return 2;
    case 5:
        return 4;
    case 6:
        return 6;
    case 15:
        return 3;
    case 22:
        return 7;
    case 24:
        return 1;
    case 26:
        return 8;
    case 28:
        return 5;
    case 32:
        return 9;
    case 35:
        return 10;
    case 36:
        return 11;
    default:
        return 0;
    }
}

UiChModel *UiChModelCreate() {
    UiChModel *m = new UiChModel;
    // Rows whose initial id is 0 stay empty; UiChModelPlayRandom uses row 1 in their place.
    for (uint32_t row = 0; row < kUiChModelRows; ++row)
        if (kInitialRows[row])
            ArrayPush(&m->sequences[row], kInitialRows[row]);
    return m;
}

void UiChModelAddRef(UiChModel *m) {
    ASSERT(m);
    ++m->refs;
}

// Drops one reference; the last one tears the model down. The current composite is reset first,
// then the prop is unlinked while both model handles are still open, and the handles are closed
// after that.
void UiChModelRelease(UiChModel *m) {
    ASSERTMSG(m && m->refs, "UiChModel: released without a reference");
    if (--m->refs)
        return;
    if (g_current == m) {
        CpsSetCurrent(nullptr);
        g_current = nullptr;
    }
    CloseDrawList(m);
    if (m->prop && m->model)
        ModelUnlink(m->model, ModelGetAttachLocation(m->prop), m->prop);
    HandleCloseClear(&m->composite);
    HandleCloseClear(&m->model);
    HandleCloseClear(&m->prop);
    delete m;
}

// Tries to change the existing composite in place, which keeps the model and its running sequence.
// If there is no composite or it refuses, both composite and model are built anew and a random
// idle from row 1 is started.
void UiChModelSetAppearance(UiChModel *m, uint32_t appearance) {
    m->appearance = appearance;
    if (m->composite && CpsPlayerSetAppearance(m->composite, appearance, nullptr))
        return;
    HandleCloseClear(&m->composite);
    HModel fresh = nullptr;
    m->composite = CpsPlayerCreate(3, 0, appearance, m->position, &fresh, nullptr);
    ASSERTMSG(m->composite && fresh, "UiChModel: no composite for the appearance");
    // The old composite's handle is closed by now, so the current one must be pointed at its
    // replacement.
    if (g_current == m)
        CpsSetCurrent(m->composite);
    if (m->model) {
        HandleClose(HandleOf(m->model));
        m->model = fresh;
        UiChModelPlayRandom(m, 1, 2);
        CArray<HGrModel> none;
        // UiChModelPlayRandom has just set seqTime to 0, so this update passes an elapsed time of
        // 0. The models it lists are not kept.
        ModelUpdate(m->model, &none, m->seqTime, 0);
    } else {
        m->model = fresh;
        UiChModelPlayRandom(m, 1, 0);
    }
    ModelSetPosition(m->model, m->position, m->forward);
    // The listed models came from the replaced model. Until the next visible update the list is
    // empty and UiChModelGetHeight returns 0.
    CloseDrawList(m);
}

// Advances the fade, then the sequence, and rebuilds the draw list. The old list is dropped before
// the early returns, so a missing or fully faded model leaves an empty list.
void UiChModelUpdate(UiChModel *m, float elapsed, CArray<HGrModel> *out) {
    CloseDrawList(m);
    if (!m->model)
        return;
    if (m->alpha != m->alphaTarget) {
        // The alpha moves by 4 a second, a full fade in a quarter of a second: 0.1 s takes it from
        // 0 to 0.4. Clamping to the target lets it arrive exactly, which the comparisons here and
        // with 0 below rely on.
        const float step = 4.0f * elapsed;
        if (m->alpha < m->alphaTarget)
            m->alpha = std::fmin(m->alpha + step, m->alphaTarget);
        else
            m->alpha = std::fmax(m->alpha - step, m->alphaTarget);
        ModelSetAlpha(m->model, uint32_t(std::lround(m->alpha * 255.0f)));
    }
    // Counted even while the model is invisible and its update is skipped.
    m->seqTime += elapsed;
    if (m->alpha == 0.0f)
        return;
    // Consumed by the first visible update after the request; a faded-out model keeps it pending.
    // The elapsed time is replaced by 0 to 49 percent of the sequence: a remainder of 25 with a
    // duration of 4 gives 1.0.
    if (m->flags & kUiChModelRandomPhase) {
        m->flags &= ~kUiChModelRandomPhase;
        elapsed = float(RandomGet() % 50) * m->seqDuration * 0.01f;
        m->seqTime = elapsed;
    }
    ModelUpdate(m->model, &m->drawList, elapsed, 0);
    // Each handle is replaced by a duplicate of its own, because CloseDrawList will close every
    // entry.
    for (uint32_t i = 0; i < m->drawList.count; ++i)
        m->drawList.data[i] = HandleAs<HGrModel>(HandleDuplicate(HandleOf(m->drawList.data[i])));
    if (out)
        UiChModelGetDrawList(m, out);
}

// Appends to out without clearing it. The handles are not duplicated: they belong to the model and
// are closed by its next update, a rebuild of its composite or its last release.
void UiChModelGetDrawList(const UiChModel *m, CArray<HGrModel> *out) {
    for (uint32_t i = 0; i < m->drawList.count; ++i)
        ArrayPush(out, m->drawList.data[i]);
}

void UiChModelSetItem(UiChModel *m, uint32_t itemId, uint32_t dye, uint32_t flag) {
    ASSERTMSG(m->composite, "UiChModel: equipped without a composite");
    CpsSetItem(m->composite, itemId, dye, flag);
}

void UiChModelClearItems(UiChModel *m) {
    ASSERTMSG(m->composite, "UiChModel: cleared without a composite");
    CpsClearItems(m->composite);
}

void UiChModelSetSlotItem(UiChModel *m, uint32_t itemId, uint32_t slot) {
    ASSERT(slot < kUiChModelSlots);
    ASSERTMSG(m->composite && m->model, "UiChModel: a slot without a composite");
    // Stored before the call, which reads the whole array: the two hand slots are decided
    // together.
    m->slotItems[slot] = itemId;
    UiCharModelSetItem(m->composite, m->model, m->slotItems, nullptr, slot, 0);
}

// Replaces the equipment with the preview set for the campaign and the appearance's profession. A
// colour outside the eight mapped ones is swapped for a random one of them. The result tells which
// inputs had to be corrected; 0 also comes back when there is no composite.
uint32_t UiChModelSetDefaultEquipment(UiChModel *m, uint32_t campaign, uint32_t colour) {
    if (!m->composite)
        return 0;
    CpsClearItems(m->composite);
    bool mapped = false;
    for (uint32_t i = 0; i < kColorMapSize; ++i)
        mapped = mapped || ConstItemColorSlotMap(i) == colour;
    if (!mapped)
        colour = ConstItemColorSlotMap(RandomGet() % kColorMapSize);
    // Campaign and profession come from the account server's summary: the
    // constants' tables end at campaign 5 and profession 10.
    uint32_t corrected = 0;
    // Campaign 7, for example, becomes 1 and the result carries kUiChModelCampaignReplaced.
    if (campaign < kCampaignFirst || campaign > kCampaignLast) {
        campaign = kCampaignFirst;
        corrected |= kUiChModelCampaignReplaced;
    }
    const uint32_t profession = CharAppearanceDecodeField(kAppearanceProfession, m->appearance);
    // Leaves before the item table is asked. The items were already cleared, so the character
    // stays without equipment.
    if (profession >= kCpsProfessionCount)
        return corrected | kUiChModelProfessionUnknown;
    for (uint32_t slot = 0; slot < kDefaultSlots; ++slot) {
        uint32_t flag = 0;
        if (const uint32_t item = ConstItemGetPreviewEquipment(campaign, profession, slot, &flag))
            CpsSetItem(m->composite, item, colour, flag);
    }
    return corrected;
}

// A model takes one prop and keeps it until its last release. If the prop cannot be created or is
// not loaded, m->prop stays null and a later call may try again.
void UiChModelAttachProp(UiChModel *m, uint32_t fileId) {
    ASSERTMSG(!m->prop, "UiChModel: a second prop");
    if (m->prop || !m->model)
        return;
    const FileIdName name(fileId);
    HModel prop = ModelCreate(name.name, Vec3{}, 0, nullptr);
    if (!prop)
        return;
    if (!ModelIsLoaded(prop)) {
        HandleClose(HandleOf(prop));
        return;
    }
    m->prop = prop;
    ModelLink(m->model, ModelGetAttachLocation(prop), prop, 0);
}

void UiChModelGetLinkLocations(const UiChModel *m, uint32_t id, CArray<Vec3> *positions, CArray<Vec3> *directions) {
    if (m->model && ModelIsLoaded(m->model))
        ModelGetLinkLocations(m->model, id, positions, directions);
}

// Measures the draw list of the last update, so it is 0 before the first update and while the
// model is faded out.
float UiChModelGetHeight(const UiChModel *m) {
    if (!m->composite || !m->model || !ModelIsLoaded(m->model) || !m->drawList.count)
        return 0.0f;
    const float centre[2] = {0.0f, 0.0f};
    float radius = 0.0f, z[2] = {0.0f, 0.0f};
    GrModelsGetExtent(m->drawList.count, m->drawList.data, centre, &radius, z);
    return z[1] > z[0] ? z[1] - z[0] : 0.0f;
}

// Gives the heights this character would have at the smallest and the largest body size. Both
// sizes are set on the composite just to read their scales, then the real appearance is put back.
// A height of 0 leaves all results 0; past that check composite and model are known to exist.
void UiChModelGetHeightRange(UiChModel *m, float out[2], float *height) {
    out[0] = out[1] = 0.0f;
    if (height)
        *height = 0.0f;
    const float full = UiChModelGetHeight(m);
    if (full == 0.0f)
        return;
    // All four bits of the field, used as a mask to clear the size before another is put in.
    const uint32_t size = CharAppearanceEncodeField(kAppearanceBodySize, 0xF);
    float low = 1.0f, high = 1.0f;
    CpsPlayerSetAppearance(m->composite,
                           (m->appearance & ~size) | CharAppearanceEncodeField(kAppearanceBodySize, kShortest), &low);
    CpsPlayerSetAppearance(m->composite,
                           (m->appearance & ~size) | CharAppearanceEncodeField(kAppearanceBodySize, kTallest), &high);
    CpsPlayerSetAppearance(m->composite, m->appearance, nullptr);
    if (height)
        *height = full;
    const float scale = ModelGetScale(m->model);
    if (scale <= 0.0f)
        return;
    // Dividing by the present scale gives the height at scale 1. With full 80, scale 0.8, low 0.7
    // and high 1.1 that is 100, and the range is 70 to 110.
    out[0] = full / scale * low;
    out[1] = full / scale * high;
}

float UiChModelGetScale(const UiChModel *m) {
    return m->model ? ModelGetScale(m->model) : 1.0f;
}

// Kept even without a model, since UiChModelSetAppearance places a new model from these fields.
void UiChModelSetPlacement(UiChModel *m, const Vec3 &position, const Vec3 &forward) {
    m->position = position;
    m->forward = forward;
    if (m->model)
        ModelSetPosition(m->model, position, forward);
}

// Replaces the row's ids; the running sequence goes on until the next UiChModelPlayRandom. A count
// of 0 empties the row, which then falls back to row 1.
void UiChModelSetSequences(UiChModel *m, uint32_t row, uint32_t count, const uint32_t *ids) {
    ASSERT(row < kUiChModelRows);
    ArrayTruncate(&m->sequences[row], 0);
    for (uint32_t i = 0; i < count; ++i)
        ArrayPush(&m->sequences[row], ids[i]);
}

// Draws twice: an id from the row, then one of the model's sequences for that id. It also restarts
// seqTime and records the duration that the random phase in UiChModelUpdate scales by.
void UiChModelPlayRandom(UiChModel *m, uint32_t row, uint32_t playFlags) {
    ASSERTMSG(m->model, "UiChModel: a sequence without a model");
    ASSERT(row < kUiChModelRows);
    if (!m->model)
        return;
    const CArray<uint32_t> &ids = m->sequences[row].count ? m->sequences[row] : m->sequences[1];
    const uint32_t id = ids.count ? ids.data[RandomGet() % ids.count] : kInitialRows[1];
    uint32_t count = 0, first = 0;
    ModelFindSequences(m->model, id, &count, &first);
    // With first 12, count 3 and a random 7 the index is 12 + 1 = 13. An id the model lacks gives
    // sequence 0.
    m->seqIndex = count ? first + RandomGet() % count : 0;
    ModelSequenceInfo info{};
    ModelGetSequenceInfo(m->model, m->seqIndex, &info);
    m->seqDuration = info.duration;
    m->seqTime = 0.0f;
    ModelPlaySequence(m->model, m->seqIndex, playFlags);
}

void UiChModelRandomizeNextIdle(UiChModel *m) {
    m->flags |= kUiChModelRandomPhase;
}

void UiChModelApplyHighlight(UiChModel *m) {
    if (!m->model)
        return;
    if (m->highlight)
        ModelAddEffect(m->model, kUiChModelHighlightEffect);
    else
        ModelRemoveEffect(m->model, kUiChModelHighlightEffect);
}

// Takes no reference. Recording the model lets UiChModelSetAppearance and UiChModelRelease keep
// the current composite in step with it.
void UiChModelMakeCurrent(UiChModel *m) {
    CpsSetCurrent(m->composite);
    g_current = m;
}

UiChModel *UiChModelGetCurrent() {
    return g_current;
}

// Puts one slot's item on the composite. Flags 0x1, 0x4 and 0x8 empty slots 4, 7 and 8 instead,
// and 0x2 picks the fast weapon idle. Slots 0 and 1 are the hands: a change to either sets both
// again and, given a model, starts an idle. An id without item data counts as an empty slot.
void UiCharModelSetItem(HComposite composite, HModel model, const uint32_t items[kUiChModelSlots],
                        const uint32_t *dyes, uint32_t slot, uint32_t flags) {
    ASSERTMSG(composite, "UiCharModel: equipped without a composite");
    ASSERT(slot < kUiChModelSlots);
    if (!composite || slot >= kUiChModelSlots)
        return;
    const auto itemOf = [&](uint32_t s) { return Item(items[s]) ? items[s] : 0u; };
    const auto dyeOf = [&](uint32_t s) { return dyes ? dyes[s] : 0u; };
    if ((slot == 4 && (flags & 0x1)) || (slot == 7 && (flags & 0x4)) || (slot == 8 && (flags & 0x8))) {
        CpsSetSlotItem(composite, slot, 0, 0);
        return;
    }
    if (slot >= 2) {
        CpsSetSlotItem(composite, slot, itemOf(slot), dyeOf(slot));
        return;
    }
    const uint32_t fast = (flags >> 1) & 1;
    const uint32_t main = itemOf(0);
    const ItCliItemData *mainData = Item(main);
    // The off hand is emptied whatever items[1] holds. The array itself is untouched, so a later
    // one-handed main item brings the off-hand item back.
    if (mainData && (mainData->flags & kTwoHanded)) {
        CpsSetSlotItem(composite, 1, 0, 0);
        CpsSetSlotItem(composite, 0, main, dyeOf(0));
        if (model)
            UiCharModelPlayWeaponIdle(model, main, fast);
        return;
    }
    CpsSetSlotItem(composite, 1, itemOf(1), dyeOf(1));
    CpsSetSlotItem(composite, 0, main, dyeOf(0));
    if (!model)
        return;
    // Reached by slot 0 or 1. An emptied main hand passes item 0 and gets the idle of row 0.
    UiCharModelPlayWeaponIdle(model, itemOf(slot), fast);
    // The main hand's idle wins over the off hand's.
    if (slot == 1 && main)
        UiCharModelPlayWeaponIdle(model, main, fast);
}

// Walks the row for the item's hold kind and plays the first sequence the model has. Hold kind 5
// uses row 4, "bswuhcr": b is tried, then s, and so on. If no letter matches, sequence 0 is
// played.
void UiCharModelPlayWeaponIdle(HModel model, uint32_t itemId, uint32_t fast) {
    ASSERTMSG(model, "UiCharModel: a weapon idle without a model");
    if (!model)
        return;
    const ItCliItemData *data = Item(itemId);
    const char *row = kWeaponRows[UiChModelWeaponIdleRow(data ? data->holdKind : 0)];
    uint32_t index = 0;
    for (uint32_t i = 0; i < 12 && row[i]; ++i) {
        uint32_t count = 0, first = 0;
        ModelFindSequences(model, UiChModelLetterSequence(row[i]), &count, &first);
        if (count) {
            index = first;
            break;
        }
    }
    ModelPlaySequence(model, index, fast ? kFastIdleFlags : kIdleFlags);
}

// The first user creates the zone with its two lights; later ones just raise the count. The
// brightness is fixed at that creation: with a material variant set, an intensity of 0.347 becomes
// 0.1735.
void UiCharModelLightsAcquire() {
    const float s = ModelGetMaterialVariant() ? 0.5f : 1.0f;
    if (g_lights.users++)
        return;
    g_lights.zone = GrLightZoneCreate(1);
    for (uint32_t i = 0; i < 2; ++i) {
        const LightRow &row = kLights[i];
        HGrLight light = GrLightCreateInZone(g_lights.zone, 0, row.color, row.intensity * s);
        // The table's second colour is the light's second colour (setting
        // it as the first would darken the light to it).
        GrLightSetSecondaryColor(light, row.second, s);
        GrLightSetDirection(light, &row.direction, 0);
        g_lights.lights[i] = light;
    }
}

void UiCharModelLightsRelease() {
    ASSERTMSG(g_lights.users, "UiCharModel: lights released more often than acquired");
    if (!g_lights.users || --g_lights.users)
        return;
    // The lights were created in the zone, so they are closed before it.
    for (HGrLight &light : g_lights.lights)
        HandleCloseClear(&light);
    HandleCloseClear(&g_lights.zone);
}

void UiCharModelApplyLights(uint32_t count, const HGrModel *models) {
    ASSERTMSG(g_lights.zone && count && models, "UiCharModel: lights applied without lights or models");
    if (g_lights.zone && count && models)
        GrModelSetLightZone(count, models, g_lights.zone);
}

// Null before the first acquire and after the last release. The caller gets no handle of its own.
HGrLightZone UiCharModelLightZone() {
    return g_lights.zone;
}
