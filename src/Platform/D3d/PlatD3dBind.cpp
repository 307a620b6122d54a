// Run-time binding over built-in modules, COM-shaped activation of the
// diagnostics provider, and DirectDraw 7 for the video memory size.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/D3d/PlatD3dCore.h"

using namespace IPlatD3d;

const CLSID CLSID_DxDiagProvider = {0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
const IID IID_IDxDiagProvider = {0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};
const IID IID_IDxDiagContainer = {0x7D0F462F, 0x4064, 0x4862, {0xBC, 0x7F, 0x93, 0x3E, 0x50, 0x58, 0xC1, 0x0F}};
const IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// Packs three parts into one word: major in the low byte, minor in the next, build in the high
// half. The result is 0x1DB10106, so value & 0xFF gives 6 and value >> 16 gives 7601.
uint32_t PlatGetVersion() { return 7601u << 16 | 1u << 8 | 6u; }

namespace {

// Gives a COM-shaped interface its reference count. The count starts at 1 for whoever wrote new,
// so a fresh object goes straight into an output pointer without AddRef. The counter is a plain
// integer: two threads must not count on one object at once.
template <class Base>
class TRefCounted : public Base {
  public:
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        // Copied to a local because m_refs is gone once delete this has run.
        uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // Virtual so that delete this, written in the template, also destroys the members of the
    // derived class, such as a container's tree.
    virtual ~TRefCounted() = default;

  private:
    uint32_t m_refs = 1;
};

// ---------------------------------------------------------------------------
// DirectDraw.
// ---------------------------------------------------------------------------
class CDirectDraw7 final : public TRefCounted<IDirectDraw7> {
  public:
    HRESULT QueryInterface(const IID &iid, void **out) override {
        return QueryOwn(static_cast<IDirectDraw7 *>(this), IID_IDirectDraw7, iid, out);
    }
    // Either output may be null, but not both. Total and free get the same number, since what
    // devices have charged is not subtracted here.
    HRESULT GetAvailableVidMem(DDSCAPS2 *caps, DWORD *total, DWORD *free) override {
        if (!caps || (!total && !free))
            return E_INVALIDARG;
        // Local video memory only: nothing answers for the non-local kind.
        DWORD bytes = (caps->dwCaps & DDSCAPS_NONLOCALVIDMEM) ? 0 : PlatD3dGetProfile().videoMemory;
        if (total)
            *total = bytes;
        if (free)
            *free = bytes;
        return S_OK;
    }
};

// The newer interface is a separate object, not a second face of this one, so the two have
// independent counts and lifetimes.
class CDirectDraw final : public TRefCounted<IDirectDraw> {
  public:
    HRESULT QueryInterface(const IID &iid, void **out) override {
        if (!out)
            return E_POINTER;
        if (iid == IID_IDirectDraw || iid == IID_IUnknown) {
            AddRef();
            *out = static_cast<IDirectDraw *>(this);
            return S_OK;
        }
        // The new object's initial count of 1 already is the caller's reference; an AddRef here
        // would keep it alive for good.
        if (iid == IID_IDirectDraw7) {
            *out = static_cast<IDirectDraw7 *>(new CDirectDraw7());
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
};

// A null output or an outer object is refused before anything is written; a device GUID is refused
// with the output cleared.
HRESULT DirectDrawCreate(GUID *device, IDirectDraw **out, IUnknown *outer) {
    if (!out || outer)
        return E_INVALIDARG;
    if (device) {
        *out = nullptr;
        return E_INVALIDARG;  // only the default display device exists
    }
    *out = new CDirectDraw();
    return S_OK;
}

// ---------------------------------------------------------------------------
// The diagnostics tree.
// ---------------------------------------------------------------------------
std::u16string Wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }

// Holds its children by value, so copying a node copies the whole subtree below it.
struct Node {
    std::u16string name;
    std::vector<Node> children;
    std::vector<std::pair<std::u16string, std::u16string>> props;
};

// Reads the profile anew on each call: an unnamed root, the device list, and one display named 0
// with four text properties. Trees built earlier keep their old values.
Node BuildTree() {
    const PlatD3dProfile &p = PlatD3dGetProfile();
    char memory[32];
    // Bytes over 2^20 with one decimal: 67108864 becomes 64.0 MB.
    snprintf(memory, sizeof memory, "%.1f MB", double(p.videoMemory) / double(1u << 20));
    char vendor[16], device[16];
    // Four digits is a minimum width: 0x2A prints as 0x002A.
    snprintf(vendor, sizeof vendor, "0x%04X", p.vendorId);
    snprintf(device, sizeof device, "0x%04X", p.deviceId);
    Node display{u"0", {}, {{u"szDescription", Wide(p.description)}, {u"szDisplayMemoryEnglish", Wide(memory)},
                            {u"szVendorId", Wide(vendor)}, {u"szDeviceId", Wide(device)}}};
    Node devices{u"DxDiag_DisplayDevices", {display}, {}};
    return Node{u"", {devices}, {}};
}

// Capacity counts characters, terminator included: DxDiag_DisplayDevices has 21, so 22 is the
// least that works. A short buffer is refused untouched, not given a cut name.
HRESULT CopyName(const std::u16string &name, char16_t *out, DWORD capacity) {
    if (!out || capacity == 0)
        return E_INVALIDARG;
    if (name.size() + 1 > capacity)
        return E_INVALIDARG;
    memcpy(out, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return S_OK;
}

// Owns a copy of its node, so a child container stays usable after its parent is released.
class CDiagContainer final : public TRefCounted<IDxDiagContainer> {
  public:
    explicit CDiagContainer(Node node) : m_node(std::move(node)) {}
    HRESULT QueryInterface(const IID &iid, void **out) override {
        return QueryOwn(static_cast<IDxDiagContainer *>(this), IID_IDxDiagContainer, iid, out);
    }
    HRESULT GetNumberOfChildContainers(DWORD *count) override {
        if (!count)
            return E_INVALIDARG;
        *count = DWORD(m_node.children.size());
        return S_OK;
    }
    HRESULT EnumChildContainerNames(DWORD index, char16_t *name, DWORD capacity) override {
        if (index >= m_node.children.size())
            return E_INVALIDARG;
        return CopyName(m_node.children[index].name, name, capacity);
    }
    HRESULT GetChildContainer(const char16_t *name, IDxDiagContainer **out) override {
        if (!name || !out)
            return E_INVALIDARG;
        // A dotted name walks several levels ("DxDiag_DisplayDevices.0").
        std::u16string path(name);
        const Node *node = &m_node;
        size_t start = 0;
        // The bound includes path.size() so that an empty path, or what follows a trailing dot, is
        // still looked up as an empty part. No child has an empty name, so both end in the refusal
        // below.
        while (start <= path.size()) {
            size_t dot = path.find(u'.', start);
            std::u16string part = path.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
            const Node *next = nullptr;
            for (const Node &child : node->children)
                if (child.name == part)
                    next = &child;
            if (!next) {
                *out = nullptr;
                return E_INVALIDARG;
            }
            node = next;
            if (dot == std::u16string::npos)
                break;
            start = dot + 1;
        }
        *out = new CDiagContainer(*node);
        return S_OK;
    }
    HRESULT GetNumberOfProps(DWORD *count) override {
        if (!count)
            return E_INVALIDARG;
        *count = DWORD(m_node.props.size());
        return S_OK;
    }
    HRESULT EnumPropNames(DWORD index, char16_t *name, DWORD capacity) override {
        if (index >= m_node.props.size())
            return E_INVALIDARG;
        return CopyName(m_node.props[index].first, name, capacity);
    }
    // Property names compare exactly, case included. When none matches, the caller's value is left
    // as it was.
    HRESULT GetProp(const char16_t *name, VARIANT *value) override {
        if (!name || !value)
            return E_INVALIDARG;
        for (const auto &[key, text] : m_node.props) {
            if (key == name) {
                // Frees the string of an earlier call, so one VARIANT can serve a whole loop. It
                // must therefore have passed through VariantInit first: a stray VT_BSTR tag would
                // free a garbage pointer.
                VariantClear(value);
                value->vt = VT_BSTR;
                // Allocated with new[] to match the delete[] in VariantClear.
                value->bstrVal = new char16_t[text.size() + 1];
                memcpy(value->bstrVal, text.c_str(), (text.size() + 1) * sizeof(char16_t));
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }

  private:
    Node m_node;
};

class CDiagProvider final : public TRefCounted<IDxDiagProvider> {
  public:
    HRESULT QueryInterface(const IID &iid, void **out) override {
        return QueryOwn(static_cast<IDxDiagProvider *>(this), IID_IDxDiagProvider, iid, out);
    }
    HRESULT Initialize(const DXDIAG_INIT_PARAMS *params) override {
        // The size is 16 where pointers are 4 bytes wide; both spellings are
        // accepted.
        if (!params || (params->dwSize != 16 && params->dwSize != sizeof(DXDIAG_INIT_PARAMS)) ||
            params->dwDxDiagHeaderVersion != DXDIAG_DX9_SDK_VERSION)
            return E_INVALIDARG;
        // A provider initialises once; a second call is refused even with good parameters.
        if (m_ready)
            return E_INVALIDARG;
        m_ready = true;
        return S_OK;
    }
    HRESULT GetRootContainer(IDxDiagContainer **out) override {
        if (!out)
            return E_INVALIDARG;
        if (!m_ready) {
            *out = nullptr;
            return E_FAIL;  // Initialize first
        }
        *out = new CDiagContainer(BuildTree());
        return S_OK;
    }

  private:
    bool m_ready = false;
};

// Counts PlatCoInitialize calls not yet undone, for the whole process and not per thread.
int g_comInits = 0;

// ---------------------------------------------------------------------------
// Modules.
// ---------------------------------------------------------------------------
struct Export {
    const char *name;
    PlatProc proc;
};
struct Module {
    const char *name;
    Export exports[1];
    int loads;
    bool missing;  // tests: the module is not installed
};

// Module handles are the addresses of these entries, so the table must stay where it is and not
// become a container that moves its elements.
Module g_modules[] = {
    {"d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<PlatProc>(&Direct3DCreate8)}}, 0, false},
    {"d3d9.dll", {{"Direct3DCreate9", reinterpret_cast<PlatProc>(&Direct3DCreate9)}}, 0, false},
    {"ddraw.dll", {{"DirectDrawCreate", reinterpret_cast<PlatProc>(&DirectDrawCreate)}}, 0, false},
};

bool SameAscii(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    // The loop stops when either string ends, and they match only if both did: d3d8.dll against
    // d3d8.dllx compares a terminator with x and fails.
    return *a == *b;
}

}  // namespace

// The name must match a table entry in full, extension included, in any letter case. Each success
// adds one load, to be undone by one PlatFreeLibrary.
PlatModule *PlatLoadLibrary(const char *name) {
    if (!name)
        return nullptr;
    for (Module &m : g_modules) {
        if (SameAscii(m.name, name)) {
            if (m.missing)
                return nullptr;
            ++m.loads;
            return reinterpret_cast<PlatModule *>(&m);
        }
    }
    return nullptr;
}

// Affects later loads only: handles already given out keep working and the load count stays.
bool PlatD3dSetModuleMissing(const char *name, bool missing) {
    for (Module &m : g_modules) {
        if (name && SameAscii(m.name, name)) {
            m.missing = missing;
            return true;
        }
    }
    return false;
}

PlatProc PlatGetProcAddress(PlatModule *module, const char *name) {
    if (!module || !name)
        return nullptr;
    // Cast back without a lookup, so the handle has to be one that PlatLoadLibrary returned.
    Module *m = reinterpret_cast<Module *>(module);
    for (const Export &e : m->exports)
        if (strcmp(e.name, name) == 0)  // export names compare exactly
            return e.proc;
    return nullptr;
}

bool PlatFreeLibrary(PlatModule *module) {
    Module *m = reinterpret_cast<Module *>(module);
    // Compares addresses before touching the entry, so a null or unknown handle just returns
    // false.
    for (Module &known : g_modules) {
        if (&known == m && known.loads > 0) {
            --known.loads;
            return true;
        }
    }
    return false;
}

int PlatModuleLoadCount(const char *name) {
    for (const Module &m : g_modules)
        if (name && SameAscii(m.name, name))
            return m.loads;
    return 0;
}

HRESULT PlatCoInitialize(void *reserved) {
    if (reserved)
        return E_INVALIDARG;
    // The first call answers S_OK and nested ones S_FALSE. Both are success codes and both count,
    // so each needs its own PlatCoUninitialize.
    return g_comInits++ == 0 ? S_OK : S_FALSE;
}

void PlatCoUninitialize() {
    if (g_comInits > 0)
        --g_comInits;
}

HRESULT PlatCoCreateInstance(const CLSID &clsid, IUnknown *outer, DWORD context, const IID &iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (g_comInits == 0)
        return int32_t(0x800401F0u);  // CO_E_NOTINITIALIZED
    if (outer)
        return int32_t(0x80040110u);  // CLASS_E_NOAGGREGATION
    if (!(clsid == CLSID_DxDiagProvider) || !(context & CLSCTX_INPROC_SERVER))
        return int32_t(0x80040154u);  // REGDB_E_CLASSNOTREG
    // The provider starts with this function's own reference. QueryInterface adds the caller's,
    // then Release drops ours; if the interface was refused, that Release reaches 0 and deletes
    // the provider.
    CDiagProvider *provider = new CDiagProvider();
    HRESULT hr = provider->QueryInterface(iid, out);
    provider->Release();
    return hr;
}

void VariantInit(VARIANT *value) {
    if (value) {
        value->vt = VT_EMPTY;
        value->bstrVal = nullptr;
    }
}

// Frees the string only under the VT_BSTR tag and then sets VT_EMPTY, so clearing twice does no
// harm.
HRESULT VariantClear(VARIANT *value) {
    if (!value)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR)
        delete[] value->bstrVal;
    value->vt = VT_EMPTY;
    value->bstrVal = nullptr;
    return S_OK;
}
