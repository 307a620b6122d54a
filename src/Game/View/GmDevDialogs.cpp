// The two developer dialogs of the game view: the text styles with a sample
// line and a description each, then the named markup colours; and the
// sound's distance model and category levels, applied with every slider
// move and kept for the next opening.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Sound/SndApi.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_dev_dlg {

// Builds two dialogs in code. The text one fills a list once, on initialisation, with a sample and
// a description per style and a line per markup colour. The sound one keeps its settings in
// g_sound: opening it reads the category levels through SndCategoryGetLevel and the distances from
// g_sound, and each slider notice goes through DlgDevSoundChange, which clamps, stores and applies
// the value and rewrites the text beside it. Its child ids carry the structure, so creation, form
// and notices must share one numbering.
constexpr uint32_t kTextLiteral = 8, kSampleText = 41;
constexpr uint32_t kTextStyles = 15;
constexpr uint32_t kDialogFlags = 89, kOwnStyle = 0x20;
constexpr uint32_t kViewStyle = 0x20380, kMarkupFont = 9;
constexpr uint32_t kMsgColour = 74;
constexpr uint32_t kDescriptionColour = 0xFFFEF0C7u;  // {254, 240, 199, 255}
constexpr uint32_t kMarkupChars = 128;

// Styles 12 to 14 have no entry here and are shown as a question mark by NameOf.
const char16_t *const kStyleNames[] = {u"BODY",      u"BODY_EMPHASIS", u"BODY_DEEMPHASIS", u"CONTROL",
                                       u"CONTROL_DISABLED", u"CONTROL_HIGHLIGHT", u"TITLEBAR", u"HEADER_1",
                                       u"HEADER_2",  u"BANNER_SUB",    u"BANNER",          u"CINECAPTION"};
// Indexed by a style's font number, which is a numbering of its own: TITLEBAR is 2 here and 6
// among the styles.
const char16_t *const kFontNames[] = {u"BODY",      u"BODY_EMPHASIS", u"TITLEBAR",   u"HEADER_1",
                                      u"HEADER_2",  u"CINECAPTION",   u"BANNER_SUB", u"BANNER"};
struct EffectName {
    uint32_t flag;
    const char16_t *name;
};
// Each entry holds one bit, since DlgDevTextDescribe clears a flag once it is printed and tells
// from the rest whether more follow.
constexpr EffectName kEffects[] = {
    {0x1, u"Bold"},     {0x2, u"Hotkey"},          {0x4, u"Inverse"},     {0x8, u"Outline"},   {0x10, u"Shadow"},
    {0x20, u"Shadow Inverse"}, {0x40, u"Shadow Soft"}, {0x80, u"Strikeout"}, {0x100, u"Underline"},
};
const char16_t *const kMarkupColours[] = {u"@CinName",     u"@ItemCommon", u"@ItemEnhance", u"@ItemUncommon",
                                          u"@ItemRare",    u"@ItemUnique", u"@ItemDull",    u"@ItemBasic",
                                          u"@ItemBonus",   u"@ItemAssign", u"@ItemCustom",  u"@ItemRestrict",
                                          u"@Label",       u"@Quest",      u"@Warning"};

template <size_t N>
const char16_t *NameOf(const char16_t *const (&names)[N], uint32_t i) {
    return i < N ? names[i] : u"?";
}

// Wraps plain text as the parameter of an encoded text, the form in which the text controls here
// are given their content.
const char16_t *Literal(const char16_t *text) {
    return TextEncodeIdParams(kTextLiteral, {{kTextParamFirstLiteral, text}});
}

class CDlgDevText : public CUiCtl {
public:
    static constexpr const char *kProcName = "DlgDevText";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static void OnQueryBase(FrProcQuery &query) { *query.style |= kOwnStyle; }

    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const HFrame view = FrCreate(frame, kViewStyle, 0, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        // Without a view, list is 0 and the tests on it below then add no rows.
        const HFrame list = view ? CtlViewGetContent(view) : 0;
        // Style i takes rows 2i and 2i + 1, and the 15 colours follow as 30 to 44.
        uint32_t row = 0;
        CArray<char16_t> text;
        for (uint32_t i = 0; list && i < kTextStyles; ++i) {
            if (const HFrame sample = CtlFrameListAddRow(list, 0, row++, CtlTextProc, 0)) {
                CtlTextSetText(sample, TextEncodeId(kSampleText));
                FrSetFont(sample, i);
            }
            // DlgDevTextDescribe appends, so text is emptied first; otherwise a description would
            // carry the ones before it.
            ArrayTruncate(&text, 0);
            DlgDevTextDescribe(i, &text);
            if (const HFrame line = CtlFrameListAddRow(list, 0, row++, CtlTextProc, 0)) {
                CtlTextSetText(line, Literal(text.data));
                FrSendMsg(line, kMsgColour, reinterpret_cast<uintptr_t>(&kDescriptionColour), nullptr);
            }
        }
        for (const char16_t *name : kMarkupColours) {
            char16_t markup[kMarkupChars];
            // Each name goes in twice: as the colour to use and as the words shown in it.
            StrPrintfW(markup, kMarkupChars, u"<c=%s>%s</c>", name, name);
            if (const HFrame line = list ? CtlFrameListAddRow(list, 0, row++, CtlTextMlProc, 0) : 0) {
                FrSetFont(line, kMarkupFont);
                CtlTextMlSetText(line, Literal(markup));
            }
        }
        FrPushProc(frame, UiCtlDlgProc, kDialogFlags);
        FrSetNonclientText(frame, Literal(u"DlgDevText"));
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (const HFrame view = FrGetChild(frame, 0); view && m.desired) {
            const FrSize available{m.width, m.height};
            FrMeasure(m.desired, view, &available);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame view = FrGetChild(frame, 0)) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(view, &at, &size);
        }
    }
};

// ---------------------------------------------------------------------------
// The sound dialog
// ---------------------------------------------------------------------------
struct Category {
    const char16_t *name;
    uint32_t id;
    int32_t level;
};
// Process-wide: the settings outlive the dialog.
struct SoundSettings {
    // Whole numbers throughout, as the sliders work in them: falloff in hundredths, minimum and
    // maximum in percent of defaultDistance. With these defaults the range runs from 90 * 0.30 =
    // 27 to 90 * 12.00 = 1080.
    uint32_t falloff = 100, minimum = 30, maximum = 1200, defaultDistance = 90;
    Category categories[23] = {
        {u"default", 3539635519u, 0}, {u"fires", 810120986u, 0},   {u"watfall", 2350099065u, 0},
        {u"shrine", 834515810u, 0},   {u"skillb", 814667247u, 0},  {u"skills", 917648735u, 0},
        {u"skillw", 936957764u, 0},   {u"axehit", 923487038u, 0},  {u"hamhit", 923490265u, 0},
        {u"swohit", 923491793u, 0},   {u"arrhit", 923493271u, 0},  {u"maghit", 923487624u, 0},
        {u"woosh", 807479290u, 0},    {u"plyvoc", 822011374u, 0},  {u"monvoc", 822006150u, 0},
        {u"ambloop", 2965241658u, 0}, {u"ambone", 834568785u, 0},  {u"feet", 805527587u, 0},
        {u"chamhit", 3523536001u, 0}, {u"caxehit", 3523461780u, 0}, {u"cmaghit", 3523475258u, 0},
        {u"carrhit", 3523605139u, 0}, {u"speech", 850971574u, 0},
    };
};
SoundSettings g_sound;
// Counts open sound dialogs for the asserts in OnCreate and OnDestroy; g_sound is shared, so one
// at a time is expected.
uint32_t g_soundDialogs = 0;

constexpr uint32_t kCategories = std::size(SoundSettings{}.categories);
// Ids run in threes of label, slider and value: distance d starts at 3d, category r at 14 + 3r.
// The slider is therefore the id with remainder 1 in its group, which DlgDevSoundChange relies on.
enum : uint32_t {
    kFallOffSlider = 1, kFallOffValue = 2, kMinSlider = 4, kMinValue = 5, kMaxSlider = 7, kMaxValue = 8,
    kDefSlider = 10, kDefValue = 11, kDefMin = 12, kDefMax = 13, kFirstCategory = 14,
};
constexpr uint32_t kChildCount = kFirstCategory + 3 * kCategories;  // 83
constexpr uint32_t kLabelStyle = 0xA0000, kValueStyle = 0x20000;
constexpr int32_t kCategoryMin = -4000, kCategoryMax = 0;
constexpr uint32_t kRowHeight = 24, kLineChars = 64;
constexpr uint32_t kSliderNotifyChanged = 7;

// The member pointer lets creation and slider notices share one table. An entry's index gives its
// child ids, so the order must match the enum above: MaxDist is entry 2 and owns ids 6 to 8.
struct Distance {
    const char16_t *label;
    uint32_t SoundSettings::*setting;
    int32_t minimum, maximum;
};
const Distance kDistances[] = {
    {u"FallOff", &SoundSettings::falloff, 0, 1000},
    {u"MinDist", &SoundSettings::minimum, 0, 100},
    {u"MaxDist", &SoundSettings::maximum, 1, 10000},
    {u"DefDist", &SoundSettings::defaultDistance, 1, 500},
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void ApplyDistanceModel() {
    // Hundredths and percent become factors and the default distance is multiplied by 12: the
    // initial settings give 1.0, 0.3, 12.0 and 1080.
    SndSetDistanceModel(float(g_sound.falloff) * 0.01f, float(g_sound.minimum) * 0.01f,
                        float(g_sound.maximum) * 0.01f, float(g_sound.defaultDistance) * 12.0f);
}

// The form: rows 24 apart from y 24 (a row of label, slider and value, or
// one derived line of its own).
void DefineForm(HFrame frame) {
    // Four distance rows, two derived lines and 23 category rows make 83 entries on 29 lines; the
    // last ends at 24 + 29 * 24 = 720, which leaves one row height up to 744.
    FrFormControlDef form[kChildCount];
    uint32_t n = 0;
    int32_t y = int32_t(kRowHeight);
    const auto row3 = [&](uint32_t first) {
        form[n++] = {first, 20, y, 64, kRowHeight, 0, 0, 0};
        form[n++] = {first + 1, 84, y, 256, kRowHeight, 0, 0, 0};
        form[n++] = {first + 2, 340, y, 64, kRowHeight, 0, 0, 0};
        y += int32_t(kRowHeight);
    };
    for (uint32_t d = 0; d < std::size(kDistances); ++d)
        row3(3 * d);
    for (uint32_t id : {uint32_t(kDefMin), uint32_t(kDefMax)}) {
        form[n++] = {id, 20, y, 192, kRowHeight, 0, 0, 0};
        y += int32_t(kRowHeight);
    }
    for (uint32_t r = 0; r < kCategories; ++r)
        row3(kFirstCategory + 3 * r);
    ASSERT(n == kChildCount);
    const FrSizeInt design{404, 744};
    // The table built above is used only when FrSetForm returns false for this name.
    if (!FrSetForm(frame, u"GmView-DlgDevSound"))
        FrFormDefine(frame, u"GmView-DlgDevSound", &design, n, form);
}

void SetLine(HFrame frame, uint32_t child, const char16_t *text) {
    if (const HFrame c = FrGetChild(frame, int32_t(child)))
        CtlTextSetText(c, Literal(text));
}

class CDlgDevSound : public CUiCtl {
public:
    static constexpr const char *kProcName = "DlgDevSound";
    static constexpr FrProc kBaseProc = UiCtlTipProc;
    static void OnQueryBase(FrProcQuery &query) { *query.style |= kOwnStyle; }

    void OnCreate(uintptr_t) override {
        ASSERTMSG(g_soundDialogs == 0, "DlgDevSound: a second sound dialog");
        ++g_soundDialogs;
    }
    void OnInitialize() { DlgDevSoundInit(); }
    void OnDestroy() override {
        ASSERT(g_soundDialogs == 1);
        --g_soundDialogs;
    }

    void Slider(uint32_t id, int32_t lo, int32_t hi, int32_t value) {
        const CtlSliderRange range{lo, hi};
        if (const HFrame s = FrCreate(frame, 0, id, UiCtlSliderSkinProc, reinterpret_cast<uintptr_t>(&range), nullptr))
            CtlSliderSetValue(s, Clamp(value, lo, hi));
    }

    void DlgDevSoundInit() {
        FrSetNonclientText(frame, Literal(u"DlgDevSound"));
        for (uint32_t d = 0; d < std::size(kDistances); ++d) {
            const Distance &k = kDistances[d];
            if (const HFrame label = FrCreate(frame, kLabelStyle, 3 * d, CtlTextProc, 0, nullptr))
                CtlTextSetText(label, Literal(k.label));
            Slider(3 * d + 1, k.minimum, k.maximum, int32_t(g_sound.*k.setting));
            FrCreate(frame, kValueStyle, 3 * d + 2, CtlTextProc, 0, nullptr);
        }
        FrCreate(frame, kValueStyle, kDefMin, CtlTextProc, 0, nullptr);
        FrCreate(frame, kValueStyle, kDefMax, CtlTextProc, 0, nullptr);
        for (uint32_t r = 0; r < kCategories; ++r) {
            Category &c = g_sound.categories[r];
            const uint32_t id = kFirstCategory + 3 * r;
            if (const HFrame label = FrCreate(frame, kLabelStyle, id, CtlTextProc, 0, nullptr))
                CtlTextSetText(label, Literal(c.name));
            // The level is asked for at each opening, not taken from the last dialog, and is held
            // to the slider's range: 300 becomes 0, -5000 becomes -4000.
            c.level = Clamp(SndCategoryGetLevel(c.id), kCategoryMin, kCategoryMax);
            Slider(id + 1, kCategoryMin, kCategoryMax, c.level);
            FrCreate(frame, kValueStyle, id + 2, CtlTextProc, 0, nullptr);
            DlgDevSoundSetText(frame, id + 2, c.level);
        }
        // These texts wait until here because DlgDevSoundSetText also fills the two derived lines,
        // which have to exist by then; SetLine skips a missing child.
        for (uint32_t d = 0; d < std::size(kDistances); ++d)
            DlgDevSoundSetText(frame, 3 * d + 2, int32_t(g_sound.*kDistances[d].setting));
        DefineForm(frame);
        const FrPoint at{0, 0};
        const FrSize size{404, 744};
        FrSetRect(frame, &at, &size);
    }

    void OnNotifyChild(FrNotifyRecord &n) override { DlgDevSoundChange(n); }

    // A slider moved: a category's level, or a distance setting applied to
    // the distance model at once.
    void DlgDevSoundChange(const FrNotifyRecord &n) {
        if (n.code != kSliderNotifyChanged)
            return;
        const int32_t value = int32_t(n.data);
        // Child 18 is 4 past the first category; 4 % 3 is 1 and 4 / 3 is 1, so it is the slider of
        // "fires" and its text is child 19. The lower bound comes first because the unsigned
        // subtraction would wrap for smaller ids.
        if (n.childId >= kFirstCategory + 1 && n.childId < kChildCount && (n.childId - kFirstCategory) % 3 == 1) {
            Category &c = g_sound.categories[(n.childId - kFirstCategory) / 3];
            c.level = Clamp(value, kCategoryMin, kCategoryMax);
            SndCategorySetLevel(c.id, c.level);
            DlgDevSoundSetText(frame, n.childId + 1, c.level);
            return;
        }
        // Child 7 gives 7 / 3 = 2, MaxDist. The last test is needed for child 13, a derived line
        // that also leaves remainder 1 but gives 4.
        if (n.childId < kFirstCategory && n.childId % 3 == 1 && n.childId / 3 < std::size(kDistances)) {
            const Distance &k = kDistances[n.childId / 3];
            // Stored before the text is written and the model applied, since both read g_sound.
            g_sound.*k.setting = uint32_t(Clamp(value, k.minimum, k.maximum));
            DlgDevSoundSetText(frame, n.childId + 1, int32_t(g_sound.*k.setting));
            ApplyDistanceModel();
        }
    }
};

}  // namespace gm_dev_dlg

// Appends the description of one style to out. A number from kTextStyles up, or one without a
// record, appends nothing.
void DlgDevTextDescribe(uint32_t style, CArray<char16_t> *out) {
    using namespace gm_dev_dlg;
    const TextStyleDef *s = style < kTextStyles ? ConstTxtStyleGet(style) : nullptr;
    if (!s)
        return;
    StrAppendFormatW(out, u"    * Style: %s (%d)\n    * Font: %s (%d)\n", NameOf(kStyleNames, style),
                     int32_t(style), NameOf(kFontNames, s->font), int32_t(s->font));
    // A working copy that loses each bit as its name is printed; what remains decides between a
    // comma and the closing bracket. 0x11 lists "Bold, Shadow", and 0x201 lists "Bold, ?" because
    // 0x200 is not in the table.
    uint32_t flags = s->effects;
    StrAppendFormatW(out, u"    * Effects: %#x", flags);
    if (flags) {
        StrAppendFormatW(out, u" (");
        for (const EffectName &e : kEffects) {
            if (!(flags & e.flag))
                continue;
            flags &= ~e.flag;
            if (flags)
                StrAppendFormatW(out, u"%s, ", e.name);
            else
                StrAppendFormatW(out, u"%s)", e.name);
            if (!flags)
                break;
        }
        if (flags)
            StrAppendFormatW(out, u"?)");
    }
    StrAppendFormatW(out, u"\n");
    StrAppendFormatW(out, u"    * Color (RGB): 0x%X%X%X (%u, %u, %u)\n", s->red, s->green, s->blue, s->red, s->green,
                     s->blue);
    // The height is asked for by style number, just as the sample line sets its font by it;
    // s->font is only printed.
    StrAppendFormatW(out, u"    * Height: %.1f\n\n", double(FrFontGetHeight(style)));
}

// Writes value in the unit of its child: 100 reads 1.00 for the falloff, 30 reads 30% for the
// minimum, 90 reads 90' for the default distance, and a category level is shown as it is.
void DlgDevSoundSetText(HFrame dialog, uint32_t child, int32_t value) {
    using namespace gm_dev_dlg;
    char16_t line[kLineChars];
    if (child == kFallOffValue)
        StrPrintfW(line, kLineChars, u"%.2f", double(value) * 0.01);
    else if (child == kMinValue || child == kMaxValue)
        StrPrintfW(line, kLineChars, u"%u%%", uint32_t(value));
    else if (child == kDefValue)
        StrPrintfW(line, kLineChars, u"%u'", uint32_t(value));
    else if (child >= kFirstCategory && child < kChildCount)
        StrPrintfW(line, kLineChars, u"%d", value);
    else
        return;
    SetLine(dialog, child, line);
    if (child != kMinValue && child != kMaxValue && child != kDefValue)
        return;
    // Taken from g_sound and not from value, so the caller has to store a new setting first. With
    // 90, 30 and 1200 the lines show 27.00' and 1080.00'.
    const double d = g_sound.defaultDistance;
    StrPrintfW(line, kLineChars, u"DefMinDist: %.2f'", d * g_sound.minimum * 0.01);
    SetLine(dialog, kDefMin, line);
    StrPrintfW(line, kLineChars, u"DefMaxDist: %.2f'", d * g_sound.maximum * 0.01);
    SetLine(dialog, kDefMax, line);
}

uintptr_t DlgDevTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_dev_dlg::CDlgDevText, DlgDevTextProc>(msg, value, out);
}

uintptr_t DlgDevSoundProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_dev_dlg::CDlgDevSound, DlgDevSoundProc>(msg, value, out);
}
