// Game constants and the built-in messages that exist before any data file.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/files/File.h"

inline constexpr uint32_t kConstTxtEmbCount = 72;

// The built-in message id in the user's language. The column is chosen on
// every call from the code-page class and the user's language, so a change of
// the locale shows at the next call. Every column is UTF-8, the narrow code
// page of this program. REQUIRES: id < 72.
const char *ConstTxtEmbGet(uint32_t id);


// The secured text ids (whose stored strings are enciphered), one bit per
// text id 0..100,297: bit n mod 32 of word n / 32.
inline constexpr uint32_t kConstTextSecuredIdCount = 100298;
inline constexpr uint32_t kConstTextSecuredWordCount = (kConstTextSecuredIdCount + 31) / 32;
const uint32_t *ConstTextGetSecuredIds();

// ---------------------------------------------------------------------------
// Text set-up: the text string files of every language row and the secured
// ids above; the UI's fonts, character ranges and text styles; the
// agreement documents of the login regions.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstTextLanguageRows = 18;
inline constexpr uint32_t kConstTextFilesPerRow = 99;
// The row's 99 file names (file k holds text ids k x 1,024 .. + 1,023); null
// where no file is supplied; rows 11..16 hold none. REQUIRES: row < 18.
const FileName *ConstTextGetLanguageFiles(uint32_t row);

// The UI fonts, and the text styles below, by the names of the interface.
enum class UiFont : uint32_t {
    BODY,
    BODY_EMPHASIS,
    TITLEBAR,
    HEADER_1,
    HEADER_2,
    CINECAPTION,
    BANNER_SUB,
    BANNER,
};
inline constexpr uint32_t kConstFontCount = 120;
inline constexpr uint32_t kConstFontRangeCount = 13;
inline constexpr uint32_t kConstFontsPerSetting = 8;
inline constexpr uint32_t kConstFontSettings = 3;
// One font at one size setting (the UiScale preference) for one language
// (0, 1, 6, 7 or 8: the languages whose fonts differ). flag is kept by the
// UI with the realised font (set only for the Korean TITLEBAR); files: the
// typeface of each character range, null where the UI's fallbacks draw it.
struct FontDef {
    uint32_t language;
    uint32_t setting;
    uint32_t font;
    uint32_t flag;
    uint32_t size1;
    uint32_t size2;  // never 0
    FileName files[kConstFontRangeCount];
};
// A character range [first, end).
struct FontRange {
    uint32_t first;
    uint32_t end;
};
// REQUIRES: index < 120. Index: language (in the order 0, 1, 6, 7, 8) x 24 +
// setting x 8 + font.
const FontDef *ConstFontGet(uint32_t index);
const FontRange *ConstFontGetRanges();

enum class UiTextStyle : uint32_t {
    BODY,
    BODY_EMPHASIS,
    BODY_DEEMPHASIS,
    CONTROL,
    CONTROL_DISABLED,
    CONTROL_HIGHLIGHT,
    TITLEBAR,
    HEADER_1,
    HEADER_2,
    BANNER_SUB,
    BANNER,
    CINECAPTION,
};
inline constexpr uint32_t kConstTextStyleCount = 15;
// Effects of the UI text layer.
inline constexpr uint32_t kTextEffectBold = 1;
inline constexpr uint32_t kTextEffectHotkey = 2;
inline constexpr uint32_t kTextEffectInverse = 4;
inline constexpr uint32_t kTextEffectOutline = 8;
inline constexpr uint32_t kTextEffectShadow = 16;
inline constexpr uint32_t kTextEffectInverseShadow = 32;
inline constexpr uint32_t kTextEffectSoftShadow = 64;
inline constexpr uint32_t kTextEffectStrikeout = 128;
inline constexpr uint32_t kTextEffectUnderline = 256;
struct TextStyleDef {
    uint32_t style;  // equal to the row
    uint32_t font;
    uint32_t effects;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    const char16_t *name;  // null for most
};
// REQUIRES: style < 15.
const TextStyleDef *ConstTxtStyleGet(uint32_t style);
// The colour the UI registers: alpha 255, red, green, blue from the most
// significant byte down.
uint32_t ConstTxtStyleColor(const TextStyleDef *style);

inline constexpr uint32_t kConstEulaRegionCount = 7;
inline constexpr uint32_t kConstEulaLanguageCount = 11;
struct EulaDef {
    uint32_t region;   // equal to the row
    uint32_t version;  // 0: nothing to accept
    FileName files[kConstEulaLanguageCount];  // by Language 0..10
};
// REQUIRES: region < 7.
const EulaDef *ConstEulaGet(uint32_t region);
// Whether the agreement screen opens at login for an account of the region
// (-1: none given) whose login data holds acceptedVersion.
uint32_t ConstEulaScreenDue(uint32_t region, uint32_t acceptedVersion);
// The agreement text in the text language (language 0's for 11 and up).
FileName ConstEulaFile(const EulaDef *eula, uint32_t language);

// ---------------------------------------------------------------------------
// The constant tables. Accessors return pointers into read-only tables that
// live for the whole run, or copies of values. An index past a table is a
// failed assertion unless an accessor says otherwise. Text ids name texts of
// the text string files; 100298 is the empty text; archive file id 0 is none.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstTextNone = 100298;
inline constexpr uint32_t kConstCampaignCount = 6;
inline constexpr uint32_t kConstProfessionCount = 11;  // 0 = none, 1..10
inline constexpr uint32_t kConstAttribCount = 51;      // also "no attribute"
inline constexpr uint32_t kConstTitleCount = 48;       // also "no title"
inline constexpr uint32_t kConstHeroCount = 38;
inline constexpr uint32_t kConstCountryCount = 196;

// Campaigns 0..5.
uint32_t ConstChapterGetTitleId(uint32_t campaign);
uint32_t ConstChapterGetShortNameId(uint32_t campaign);
uint32_t ConstChapterGetNameId(uint32_t campaign);
// The name on a campaign's card in character creation: the campaign's name.
uint32_t ConstChapterGetCardNameId(uint32_t campaign);
// The map a campaign's characters start on (877: none).
uint32_t ConstChapterGetStartMap(uint32_t campaign);

// Professions 0..10.
uint32_t ConstProfessionGetNameId(uint32_t profession);
uint32_t ConstProfessionGetAltNameId(uint32_t profession);
uint32_t ConstProfessionGetThirdNameId(uint32_t profession);
uint32_t ConstProfessionGetChapter(uint32_t profession);
// The label on a profession's card in character creation.
uint32_t ConstProfessionGetLabelId(uint32_t profession);

// Profession 11 owns the attributes of no profession.
struct AttributeDef {
    uint32_t profession;
    uint32_t index;
    uint32_t nameId;
    uint32_t descriptionId;
    uint32_t primary;
};

// Attributes 0..50.
uint32_t ConstAttribGetProfession(uint32_t attribute);
uint32_t ConstAttribGetNameId(uint32_t attribute);
uint32_t ConstAttribGetDescriptionId(uint32_t attribute);
uint32_t ConstAttribIsPrimary(uint32_t attribute);
// The next attribute of the profession in the profession's own order, or 51
// when there is none; *cursor = 0 starts an enumeration.
uint32_t ConstAttribNextOfProfession(uint32_t profession, uint32_t *cursor);

struct TitleDef {
    uint32_t index;
    uint32_t nameId;
};
const TitleDef *ConstTitleGet(uint32_t title);  // 0..47

struct HeroDef {
    uint32_t index;
    uint32_t unlockCost;  // compared with the account's hero points
    uint32_t modelFile;   // archive file id, not read
    uint32_t nameId;
    uint32_t secondTextId;  // not read
    uint32_t descriptionId;
};
const HeroDef *ConstGetHero(uint32_t hero);  // 0..37

// The item name builder's word lists: A 0..8, B and C 0..13, D and E 0..11.
uint32_t ConstCharGetItemWordA(uint32_t index);
uint32_t ConstCharGetItemWordB(uint32_t index);
uint32_t ConstCharGetItemWordC(uint32_t index);
uint32_t ConstCharGetItemWordD(uint32_t index);
uint32_t ConstCharGetItemWordE(uint32_t index);
uint32_t ConstCharGetMapText(uint32_t index);         // 0..3
uint32_t ConstCharGetRewardKindText(uint32_t kind);   // 1..3
// The name text of faction 0..3. REQUIRES: faction < 4.
uint32_t ConstCharFactionText(uint32_t faction);
// The mercenary roster's type map: never asserts; unknown types give 38.
uint32_t ConstCharTypeMap(uint32_t type);
// 1 for the two model tags whose agents are treated apart, else 0.
uint32_t ConstIsSpecialModelTag(uint32_t tag);

// The two-letter code (UTF-16), or null for 196 and beyond (no assertion).
const char16_t *ConstGetCountryCode(uint32_t country);
// The name as an encoded text string in the current context's buffer pool
// (valid until its next TextBufferReleaseAll), or null for 196 and beyond.
const char16_t *ConstGetCountryName(uint32_t country);

// Visual effects.
inline constexpr uint32_t kConstEffectCount = 2077;  // also "no effect"
inline constexpr uint32_t kConstAuraCount = 44;      // also "no aura"
inline constexpr uint32_t kConstGlowCount = 11;
inline constexpr uint32_t kConstNpcBangCount = 8;
inline constexpr uint32_t kConstStreakCount = 12;

struct EffectDef {
    uint32_t index;
    uint32_t modelFile;
    uint32_t alternateFile;  // used instead when set and alternate art is on
    uint32_t reserved;
};
struct AuraDef {
    uint32_t index;
    uint32_t modelFile;
    uint32_t reserved;
};
struct GlowDef {
    uint32_t index;
    uint8_t red;  // each / 255, alpha 1
    uint8_t green;
    uint8_t blue;
    uint8_t reserved;
};
struct NpcBangDef {
    uint32_t index;
    uint32_t normalFile;
    uint32_t fileA;  // characters with flag 0x40
    uint32_t fileB;  // characters with flag 0x80 and not 0x40
};
struct StreakDef {
    uint32_t length;
    float width;
    uint32_t textureFile;  // 0: the plain texture of kConstStreakPlainColor
    uint32_t word;         // only the top byte is read: n = word >> 24
};
// Red 64, green 64, blue 192, alpha 255, as bytes in that order.
inline constexpr uint8_t kConstStreakPlainColor[4] = {64, 64, 192, 255};

const EffectDef *ConstGetEffect(uint32_t effect);
const AuraDef *ConstGetAura(uint32_t aura);
const GlowDef *ConstGetGlow(uint32_t glow);
const NpcBangDef *ConstGetNpcBang(uint32_t kind);
const StreakDef *ConstGetStreak(uint32_t kind);

// Skills.
inline constexpr uint32_t kConstSkillCount = 3422;  // also "no skill"
inline constexpr uint32_t kConstSkillFlagUpkeep = 0x1;
inline constexpr uint32_t kConstSkillFlagElite = 0x4;
inline constexpr uint32_t kConstSkillFlagRepeatable = 0x10;
inline constexpr uint32_t kConstSkillFlagRestricted = 0x80000;
inline constexpr uint32_t kConstSkillFlagAlternate = 1u << 22;
inline constexpr uint32_t kConstSkillFlagKeepsMovement = 1u << 23;
inline constexpr uint32_t kConstSkillFlagRestricted2 = 1u << 25;

struct SkillDef {
    uint32_t id;
    uint32_t campaign;
    uint32_t type;
    uint32_t flags;
    uint32_t stateBits;
    uint32_t attackBits;
    uint8_t profession;
    uint8_t attribute;  // 51 = none
    uint8_t title;      // 48 = none
    uint32_t variant;   // 3422 = none
    uint8_t attackKind;
    uint8_t targetKind;
    uint8_t availability;
    uint8_t upkeepValue;
    uint8_t energyCode;  // ConstSkillStatValue
    uint8_t sacrifice;
    uint16_t adrenaline;
    float activation;
    uint32_t scale3[2];
    uint32_t recharge;
    uint32_t attackAnimation[2];
    uint32_t scale1[2];
    uint32_t scale2[2];
    uint32_t effects[6];  // 2077 = none
    uint32_t icon;
    uint32_t iconAlternate;
    uint32_t nameId;
    uint32_t descriptionAltId;
    uint32_t descriptionId;
};

const SkillDef *ConstGetSkill(uint32_t skill);  // REQUIRES: skill < 3422
// The value of a cost code 0..18 (18 -> -1).
const int32_t *ConstSkillStatValue(uint32_t code);
// The number at a rank between the values at rank 0 and rank 15, never below 0.
int32_t ConstSkillScale(uint32_t rank, int32_t rank0, int32_t rank15);
uint32_t ConstSkillTypeKeepsMovement(uint32_t type);
// Bit i set for each bar slot 0..7 whose skill conflicts with placing skill
// into slot targetSlot.
uint32_t ConstSkillBarConflicts(uint32_t skill, uint32_t targetSlot, const uint32_t bar[8]);

// Maps and world-map pages.
inline constexpr uint32_t kConstMissionCount = 877;  // also "no map"
inline constexpr uint32_t kConstWorldMapPageCount = 7;
inline constexpr uint32_t kConstWorldCount = 9;

struct MissionDef {
    uint32_t campaign;
    uint32_t world;
    uint32_t region;
    uint32_t type;
    uint32_t flags;
    uint32_t imageFile;
    uint32_t partyMin;
    uint32_t partySize;
    uint32_t partyExtra;
    uint32_t partyLimit2;
    uint32_t progressNeeded;
    uint32_t worldState;
    uint32_t levelMin;
    uint32_t levelMax;
    uint32_t unlockBit;
    uint32_t parentMap;  // 877 = none
    int32_t iconX;
    int32_t iconY;
    uint32_t rect[4];   // left, top, right, bottom
    uint32_t rect2[4];  // 0 when absent
    uint32_t overviewFile;
    uint32_t unread[2];
    uint32_t nameId;
    uint32_t descriptionId;
};
static_assert(sizeof(MissionDef) == 31 * 4, "31 words");

struct MissionCampaignDef {
    uint32_t firstMap;  // 877 = none
};

struct WorldDef {
    uint32_t unread;
    uint32_t columns0;
    uint32_t rows0;
    uint32_t columns1;
    uint32_t rows1;
    uint32_t tileSize;
    uint32_t columns2;
    uint32_t rows2;
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};

struct WorldMapCell {
    uint32_t x;
    uint32_t y;
};

const MissionDef *ConstGetMission(uint32_t map);  // REQUIRES: map < 877
const MissionCampaignDef *ConstMissionGetCampaign(uint32_t campaign);
// The page's ascending map list (page 0..6).
const uint32_t *ConstMissionGetWorldMaps(uint32_t page, uint32_t *count);
const WorldDef *ConstWorldGetRow(uint32_t page);  // 0..8
// The tile image's archive pseudo name at zoom level 0, 1 or 2, or null where
// the page has no image; pages 7 and 8 always give null.
const char16_t *ConstWorldMapGetTile(uint32_t page, WorldMapCell cell);
const char16_t *ConstWorldMapGetTile1(uint32_t page, WorldMapCell cell);
const char16_t *ConstWorldMapGetTile2(uint32_t page, WorldMapCell cell);
uint32_t ConstIsSealedDeckMap(uint32_t map);
uint32_t ConstIsAllSkillsMap(uint32_t map);

// Sealed decks (professions 1..10; Build also takes 0 = none, 11 = all).
uint32_t ConstSealedDeckEliteCount(uint32_t kind, uint32_t profession);
uint32_t ConstSealedDeckOtherCount(uint32_t kind, uint32_t profession);
void ConstSealedDeckBuild(CArray<uint32_t> *out, uint32_t seed, uint32_t kind, uint32_t profession,
                          uint32_t elitesExcluded);
uint32_t ConstSealedDeckHas(uint32_t skill, uint32_t seed, uint32_t profession, uint32_t elite);

// ---------------------------------------------------------------------------
// The store's products, the PvP item tables, the credits, feats, tabard images
// and weekly rotations, the account, promotion, tournament, observer, guild
// and state tables, the download manifests and the music contexts.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstStoreProductCount = 100;
inline constexpr uint32_t kConstStoreGroupCount = 2;
inline constexpr uint32_t kConstStoreImageCount = 4;

struct StoreProduct {
    uint32_t index;   // equal to the product id
    uint8_t group;        // 0 or 1
    uint8_t maxQuantity;  // the most units one account may hold
    uint8_t unread[2];
    uint32_t variant;  // 0: offered everywhere; 1..6: only where the store variant equals it
    uint32_t nameId;
    uint32_t unreadTextId1;
    uint32_t imageLayout;  // 0..3: 1 wide 1024 x 128, 3 square 128 x 128
    uint32_t unreadTextId2;
    uint32_t images[kConstStoreImageCount];  // archive file ids, 0 = none
};
static_assert(sizeof(StoreProduct) == 11 * 4, "eleven words");

const StoreProduct *ConstGetStoreItem(uint32_t product);  // REQUIRES: product < 100
// The products of a group in the order the store lists them: *first .. *last,
// both inclusive. REQUIRES: group < 2.
void ConstStoreGetGroup(uint32_t group, const StoreProduct *const **first, const StoreProduct *const **last);
// The store variant 1..6 of a login region and a text language.
uint32_t ConstStoreGetVariant(uint32_t region, uint32_t language);

// Modifier words, shared with the item system.
constexpr uint32_t ConstModifierId(uint32_t word) {
    return word >> 20 & 0x3FF;
}
constexpr uint32_t ConstModifierValue1(uint32_t word) {
    return word >> 8 & 0x3FF;
}
constexpr uint32_t ConstModifierValue2(uint32_t word) {
    return word & 0xFF;
}
constexpr uint32_t ConstModifierWord(uint32_t id, uint32_t value1, uint32_t value2) {
    return (id & 0x3FF) << 20 | (value1 & 0x3FF) << 8 | (value2 & 0xFF);
}

inline constexpr uint32_t kConstPvpItemCount = 390;
inline constexpr uint32_t kConstPvpUpgradeCount = 340;
inline constexpr uint32_t kConstItemTypeNone = 46;
inline constexpr uint32_t kConstProfessionAny = 11;

struct PvpItemDef {
    uint32_t modelFile;
    uint32_t nameId;
    uint32_t itemType;   // 0..46
    uint32_t slotClass;  // 0..3, a bit number
    uint32_t flags;
    uint32_t kindBits;
    uint32_t profession;  // 1..10, 11 = any (0 on empty rows)
    uint32_t sortKey;     // unique, 10009 upward (0 on empty rows)
    uint32_t modifierCount;
    const uint32_t *modifiers;
};
struct PvpUpgradeDef {
    uint32_t modelFile;
    uint32_t nameId;
    uint32_t itemType;    // 2..46
    uint32_t dye;         // 0..33
    uint32_t profession;  // 1..10, 11 = any (0 on empty rows)
    uint32_t slotClass;   // 0..3, 0 = fits every item
    uint32_t flags;
    uint32_t modifierCount;
    const uint32_t *modifiers;
};

const PvpItemDef *ConstGetPvpItem(uint32_t item);           // REQUIRES: item < 390
const PvpUpgradeDef *ConstGetPvpUpgrade(uint32_t upgrade);  // REQUIRES: upgrade < 340
// Whether the upgrade fits the item: its slot class is 0 or its bit is among
// the classes the item accepts.
uint32_t ConstPvpUpgradeFits(const PvpItemDef *item, const PvpUpgradeDef *upgrade);
// The attribute (51 = none) and rank an upgrade requires: the first modifier
// of id 0x279, else the last of id 1, else attribute 51 and rank 0. Returns 1
// when a 0x279 modifier decided.
uint32_t ConstPvpUpgradeGetRequirement(const PvpUpgradeDef *upgrade, uint32_t *attribute, uint32_t *rank);

inline constexpr uint32_t kConstCreditsCount = 209;
struct CreditsEntry {
    uint32_t category;  // 2, 3 or 4
    uint32_t headingId;
    uint32_t subHeadingId;
    uint32_t line1Id;
    uint32_t line2Id;
};
// The next entry of the category, or null when there is none (the cursor is
// then left where it stands). *cursor = 0 starts an enumeration.
const CreditsEntry *ConstCreditsNext(uint32_t category, uint32_t *cursor);

inline constexpr uint32_t kConstFeatCount = 13;
struct FeatDef {
    uint32_t descriptionId;
};
const FeatDef *ConstFeatGet(uint32_t feat);  // REQUIRES: feat < 13

// Tabard images; an index at or past a table's count gives its entry 0.
struct TabardShapeFiles {
    uint32_t shape;
    uint32_t trim;  // drawn only when the tabard has a trim
};
uint32_t ConstTabardGetEmblemFile(uint32_t index);
uint32_t ConstTabardEmblemCount();
const TabardShapeFiles *ConstTabardGetShapeFiles(uint32_t index);
uint32_t ConstTabardShapeCount();
uint32_t ConstTabardGetPatternFile(uint32_t index);
uint32_t ConstTabardPatternCount();

// The news screen's two weekly rotations, which advance every Monday at 15:00
// UTC.
uint32_t ConstWeeklyRotationA();
uint32_t ConstWeeklyRotationB();

inline constexpr uint32_t kConstAccountTypeCount = 132;
uint32_t ConstAccountGetTypeNameId(uint32_t type);  // REQUIRES: type < 132

// Promotions: tiers 0..9; kinds are numbers the promotion carries (78..97
// have their own texts).
inline constexpr uint32_t kConstPromotionTierCount = 10;
uint32_t ConstPromotionGetHeadingId(uint32_t kind);
uint32_t ConstPromotionGetSecondHeadingId(uint32_t kind);
uint32_t ConstPromotionGetThirdHeadingId(uint32_t kind);
uint32_t ConstPromotionGetNumber(uint32_t tier);  // REQUIRES: tier < 10
uint32_t ConstPromotionGetExtraNumber(uint32_t kind);
uint32_t ConstPromotionGetRowText(uint32_t tier, uint32_t kind);  // REQUIRES: tier < 10
// REQUIRES: tier < 10, unless the kind names its own row name.
uint32_t ConstPromotionGetRowName(uint32_t tier, uint32_t kind);

// The stage text of a tournament record (the mission client's 32-bit words:
// word 9 the first number, word 10 the stage, word 11 the second number) as an
// encoded string in the current context's buffer pool.
inline constexpr uint32_t kConstTournamentWordNumber1 = 9;
inline constexpr uint32_t kConstTournamentWordStage = 10;
inline constexpr uint32_t kConstTournamentWordNumber2 = 11;
const char16_t *ConstTournamentFormatStage(const uint32_t *record);
inline constexpr uint32_t kConstTournamentCount = 32;
uint32_t ConstTournamentGetNameId(uint32_t index);  // REQUIRES: index < 32

inline constexpr uint32_t kConstObserveMatchCount = 10;
uint32_t ConstObserveGetMatchNameId(uint32_t index);  // REQUIRES: index < 10
// Every game type answers: those without a name give 100298.
uint32_t ConstObserveGetTypeNameId(uint32_t type);

inline constexpr uint32_t kConstGuildServiceCount = 15;
// REQUIRES: service < 15.
void ConstGuildGetServicePrice(uint32_t service, uint32_t *price, uint32_t *second);

// The states of the billing address form: null from 61 on (no assertion).
inline constexpr uint32_t kConstStateCount = 61;
// The name as an encoded text string in the current context's buffer pool.
const char16_t *ConstGetStateName(uint32_t index);
const char16_t *ConstGetStateCode(uint32_t index);

// Download manifests: ascending archive file ids without repeats.
inline constexpr uint32_t kConstManifestCount = 3;
// REQUIRES: manifest < 3 (past a failed check, manifest 2 is answered).
const uint32_t *ConstManifestGet(uint32_t manifest, uint32_t *count);
// The archive file id under which this build of the program is published.
uint32_t ConstManifestGetVersion();

// The music contexts the game server selects; REQUIRES: index < 23 (the
// callers drop other indexes), not checked.
inline constexpr uint32_t kConstMusicContextCount = 23;
void ConstGetMusicContext(uint32_t index, uint32_t *kind, uint32_t *contextId);

// One log line per table whose rows are not all supplied.
void ConstLogIncompleteTables();

// ---------------------------------------------------------------------------
// Items: dye names, item name parts, item kinds, crafting recipes, books and
// the equipment of the character creation preview.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstDyeColorCount = 14;      // names 0..13; records 1..13
inline constexpr uint32_t kConstDyeVariantCount = 50;
inline constexpr uint32_t kConstItemNamePartCount = 549;
inline constexpr uint32_t kConstItemModifierTextCount = 354;
inline constexpr uint32_t kConstItemKindCount = 41;      // kinds 0..40; 41 sorts last
inline constexpr uint32_t kConstItemKindSortLast = 41;
inline constexpr uint32_t kConstItemKindNoSort = 0x2;    // ItemKindDef::flags
inline constexpr uint32_t kConstRecipeCount = 1498;
inline constexpr uint32_t kConstBookCount = 33;
inline constexpr uint32_t kConstBookEmpty = 33;          // BookDef::index of an empty row
inline constexpr uint32_t kConstCraftNoLimit = 0xFFFFFFFF;

struct ItemKindDef {
    uint32_t nameId;
    uint32_t flags;  // bit 0: tooltip text 2458, else 2457; kConstItemKindNoSort
    uint32_t sortPosition;  // 0..37
};
struct CraftMaterial {
    uint32_t kind;
    uint32_t quantity;  // per item
    float unread[2];
};
struct CraftRecipe {
    float value;  // carried, not read
    uint32_t goldCost;    // per item; 0 = none
    uint32_t pointsCost;  // per item, in account attribute 13; 0 = none
    uint32_t materialCount;
    const CraftMaterial *materials;
};
struct BookPage {
    int32_t key;  // -1 = none
    uint32_t number;  // from 0
    uint32_t kind;    // 0..7
    uint32_t imageFile;
};
struct BookDef {
    uint32_t index;  // kConstBookEmpty on an empty row
    uint32_t kind;   // 0..4 (4 on empty rows)
    uint32_t flags;  // 0..3
    uint32_t titleId;
    uint32_t imageFile;
    uint32_t pageCount;
    const BookPage *pages;
};
// A five-byte colour record of the dye, skin and hair tables.
struct DyeRecord {
    uint8_t d[5];
};
// The record that changes nothing: ConstDyeToShift gives {0, 1, 0, 1, 1}.
inline constexpr DyeRecord kConstDyeNeutral = {{128, 64, 0, 64, 128}};

uint32_t ConstItemGetDyeNameId(uint32_t dye);            // 0..13
uint32_t ConstItemGetNamePartId(uint32_t index);         // 0..548
uint32_t ConstItemGetModifierTextId(uint32_t index);     // 0..353
const ItemKindDef *ConstGetItemType(uint32_t kind);      // 0..40
// The kind's place in sorted item lists: 41 for kind 41 (the table is not
// read) and for kinds without a place. REQUIRES: kind <= 41.
uint32_t ConstItemKindSortPosition(uint32_t kind);
const CraftRecipe *ConstItemGetRecipe(uint32_t recipe);  // 0..1497
// How many items a recipe can still make from the player's gold, account
// attribute 13 and material stock (stockOf(param, material kind)), crafted
// in batches of batch items; kConstCraftNoLimit when nothing limits it.
// REQUIRES: quantity x batch not 0 for any material.
using ConstCraftStockFn = uint32_t (*)(void *param, uint32_t materialKind);
uint32_t ConstItemCraftLimit(const CraftRecipe *recipe, uint32_t gold, uint32_t points, uint32_t batch,
                             ConstCraftStockFn stockOf, void *param);
const BookDef *ConstGetBook(uint32_t book);  // 0..32
// Page n (1-based) of a book; null for n = 0. REQUIRES: n <= page count.
const BookPage *ConstBookGetPage(const BookDef *book, uint32_t n);
// REQUIRES: campaign 1..5, profession <= 10, slot <= 5. dye may be null.
uint32_t ConstItemGetPreviewEquipment(uint32_t campaign, uint32_t profession, uint32_t slot, uint32_t *dye);
// REQUIRES: dye 1..13, variant < 50.
const DyeRecord *ConstItemGetDyeRecord(uint32_t dye, uint32_t variant);

// ---------------------------------------------------------------------------
// Colours: teams, guild tabards and item dyes. Results are ColorShift values
// for the graphics core's texture colour adjustment, or plain colours.
// ---------------------------------------------------------------------------
struct ColorShift;
inline constexpr uint32_t kConstTeamCount = 7;  // teams 1..7; above 7 act as 7
inline constexpr uint32_t kConstItemColorNone = 57400;
inline constexpr uint32_t kConstItemFlagDyed = 1u << 29;

struct TabardColor {
    uint32_t hue;    // 0..15
    uint32_t shade;  // 0..15
};

// ARGB, alpha 255. REQUIRES: team >= 1, out.
void ConstTeamGetColor(uint32_t *out, uint32_t team);
void ConstTeamGetColor2(uint32_t *out, uint32_t team);
uint32_t ConstTeamGetNameId(uint32_t team);
const ColorShift *ConstTeamGetColorRecord(uint32_t team);
uint32_t ConstTabardColorPack(TabardColor color);
TabardColor ConstTabardColorUnpack(uint32_t colorByte);
void ConstTabardColorGetShift(TabardColor color, ColorShift *out);
void ConstTabardColorByteGetShift(uint32_t colorByte, ColorShift *out);
void ConstDyeToShift(const DyeRecord *dye, ColorShift *out);
// out: blue, green, red.
void ConstDyeToRgb(const DyeRecord *dye, uint8_t out[3]);
// out: hue rotation, saturation, value.
void ConstColorShiftFromBytes(int8_t h, int8_t s, int8_t v, float out[3]);
// The colour of an item from its colour value and flags (a packed legacy
// colour, or with kConstItemFlagDyed up to four dyes mixed).
void ConstItemColorGet(uint32_t value, uint32_t flags, uint32_t variant, ColorShift *out);
uint32_t ConstItemColorIsNone(uint32_t value, uint32_t flags);
// The dye offered at a place of character creation's list; 0 from 8 on.
uint32_t ConstItemColorSlotMap(uint32_t index);

// ---------------------------------------------------------------------------
// Character appearance: choice counts of the model features by campaign set,
// the global indexes the appearance word stores, skin and hair colours,
// costumes and the composite character textures.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstSkinColorCount = 161;
inline constexpr uint32_t kConstHairColorCount = 243;
inline constexpr uint32_t kConstCostumeRows = 23;
inline constexpr uint32_t kConstCostume2Rows = 59;
inline constexpr uint32_t kConstCompositeTextureCount = 6;
inline constexpr uint32_t kConstCompositeColumnCount = 8;
inline constexpr uint32_t kConstCompositeNotComposited = 8;

// REQUIRES: feature <= 7, set <= 2, profession 1..10, variant <= 1.
uint32_t ConstCharGetStyleCount(uint32_t feature, uint32_t set, uint32_t profession, uint32_t variant);
// Feature 0: the sets' choices one after another.
uint32_t ConstCharFeature0ToGlobal(uint32_t choice, uint32_t set, uint32_t profession, uint32_t variant);
void ConstCharFeature0FromGlobal(uint32_t global, uint32_t profession, uint32_t variant, uint32_t *choice,
                                 uint32_t *set);
uint32_t ConstCharFeature0Total(uint32_t profession, uint32_t variant);
// Features 1, 7 and 2. From global: the first set (0, 1, 2) that holds the
// index; an index of 32 or more counts as 0, one that no set holds gives set 0
// choice 0.
uint32_t ConstCharHairColorToGlobal(uint32_t choice, uint32_t set, uint32_t profession);
uint32_t ConstCharSkinColorToGlobal(uint32_t choice, uint32_t set, uint32_t profession);
uint32_t ConstCharFeature2ToGlobal(uint32_t choice, uint32_t set, uint32_t profession, uint32_t variant);
void ConstCharHairColorFromGlobal(uint32_t global, uint32_t profession, uint32_t *choice, uint32_t *set);
void ConstCharSkinColorFromGlobal(uint32_t global, uint32_t profession, uint32_t *choice, uint32_t *set);
void ConstCharFeature2FromGlobal(uint32_t global, uint32_t profession, uint32_t *choice, uint32_t *set,
                                 uint32_t variant);
uint32_t ConstCharHairColorTotal(uint32_t profession);
uint32_t ConstCharSkinColorTotal(uint32_t profession);
uint32_t ConstCharFeature2Total(uint32_t profession, uint32_t variant);

// The profession's first colour record and *count records. REQUIRES: set <=
// 3, variant <= 1, profession <= 10, count.
const DyeRecord *ConstSkinColorGet(uint32_t set, uint32_t variant, uint32_t profession, uint32_t *count);
const DyeRecord *ConstHairColorGet(uint32_t set, uint32_t variant, uint32_t profession, uint32_t *count);
// Bit 0: character creation may pick the record at random.
uint32_t ConstSkinColorFlag(uint32_t record);  // 0..160
uint32_t ConstHairColorFlag(uint32_t record);  // 0..242
// The record number of the profession's first colour of the set (choice j
// is record first + j). REQUIRES: set <= 3, profession <= 10.
uint32_t ConstSkinColorFirst(uint32_t set, uint32_t profession);
uint32_t ConstHairColorFirst(uint32_t set, uint32_t profession);

// Rows from 1; the profession column is the profession - 1 (0..9).
uint32_t ConstCostumeGetAura(uint32_t row);
uint32_t ConstCostume2GetAura(uint32_t row);
uint32_t ConstCostumeGetPart(uint32_t row, uint32_t part, uint32_t column);
uint32_t ConstCostume2Get(uint32_t row, uint32_t column);
// The first row whose value in the column equals key (part 3 in the first
// table), or 0.
uint32_t ConstCostumeFind(uint32_t key, uint32_t column);
uint32_t ConstCostume2Find(uint32_t key, uint32_t column);

struct CompositeSize {
    uint32_t width;
    uint32_t height;
};
struct CompositeRect {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
};
// The part column of a model part 0..19, or kConstCompositeNotComposited.
uint32_t ConstCompositeGetPartColumn(uint32_t part);
CompositeSize ConstCompositeGetTextureSize(uint32_t texture);  // 0..5
uint32_t ConstCompositeGetTextureFormat(uint32_t texture);     // an ImgFormat
// REQUIRES: profession <= 10, variant <= 1, texture <= 5, column <= 7, count.
const CompositeRect *ConstCompositeGetRects(uint32_t profession, uint32_t variant, uint32_t texture,
                                            uint32_t column, uint32_t *count);

// ---------------------------------------------------------------------------
// Keys and the actions they are bound to: ids 0..116 are keys (116 = no
// key), 128..297 actions. Names are encoded strings of the current context's
// buffer pool.
// ---------------------------------------------------------------------------
inline constexpr uint32_t kConstKeyCount = 117;
inline constexpr uint32_t kConstKeyNone = 116;
inline constexpr uint32_t kConstActionFirst = 128;
inline constexpr uint32_t kConstActionLast = 297;

const char16_t *ConstKeyGetName(uint32_t id);
const char16_t *ConstKeyGetActionDescription(uint32_t action);
// 117 bindings by key id: an action id, the key's own id (unbound) or 116.
const uint32_t *ConstKeyGetDefaultBindings();

// ---------------------------------------------------------------------------
// Dates, times of day and durations as encoded strings.
// ---------------------------------------------------------------------------
struct OsDate;
struct TimeDuration;
// Time stamp flags: the clock style of OsTimeFormatFlags, and a file time
// that is local time already.
inline constexpr uint32_t kConstTimeLocal = 8;

const char16_t *ConstTimeFormatLongDate(uint64_t fileTime);
const char16_t *ConstTimeFormatLongDateFields(const OsDate *date);
const char16_t *ConstTimeFormatDate(uint32_t form, uint64_t fileTime);
const char16_t *ConstTimeFormatDateFields(const OsDate *date, uint32_t form);
const char16_t *ConstTimeFormatStamp(uint32_t flags, uint64_t fileTime);
const char16_t *ConstTimeFormatTimeOfDay(const OsDate *date, uint32_t flags);
const char16_t *ConstTimeFormatClock(uint32_t seconds);
const char16_t *ConstTimeFormatHoursMinutes(uint32_t seconds);
const char16_t *ConstTimeFormatDuration(uint32_t seconds);
const char16_t *ConstTimeFormatUnitCount(const TimeDuration *duration);
uint32_t ConstTimeGetDayNameId(uint32_t day, uint32_t secondForm);
uint32_t ConstTimeGetMonthNameId(uint32_t month, uint32_t secondForm);
const char16_t *ConstTimeGetMonthText(uint32_t month, uint32_t secondForm);

// ---------------------------------------------------------------------------
// The chat word filter: masks listed words of a NUL-terminated chat line in
// place with hyphens, at the user's level (0 off, 1..3; 4 and above off).
// Allocates nothing once its per-thread buffer has grown to the longest
// line; no locks.
// ---------------------------------------------------------------------------
void ConstFilterChatApply(char16_t *text, int32_t level);
// One folded unit per unit of text, then a NUL. destination holds at least
// the text's length + 1 units.
void ConstFilterChatNormalise(char16_t *destination, const char16_t *text);
