// Process-wide parts of the software device: the refusal log, the recorder
// and injection rules, the format table, the profiles and the mode source.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/D3d/PlatD3dCore.h"

namespace IPlatD3d {

namespace {

// While the hook is null, VLog drops messages before formatting them. The context pointer is
// handed back unchanged as the hook's first argument.
PlatD3dLogHook g_logHook = nullptr;
void *g_logContext = nullptr;

// One injection order. `occurrence` counts from 1, with 0 meaning that any call of the method
// matches; `seen` counts the calls of that method HookBegin has checked against this rule since it
// was added. `raise` selects an exception instead of a returned `result`.
struct Rule {
    std::string method;
    uint32_t occurrence;
    uint32_t seen;
    HRESULT result;
    bool raise;
};
bool g_recording = false;
std::vector<PlatD3dCall> g_calls;
std::vector<Rule> g_rules;

// g_hooked is derived state, so this has to run after a change to g_recording or after g_rules is
// filled or cleared; otherwise the flag goes stale.
void UpdateHooked() { g_hooked = g_recording || !g_rules.empty(); }

void VLog(const char *format, va_list args) {
    if (!g_logHook)
        return;
    // vsnprintf cuts longer messages to 511 characters and still terminates them. The hook gets a
    // stack buffer, so it must copy the text if it wants to keep it.
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    g_logHook(g_logContext, line);
}

// The method names PlatD3dInjectThrow accepts; it refuses other names.
const char *const kThrowable[] = {"CreateDevice",         "DrawPrimitive", "DrawIndexedPrimitive",
                                  "DrawPrimitiveUP",      "DrawIndexedPrimitiveUP",
                                  "Direct3DCreate8",      "Direct3DCreate9", "LockRect",      "Lock"};

}  // namespace

bool g_hooked = false;

void Log(const char *format, ...) {
    va_list args;
    va_start(args, format);
    VLog(format, args);
    va_end(args);
}

// Logs the reason and yields D3DERR_INVALIDCALL, so a caller can log and return the failure in one
// statement.
HRESULT Refuse(const char *format, ...) {
    va_list args;
    va_start(args, format);
    VLog(format, args);
    va_end(args);
    return D3DERR_INVALIDCALL;
}

HRESULT RefuseWrongThread(const char *call) {
    return Refuse("%s: called from a thread that does not own the device", call);
}

// Applies the rules to one call and, while recording, appends a record for it. Rules are tried in
// the order they were added and the first one that fires decides the result. With two result rules
// on the same method for occurrences 1 and 2, the first call fires the first rule and the second
// call fires the other.
HookScope HookBegin(const char *name, std::initializer_list<uint64_t> args, bool throwable) {
    HookScope scope;
    for (Rule &rule : g_rules) {
        if (rule.method != name)
            continue;
        // Counted before the tests below, so a rule keeps its place in the call sequence even when
        // an earlier rule has already forced this call's result.
        ++rule.seen;
        if (scope.forced || (rule.occurrence != 0 && rule.seen != rule.occurrence))
            continue;
        // A throwing rule is passed over where the caller cannot let an exception out. The call
        // has still been counted, so a rule for occurrence 2 is used up if the second call is such
        // a one.
        if (rule.raise && !throwable)
            continue;
        scope.forced = true;
        scope.result = rule.result;
        if (rule.raise) {
            // The throw means the caller gets no scope to pass to HookEnd, so the record is
            // written here with its final result, E_FAIL.
            if (g_recording) {
                PlatD3dCall call{name, {}, 0, E_FAIL};
                for (uint64_t a : args)
                    if (call.argCount < 8)
                        call.args[call.argCount++] = a;
                g_calls.push_back(call);
            }
            throw PlatD3dInjectedFault();
        }
    }
    if (g_recording) {
        PlatD3dCall call{name, {}, 0, scope.result};
        // A record holds at most eight arguments; further ones are dropped.
        for (uint64_t a : args)
            if (call.argCount < 8)
                call.args[call.argCount++] = a;
        // An index rather than a pointer, because later calls can grow g_calls and move its
        // elements.
        scope.slot = g_calls.size();
        g_calls.push_back(call);
    }
    return scope;
}

// Replaces the provisional result stored by HookBegin with the one the call ended with. The bounds
// check skips the write when the slot is past the end, for example when the records were cleared
// in between.
void HookEnd(const HookScope &scope, HRESULT result) {
    if (scope.slot < g_calls.size())
        g_calls[scope.slot].result = result;
}

// ---------------------------------------------------------------------------
// Formats: bytes per pixel, or per 4x4 block for the compressed ones.
// ---------------------------------------------------------------------------
namespace {
// The first flag marks block-compressed formats, whose size is per 4x4 block: 8 bytes for DXT1, 16
// for DXT2 to DXT5. The second is set on the depth formats, the third on those that also carry
// stencil bits.
const FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, 3, false, false, false, "R8G8B8"},
    {D3DFMT_A8R8G8B8, 4, false, false, false, "A8R8G8B8"},
    {D3DFMT_X8R8G8B8, 4, false, false, false, "X8R8G8B8"},
    {D3DFMT_R5G6B5, 2, false, false, false, "R5G6B5"},
    {D3DFMT_X1R5G5B5, 2, false, false, false, "X1R5G5B5"},
    {D3DFMT_A1R5G5B5, 2, false, false, false, "A1R5G5B5"},
    {D3DFMT_A4R4G4B4, 2, false, false, false, "A4R4G4B4"},
    {D3DFMT_R3G3B2, 1, false, false, false, "R3G3B2"},
    {D3DFMT_A8, 1, false, false, false, "A8"},
    {D3DFMT_A8R3G3B2, 2, false, false, false, "A8R3G3B2"},
    {D3DFMT_X4R4G4B4, 2, false, false, false, "X4R4G4B4"},
    {D3DFMT_L8, 1, false, false, false, "L8"},
    {D3DFMT_A8L8, 2, false, false, false, "A8L8"},
    {D3DFMT_A4L4, 1, false, false, false, "A4L4"},
    {D3DFMT_V8U8, 2, false, false, false, "V8U8"},
    {D3DFMT_L6V5U5, 2, false, false, false, "L6V5U5"},
    {D3DFMT_X8L8V8U8, 4, false, false, false, "X8L8V8U8"},
    {D3DFMT_Q8W8V8U8, 4, false, false, false, "Q8W8V8U8"},
    {D3DFMT_V16U16, 4, false, false, false, "V16U16"},
    {D3DFMT_DXT1, 8, true, false, false, "DXT1"},
    {D3DFMT_DXT2, 16, true, false, false, "DXT2"},
    {D3DFMT_DXT3, 16, true, false, false, "DXT3"},
    {D3DFMT_DXT4, 16, true, false, false, "DXT4"},
    {D3DFMT_DXT5, 16, true, false, false, "DXT5"},
    {D3DFMT_D16_LOCKABLE, 2, false, true, false, "D16_LOCKABLE"},
    {D3DFMT_D32, 4, false, true, false, "D32"},
    {D3DFMT_D15S1, 2, false, true, true, "D15S1"},
    {D3DFMT_D24S8, 4, false, true, true, "D24S8"},
    {D3DFMT_D24X8, 4, false, true, false, "D24X8"},
    {D3DFMT_D24X4S4, 4, false, true, true, "D24X4S4"},
    {D3DFMT_D16, 2, false, true, false, "D16"},
    {D3DFMT_INDEX16, 2, false, false, false, "INDEX16"},
    {D3DFMT_INDEX32, 4, false, false, false, "INDEX32"},
};
}  // namespace

// Returns nullptr for a format outside the table. A found entry is static, so the pointer stays
// valid.
const FormatInfo *FindFormat(D3DFORMAT format) {
    for (const FormatInfo &info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

// Computes the tightly packed size of one level, with no row padding. A compressed level rounds up
// to whole blocks: 10x6 in DXT1 is 3 blocks across and 2 rows, so the pitch is 24 and the total 48
// bytes. For these formats `rows` counts block rows, not pixel rows.
LevelLayout Layout(const FormatInfo &info, uint32_t width, uint32_t height) {
    LevelLayout layout{width, height, 0, 0, 0};
    if (info.block) {
        uint32_t across = width < 4 ? 1 : (width + 3) / 4;
        layout.rows = height < 4 ? 1 : (height + 3) / 4;
        layout.pitch = across * info.bytes;
    } else {
        layout.rows = height;
        layout.pitch = width * info.bytes;
    }
    // Widened before multiplying, so the product is formed in size_t rather than in 32 bits.
    layout.bytes = size_t(layout.pitch) * layout.rows;
    return layout;
}

// Halves both sides, rounding down and holding at 1, until the level is 1x1. 256x64 gives 9
// levels; 5x3 goes 5x3, 2x1, 1x1 and gives 3.
uint32_t FullLevelCount(uint32_t width, uint32_t height) {
    uint32_t count = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++count;
    }
    return count;
}

bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
           format == D3DFMT_A8R8G8B8;
}

}  // namespace IPlatD3d

using namespace IPlatD3d;

void PlatD3dSetLogHook(PlatD3dLogHook hook, void *context) {
    g_logHook = hook;
    g_logContext = context;
}

// Appends to whatever is already recorded; call PlatD3dRecordClear first for an empty list.
void PlatD3dRecordStart() {
    g_recording = true;
    UpdateHooked();
}
// Keeps the records readable. g_hooked stays true if injection rules remain.
void PlatD3dRecordStop() {
    g_recording = false;
    UpdateHooked();
}
// Refers to the live list, so further recorded calls or a clear change it and can invalidate
// iterators into it.
const std::vector<PlatD3dCall> &PlatD3dRecords() { return g_calls; }
void PlatD3dRecordClear() { g_calls.clear(); }

// Makes the given occurrence of a method report `result`; 3 means the third call from now, 0 every
// call. The name is only checked for being non-empty, so one that no HookBegin call uses is
// accepted and never fires.
bool PlatD3dInject(const char *method, uint32_t occurrence, HRESULT result) {
    if (!method || !*method)
        return false;
    g_rules.push_back({method, occurrence, 0, result, false});
    UpdateHooked();
    return true;
}

// Like PlatD3dInject, but the call throws PlatD3dInjectedFault. Returns false and adds nothing
// unless the name is in kThrowable.
bool PlatD3dInjectThrow(const char *method, uint32_t occurrence) {
    if (!method)
        return false;
    for (const char *name : kThrowable) {
        if (strcmp(name, method) == 0) {
            g_rules.push_back({method, occurrence, 0, E_FAIL, true});
            UpdateHooked();
            return true;
        }
    }
    return false;
}

// The counters live in the rules, so a rule added afterwards starts counting from zero.
void PlatD3dInjectClear() {
    g_rules.clear();
    UpdateHooked();
}

// ---------------------------------------------------------------------------
// Profiles.
// ---------------------------------------------------------------------------
namespace {

// The baseline that the named profiles modify. Fields not assigned here keep what PlatD3dProfile's
// own construction gives them.
PlatD3dProfile DefaultProfile() {
    PlatD3dProfile p;
    p.name = "default";
    p.textureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_POW2 |
                    D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP |
                    D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2;
    p.textureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                          D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR;
    p.cubeFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                       D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    p.vertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    p.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_R8G8B8,
                        D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A8L8,     D3DFMT_A4L4,     D3DFMT_L8,
                        D3DFMT_A8,       D3DFMT_V8U8,     D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,
                        D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_X4R4G4B4};
    p.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,  D3DFMT_X1R5G5B5,
                             D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4};
    p.depthFormats = {D3DFMT_D24S8, D3DFMT_D16};
    return p;
}

// A function-local static is built on first use, so the profile is ready even if it is asked for
// during static initialisation.
PlatD3dProfile &Current() {
    static PlatD3dProfile profile = DefaultProfile();
    return profile;
}

}  // namespace

// Builds a named profile as the default plus a few changes. It does not install it; that takes
// PlatD3dSetProfile. For an unknown name it returns false and leaves `*out` untouched.
bool PlatD3dProfileByName(const char *name, PlatD3dProfile *out) {
    if (!name || !out)
        return false;
    PlatD3dProfile p = DefaultProfile();
    std::string n = name;
    // The empty branch is needed: without it "default" would fall through to the unknown-name
    // return.
    if (n == "default") {
    } else if (n == "noshaders") {
        p.vertexShaderVersion = 0;
        p.pixelShaderVersion = 0;
        p.maxVertexShaderConst = 0;
    } else if (n == "twostages") {
        p.maxBlendStages = 4;
        p.validStages = 2;
    } else if (n == "nort") {
        p.renderTargetFormats.clear();
    } else if (n == "small-vram") {
        // 8u << 20 is 8388608, or 8 MiB.
        p.videoMemory = 8u << 20;
    } else if (n == "twotextures") {
        p.maxSimultaneousTextures = 2;
    } else if (n == "msaa") {
        p.multisampleTypes = {2, 4};
        p.nonmaskableQualities = 3;
    } else if (n == "twoadapters") {
        p.secondAdapter = true;
        p.secondVendorId = 0x1002;
        p.secondDeviceId = 0x5960;
    } else if (n == "ids") {
        // The default answers; the test sets vendorId, deviceId and
        // driverVersion to reach the rows it wants.
    } else {
        return false;
    }
    p.name = n;
    *out = p;
    return true;
}

// Assigns into the existing object, so references obtained earlier from PlatD3dGetProfile show the
// new values.
void PlatD3dSetProfile(const PlatD3dProfile &profile) { Current() = profile; }
const PlatD3dProfile &PlatD3dGetProfile() { return Current(); }

// ---------------------------------------------------------------------------
// Display modes.
// ---------------------------------------------------------------------------
bool PlatD3dParseModes(const char *text, std::vector<D3DDISPLAYMODE> *out) {
    // Parses a comma-separated list of WIDTHxHEIGHT@RATE entries. "800x600@60,1024x768@75" yields
    // four modes, two formats for each entry. One bad entry rejects the whole text, and `*out` is
    // written only on success.
    if (!text || !out)
        return false;
    std::vector<D3DDISPLAYMODE> modes;
    const char *p = text;
    while (*p) {
        char *end;
        unsigned long w = strtoul(p, &end, 10);
        // strtoul leaves `end` at `p` when it finds no number, which is how a missing value is
        // told from a zero.
        if (end == p || *end != 'x')
            return false;
        p = end + 1;
        unsigned long h = strtoul(p, &end, 10);
        if (end == p || *end != '@')
            return false;
        p = end + 1;
        unsigned long hz = strtoul(p, &end, 10);
        // The upper limits also reject the ULONG_MAX that strtoul returns on overflow, and keep
        // the values within range for the uint32_t casts below. A rate of 0 is accepted.
        if (end == p || w == 0 || h == 0 || w > 16384 || h > 16384 || hz > 1000)
            return false;
        p = end;
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
            modes.push_back({uint32_t(w), uint32_t(h), uint32_t(hz), f});
        // A comma may also end the text, since the loop then simply stops.
        if (*p == ',')
            ++p;
        else if (*p)
            return false;
    }
    // Reached with no modes only for an empty text, so success always means at least one mode.
    if (modes.empty())
        return false;
    *out = modes;
    return true;
}

namespace {

// The mode source used when none has been installed. It takes its modes from the environment or
// from a fixed list.
class CHeadlessModes final : public CPlatD3dModeSource {
  public:
    std::vector<D3DDISPLAYMODE> Modes() override {
        std::vector<D3DDISPLAYMODE> modes;
        // Read on each call, so a changed variable takes effect at the next query. A value that
        // does not parse is ignored in favour of the list below.
        const char *env = getenv("VD_DISPLAY_MODES");
        if (env && PlatD3dParseModes(env, &modes))
            return modes;
        static const uint32_t kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},
                                             {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},
                                             {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080}};
        // Twelve sizes in two formats give 24 modes, all at 60.
        for (const auto &s : kSizes)
            for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                modes.push_back({s[0], s[1], 60, f});
        return modes;
    }
    // Prefers the first 1024x768 X8R8G8B8 mode, whatever its refresh rate, and otherwise takes the
    // size and rate of the first mode listed.
    D3DDISPLAYMODE Desktop() override {
        std::vector<D3DDISPLAYMODE> modes = Modes();
        for (const D3DDISPLAYMODE &m : modes)
            if (m.Width == 1024 && m.Height == 768 && m.Format == D3DFMT_X8R8G8B8)
                return m;
        // front() needs a non-empty list, which Modes() guarantees: a successful parse has at
        // least one mode and so does the built-in list.
        D3DDISPLAYMODE first = modes.front();
        first.Format = D3DFMT_X8R8G8B8;
        return first;
    }
};

CHeadlessModes g_headless;
CPlatD3dModeSource *g_modeSource = nullptr;

}  // namespace

// Only the pointer is kept, so the source must outlive its use here. Passing null goes back to the
// headless source, and the getter therefore never returns null.
void PlatD3dSetModeSource(CPlatD3dModeSource *source) { g_modeSource = source; }
CPlatD3dModeSource *PlatD3dGetModeSource() { return g_modeSource ? g_modeSource : &g_headless; }
