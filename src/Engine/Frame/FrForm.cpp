// Forms: layout templates. A form has a design size (DefSize) and, for each
// named control, an offset, a size, a minimum size and the letters of the
// edges the control keeps its distance to. Forms come from profile files
// (sections are forms, keys are controls) or from code, and only grow.
//
// Arithmetic runs in 32-bit integers; it wraps instead of overflowing, so
// hostile sizes give odd places, never undefined behaviour.
#include "Base/files/Profile.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrPriv.h"

namespace {

constexpr uint32_t kFrFormGrowStep = 21;
constexpr uint32_t kFrControlGrowStep = 10;
// Bit 31 lies clear of the five letter bits, so it can share the flags field with them.
// FrFormDefine sets it, and Bind then looks the child up by id instead of by name hash.
constexpr uint32_t kFrFormFromCode = 0x80000000u;
// Compared with a frame's form[1] read as unsigned, so a stored -1 stands for a frame with no form
// bound.
constexpr uint32_t kFrFormNone = 0xFFFFFFFFu;

enum : uint32_t {
    kFormB = 1,
    kFormL = 2,
    kFormR = 4,
    kFormT = 8,
    kFormS = 16,
};

// Sorted by name hash. first and count are 32-bit so that no amount of
// controls can make an index wrap.
struct FrFormEntry {
    uint32_t hash;
    uint16_t width, height;  // DefSize
    // Index of the form's first control. A form's controls are appended in one run, so first and
    // count describe them completely.
    uint32_t first;
    uint32_t count;
};

struct FrFormControl {
    uint32_t key;   // name hash, or the child id for controls from code
    uint32_t form;  // the owning form's hash
    uint32_t flags;
    int16_t x, y;
    uint16_t width, height;
    uint16_t minWidth, minHeight;
};

struct FrFormState {
    CArray<FrFormEntry> forms{kFrFormGrowStep};
    CArray<FrFormControl> controls{kFrControlGrowStep};
};
// Controls are appended and keep their index, which is why frames may store it. Form entries shift
// when another is inserted, so frames store the form's hash instead.
FrFormState g_form;

// The first entry whose hash is not below hash.
uint32_t LowerBound(uint32_t hash) {
    // Binary search; the result equals the count when every hash is smaller. With hashes 10, 20,
    // 30 and a search for 25, mid 1 moves lo to 2, mid 2 moves hi to 2, and 2 is returned.
    uint32_t lo = 0, hi = g_form.forms.count;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (g_form.forms.data[mid].hash < hash)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The pointer holds until the next InsertForm, which may move the entries.
FrFormEntry *FindForm(uint32_t hash) {
    const uint32_t i = LowerBound(hash);
    return i < g_form.forms.count && g_form.forms.data[i].hash == hash ? &g_form.forms.data[i] : nullptr;
}

// The caller must have checked that the hash is absent and must not yet have added the form's
// controls, because first is taken from the current control count.
FrFormEntry *InsertForm(uint32_t hash, uint32_t width, uint32_t height) {
    const uint32_t at = LowerBound(hash);
    ArrayPush(&g_form.forms, FrFormEntry{});
    // The push has already raised the count, hence the -1. Inserting at 1 among three forms moves
    // 4 - 1 - 1 = 2 entries up by one.
    ArrayMoveElements(&g_form.forms, at + 1, at, g_form.forms.count - 1 - at);
    FrFormEntry *e = &g_form.forms.data[at];
    *e = FrFormEntry{hash, uint16_t(width), uint16_t(height), g_form.controls.count, 0};
    return e;
}

// Order and case don't matter and unknown characters are skipped, so "lR" gives 2 | 4 = 6. A null
// or empty text gives 0, which centres the control on both axes.
uint32_t Letters(const char16_t *text) {
    uint32_t flags = 0;
    for (; text && *text; ++text) {
        switch (*text) {
        case u'B':
        case u'b':
            flags |= kFormB;
            break;
        case u'L':
        case u'l':
            flags |= kFormL;
            break;
        case u'R':
        case u'r':
            flags |= kFormR;
            break;
        case u'T':
        case u't':
            flags |= kFormT;
            break;
        case u'S':
        case u's':
            flags |= kFormS;
            break;
        default:
            break;
        }
    }
    return flags;
}

void ShownName(const char16_t *name, char16_t *shown, uint32_t capacity) {
    // A name that yields a non-zero file id is logged as that id in hex, any other as it stands.
    if (const uint32_t id = FileIdFromName(name))
        StrPrintfW(shown, capacity, u"%#08x", id);
    else
        StrCopyW(shown, name, capacity);
}

void LoadSection(HProfile profile, const char16_t *section) {
    const uint32_t hash = StrHashNoCaseW(section);
    // The first form with a given hash wins; the whole later section is skipped, not merged.
    if (FindForm(hash)) {
        LogPrintfW(2, u"Frame: Form '%s' hashes to same value as an existing form.", section);
        return;
    }
    // Cut to 16 bits here so that the zero checks below see the same value the entry stores: 65536
    // becomes 0 in both places.
    const uint32_t defW = uint16_t(ProfileGetUint(profile, section, u"DefSize", 0, 0));
    const uint32_t defH = uint16_t(ProfileGetUint(profile, section, u"DefSize", 0, 1));
    const uint32_t first = g_form.controls.count;
    InsertForm(hash, defW, defH);
    HProfKeyEnum keys = ProfileKeyEnumCreate(profile, section);
    while (const char16_t *key = ProfileKeyEnumNext(keys)) {
        // The design size sits among the section's keys and must not become a control.
        if (StrCompareNoCaseW(key, u"DefSize") == 0)
            continue;
        const uint32_t keyHash = StrHashNoCaseW(key);
        bool seen = false;
        // The scan starts at this section's first control, so the same key may be used again in
        // other forms.
        for (uint32_t i = first; i < g_form.controls.count && !seen; ++i)
            seen = g_form.controls.data[i].key == keyHash;
        if (seen) {
            LogPrintfW(2,
                       u"Frame: Control key '%s' in form '%s' hashes to the same value as another key in the same "
                       u"section.",
                       key, section);
            continue;
        }
        // Each key holds x, y, width and height at 0 to 3, the letters at 4 and the minimum size
        // at 5 and 6.
        const uint32_t flags = Letters(ProfileGetString(profile, section, key, u"", 4));
        ArrayPush(&g_form.controls,
                  FrFormControl{keyHash, hash, flags, int16_t(ProfileGetInt(profile, section, key, 0, 0)),
                                int16_t(ProfileGetInt(profile, section, key, 0, 1)),
                                uint16_t(ProfileGetUint(profile, section, key, 0, 2)),
                                uint16_t(ProfileGetUint(profile, section, key, 0, 3)),
                                uint16_t(ProfileGetUint(profile, section, key, 0, 5)),
                                uint16_t(ProfileGetUint(profile, section, key, 0, 6))});
        // Only a lone near letter places a control without the design size; the far letter, both
        // letters or neither need it. With S the check is skipped. The control is already stored,
        // so this only warns.
        if (!(flags & kFormS)) {
            if ((flags & (kFormL | kFormR)) != kFormL && defW == 0)
                LogPrintfW(2, u"Control '%s' in form '%s' requires a non-zero 'DefSize' width value", key, section);
            if ((flags & (kFormB | kFormT)) != kFormT && defH == 0)
                LogPrintfW(2, u"Control '%s' in form '%s' requires a non-zero 'DefSize' height value", key, section);
        }
    }
    HandleClose(HandleOf(keys));
    // The count stays 0 until here, since skipped keys make it unknown beforehand.
    FindForm(hash)->count = g_form.controls.count - first;
}

// Binds the frame and its existing children; the children are queued.
uint32_t Bind(CFrame *frame, uint32_t hash) {
    const FrFormEntry *form = FindForm(hash);
    if (!form)
        return 0;
    // form[1] names the form that lays out this frame's children, while form[0], set below on each
    // child, is that child's index in the control table.
    frame->form[1] = int32_t(hash);
    const uint32_t first = form->first, count = form->count;
    for (uint32_t i = first; i < first + count; ++i) {
        const FrFormControl &c = g_form.controls.data[i];
        CFrame *child = (c.flags & kFrFormFromCode) ? FrRelationFindChild(&frame->relation, int32_t(c.key))
                                                    : FrRelationFindName(&frame->relation, c.key);
        if (!child)
            continue;
        child->form[0] = int32_t(i);
        FrRectQueue(child, 0);
    }
    // One past the form's last control index; an unknown form returns 0 above.
    return first + count;
}

const FrFormControl *ControlOf(const CFrame *frame) {
    // A negative index means that no form places this frame.
    if (frame->form[0] < 0)
        return nullptr;
    ASSERT(uint32_t(frame->form[0]) < g_form.controls.count);
    if (uint32_t(frame->form[0]) >= g_form.controls.count)
        return nullptr;
    return &g_form.controls.data[frame->form[0]];
}

// The design size of the control's form.
FrFormEntry DesignOf(const FrFormControl *c) {
    const FrFormEntry *form = FindForm(c->form);
    ASSERT(form);
    return form ? *form : FrFormEntry{};
}

// Letter S: the parent is the whole screen, in whole frame units.
FrSizeInt ParentFor(const FrFormControl *c, FrSizeInt parent) {
    if (!(c->flags & kFormS))
        return parent;
    float w = 0.0f, h = 0.0f;
    FrGetScreenSize(&w, &h);
    return FrSizeInt{MathRoundToInt(w), MathRoundToInt(h)};
}

// One axis of a control's position: near letter, far letter alone, or the
// centre of the design.
uint32_t AxisPlace(uint32_t flags, uint32_t nearBit, uint32_t farBit, int32_t pos, uint32_t size, uint32_t parent,
                   uint32_t design, uint32_t own) {
    // The near letter wins when both are set; AxisSize then stretches the control to hold the far
    // edge.
    if (flags & nearBit)
        return uint32_t(pos);
    // Keeps the design's far gap. With design 800, pos 700 and size 80 the gap is 20; in a parent
    // of 1000 an own size of 80 gives 1000 + 700 + 80 - 800 - 80 = 900, again leaving 20.
    if (flags & farBit)
        return parent + uint32_t(pos) + size - design - own;
    // Keeps the distance between the two centres. Design 800, pos 360, size 80 and own 80 in a
    // parent of 1000 give 40 + 360 + 500 - 400 - 40 = 460. Each half is rounded down separately.
    return (size >> 1) + uint32_t(pos) + (parent >> 1) - (design >> 1) - (own >> 1);
}

int32_t AxisSize(uint32_t flags, uint32_t both, uint32_t size, int32_t parent, uint32_t design) {
    // A size of 0 is passed on as 0 even with both letters, so it is never stretched to 1.
    if (size == 0 || (flags & both) != both)
        return int32_t(size);
    // Summed in 64 bits so the clamp sees the true value. Size 780 in design 800 becomes 980 in a
    // parent of 1000, and 1 in a parent of 10.
    const int64_t stretched = int64_t(size) + parent - int64_t(design);
    return stretched < 1 ? 1 : stretched > INT32_MAX ? INT32_MAX : int32_t(stretched);
}

}  // namespace

void FrFormLoadFile(const char16_t *path) {
    ASSERT(path);
    if (!path)
        return;
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, path)) {
        char16_t shown[260];
        ShownName(path, shown, 260);
        LogPrintfW(2, u"Frame: Failed to load form file %s", shown);
        HandleClose(HandleOf(profile));
        return;
    }
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t *section = ProfileSectionEnumNext(sections))
        LoadSection(profile, section);
    HandleClose(HandleOf(sections));
    HandleClose(HandleOf(profile));
}

uint32_t FrSetForm(HFrame frame, const char16_t *name) {
    ASSERT(name);
    CFrame *f = frame ? FrLookup(frame) : FrRoot();
    if (!name || !f)
        return 0;
    return Bind(f, StrHashNoCaseW(name));
}

uint32_t FrFormDefine(HFrame frame, const char16_t *name, const FrSizeInt *defSize, uint32_t count,
                      const FrFormControlDef *controls) {
    ASSERT(name);
    ASSERT(count);
    ASSERT(controls);
    ASSERT(defSize);
    CFrame *f = frame ? FrLookup(frame) : FrRoot();
    if (!name || !count || !controls || !defSize || !f)
        return 0;
    const uint32_t hash = StrHashNoCaseW(name);
    // If the hash is already known, the size and controls passed in are ignored and the existing
    // form is bound.
    if (!FindForm(hash)) {
        // The entry pointer stays good through the loop because only the control array grows
        // there.
        FrFormEntry *e = InsertForm(hash, uint32_t(defSize->w), uint32_t(defSize->h));
        e->count = count;
        for (uint32_t i = 0; i < count; ++i) {
            const FrFormControlDef &d = controls[i];
            ArrayPush(&g_form.controls, FrFormControl{d.childId, hash, d.flags | kFrFormFromCode, int16_t(d.x),
                                                      int16_t(d.y), uint16_t(d.width), uint16_t(d.height),
                                                      uint16_t(d.minWidth), uint16_t(d.minHeight)});
        }
    }
    return Bind(f, hash);
}

FrSizeInt FrFormGetDefSize(CFrame *frame) {
    if (uint32_t(frame->form[1]) == kFrFormNone)
        return FrSizeInt{0, 0};
    const FrFormEntry *form = FindForm(uint32_t(frame->form[1]));
    ASSERT(form);
    return form ? FrSizeInt{form->width, form->height} : FrSizeInt{0, 0};
}

FrSizeInt FrFormGetMinSize(CFrame *frame) {
    const FrFormControl *c = ControlOf(frame);
    return c ? FrSizeInt{c->minWidth, c->minHeight} : FrSizeInt{0, 0};
}

// ownSize is the control's actual size, which may differ from the design size; it matters for far
// and centred placement.
FrSizeInt FrFormPlaceControl(CFrame *frame, FrSizeInt offset, FrSizeInt parentSize, FrSizeInt ownSize) {
    const FrFormControl *c = ControlOf(frame);
    if (!c)
        return FrSizeInt{0, 0};
    const FrFormEntry d = DesignOf(c);
    const FrSizeInt parent = ParentFor(c, parentSize);
    uint32_t x = AxisPlace(c->flags, kFormL, kFormR, c->x, c->width, uint32_t(parent.w), d.width, uint32_t(ownSize.w));
    uint32_t y =
        AxisPlace(c->flags, kFormT, kFormB, c->y, c->height, uint32_t(parent.h), d.height, uint32_t(ownSize.h));
    // With S the place was worked out against the screen, so the offset is taken off: x 300 with
    // an offset of 100 gives 200.
    if (c->flags & kFormS) {
        x -= uint32_t(offset.w);
        y -= uint32_t(offset.h);
    }
    return FrSizeInt{int32_t(x), int32_t(y)};
}

FrSizeInt FrFormSizeControl(CFrame *frame, FrSizeInt parentSize) {
    const FrFormControl *c = ControlOf(frame);
    if (!c)
        return FrSizeInt{0, 0};
    const FrFormEntry d = DesignOf(c);
    const FrSizeInt parent = ParentFor(c, parentSize);
    return FrSizeInt{AxisSize(c->flags, kFormL | kFormR, c->width, parent.w, d.width),
                     AxisSize(c->flags, kFormT | kFormB, c->height, parent.h, d.height)};
}

#if VD_TEST_BUILD
// Both arrays are emptied together, since form entries index into the controls.
void FrFormResetForTest() {
    ArrayTruncate(&g_form.forms, 0);
    ArrayTruncate(&g_form.controls, 0);
}
#endif
