// Shader and declaration checks at creation: each limit just inside and just
// outside, and the handles that come back.
#include <vector>

#include "PlatD3dTestSupport.h"
#include "PlatD3dTokens.h"

namespace {

constexpr DWORD kMov = 1, kAdd = 2, kMad = 4, kM4x4 = 20, kLrp = 18, kTex = 66, kDef = 81;

// Grows a raw token stream through chained calls and checks nothing, so a test can spell out
// programs that creation must refuse. The stream starts with its version token and has no end
// token until End is called.
struct Program {
    std::vector<DWORD> t;
    explicit Program(DWORD version) : t{version} {}
    Program &Op(DWORD op, std::initializer_list<DWORD> operands) {
        t.push_back(op);
        t.insert(t.end(), operands);
        return *this;
    }
    // Writes oPos from v0 and the matrix at c0. A vertex program without a position write is
    // refused, so this comes first where another rule is under test. The single m4x4 counts as
    // four instruction slots.
    Program &Position() { return Op(kM4x4, {Dst(kRast, 0), Src(kInput, 0), Src(kConst, 0)}); }
    Program &Movs(int n) {
        for (int i = 0; i < n; ++i)
            Op(kMov, {Dst(kTemp, 0), Src(kInput, 0)});
        return *this;
    }
    // Appends an end token on every call, so it belongs last and once per stream. The pointer goes
    // stale when t next grows or the Program is destroyed.
    const DWORD *End() {
        t.push_back(kEnd);
        return t.data();
    }
};

// Packed without gaps this is 12 + 12 + 4 + 8 = 36 bytes a vertex. The stride checks further down
// depend on that sum, so a changed element here changes the strides there.
const DWORD kDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3),
                       D3DVSD_REG(5, D3DVSDT_D3DCOLOR), D3DVSD_REG(7, D3DVSDT_FLOAT2), D3DVSD_END};

}  // namespace

class D3dShader : public D3dTest {
  protected:
    void SetUp() override {
        D3dTest::SetUp();
        m_device = MakeDevice();
        ASSERT_NE(m_device, nullptr);
    }
    // Takes the program by value, so End terminates a copy and the caller's stream can be used
    // again, const table rows included. A shader that was made is deleted at once.
    HRESULT Vertex(Program p, const DWORD *decl = kDecl) {
        DWORD handle = 0;
        HRESULT hr = m_device->CreateVertexShader(decl, p.End(), &handle, 0);
        if (SUCCEEDED(hr)) {
            // SetVertexShader takes a handle or an FVF code in the same argument and tells them
            // apart by bit 0, which FVF codes leave clear.
            EXPECT_EQ(handle & 1, 1u);
            EXPECT_EQ(m_device->DeleteVertexShader(handle), D3D_OK);
        }
        return hr;
    }
    HRESULT Pixel(Program p) {
        DWORD handle = 0;
        HRESULT hr = m_device->CreatePixelShader(p.End(), &handle);
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(m_device->DeletePixelShader(handle), D3D_OK);
        }
        return hr;
    }
};

TEST_F(D3dShader, VertexShaderLimitsJustInsideAndJustOutside) {
    const DWORD vs = D3DVS_VERSION(1, 1);
    struct Row {
        const char *what;
        Program program;
        HRESULT result;
    };
    // Slot sums: 4 for the m4x4 plus 124 moves is 128, accepted; 125 moves make 129. The refused
    // add rows read two different constants or inputs in one instruction, while one constant read
    // twice is still one register. The comment row declares two payload tokens, one equal to the
    // end token 0xFFFF; its length field, not its content, says where the next instruction starts.
    const Row rows[] = {
        {"m4x4 counts four: 128 slots", Program(vs).Position().Movs(124), D3D_OK},
        {"129 slots", Program(vs).Position().Movs(125), D3DERR_INVALIDCALL},
        {"r11", Program(vs).Position().Op(kMov, {Dst(kTemp, 11), Src(kInput, 0)}), D3D_OK},
        {"r12", Program(vs).Position().Op(kMov, {Dst(kTemp, 12), Src(kInput, 0)}), D3DERR_INVALIDCALL},
        {"c95", Program(vs).Position().Op(kMov, {Dst(kTemp, 0), Src(kConst, 95)}), D3D_OK},
        {"c96", Program(vs).Position().Op(kMov, {Dst(kTemp, 0), Src(kConst, 96)}), D3DERR_INVALIDCALL},
        {"one constant twice", Program(vs).Position().Op(kAdd, {Dst(kTemp, 0), Src(kConst, 1), Src(kConst, 1)}),
         D3D_OK},
        {"two constants", Program(vs).Position().Op(kAdd, {Dst(kTemp, 0), Src(kConst, 1), Src(kConst, 2)}),
         D3DERR_INVALIDCALL},
        {"two inputs", Program(vs).Position().Op(kAdd, {Dst(kTemp, 0), Src(kInput, 1), Src(kInput, 2)}),
         D3DERR_INVALIDCALL},
        {"three temporaries",
         Program(vs).Position().Op(kMad, {Dst(kTemp, 0), Src(kTemp, 1), Src(kTemp, 2), Src(kTemp, 3)}), D3D_OK},
        {"oPos never written", Program(vs).Op(kMov, {Dst(kAttr, 0), Src(kInput, 5)}), D3DERR_INVALIDCALL},
        {"texture output t7", Program(vs).Position().Op(kMov, {Dst(kTexOut, 7), Src(kInput, 7)}), D3D_OK},
        {"texture output t8", Program(vs).Position().Op(kMov, {Dst(kTexOut, 8), Src(kInput, 7)}),
         D3DERR_INVALIDCALL},
        {"an instruction of pixel shaders only",
         Program(vs).Position().Op(kLrp, {Dst(kTemp, 0), Src(kTemp, 1), Src(kTemp, 2), Src(kTemp, 3)}),
         D3DERR_INVALIDCALL},
        {"written input", Program(vs).Position().Op(kMov, {Dst(kInput, 0), Src(kTemp, 0)}), D3DERR_INVALIDCALL},
        {"relative input",
         Program(vs).Position().Op(kMov, {Dst(kTemp, 0), Src(kInput, 0) | 0x2000}), D3DERR_INVALIDCALL},
        {"relative constant",
         Program(vs).Position().Op(kMov, {Dst(kTemp, 0), Src(kConst, 10) | 0x2000}), D3D_OK},
        {"comment", Program(vs).Position().Op(0xFFFE | 2u << 16, {0x0000FFFF, 7}), D3D_OK},
        {"pixel version", Program(D3DPS_VERSION(1, 1)).Position(), D3DERR_INVALIDCALL},
        {"version 2.0", Program(D3DVS_VERSION(2, 0)).Position(), D3DERR_INVALIDCALL},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Vertex(row.program), row.result) << row.what;
}

TEST_F(D3dShader, PixelShaderLimitsJustInsideAndJustOutside) {
    const DWORD ps = D3DPS_VERSION(1, 1);
    auto texs = [&](int n) {
        Program p(ps);
        for (int i = 0; i < n; ++i)
            p.Op(kTex, {Dst(kTexture, uint32_t(i))});
        return p;
    };
    // Starts with one tex so that t0 is written before the moves read it, as reading an unwritten
    // register is a refusal of its own. The moves fill r0, the output a pixel shader must write,
    // and the tex is counted apart from them.
    auto ariths = [&](int n) {
        Program p = texs(1);
        for (int i = 0; i < n; ++i)
            p.Op(kMov, {Dst(kTemp, 0), Src(kTexture, 0)});
        return p;
    };
    struct Row {
        const char *what;
        Program program;
        HRESULT result;
    };
    // Bit 30 marks an instruction as co-issued with the one before it, so eight moves plus one
    // such move still count as eight. The r2 and t4 rows also write r0, so their refusal cannot
    // come from a missing output. The def row gives c0 the raw floats 0, 0, 0 and 1.0 before the
    // move reads it.
    const Row rows[] = {
        {"4 texture instructions", texs(4).Op(kMov, {Dst(kTemp, 0), Src(kTexture, 3)}), D3D_OK},
        {"5 texture instructions", texs(5).Op(kMov, {Dst(kTemp, 0), Src(kTexture, 3)}), D3DERR_INVALIDCALL},
        {"8 arithmetic instructions", ariths(8), D3D_OK},
        {"9 arithmetic instructions", ariths(9), D3DERR_INVALIDCALL},
        {"co-issued pair counts once", ariths(8).Op(kMov | 0x40000000u, {Dst(kTemp, 1, 8), Src(kInput, 0)}), D3D_OK},
        {"c7 and v1", Program(ps).Op(kAdd, {Dst(kTemp, 0), Src(kConst, 7), Src(kInput, 1)}), D3D_OK},
        {"c8", Program(ps).Op(kMov, {Dst(kTemp, 0), Src(kConst, 8)}), D3DERR_INVALIDCALL},
        {"v2", Program(ps).Op(kMov, {Dst(kTemp, 0), Src(kInput, 2)}), D3DERR_INVALIDCALL},
        {"r2", Program(ps).Op(kMov, {Dst(kTemp, 2), Src(kInput, 0)}).Op(kMov, {Dst(kTemp, 0), Src(kInput, 0)}),
         D3DERR_INVALIDCALL},
        {"t4", Program(ps).Op(kTex, {Dst(kTexture, 4)}).Op(kMov, {Dst(kTemp, 0), Src(kInput, 0)}),
         D3DERR_INVALIDCALL},
        {"read of unwritten r1", Program(ps).Op(kMov, {Dst(kTemp, 0), Src(kTemp, 1)}), D3DERR_INVALIDCALL},
        {"read of unwritten t0", Program(ps).Op(kMov, {Dst(kTemp, 0), Src(kTexture, 0)}), D3DERR_INVALIDCALL},
        {"r0 never written", texs(1), D3DERR_INVALIDCALL},
        {"texture after arithmetic",
         Program(ps).Op(kMov, {Dst(kTemp, 0), Src(kInput, 0)}).Op(kTex, {Dst(kTexture, 0)}), D3DERR_INVALIDCALL},
        {"def of c0", Program(ps).Op(kDef, {Dst(kConst, 0), 0, 0, 0, 0x3F800000}).Op(kMov, {Dst(kTemp, 0), Src(kConst, 0)}),
         D3D_OK},
        {"vertex instruction", Program(ps).Op(kM4x4, {Dst(kTemp, 0), Src(kInput, 0), Src(kConst, 0)}),
         D3DERR_INVALIDCALL},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Pixel(row.program), row.result) << row.what;
}

TEST_F(D3dShader, DeclarationsAreCheckedAndSetTheVertexSize) {
    // The three refused declarations break one rule each: register 0 filled twice, an element
    // before a stream is chosen, and a type number beyond D3D8's last, 7.
    const DWORD twice[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT2), D3DVSD_END};
    const DWORD noStream[] = {D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END};
    const DWORD badType[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END};
    const DWORD skin[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(2, D3DVSDT_UBYTE4), D3DVSD_END};
    const DWORD vs = D3DVS_VERSION(1, 1);
    EXPECT_EQ(Vertex(Program(vs).Position(), twice), D3DERR_INVALIDCALL);
    EXPECT_EQ(Vertex(Program(vs).Position(), noStream), D3DERR_INVALIDCALL);
    EXPECT_EQ(Vertex(Program(vs).Position(), badType), D3DERR_INVALIDCALL);
    EXPECT_EQ(Vertex(Program(vs).Position(), skin), D3D_OK);

    // Constants loaded by the declaration reach the registers on selection.
    const DWORD constants[] = {D3DVSD_CONST(4, 1), 0x3F800000, 0x40000000, 0x40400000, 0x40800000,
                               D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END};
    // A named Program, because End terminates this very stream and not a copy. The later creation
    // with kDecl passes the same t and relies on the end token already being there.
    Program p(vs);
    p.Position();
    DWORD handle = 0;
    ASSERT_EQ(m_device->CreateVertexShader(constants, p.End(), &handle, 0), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(handle), D3D_OK);
    // Zeroed first, so the 4.0 checked below has to come from the device. The declaration loads
    // register 4 with the raw bits of 1, 2, 3 and 4.
    float c[4] = {};
    ASSERT_EQ(m_device->GetVertexShaderConstant(4, c, 1), D3D_OK);
    EXPECT_EQ(c[3], 4.0f);

    // The declaration's size is the vertex size a stream must at least have.
    ASSERT_EQ(m_device->CreateVertexShader(kDecl, p.t.data(), &handle, 0), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(handle), D3D_OK);
    IDirect3DVertexBuffer8 *vb = nullptr;
    // Holds exactly one triangle of 36-byte vertices. At stride 32 three vertices take 96 of the
    // 108 bytes, so the first draw is refused for its stride and not for running out of data.
    ASSERT_EQ(m_device->CreateVertexBuffer(36 * 3, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    m_device->BeginScene();
    m_device->SetStreamSource(0, vb, 32);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    m_device->SetStreamSource(0, vb, 36);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    m_device->EndScene();
    m_device->SetStreamSource(0, nullptr, 0);
    vb->Release();
    // Deletion works while the shader is still the selected one; afterwards its number can be
    // neither selected nor deleted again.
    EXPECT_EQ(m_device->DeleteVertexShader(handle), D3D_OK);
    EXPECT_EQ(m_device->SetVertexShader(handle), D3DERR_INVALIDCALL);  // deleted
    EXPECT_EQ(m_device->DeleteVertexShader(handle), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetVertexShader(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1),
              D3D_OK);
    EXPECT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | 1), D3DERR_INVALIDCALL);  // bit 0: a handle
    EXPECT_EQ(m_device->SetVertexShader(D3DFVF_NORMAL), D3DERR_INVALIDCALL);    // no position
}

// The profile is set before Direct3DCreate8 and MakeDevice run again, so both objects are made
// under it. They go back into m_d3d and m_device because TearDown releases what those hold.
TEST_F(D3dShader, AdaptersWithoutShadersRunVertexShadersOnlyInSoftware) {
    m_device->Release();
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("noshaders", &profile));
    PlatD3dSetProfile(profile);
    m_d3d->Release();
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    m_device = MakeDevice();
    Program ps(D3DPS_VERSION(1, 1));
    ps.Op(kMov, {Dst(kTemp, 0), Src(kInput, 0)});
    EXPECT_EQ(Pixel(ps), D3DERR_INVALIDCALL);
    Program vs(D3DVS_VERSION(1, 1));
    vs.Position();
    EXPECT_EQ(Vertex(vs), D3DERR_INVALIDCALL);
    DWORD handle = 0;
    EXPECT_EQ(m_device->CreateVertexShader(kDecl, nullptr, &handle, 0), D3D_OK);  // a declaration alone
    m_device->Release();
    m_device = MakeDevice(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    EXPECT_EQ(Vertex(vs), D3D_OK);
}

TEST_F(D3dShader, TokensAreReadOnlyWithinTheirStatedSize) {
    // The sized entries stop at the stated count: a stream cut before its
    // end token, or a comment claiming more than is there, is refused
    // without reading past the count (the sanitizer build would see it).
    Program p(D3DVS_VERSION(1, 1));
    p.Position().End();
    std::vector<DWORD> decl(std::begin(kDecl), std::end(kDecl));
    DWORD handle = 0;
    ASSERT_EQ(PlatD3dCreateVertexShaderSized(m_device, decl.data(), decl.size(), p.t.data(), p.t.size(), &handle, 0),
              D3D_OK);
    // The stream has six tokens: version, m4x4, three operands and end. Cuts 1 to 5 fall before,
    // inside and after the instruction, and none keeps the end token.
    for (size_t cut = 1; cut < p.t.size(); ++cut) {  // (no function at all is a fixed-function shader)
        std::vector<DWORD> exact(p.t.begin(), p.t.begin() + cut);  // heap block of exactly that size
        EXPECT_EQ(PlatD3dCreateVertexShaderSized(m_device, decl.data(), decl.size(), exact.data(), exact.size(),
                                                 &handle, 0),
                  D3DERR_INVALIDCALL)
            << cut;
    }
    // Starts at 0, unlike the loop above: a declaration is required, so an empty one is refused
    // too.
    for (size_t cut = 0; cut < decl.size(); ++cut) {
        std::vector<DWORD> exact(decl.begin(), decl.begin() + cut);
        EXPECT_EQ(PlatD3dCreateVertexShaderSized(m_device, exact.data(), exact.size(), p.t.data(), p.t.size(),
                                                 &handle, 0),
                  D3DERR_INVALIDCALL)
            << cut;
    }
    // The length field claims 0x7000, or 28672, payload tokens while a single token is left in the
    // vector.
    std::vector<DWORD> comment = {D3DVS_VERSION(1, 1), 0xFFFE | 0x7000u << 16, kEnd};
    EXPECT_EQ(PlatD3dCreateVertexShaderSized(m_device, decl.data(), decl.size(), comment.data(), comment.size(),
                                             &handle, 0),
              D3DERR_INVALIDCALL);
    // Two registers need eight floats, but five tokens follow the header, the end token among
    // them. Passing no function is legal, so the refusal comes from the declaration.
    const DWORD constants[] = {D3DVSD_CONST(0, 2), 0, 0, 0, 0, D3DVSD_END};  // two registers, one given
    EXPECT_EQ(PlatD3dCreateVertexShaderSized(m_device, constants, std::size(constants), nullptr, 0, &handle, 0),
              D3DERR_INVALIDCALL);
    std::vector<DWORD> pixel = {D3DPS_VERSION(1, 1), kMov, Dst(kTemp, 0)};  // operand missing
    EXPECT_EQ(PlatD3dCreatePixelShaderSized(m_device, pixel.data(), pixel.size(), &handle), D3DERR_INVALIDCALL);
}
