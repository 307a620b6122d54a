// Vertex format codes of the Direct3D 9 back end: the core's vertex format
// flags turned into Direct3D FVF codes with three private bits (tangent,
// binormal, packed frame), set through SetFVF or a cached declaration.
#include <unordered_map>

#include "Engine/Dx/Dx9Int.h"

// Translates the core's vertex flags into one 32-bit code and makes that code current on the
// device. Codes without private bits go straight to SetFVF; the others are expanded into an
// element list, whose declaration is created once per code and kept in the device's map until the
// declarations are freed.
struct Dx9DeclCache {
    std::unordered_map<uint32_t, IDirect3DVertexDeclaration9 *> byCode;
};

namespace {

// Checked in this order; a row applies when all its bits are present and
// removes them.
constexpr struct {
    uint32_t engine;
    uint32_t code;
} kRows[] = {
    {0x3, 0x8006},             // position with a blend index in a colour
    {0x1, D3DFVF_XYZ},         //
    {0x4, D3DFVF_NORMAL},      //
    {0x10, kDx9FvfTangent},    //
    {0x20, kDx9FvfBinormal},   //
    {0x8, D3DFVF_DIFFUSE},     //
    {0x40, kDx9FvfPackedFrame},
};

}  // namespace

uint32_t Dx9FvfFromFlags(uint32_t grFvf) {
    DX_ASSERT(!((grFvf & 0x40) && (grFvf & 0x34)), "Dx9Fvf", 221, "packed frame with a separate frame");
    uint32_t code = 0;
    for (const auto &row : kRows) {
        // 0x3 must match before 0x1: taking 0x1 first would strand 0x2, which has no row of its
        // own and would trip the assertion below.
        if ((grFvf & row.engine) == row.engine) {
            code |= row.code;
            grFvf &= ~row.engine;
        }
    }
    const uint32_t sets = (grFvf >> 8) & 0xFF;
    if (sets) {
        // The highest flag in bits 8 to 15 decides the set count, so gaps count too: 0x500 stops
        // at bit 10 and gives 3 sets, 0x300 in the code.
        uint32_t highest = 15;
        while (!(grFvf >> highest & 1))
            --highest;
        code |= (highest - 7) << 8;
        grFvf &= ~0xFF00u;
    }
    DX_ASSERT(grFvf == 0, "Dx9Fvf", 233, "vertex format flag without a code");
    return code;
}

uint32_t Dx9FvfElements(uint32_t code, D3DVERTEXELEMENT9 *out, uint32_t capacity) {
    uint32_t n = 0;
    WORD offset = 0;
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
        // One slot stays reserved for the end marker; an element that does not fit is dropped, yet
        // the offset still advances.
        if (n + 1 < capacity)
            out[n++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
        offset = WORD(offset + size);
    };
    // The order of these calls is the byte layout of the vertex: code 0x112 puts position at 0,
    // normal at 12 and texture coordinates at 24.
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    if ((code & D3DFVF_POSITION_MASK) == D3DFVF_XYZB1)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0, 4);
    if (code & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (code & kDx9FvfTangent)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, 12);
    if (code & kDx9FvfBinormal)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, 12);
    if (code & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    if (code & kDx9FvfPackedFrame) {
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_NORMAL, 0, 4);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TANGENT, 0, 4);
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BINORMAL, 0, 4);
    }
    const uint32_t sets = (code >> 8) & 0xF;
    for (uint32_t i = 0; i < sets; ++i)
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, BYTE(i), 8);
    if (capacity)
        out[n] = D3DDECL_END();
    // The end marker is not counted.
    return n;
}

void Dx9FvfSet(Dx9Device *device, uint32_t code) {
    IDirect3DDevice9 *d3d = device->d3dDevice;
    // SetFVF would read the private bits as texture coordinate sizes.
    if (!(code & kDx9FvfPrivate)) {
        Dx9CheckResult(d3d->SetFVF(code), "Dx9Fvf", 250);
        return;
    }
    DX_ASSERT(!((code & kDx9FvfPackedFrame) && (code & 0x30010)), "Dx9Fvf", 258,
              "packed frame with a separate frame");
    if (!device->declarations)
        device->declarations = new Dx9DeclCache;
    // A reference into the map, so creation below fills the cache entry directly.
    IDirect3DVertexDeclaration9 *&decl = device->declarations->byCode[code];
    if (!decl) {
        D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
        Dx9FvfElements(code, elements, MAXD3DDECLLENGTH + 1);
        if (FAILED(d3d->CreateVertexDeclaration(elements, &decl))) {
            // Leaves no null entry behind; decl dangles from here on.
            device->declarations->byCode.erase(code);
            return;  // the format stays as it was
        }
    }
    Dx9CheckResult(d3d->SetVertexDeclaration(decl), "Dx9Fvf", 281);
}

void Dx9FvfFreeDeclarations(Dx9Device *device) {
    if (!device->declarations)
        return;
    for (auto &[code, decl] : device->declarations->byCode)
        if (decl)
            decl->Release();
    delete device->declarations;
    // Lets a later Dx9FvfSet start a new cache.
    device->declarations = nullptr;
}
