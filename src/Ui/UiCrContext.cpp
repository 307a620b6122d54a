// The creation context: the player's choices while a character is built,
// the requests to the creation game server with their throttles, the
// server's answers, and the appearance choices' counts and stored values.
#include <cstring>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Time.h"
#include "Client/Char/ChCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Sound/SndApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/UiCharCreateInt.h"

// Indexed by profession number. Entry 0 is a placeholder that MusicRule does not reach, because it
// checks RealProfession (1..10) before it reads the table.
const uint32_t kCrProfessionMusic[kCrProfessions] = {
    0,          0xBD8403A2, 0xBFC032E8, 0x84342CB6, 0x4362D1C8, 0xC7B94686,
    0x57339EEC, 0xA068CDB1, 0xD22A5138, 0xBD6A64DC, 0xBEC4444D,
};

namespace {

// The eight fields together cover the 32 bits of the word with no gap and no overlap, so widening
// one means moving its neighbours. Field 1, for example, is {10, 5} and takes bits 10 to 14, right
// below field 0, which starts at bit 15.
struct FieldBits {
    uint32_t shift, width;
};
// Field n of the appearance word: its lowest bit and its width.
constexpr FieldBits kFields[kCrFieldCount] = {
    {15, 5}, {10, 5}, {24, 6}, {20, 4}, {30, 2}, {1, 4}, {0, 1}, {5, 5},
};

// Without a player inventory the answer is 0, the same as for an empty slot, so callers need no
// separate check for an inventory that does not exist yet.
uint32_t ProgramEquippedItem(uint32_t equipSlot) {
    const uint32_t owner = ItCliGetPlayerInventory();
    uint32_t shown = 0;
    return owner ? ItCliAgentGetEquippedItem(owner, equipSlot, &shown) : 0;
}

uint32_t ProgramStyleCount(uint32_t kind, uint32_t campaign, uint32_t profession) {
    uint32_t count = 0;
    CpsGetCompositeList(kind, campaign, profession, &count);
    return count;
}

uint32_t ProgramColourFlag(uint32_t hair, uint32_t record) {
    return hair ? ConstHairColorFlag(record) : ConstSkinColorFlag(record);
}

// The character client's 102 carries the chapter and the profession; the
// item client's 138 an equipment slot and a colour.
const CrServices kProgram = {
    TimeGetMs,
    RandomGet,
    ChCliSendCharacterCreate,
    ItCliRequestCreateSet,
    ProgramEquippedItem,
    ItCliItemGetEquipSlot,
    MsCliGetChapterMask,
    MsCliGetChapterMaskD,
    SndSetMusicContext,
    ProgramStyleCount,
    ProgramColourFlag,
    MsCliSendCharacterName,
};
// The clock, random numbers, server requests and style counts are reached through this pointer.
// Keep new calls of that sort behind S(), or a replaced table will not catch them.
const CrServices *g_services = &kProgram;

const CrServices &S() {
    return *g_services;
}

template <CrMsg Code>
void Post(UiPayload<Code> payload = {}) {
    FrSendUiMsg(Code, UiWord<Code>(payload), nullptr);
}

// Flattens campaign, sex and profession into one index, with profession running fastest. With 11
// professions, campaign 1, sex 1, profession 3 gives 22 + 11 + 3 = 36. Nothing is range checked
// here, so callers must pass values already within the table.
uint32_t LookIndex(uint32_t campaign, uint32_t sex, uint32_t profession) {
    return campaign * 2 * kCrProfessions + sex * kCrProfessions + profession;
}

bool RealProfession(uint32_t profession) {
    return profession >= 1 && profession <= 10;
}

// The colour choices that creation may draw at random: the indexes below
// the table's count whose record is flagged.
uint32_t Candidates(bool hair, uint32_t campaign, uint32_t sex, uint32_t profession, uint32_t out[32]) {
    // What goes into out is the choice index j, counted from the start of this campaign's and
    // profession's colours, while the flag is looked up by the absolute record first + j. The
    // result is at most 32 and can be 0, so a caller must test it before using it as a divisor.
    uint32_t count = 0;
    if (hair)
        ConstHairColorGet(campaign, sex, profession, &count);
    else
        ConstSkinColorGet(campaign, sex, profession, &count);
    const uint32_t first = hair ? ConstHairColorFirst(campaign, profession) : ConstSkinColorFirst(campaign, profession);
    uint32_t n = 0;
    for (uint32_t j = 0; j < count && n < 32; ++j) {
        const uint32_t flag = S().colourFlag(hair ? 1 : 0, first + j);
        if (flag & 1)
            out[n++] = j;
    }
    return n;
}

// Compares CrCanCreate at the start and the end of a scope and posts CR_MSG_CAN_CREATE if it
// flipped, on early returns too. Declare it before the first change to the context, or the old
// value is lost. The message carries no value: a listener asks CrCanCreate itself.
class CanCreateWatch {
public:
    explicit CanCreateWatch(const CrContext *cr) : m_cr(cr), m_before(CrCanCreate(cr)) {}
    ~CanCreateWatch() {
        if (CrCanCreate(m_cr) != m_before)
            Post<CR_MSG_CAN_CREATE>();
    }
    CanCreateWatch(const CanCreateWatch &) = delete;
    CanCreateWatch &operator=(const CanCreateWatch &) = delete;

private:
    const CrContext *m_cr;
    uint32_t m_before;
};

// One request may be unanswered at a time. The senders set the mark here, and the handlers of the
// server's answers (CrContextOnProfession, CrContextItemAdded, CrContextItemRemoved) take it off
// again.
void SetBusy(CrContext *cr) {
    ASSERTMSG(!cr->busy, "CrContext: a request while one is unanswered");
    cr->busy = 1;
}

// Called both on a step change and on a new profession, so the music starts whichever of the two
// comes last. In other steps, or with a profession outside 1..10, the current music is left alone.
void MusicRule(const CrContext *cr) {
    if (cr->step == 1 && RealProfession(cr->profession))
        S().music(kCrMusicKind, kCrProfessionMusic[cr->profession]);
}

// The pending choice is dropped first, so CrContextUpdate does not send the same profession a
// second time. A PvP character is requested with chapter 0, whatever chapter the context holds.
// cr->profession stays as it was until the server answers.
void SendProfession(CrContext *cr, uint32_t profession) {
    cr->pendingProfession = kCrProfessionNone;
    cr->lastProfessionTime = S().nowMs();
    SetBusy(cr);
    S().requestProfession(CrIsPvp(cr) ? 0 : cr->chapter, profession);
    // The new profession's starting items come in the colours chosen so far.
    for (uint32_t slot = 0; slot <= 6; ++slot)
        S().dyeEquipped(kCrSlotEquip[slot], cr->slotColour[slot].colour);
}

// A later choice replaces an earlier pending one, and each one restarts the waiting time. A player
// who clicks quickly through the professions therefore causes one request, for the last of them,
// once the clicking stops.
void MakeProfessionPending(CrContext *cr, uint32_t profession) {
    cr->pendingProfession = profession;
    cr->lastProfessionTime = S().nowMs();
}

// The path for a chapter change: it waits for an unanswered request but not for
// kCrProfessionGapMs, unlike CrSelectProfession.
void RequestProfession(CrContext *cr, uint32_t profession) {
    if (!cr->sent && !cr->busy)
        SendProfession(cr, profession);
    else
        MakeProfessionPending(cr, profession);
}

// The colour is read when the request goes out, so a slot that waited sends the newest choice and
// not the one that made it wait. The slot's in-flight bit stays set until an item for it is added
// or removed.
void SendSlotColour(CrContext *cr, uint32_t slot) {
    cr->inFlightSlots |= 1u << slot;
    cr->lastColourTime = S().nowMs();
    SetBusy(cr);
    S().dyeEquipped(kCrSlotEquip[slot], cr->slotColour[slot].colour);
    cr->slotColour[slot].change = 0;
}

void RequestColour(CrContext *cr, uint32_t slot) {
    // Slots 7 and 8 stand for no equipment: nothing to dye.
    if (kCrSlotEquip[slot] == kCrEquipNone)
        return;
    // A PvP character with nothing in this slot has nothing to dye. A waiting bit left behind
    // would keep CrCanCreate at 0, so it is cleared as well.
    if (!CrGetSlotItem(cr, slot) && CrIsPvp(cr)) {
        cr->pendingSlots &= ~(1u << slot);
        return;
    }
    const uint32_t now = S().nowMs();
    // The unsigned subtraction survives the clock's wrap: with now 5 and a last time of 0xFFFFFFF0
    // the difference is 21. Writing now to lastColourTime makes the gap count from the latest
    // choice, so dragging through colours sends the last one.
    if (cr->sent || cr->busy || now - cr->lastColourTime < kCrColourGapMs) {
        cr->pendingSlots |= 1u << slot;
        cr->lastColourTime = now;
        return;
    }
    SendSlotColour(cr, slot);
}

void ClearBusy(CrContext *cr) {
    cr->busy = 0;
}

}  // namespace

const CrServices &CrServicesGet() {
    return *g_services;
}

namespace {
// An item's kind is its data block's type byte; 0 for an unknown item.
uint32_t ProgramItemKind(uint32_t item) {
    const ItCliItemData *data = ItCliItemGetData(item);
    return data ? data->holdKind : 0;
}
void ProgramSound(uint32_t fileId) {
    UiPlaySound(FileIdName(fileId).name, 0);
}
// The first three controls have no default and stay null here; the item kind and the sound fall
// back to the functions above.
constexpr CrControls kNoControls = {nullptr, nullptr, nullptr, ProgramItemKind, ProgramSound};
CrControls g_controls = kNoControls;
}  // namespace

// The struct is copied, so the caller's may go away afterwards. Passing null puts the defaults
// back, and a struct without itemKind or sound gets those two filled in, so they can be called
// without a null check.
void CrSetControls(const CrControls *controls) {
    g_controls = controls ? *controls : kNoControls;
    if (!g_controls.itemKind)
        g_controls.itemKind = ProgramItemKind;
    if (!g_controls.sound)
        g_controls.sound = ProgramSound;
}
const CrControls &CrControlsGet() {
    return g_controls;
}

#if VD_TEST_BUILD
// Keeps the pointer and copies nothing, so the test's table must live until it is replaced. Null
// returns to the program's own services.
void CrSetServicesForTest(const CrServices *services) {
    g_services = services ? services : &kProgram;
}
#endif

// ---------------------------------------------------------------------------
// The word
// ---------------------------------------------------------------------------
uint32_t CrFieldGet(uint32_t word, uint32_t field) {
    ASSERT(field < kCrFieldCount);
    if (field >= kCrFieldCount)
        return 0;
    const FieldBits f = kFields[field];
    return (word >> f.shift) & ((1u << f.width) - 1);
}

// A value too wide for its field loses its upper bits and cannot spill into a neighbour: 17 put
// into a four-bit field is stored as 1. An unknown field returns the word unchanged.
uint32_t CrFieldPut(uint32_t word, uint32_t field, uint32_t value) {
    ASSERT(field < kCrFieldCount);
    if (field >= kCrFieldCount)
        return word;
    const FieldBits f = kFields[field];
    const uint32_t mask = ((1u << f.width) - 1) << f.shift;
    return (word & ~mask) | ((value << f.shift) & mask);
}

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------
CrContext *CrContextCreate(HFrame preGame) {
    auto *cr = new CrContext{};
    // CrSetStep ignores the step the context already holds, so the context starts on kCrStepNone
    // for the first real step to count as a change and be announced.
    cr->step = kCrStepNone;
    cr->pendingProfession = kCrProfessionNone;
    cr->profession = 1;
    cr->preGame = preGame;
    PrefSetFlag(kCrPrefCreating, 1);
    PrefSetFlag(kCrPrefFlag15, 0);
    PrefSetFlag(kCrPrefFlag16, 0);
    cr->sex = S().random() & 1;
    TextSetGender(cr->sex == 1);
    // A look is drawn for each campaign, sex and profession up front. Switching sex or profession
    // later just selects another entry, and the player's edits to the first are still there on the
    // way back.
    for (uint32_t c = 0; c < kCrCampaigns; ++c)
        for (uint32_t s = 0; s < 2; ++s)
            for (uint32_t p = 0; p < kCrProfessions; ++p)
                cr->looks[LookIndex(c, s, p)] = CrRandomAppearance(c, p, s);
    // One colour is drawn and given to all the slots, so the starting equipment matches.
    const uint32_t colour = ConstItemColorSlotMap(S().random() % kCrOfferedColours);
    for (CrSlotColour &slot : cr->slotColour)
        slot.colour = colour;
    return cr;
}

// The mode is stored before the step is set, so whoever hears the step message already reads the
// right answer from CrIsPvp. The flag is changed directly here, without a CR_MSG_FLAGS.
void CrContextEnterMode(CrContext *cr, uint32_t pvp) {
    if (pvp)
        cr->flags |= kCrFlagPvp;
    else
        cr->flags &= ~kCrFlagPvp;
    PrefSetFlag(kCrPrefPvp, pvp ? 1 : 0);
    CrSetStep(cr, 0);
}

void CrContextDestroy(CrContext *cr) {
    delete cr;
}

// ---------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------
uint32_t CrGetWord(const CrContext *cr) {
    return cr->looks[LookIndex(cr->campaign, cr->sex, cr->profession)];
}

uint32_t CrGetWordForSex(const CrContext *cr, uint32_t sex) {
    return cr->looks[LookIndex(cr->campaign, sex & 1, cr->profession)];
}

uint32_t CrGetField(const CrContext *cr, uint32_t field) {
    return CrFieldGet(CrGetWord(cr), field);
}

uint32_t CrGetSex(const CrContext *cr) {
    return cr->sex;
}

uint32_t CrGetProfession(const CrContext *cr) {
    return cr->profession;
}

uint32_t CrGetCampaign(const CrContext *cr) {
    return cr->campaign;
}

uint32_t CrGetChapter(const CrContext *cr) {
    return cr->chapter;
}

uint32_t CrGetStep(const CrContext *cr) {
    return cr->step;
}

HFrame CrGetPreGame(const CrContext *cr) {
    return cr->preGame;
}

uint32_t CrIsPvp(const CrContext *cr) {
    return (cr->flags & kCrFlagPvp) ? 1 : 0;
}

uint32_t CrGetFlags(const CrContext *cr, uint32_t mask) {
    return cr->flags & mask;
}

uint32_t CrGetSlotColour(const CrContext *cr, uint32_t slot) {
    ASSERT(slot < kCrSlots);
    return slot < kCrSlots ? cr->slotColour[slot].colour : 0;
}

// Asks the item client for what is worn now and does not read cr->slotItem, which serves to match
// removals in CrContextItemRemoved.
uint32_t CrGetSlotItem(const CrContext *, uint32_t slot) {
    ASSERT(slot < kCrSlots);
    if (slot >= kCrSlots || kCrSlotEquip[slot] == kCrEquipNone)
        return 0;
    return S().equippedItem(kCrSlotEquip[slot]);
}

// True while a colour waits to be sent or its answer is outstanding. The preview leaves such a
// slot as it is until the dyed item arrives. A slot out of range counts as not busy.
uint32_t CrSlotBusy(const CrContext *cr, uint32_t slot) {
    return slot < kCrSlots && ((cr->pendingSlots | cr->inFlightSlots) >> slot & 1) ? 1 : 0;
}

// A profession whose chapter is 0 can be picked in every chapter; another one needs its own
// chapter to be the chosen one.
uint32_t CrProfessionAvailable(const CrContext *cr, uint32_t profession) {
    if (profession >= kCrProfessions)
        return 0;
    const uint32_t chapter = ConstProfessionGetChapter(profession);
    return chapter == 0 || chapter == cr->chapter ? 1 : 0;
}

// A waiting colour or profession blocks creation just as an unanswered request does, since the
// character on the server does not yet match what the player chose.
uint32_t CrCanCreate(const CrContext *cr) {
    return cr->nameValid && !cr->busy && !cr->pendingSlots && cr->pendingProfession == kCrProfessionNone ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
void CrSetStep(CrContext *cr, uint32_t step) {
    ASSERT(step < kCrStepCount);
    if (step >= kCrStepCount || step == cr->step)
        return;
    cr->step = step;
    Post<CR_MSG_STEP>();
    MusicRule(cr);
}

// The appearance words are not touched: the sex is part of the looks index, so CrGetWord now
// returns the other sex's own look.
void CrSetSex(CrContext *cr, uint32_t sex) {
    sex &= 1;
    if (sex == cr->sex)
        return;
    cr->sex = sex;
    TextSetGender(sex == 1);
    Post<CR_MSG_SEX>();
}

void CrSetName(CrContext *cr, uint32_t valid) {
    CanCreateWatch watch(cr);
    cr->nameValid = valid;
}

uint32_t CrCampaignOf(const CrContext *cr, int32_t chapter) {
    ASSERT(chapter != 4);
    uint32_t campaign = 0;
    if (chapter == 0 || chapter == -1) {
        const uint32_t mask = CrIsPvp(cr) ? S().chapterMaskD() : S().chapterMask();
        // Bit i of the mask stands for chapter i, and the lowest one set from 1 to 5 wins. A mask
        // of 12 has bits 2 and 3 set, so i stops at 2 and the campaign is 1. With none of them set
        // it stays 0.
        for (uint32_t i = 1; i <= 5; ++i)
            if (mask >> i & 1) {
                campaign = i - 1;
                break;
            }
    } else if (chapter > 0) {
        campaign = uint32_t(chapter) - 1;
    }
    // The looks table holds campaigns 0..2 only.
    if (campaign >= kCrCampaigns) {
        LogPrintf(2, "CrContext: campaign %u of chapter %d is not a creation campaign", campaign, chapter);
        campaign = 0;
    }
    return campaign;
}

void CrSetChapter(CrContext *cr, uint32_t chapter) {
    CanCreateWatch watch(cr);
    cr->chapter = chapter;
    if (chapter != 0) {
        cr->campaign = CrCampaignOf(cr, int32_t(chapter));
        uint32_t &word = cr->looks[LookIndex(cr->campaign, cr->sex, cr->profession)];
        word = CrFieldPut(word, kCrFieldCampaign, cr->campaign);
        // cr->chapter must already be set, as CrProfessionAvailable compares against it. The
        // request goes out even when the profession stays the same, because it also tells the
        // server the chapter. A profession tied to another chapter falls back to 1.
        RequestProfession(cr, CrProfessionAvailable(cr, cr->profession) ? cr->profession : 1);
    } else {
        // With no chapter chosen, a waiting profession has nothing to belong to and is dropped;
        // the campaign and the looks stay as they were.
        cr->pendingProfession = kCrProfessionNone;
    }
    Post<CR_MSG_CHAPTER>(chapter);
}

void CrSetField(CrContext *cr, uint32_t field, uint32_t choice) {
    // Profession, campaign and sex also select the looks entry. Changing them here would leave a
    // word that disagrees with its own place in the table.
    const bool settable = field < kCrFieldCount && field != kCrFieldProfession && field != kCrFieldCampaign &&
                          field != kCrFieldSex;
    ASSERTMSG(settable, "CrSetField: a field the player does not choose");
    if (!settable)
        return;
    const uint32_t value = CrChoiceToValue(field, choice, CrGetField(cr, kCrFieldCampaign), cr->sex, cr->profession);
    uint32_t &word = cr->looks[LookIndex(cr->campaign, cr->sex, cr->profession)];
    // Compared after packing, so a choice that ends up as the same stored bits posts nothing and
    // does not make the preview send the word again.
    const uint32_t changed = CrFieldPut(word, field, value);
    if (changed == word)
        return;
    word = changed;
    Post<CR_MSG_APPEARANCE_FIELD>(field);
}

void CrSetFlags(CrContext *cr, uint32_t mask, uint32_t on) {
    const uint32_t before = cr->flags;
    cr->flags = on ? (cr->flags | mask) : (cr->flags & ~mask);
    if (cr->flags != before)
        Post<CR_MSG_FLAGS>();
}

void CrSelectProfession(CrContext *cr, uint32_t profession) {
    if (!RealProfession(profession))
        return;
    CanCreateWatch watch(cr);
    // Too early or while a request is out, the choice waits for CrContextUpdate. The watch then
    // reports that creation is blocked, because a pending profession makes CrCanCreate 0.
    if (cr->sent || cr->busy || S().nowMs() - cr->lastProfessionTime < kCrProfessionGapMs)
        MakeProfessionPending(cr, profession);
    else
        SendProfession(cr, profession);
}

void CrSetSlotColour(CrContext *cr, uint32_t slot, uint32_t colour) {
    ASSERT(slot < kCrSlots);
    if (slot >= kCrSlots || cr->slotColour[slot].colour == colour)
        return;
    CanCreateWatch watch(cr);
    cr->slotColour[slot].colour = colour;
    cr->slotColour[slot].change |= 1;
    RequestColour(cr, slot);
}

// The server's answer is what changes the profession. It is stored before the posts, so listeners
// read the new one, and the field message lets the preview see it without listening to
// CR_MSG_PROFESSION.
void CrContextOnProfession(CrContext *cr, uint32_t profession) {
    CanCreateWatch watch(cr);
    // The profession indexes the looks and the music: a server's value
    // outside them changes nothing but the unanswered request.
    if (!RealProfession(profession)) {
        LogPrintf(2, "CrContext: the server's profession %u is not one of 1..10", profession);
        ClearBusy(cr);
        return;
    }
    cr->profession = profession;
    Post<CR_MSG_PROFESSION>();
    Post<CR_MSG_APPEARANCE_FIELD>(kCrFieldProfession);
    ClearBusy(cr);
    MusicRule(cr);
}

void CrContextItemAdded(CrContext *cr, uint32_t item) {
    CanCreateWatch watch(cr);
    // Item 0 becomes kCrEquipNone, which skips the loop. Without that test in the loop,
    // kCrEquipNone would match the first slot that has no equipment.
    const uint32_t equip = item ? S().itemEquipSlot(item) : kCrEquipNone;
    for (uint32_t slot = 0; equip != kCrEquipNone && slot < kCrSlots; ++slot) {
        if (kCrSlotEquip[slot] != equip)
            continue;
        cr->slotItem[slot] = item;
        // The bit goes before the post: the preview asks CrSlotBusy when it hears the message and
        // would skip the slot if it were still in flight.
        cr->inFlightSlots &= ~(1u << slot);
        Post<CR_MSG_SLOT_ITEM>(slot);
        break;
    }
    ClearBusy(cr);
}

void CrContextItemRemoved(CrContext *cr, uint32_t item) {
    CanCreateWatch watch(cr);
    // Matched by the id remembered in slotItem, so the item client need not be asked about an item
    // that is going away. Item 0 is refused first, because empty slots hold 0 and would match it.
    for (uint32_t slot = 0; item && slot < kCrSlots; ++slot) {
        if (cr->slotItem[slot] != item)
            continue;
        cr->slotItem[slot] = 0;
        cr->inFlightSlots &= ~(1u << slot);
        Post<CR_MSG_SLOT_ITEM>(slot);
        break;
    }
    ClearBusy(cr);
}

// From here on CrContextUpdate sends nothing, and new profession or colour choices are merely
// parked as pending.
void CrMarkSent(CrContext *cr) {
    cr->sent = 1;
}

// Sends at most one request per call and returns 1 if it did. A pending profession goes first and
// holds back the colours even while its own gap runs. Colours then follow lowest slot first, and
// as SendSlotColour stamps the time, two of them are at least kCrColourGapMs apart.
uint32_t CrContextUpdate(CrContext *cr) {
    if (cr->sent || cr->busy)
        return 0;
    CanCreateWatch watch(cr);
    const uint32_t now = S().nowMs();
    if (cr->pendingProfession != kCrProfessionNone) {
        if (now - cr->lastProfessionTime < kCrProfessionGapMs)
            return 0;
        SendProfession(cr, cr->pendingProfession);
        return 1;
    }
    if (!cr->pendingSlots || now - cr->lastColourTime < kCrColourGapMs)
        return 0;
    for (uint32_t slot = 0; slot < kCrSlots; ++slot) {
        if (!(cr->pendingSlots >> slot & 1))
            continue;
        cr->pendingSlots &= ~(1u << slot);
        SendSlotColour(cr, slot);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The appearance data
// ---------------------------------------------------------------------------
uint32_t CrRandomAppearance(uint32_t campaign, uint32_t profession, uint32_t sex) {
    if (campaign >= kCrCampaigns || profession >= kCrProfessions || sex > 1)
        return 0;
    // The style kind is picked by sex: faces are 11 for sex 0 and 10 for sex 1, hair styles 13 and
    // 12. CrChoiceCount uses the same numbers, so change both together.
    const uint32_t faces = S().styleCount(11 - sex, campaign, profession);
    const uint32_t styles = S().styleCount(13 - sex, campaign, profession);
    uint32_t hair[32], skin[32];
    const uint32_t hairCount = Candidates(true, campaign, sex, profession, hair);
    const uint32_t skinCount = Candidates(false, campaign, sex, profession, skin);
    // The counts are divisors below, so one empty list makes the whole word 0 instead of a
    // division by zero.
    if (!faces || !styles || !hairCount || !skinCount)
        return 0;
    const uint32_t face = S().random() % faces;
    const uint32_t style = S().random() % styles;
    const uint32_t hairColour = hair[S().random() % hairCount];
    const uint32_t skinColour = skin[S().random() % skinCount];
    // Gives -8 to 7 in unsigned arithmetic. A draw of 5 becomes -3, that is 0xFFFFFFFD, and
    // CrFieldPut keeps the low bits that fit the field.
    const uint32_t height = (S().random() & 15) - 8;
    uint32_t word = 0;
    word = CrFieldPut(word, kCrFieldHeight, height);
    word = CrFieldPut(word, kCrFieldSkinColour, CrChoiceToValue(kCrFieldSkinColour, skinColour, campaign, sex, profession));
    word = CrFieldPut(word, kCrFieldHairColour, CrChoiceToValue(kCrFieldHairColour, hairColour, campaign, sex, profession));
    word = CrFieldPut(word, kCrFieldHairStyle, CrChoiceToValue(kCrFieldHairStyle, style, campaign, sex, profession));
    word = CrFieldPut(word, kCrFieldFace, CrChoiceToValue(kCrFieldFace, face, campaign, sex, profession));
    word = CrFieldPut(word, kCrFieldCampaign, campaign);
    word = CrFieldPut(word, kCrFieldProfession, profession);
    word = CrFieldPut(word, kCrFieldSex, sex);
    return word;
}

// For colours this is the full table, including records without the flag that Candidates asks for:
// the player may pick colours that the random draw leaves out. Fields without a list give 0.
uint32_t CrChoiceCount(uint32_t field, uint32_t campaign, uint32_t sex, uint32_t profession) {
    if (campaign >= kCrCampaigns || sex > 1 || profession >= kCrProfessions)
        return 0;
    uint32_t count = 0;
    switch (field) {
    case kCrFieldFace:
        return S().styleCount(11 - sex, campaign, profession);
    case kCrFieldHairStyle:
        return S().styleCount(13 - sex, campaign, profession);
    case kCrFieldHairColour:
        ConstHairColorGet(campaign, sex, profession, &count);
        return count;
    case kCrFieldSkinColour:
        ConstSkinColorGet(campaign, sex, profession, &count);
        return count;
    default:
        return 0;
    }
}

namespace {
// The constants' feature of a picker's field (their counts and globals).
uint32_t ConstFeature(uint32_t field) {
    return field == kCrFieldSkinColour ? 7 : field;
}
// The later campaigns' values come from the constants, which know real
// professions and their own counts only: outside them a choice stands for
// itself.
bool Mapped(uint32_t field, uint32_t choice, uint32_t campaign, uint32_t sex, uint32_t profession) {
    return campaign != 0 && campaign < kCrCampaigns && RealProfession(profession) && sex <= 1 &&
           choice < ConstCharGetStyleCount(ConstFeature(field), campaign, profession, sex);
}
}  // namespace

uint32_t CrChoiceToValue(uint32_t field, uint32_t choice, uint32_t campaign, uint32_t sex, uint32_t profession) {
    switch (field) {
    case kCrFieldHairStyle:
        return Mapped(field, choice, campaign, sex, profession)
                   ? ConstCharFeature2ToGlobal(choice, campaign, profession, sex)
                   : choice;
    case kCrFieldFace: {
        if (campaign == 0 || campaign >= kCrCampaigns || !RealProfession(profession) || sex > 1)
            return choice;
        // Faces are numbered through the campaigns, each after the ones before. If campaign 0 has
        // 8 faces and campaign 1 has 5, choice 3 is stored as 11 in campaign 1 and as 16 in
        // campaign 2.
        uint32_t value = choice + ConstCharGetStyleCount(0, 0, profession, sex);
        if (campaign == 2)
            value += ConstCharGetStyleCount(0, 1, profession, sex);
        return value;
    }
    case kCrFieldHairColour:
        // The conversion to a global colour takes no sex, so the count that limits the choice is
        // always taken for sex 0.
        return Mapped(field, choice, campaign, 0, profession) ? ConstCharHairColorToGlobal(choice, campaign, profession)
                                                              : choice;
    case kCrFieldSkinColour:
        return Mapped(field, choice, campaign, 0, profession) ? ConstCharSkinColorToGlobal(choice, campaign, profession)
                                                              : choice;
    default:
        return choice;
    }
}

// The way back from CrChoiceToValue. Hair styles and colours are found by converting each choice
// until one matches; a value that none produces is returned unchanged, so a result can lie outside
// the choices.
uint32_t CrValueToChoice(uint32_t field, uint32_t value, uint32_t campaign, uint32_t sex, uint32_t profession) {
    if (campaign >= kCrCampaigns || !RealProfession(profession) || sex > 1)
        return value;
    switch (field) {
    case kCrFieldHairStyle: {
        const uint32_t count = ConstCharGetStyleCount(2, campaign, profession, sex);
        for (uint32_t i = 0; i < count; ++i)
            if (CrChoiceToValue(field, i, campaign, sex, profession) == value)
                return i;
        return value;
    }
    case kCrFieldFace: {
        const uint32_t e = ConstCharGetStyleCount(0, 0, profession, sex);
        const uint32_t f = ConstCharGetStyleCount(0, 1, profession, sex);
        const uint32_t g = ConstCharGetStyleCount(0, 2, profession, sex);
        // The value's range alone tells which campaign's faces it belongs to; the campaign
        // argument is not used for that. With counts 8, 5 and 6, value 11 gives 3, and 16 gives 16
        // - 8 - 5 = 3 too.
        if (value >= e && value < e + f)
            return value - e;
        if (value >= e + f && value < e + f + g)
            return value - e - f;
        return value;
    }
    case kCrFieldHairColour:
    case kCrFieldSkinColour: {
        if (campaign == 0)
            return value;
        const uint32_t count = ConstCharGetStyleCount(ConstFeature(field), campaign, profession, sex);
        for (uint32_t i = 0; i < count; ++i)
            if (CrChoiceToValue(field, i, campaign, sex, profession) == value)
                return i;
        return value;
    }
    default:
        return value;
    }
}
