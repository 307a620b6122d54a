// The OpenGL device: draws, clears and read-back for the device core through
// an OpenGL 3.3 core context (EGL, surfaceless: no window or display
// needed; GLX in an X window, where the frames are shown by a swap; Mesa's
// llvmpipe where there is no graphics card). The core keeps
// state, resources, checks and loss; this engine keeps a GL copy of each
// resource it uses and moves bytes between the copies only when one side
// changed (a lock, copy or update marks the GL copy stale; a draw or clear
// marks the memory stale until the next read of it).
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/D3d/PlatD3dCore.h"
#include "Platform/Gl/GlPipeline.h"
#include "Platform/Gl/GlShaderXlate.h"
#include "Platform/Gl/GlWindow.h"
#include "Platform/Gl/PlatGl.h"

using namespace IPlatD3d;

namespace IPlatGl {

namespace {

// How a Direct3D format lives in GL; internal 0: not carried.
struct GlFormat {
    // internal is what the rest of the engine tests first: while it is 0 the uploads, read-backs
    // and target attachments return early for the resource. format and type describe the bytes in
    // memory, internal the store on the GL side.
    GLenum internal = 0, format = 0, type = 0;
    bool compressed = false;  // uploaded as blocks
    bool blocks = false;      // blocks decoded to A8R8G8B8 texels on upload
    // Applied to the texture when its GL object is made, so the shaders can sample red, green,
    // blue and alpha alike for formats that GL stores in one or two channels.
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool depth = false;
};

// Starts from a format that is not carried and fills it in for those GL can hold. s3tc says
// whether the driver takes DXT blocks; decodeBlocks overrides that at the end, so a DXT format
// comes out as blocks, as texels, or as not carried when neither is on.
GlFormat FormatOf(D3DFORMAT f, bool s3tc, bool decodeBlocks) {
    GlFormat g;
    auto set = [&](GLenum i, GLenum fo, GLenum t) {
        g.internal = i;
        g.format = fo;
        g.type = t;
    };
    switch (f) {
    // BGRA with the reversed packed type reads each texel as one 32-bit word with alpha in the top
    // byte, which is the layout of A8R8G8B8, so the rows go up without a conversion in this code.
    case D3DFMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV); break;
    // The internal format has no alpha channel, so sampling gives alpha 1 whatever the unused byte
    // holds.
    case D3DFMT_X8R8G8B8: set(GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV); break;
    case D3DFMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
    case D3DFMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    case D3DFMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case D3DFMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        // The store keeps the unused top bit as its alpha, so the swizzle must put 1 in its place;
        // without it texels with that bit clear would sample as transparent.
        g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case D3DFMT_X4R4G4B4:
        set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        // The one stored channel is the alpha. Colour reads as 0 and the swizzle moves red into
        // alpha.
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_ZERO;
        g.swizzle[3] = GL_RED;
        break;
    case D3DFMT_L8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED;
        g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8L8:
        set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
        // Luminance is the low byte and comes in as red, alpha is the high byte and comes in as
        // green. The swizzle spreads the first over the colour and puts the second into alpha.
        g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED;
        g.swizzle[3] = GL_GREEN;
        break;
    case D3DFMT_V8U8:
        set(GL_RG8_SNORM, GL_RG, GL_BYTE);
        // Signed bytes, so the two stored channels sample between -1 and 1; the two channels that
        // are not stored read as 1.
        g.swizzle[2] = g.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_DXT1:
        if (s3tc)
            set(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0), g.compressed = true;
        break;
    case D3DFMT_DXT2:
    // GL has one block layout for each pair of formats: whether colours were multiplied by alpha
    // beforehand does not change how a block is decoded.
    case D3DFMT_DXT3:
        if (s3tc)
            set(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0), g.compressed = true;
        break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        if (s3tc)
            set(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0), g.compressed = true;
        break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        g.depth = true;
        break;
    case D3DFMT_D32:
        set(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        g.depth = true;
        break;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
        set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        g.depth = true;
        break;
    default: break;
    }
    // Runs last so that it replaces whatever the switch chose. Clearing compressed matters: Upload
    // tests blocks first, but the two flags describe different data and must not both be set.
    if (decodeBlocks && (f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5)) {
        set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
        g.compressed = false;
        g.blocks = true;
    }
    return g;
}

// Both sets of constants run in the same order, so LESS (2) becomes GL_NEVER + 1, which is
// GL_LESS, and ALWAYS (8) becomes GL_NEVER + 7. Values outside 1 to 8 pass every test.
GLenum Compare(DWORD f) { return f >= 1 && f <= 8 ? GLenum(GL_NEVER + f - 1) : GL_ALWAYS; }

// Knows only factors that have one GL counterpart. The two BOTH factors set source and destination
// together, so DrawNow and the fused key expand them first; here they would fall to the default
// and become GL_ONE.
GLenum BlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum StencilOp(DWORD op) {
    // Indexed by the state's value, with a keep in slot 0 for a state that was not set. Slots 4
    // and 5 saturate and slots 7 and 8 wrap: GL_INCR is the saturating one despite its plain name.
    static const GLenum kOps[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? kOps[op] : GL_KEEP;
}

// The cases are the D3DTADDRESS values. 1, 0 and anything unknown repeat the texture.
GLenum AddressMode(DWORD a) {
    switch (a) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Turns a packed colour into the order red, green, blue, alpha, each from 0 to 1. 0xFF804020 gives
// 0.502, 0.251, 0.125 and 1.
void Unpack(D3DCOLOR c, float out[4]) {
    out[0] = float(c >> 16 & 255) / 255.0f;
    out[1] = float(c >> 8 & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// Takes the bits as they are, since float states are stored in DWORD slots: 0x3F800000 is 1.0,
// where a conversion would give a number above a billion. memcpy does this without breaking the
// aliasing rules.
float AsFloat(DWORD v) {
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// The inverse transpose of the upper 3x3 as the software device forms it
// (cofactors over the determinant), laid out for a GLSL mat3 times a column.
void NormalMatrix(const D3DMATRIX &wv, float out[9]) {
    // Normals need the inverse transpose, not the matrix itself, to stay perpendicular under
    // uneven scaling. The result is written row by row and sent untransposed, so GLSL reads the
    // rows as columns; that is what makes mat3 times a column equal a row vector times the matrix.
    float cof[3][3], inv;
    NormalCofactors(wv, cof, &inv);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = cof[r][c] * inv;
}

// Raw bytes as a map key. The length is given, so zero bytes inside are kept; two keys are equal
// only when every byte is, including bytes a structure does not use.
std::string Bytes(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// One context: EGL without a surface (headless: Mesa's surfaceless
// platform first, then the default display with a surfaceless context), or
// GLX in the window the frames are shown in.
struct Context {
    // Either display and context are set, or window is. The code asks for window first and takes
    // the EGL pair otherwise.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GlxWindow *window = nullptr;
};

const EGLint kContextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};

// Writes to out only at the very end. On any failure the engine's context stays empty, and its
// destructor then knows that there is no GL to clean up.
bool OpenContext(Context *out, std::string *why) {
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getDisplay)
        display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Covers two cases at once: the extension is missing or gave no display, or the display would
    // not initialise. Both go on to the default display, and only if that fails too is there no
    // EGL to use.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            *why = "no EGL display";
            return false;
        }
    }
    // EGL binds OpenGL ES to a thread unless told otherwise, so without this call the context
    // attributes below would be read for the wrong API.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = "EGL has no desktop OpenGL";
        return false;
    }
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    eglChooseConfig(display, configAttrs, &config, 1, &n);
    // When no config matched, n is still 0 and the context is asked for without a config, which
    // serves here because no surface is ever made from it.
    EGLContext context = eglCreateContext(display, n > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttrs);
    if (context == EGL_NO_CONTEXT) {
        *why = "no OpenGL 3.3 core context";
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The context exists by now but is not yet in out, so nobody else could free it.
        eglDestroyContext(display, context);
        *why = "the OpenGL context cannot be made current without a surface";
        return false;
    }
    out->display = display;
    out->context = context;
    return true;
}

// A linked program, its uniforms' locations (by the address of the name's
// literal) and the values last sent, so a draw sends only what changed.
struct Program {
    GLuint name = 0;
    bool ok = false;
    // The key is the pointer and not the text, so names passed here must be literals or other
    // strings that keep their address and content. Two copies of one literal merely cost a second
    // lookup, as both lead to the same location.
    std::unordered_map<const char *, GLint> uniforms;
    std::unordered_map<GLint, std::vector<float>> sent;
    GLint Uniform(const char *n) {
        // A name the linker dropped has location -1, which is cached like any other, so the driver
        // is asked once for each name and program.
        auto it = uniforms.find(n);
        if (it != uniforms.end())
            return it->second;
        GLint loc = glGetUniformLocation(name, n);
        uniforms.emplace(n, loc);
        return loc;
    }
    // True when the values differ from the last sent to loc (and keeps them).
    bool Changed(GLint loc, const float *values, size_t count) {
        // A negative location is a uniform this program does not have. Treating it as unchanged
        // lets the callers send their whole set of values to any program without asking which ones
        // it reads.
        if (loc < 0)
            return false;
        std::vector<float> &last = sent[loc];
        // Compares bits, not numbers, so a NaN equals itself and is not sent again and again. A
        // different count also means a change: going from three lights to two sends the two again
        // and remembers just those.
        if (last.size() == count && memcmp(last.data(), values, count * 4) == 0)
            return false;
        last.assign(values, values + count);
        return true;
    }
    // The setters act on the program in use, so UseProgram must come before them; otherwise the
    // value would land in another program while this one records it as sent. count is the number
    // of array elements.
    void Vec4(const char *n, const float *v, GLsizei count = 1) {
        GLint loc = Uniform(n);
        if (Changed(loc, v, size_t(count) * 4))
            glUniform4fv(loc, count, v);
    }
    // GL_FALSE sends the rows of a Direct3D matrix as GLSL columns, which turns the row vector
    // convention into matrix times column vector.
    void Mat4(const char *n, const float *v, GLsizei count = 1) {
        GLint loc = Uniform(n);
        if (Changed(loc, v, size_t(count) * 16))
            glUniformMatrix4fv(loc, count, GL_FALSE, v);
    }
    // Takes nine floats for each matrix without padding, as NormalMatrix lays them out.
    void Mat3(const char *n, const float *v, GLsizei count = 1) {
        GLint loc = Uniform(n);
        if (Changed(loc, v, size_t(count) * 9))
            glUniformMatrix3fv(loc, count, GL_FALSE, v);
    }
    void Float(const char *n, float v) {
        GLint loc = Uniform(n);
        if (Changed(loc, &v, 1))
            glUniform1f(loc, v);
    }
};

// Gives 0 on failure with the driver's message in log and nothing left to delete; otherwise the
// caller owns the shader and deletes it after linking.
GLuint Compile(GLenum type, const std::string &source, std::string *log) {
    GLuint s = glCreateShader(type);
    const char *text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Cleared and one byte larger than what the driver may write, so the text ends in a zero
        // even when the message is cut.
        char buffer[2048] = {};
        glGetShaderInfoLog(s, sizeof buffer - 1, nullptr, buffer);
        *log = buffer;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// The state a draw reads, named as the core names it: the core's own, or a
// held draw's copy of it.
struct DrawView {
    // Pointers and references only, nothing is copied: a view is valid while the core's state, or
    // the HeldPass it came from, stays alive and in place. The same drawing code can thus serve a
    // draw made now and one made earlier.
    const DWORD *m_renderStates;
    const DWORD (*m_stageStates)[kStageStates];
    const DWORD (*m_samplerStates)[kSamplerStates];
    CTextureData *const *m_textures;
    const std::map<uint32_t, D3DMATRIX> &m_transforms;
    const D3DVIEWPORT8 &m_viewport;
    const D3DMATERIAL8 &m_material;
    const std::map<DWORD, Light> &m_lights;
    const float (*m_clipPlanes)[4];
    const float (*m_vertexConstants)[4];
    const float (*m_pixelConstants)[4];
    const Shader *program;  // the vertex program, null for the fixed function
    const Shader *pixel;
    // The declaration belongs to the vertex program when there is one, and otherwise to the
    // flexible vertex format.
    const Declaration &decl;
    CSurface *m_target;
    CSurface *m_depth;
};


// What the generated stages of a draw depend on.
struct DrawKeys {
    VertexKey vk;
    PixelKey pk;
    // The texts belong to the translation cache or to a static empty string, not to this
    // structure. The keys of a held draw can therefore be copied and used later, as entries of
    // that cache do not move.
    const std::string *vsText = nullptr;
    const std::string *psText = nullptr;
    // Bit s is set when stage s samples a texture. BindUnits touches just these stages.
    uint32_t samplerMask = 0;
};

// A draw held back to be drawn with the passes that follow it over the same
// vertices: the state it was made with, copied.
struct HeldPass {
    DWORD renderStates[256];
    DWORD stageStates[kStages][kStageStates];
    DWORD samplerStates[kStages][kSamplerStates];
    // Copied as plain pointers: the textures are not kept alive by this. Forget draws whatever is
    // held before an object other than a vertex or index buffer goes away, which keeps the
    // pointers good for as long as they are used.
    CTextureData *textures[kStages];
    std::map<uint32_t, D3DMATRIX> transforms;
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    std::map<DWORD, Light> lights;
    float clipPlanes[6][4];
    float vertexConstants[96][4];
    float pixelConstants[8][4];
    // A full copy and not a pointer, so the pass does not depend on the core's table of programs
    // between holding and drawing.
    Shader program;
    CSurface *target;
    CSurface *depth;
    DrawKeys keys;

    // c.program is dereferenced, so a pass can be made only from a draw with a vertex program;
    // Hold checks that first. The sizes in the copies below come from the members here, so each
    // must match the core's array that the view points at.
    HeldPass(const DrawView &c, const DrawKeys &k)
        : transforms(c.m_transforms), viewport(c.m_viewport), material(c.m_material), lights(c.m_lights),
          program(*c.program), target(c.m_target), depth(c.m_depth), keys(k) {
        memcpy(renderStates, c.m_renderStates, sizeof renderStates);
        memcpy(stageStates, c.m_stageStates, sizeof stageStates);
        memcpy(samplerStates, c.m_samplerStates, sizeof samplerStates);
        memcpy(textures, c.m_textures, sizeof textures);
        memcpy(clipPlanes, c.m_clipPlanes, sizeof clipPlanes);
        memcpy(vertexConstants, c.m_vertexConstants, sizeof vertexConstants);
        memcpy(pixelConstants, c.m_pixelConstants, sizeof pixelConstants);
    }
    // The view points into this object, so the object must not move or go away while a view of it
    // is in use; HeldDraw keeps its passes behind unique_ptr for that. The pixel program is null
    // because Hold turns away draws that have one.
    DrawView View() const {
        return {renderStates, stageStates,     samplerStates,  textures, transforms, viewport,
                material,     lights,          clipPlanes,     vertexConstants,      pixelConstants,
                &program,     nullptr,         program.declaration,   target,   depth};
    }
};

// The first pass of a run and the later passes over its vertices, with a
// copy of the vertices and indices it read (the draw's input points there).
struct HeldDraw {
    // Entry 0 is the opaque pass that writes depth and is present from the start. The later ones
    // follow in the order in which they were drawn.
    std::vector<std::unique_ptr<HeldPass>> passes;
    // Its pointers lead into streams and indices below. Moving a HeldDraw keeps them right, since
    // a moved vector hands over its memory; a copy would still point at the original.
    DrawInput in;
    std::vector<uint8_t> streams[16];
    std::vector<uint8_t> indices;
};

// Read when a draw arrives: switched off, Hold accepts nothing more and each draw goes out at
// once.
bool g_passFusion = true;
// 4194304 bytes, counted for each held draw on its own and not for all of them together.
constexpr size_t kHeldBytes = size_t(4) << 20;  // the vertices and indices a held draw may copy
// Goes up by one for each run drawn as one program, however many passes it joined.
uint64_t g_fusedDraws = 0;

class CGlEngine final : public CEngine {
  public:
    explicit CGlEngine(CPlatD3dCore *core) : m_core(core) {}
    ~CGlEngine() override;
    // Must succeed before any other method is called, as it opens the context the others make
    // current. After a failure the object can only be destroyed.
    bool Start(std::string *why);

    std::string Describe() const override { return m_name; }
    void Draw(const DrawInput &input) override;
    void Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    void Sync(const Image *image, bool writes) override;
    void SyncTexture(const CTextureData *texture) override;
    // Held draws are all that can be pending on this side, so finishing means drawing them.
    void Finish() override { FlushHeld(); }
    void Forget(const CObject *object) override;
    // False without a window context, and also for any window other than the one the engine was
    // started with; such frames take the read-back path.
    bool ShowsIn(PlatWindow *window) const override { return m_context.window && window == m_window; }
    bool Show(const PlatD3dFrame &frame, uint32_t width, uint32_t height) override;

  private:
    // A GL texture standing for a texture object or a stand-alone surface.
    struct Rec {
        // Records live in unordered maps, whose entries do not move when others are added, so a
        // Loc may keep a plain pointer to its Rec.
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
        GlFormat format;
        // A summary over the images. Testing this one flag lets TextureRec skip the walk over all
        // levels for a texture that did not change.
        bool stale = false;  // some image's memory changed since upload
        // The base level last set on the GL texture. It belongs to the texture and not to the
        // sampler, so it is remembered here.
        GLint baseLevel = 0;
    };
    struct Loc {
        Rec *rec = nullptr;
        GLenum target = GL_TEXTURE_2D;  // the face's target for cube textures
        GLint level = 0;
        bool stale = false;
    };

    // Each entry point that calls GL starts here, since another context may have been made current
    // on the thread in the meantime. In the EGL case the question is asked first so that the
    // costly switch happens only when needed.
    void Current() {
        if (m_context.window)
            GlxCurrent(m_context.window);
        else if (eglGetCurrentContext() != m_context.context)
            eglMakeCurrent(m_context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context.context);
    }
    Rec *TextureRec(const CTextureData *texture);
    Loc *SurfaceLoc(const CSurface *surface);
    void Upload(const Image *image, Loc &loc, bool allocate);
    void Refresh(Rec *rec, const CTextureData *texture, const Image *single);
    void ReadBack(const Image *image, const Loc &loc);
    bool BindTargets(CSurface *target, CSurface *depthSurface);
    // The keys of a draw; false when it draws nothing (a pixel program the
    // translator refused).
    bool MakeKeys(const DrawView &c, DrawKeys *keys);
    // Passes over one run of vertices (the first opaque, writing depth; each
    // later one EQUAL and blended) are held and drawn as one program.
    bool Hold(const DrawInput &in, const DrawView &c, const DrawKeys &keys);
    void FlushHeld();
    void DrawHeld(HeldDraw &held);
    // fused: the held passes drawn as one (null: the view's draw alone).
    void DrawNow(const DrawInput &in, const DrawView &c, const DrawKeys &keys, const HeldDraw *fused);
    void BindUnits(const DrawView &c, uint32_t samplerMask, uint32_t unitBase);
    Program *FusedProgram(const FusedKey &key, const std::string *const texts[kFusedPasses]);
    static DrawView ViewOf(const CPlatD3dCore &c);
    std::vector<HeldDraw> m_heldDraws;
    bool m_fusedOk = false;  // the last FusedProgram built (or was found built)
    Program *GetProgram(const VertexKey &vk, const PixelKey &pk, const std::string &vsText,
                        const std::string &psText);
    void Warn(const std::string &line);

    // What the context holds now, so that a draw sends only the state that
    // differs from the draw before (each call still costs the driver its
    // checks, and a program, texture or viewport change its derived state).
    enum Held : uint8_t {
        kViewport, kDepthRange, kDepthFunc, kDepthMask, kStencilFunc, kStencilOp, kStencilWrite,
        kBlendFunc, kBlendEquation, kColorMask, kCullFace, kPolygonMode, kHeldCount
    };
    struct HeldValue {
        uint32_t v[4];
        bool known;
    };
    // Notes the new value as well as comparing, so a true answer obliges the caller to make the GL
    // call; otherwise the record and the context would disagree from then on. That is why
    // conditions that may skip the call stand before it in an &&. Unused components stay 0 and so
    // compare equal.
    bool Differs(Held slot, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
        HeldValue &h = m_held[slot];
        if (h.known && h.v[0] == a && h.v[1] == b && h.v[2] == c && h.v[3] == d)
            return false;
        h = {{a, b, c, d}, true};
        return true;
    }
    void Enable(GLenum cap, bool on);
    // All program switches go through here, which keeps m_program the true current program; a
    // glUseProgram elsewhere would make this skip a switch that is needed.
    void UseProgram(GLuint name) {
        if (m_program != name)
            glUseProgram(name);
        m_program = name;
    }
    void ActiveUnit(GLuint unit) {
        if (m_activeUnit != unit)
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        m_activeUnit = unit;
    }
    // Binds on the active unit (uploads bind there too).
    void BindTexture(GLenum target, GLuint name) {
        // The 2D and the cube target of a unit are separate bindings in GL, so each has its own
        // slot. The slot belongs to the active unit, hence ActiveUnit must come first when a
        // particular unit is meant.
        GLuint &held = m_unitTexture[m_activeUnit & 7][target == GL_TEXTURE_CUBE_MAP ? 1 : 0];
        if (held != name)
            glBindTexture(target, name);
        held = name;
    }
    // Zeroed, so known is false and the first use of each slot reaches the driver whatever its
    // value.
    HeldValue m_held[kHeldCount] = {};
    // Two bits of knowledge for each capability: whether it was ever set here, and how. A clear
    // bit in m_capsOn means disabled only if the bit in m_capsKnown is set.
    uint32_t m_capsOn = 0, m_capsKnown = 0;  // bits of Enable's capabilities
    // No program has this name, so the first UseProgram gets through.
    GLuint m_program = ~0u;
    GLuint m_activeUnit = 0;
    GLuint m_unitTexture[8][2] = {};  // per unit: the 2D and the cube texture bound
    GLuint m_unitSampler[8] = {};

    CPlatD3dCore *m_core;
    Context m_context;
    PlatWindow *m_window = nullptr;  // the window the context draws in, when there is one
    std::string m_name;
    bool m_clipControl = false;
    bool m_s3tc = false;
    bool m_decodeBlocks = false;  // DXT textures as texels (see Start)
    bool m_processor = false;     // the driver rasterises on the processor (PlatGlRunsOnProcessor)
    std::vector<uint32_t> m_texels;  // a block level's decoded texels on their way up
    void StreamReserve(size_t bytes);
    void StreamUnmap();
    GLintptr Stream(const void *data, size_t bytes, size_t align);
    uint8_t *m_mapped = nullptr;     // the draw's room, mapped
    size_t m_mapAt = 0, m_mapEnd = 0;  // where the mapped room starts and ends in the buffer

    GLuint m_vao = 0, m_stream = 0, m_fbo = 0, m_readFbo = 0;
    size_t m_streamSize = 0, m_streamUsed = 0;  // the stream buffer's store and how much of it the draws took
    uint32_t m_attribs = 0;                      // the vertex attribute arrays enabled
    GLuint m_samplers[8] = {};
    GLuint m_black = 0;  // what a pixel program samples on a stage without a texture
    DWORD m_samplerSent[8][kSamplerStates] = {};  // what each sampler object was last set from
    // ~0u stands for not known and forces the next attach, while 0 means that nothing is attached.
    // Clear and DrawNow read entry 1 to learn whether there is a depth surface.
    GLuint m_attached[2] = {~0u, ~0u};  // colour and depth names on m_fbo
    GLint m_attachedLevel[2] = {-1, -1};
    GLenum m_attachedTarget[2] = {0, 0};
    // Keyed by address, as are the three containers after it. An entry left behind by a destroyed
    // object would be taken for a new object at the same address, so Forget has to remove them
    // all.
    std::unordered_map<const CTextureData *, Rec> m_textures;
    std::unordered_map<const CSurface *, Rec> m_surfaces;
    std::unordered_map<const Image *, Loc> m_locs;
    // Images whose GL copy is ahead of their memory. Draws and clears add to it, Sync takes an
    // image out as it reads it back, and Forget drops it unread.
    std::unordered_set<const Image *> m_gpuNewer;
    // Holds fixed, translated and fused programs together. Entries stay until the engine ends, and
    // failed builds are kept too, so a bad program is compiled once and not on each draw.
    std::unordered_map<std::string, Program> m_programs;
    // The flag tells whether the translation worked; refusals are remembered as well. Entries are
    // not erased, which the pointers into their texts depend on.
    std::unordered_map<std::string, std::pair<bool, XlateResult>> m_xlated;
    // A program's translation by its tokens (and, for a pixel program, the
    // stages with cube textures); the last of each kind is found again
    // without building its key.
    const std::pair<bool, XlateResult> &Xlated(const Shader &shader, uint32_t cubeMask);
    // Slot 0 is for vertex and slot 1 for pixel programs. A scene tends to draw many times with
    // one program, and comparing the tokens is cheaper than building a string and hashing it.
    struct LastXlate {
        std::vector<DWORD> tokens;
        uint32_t cubeMask = 0;
        const std::pair<bool, XlateResult> *result = nullptr;
    } m_lastXlate[2];
    // The program of the last draw's keys and texts.
    struct LastProgram {
        VertexKey vk;
        PixelKey pk;
        const std::string *texts[2] = {};
        Program *program = nullptr;
    } m_lastProgram;
    std::unordered_set<std::string> m_warned;
};

// Frees the GL objects first, then the context they live in. Without a context there is nothing to
// free and no GL call may be made, which is the case when Start could not open one.
CGlEngine::~CGlEngine() {
    // What is still held is dropped without being drawn. The pass records go before the maps they
    // point into.
    m_heldDraws.clear();
    if (m_context.context == EGL_NO_CONTEXT && !m_context.window)
        return;
    Current();
    for (auto &[key, program] : m_programs)
        if (program.name)
            glDeleteProgram(program.name);
    for (auto &[t, rec] : m_textures)
        glDeleteTextures(1, &rec.name);
    for (auto &[s, rec] : m_surfaces)
        glDeleteTextures(1, &rec.name);
    glDeleteSamplers(8, m_samplers);
    glDeleteTextures(1, &m_black);
    glDeleteBuffers(1, &m_stream);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteFramebuffers(1, &m_readFbo);
    glDeleteVertexArrays(1, &m_vao);
    if (m_context.window) {
        GlxClose(m_context.window);
        return;
    }
    // The context is released from the thread before it is destroyed; a current context would
    // otherwise live on until the thread let go of it.
    eglMakeCurrent(m_context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_context.display, m_context.context);
}

// Opens the context, finds out what the driver can do, then makes the objects and sets the state
// that stays the same for the engine's life. Later code relies on that fixed state and does not
// set it again.
bool CGlEngine::Start(std::string *why) {
    // In a window of the X server the frames are shown by the window's own
    // swap; elsewhere (headless, or a window the device cannot draw into)
    // they are read back for the presenter.
    PlatD3dNativeWindow native;
    PlatWindow *window = m_core->Window();
    std::string windowWhy;
    CPlatD3dOwnFrames *host = PlatD3dGetOwnFrames();
    // m_window is set only when the window's context opened, so from here on it tells the two
    // paths apart. The reason for a failure is kept in windowWhy and logged further down; it does
    // not stop the engine.
    if (window && host && host->NativeWindow(window, &native)) {
        m_context.window = GlxOpen(native, &windowWhy);
        if (m_context.window)
            m_window = window;
    }
    if (!m_window && !OpenContext(&m_context, why))
        return false;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The version is folded into one number, 3.3 into 33. The request for 3.3 in the EGL
    // attributes does not cover the window path, so both are checked here.
    if (major * 10 + minor < 33) {
        *why = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " (3.3 needed)";
        return false;
    }
    GLint extensions = 0;
    // A core profile no longer offers the extensions as one string, so they are counted and
    // fetched one by one.
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const char *e = reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (!e)
            continue;
        if (strcmp(e, "GL_EXT_texture_compression_s3tc") == 0)
            m_s3tc = true;
        if (strcmp(e, "GL_ARB_clip_control") == 0)
            m_clipControl = true;
    }
    // Clip control became part of OpenGL 4.5, so a driver of that version need not list the
    // extension for it to be there.
    if (major * 10 + minor >= 45)
        m_clipControl = true;
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    // A rasteriser on the processor samples A8R8G8B8 texels on its fast
    // fixed-point path and decodes a block for every texel it reads: the
    // map's frame took 0.63 of the processor with its blocks decoded once,
    // on upload. A graphics card samples blocks natively and keeps them
    // small.
    m_processor = PlatGlRunsOnProcessor(renderer);
    // Without S3TC the blocks cannot be handed over at all, so decoding is the only way to show
    // such textures; on the processor it is chosen for speed.
    m_decodeBlocks = !m_s3tc || m_processor;
    // Makes depth run from 0 to 1 in clip space as Direct3D has it. Without it GL expects -1 to 1,
    // and DrawNow makes up for that in the vd_fix values it sends.
    if (m_clipControl)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    m_name = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " (" +
             (renderer ? renderer : "unknown renderer") + ")";
    // Start carries on here: the EGL context is in place, and ShowsIn will answer false, so the
    // frames are read back.
    if (!windowWhy.empty())
        Warn("frames are read back for the window: " + windowWhy);
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    // One buffer streams every draw's vertices and indices: bound once,
    // for good, as the arrays' and the elements' buffer.
    glGenBuffers(1, &m_stream);
    glBindBuffer(GL_ARRAY_BUFFER, m_stream);
    // The element binding is recorded in the vertex array object, so this has to follow the bind
    // of m_vao; the array binding is what glBufferData and the maps of the stream act on.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_stream);
    glGenFramebuffers(1, &m_fbo);
    glGenFramebuffers(1, &m_readFbo);
    glGenSamplers(8, m_samplers);
    const uint32_t black = 0;
    glGenTextures(1, &m_black);
    glBindTexture(GL_TEXTURE_2D, m_black);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &black);
    // A single level with the default filter, which expects mipmaps, would count as incomplete.
    // Ending the chain at level 0 makes it complete even when no sampler object is bound, which is
    // how BindUnits uses it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    memset(m_samplerSent, 0xFF, sizeof m_samplerSent);  // no state matches: the first use sets all
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
    // Direct3D takes the values of a flat primitive from its first vertex, OpenGL from the last
    // unless told so.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Rows are packed as the image layout says and not padded to four bytes. Without this a 3-byte
    // format with an odd width would be read with the wrong row length.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CCW);  // Direct3D's clockwise, with rows kept top-down
    return true;
}

// Keeps one bit for each capability and calls GL only when the wanted state is not known to be
// there.
void CGlEngine::Enable(GLenum cap, bool on) {
    uint32_t bit;
    switch (cap) {
    case GL_DEPTH_TEST: bit = 0; break;
    case GL_STENCIL_TEST: bit = 1; break;
    case GL_BLEND: bit = 2; break;
    case GL_CULL_FACE: bit = 3; break;
    case GL_DEPTH_CLAMP: bit = 4; break;
    case GL_SCISSOR_TEST: bit = 5; break;
    // Clip distance i takes bit 6 + i, so the six use bits 6 to 11. A capability without a case of
    // its own would land here and compute a meaningless bit, so a new one needs a new case first.
    default: bit = 6 + (cap - GL_CLIP_DISTANCE0); break;  // the six clip distances
    }
    const uint32_t mask = 1u << bit;
    // Both parts count: before the first call m_capsOn says off for everything, which is a guess,
    // and only the known bit makes it a fact.
    if ((m_capsKnown & mask) && ((m_capsOn & mask) != 0) == on)
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
    m_capsKnown |= mask;
    m_capsOn = on ? m_capsOn | mask : m_capsOn & ~mask;
}

void CGlEngine::Warn(const std::string &line) {
    // insert tells whether the text is new, so a message is logged once even if its cause comes
    // back with every draw. The key is the whole text, so another detail in it logs again.
    if (m_warned.insert(line).second)
        EngineLog("OpenGL device: " + line);
}

// Uploads one image's memory into its level (allocating the level first
// when asked).
void CGlEngine::Upload(const Image *image, Loc &loc, bool allocate) {
    const GlFormat &g = loc.rec->format;
    // Cleared before the early returns: an image that cannot be uploaded would otherwise be tried
    // again on each use.
    loc.stale = false;
    if (!g.internal || !image->format)
        return;
    const LevelLayout &l = image->layout;
    // An image without bytes has nothing to send. The plain path below still allocates its level,
    // with undefined contents, so that it can be drawn into.
    const uint8_t *data = image->bytes.empty() ? nullptr : image->bytes.data();
    BindTexture(loc.rec->target, loc.rec->name);
    if (g.blocks) {
        // The decoder reads the full size of the level, so a shorter buffer is left alone and not
        // read past its end.
        if (!data || image->bytes.size() < l.bytes)
            return;
        m_texels.resize(size_t(l.width) * l.height);
        // The texels come out tightly packed, one DWORD each. That fits the row length of 0 which
        // the end of this function restores.
        DecodeBlockLevel(data, image->format->format, l.width, l.height, l.pitch, m_texels.data());
        if (allocate)
            glTexImage2D(loc.target, loc.level, GLint(g.internal), GLsizei(l.width), GLsizei(l.height), 0, g.format,
                         g.type, m_texels.data());
        else
            glTexSubImage2D(loc.target, loc.level, 0, 0, GLsizei(l.width), GLsizei(l.height), g.format, g.type,
                            m_texels.data());
        return;
    }
    if (g.compressed) {
        // Sent as a whole in both cases, since this call allocates and fills at once; the size
        // must be that of the blocks, not of the texels.
        if (data && image->bytes.size() >= l.bytes)
            glCompressedTexImage2D(loc.target, loc.level, g.internal, GLsizei(l.width), GLsizei(l.height), 0,
                                   GLsizei(l.bytes), data);
        return;
    }
    uint32_t bpp = image->format->bytes;
    // GL counts the row length in texels, so a pitch that is no multiple of the texel size cannot
    // be expressed: 16 bytes for 3-byte texels leave 1 over. Such images go up one row at a time.
    bool rows = bpp && l.pitch % bpp != 0;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rows || !bpp ? 0 : GLint(l.pitch / bpp));
    // With rows to follow, this call only makes the store, as reading the whole image in one go
    // would slant it.
    if (allocate)
        glTexImage2D(loc.target, loc.level, GLint(g.internal), GLsizei(l.width), GLsizei(l.height), 0, g.format,
                     g.type, rows ? nullptr : data);
    else if (!rows && data)
        glTexSubImage2D(loc.target, loc.level, 0, 0, GLsizei(l.width), GLsizei(l.height), g.format, g.type, data);
    if (rows && data)
        for (uint32_t y = 0; y < l.height; ++y)
            glTexSubImage2D(loc.target, loc.level, 0, GLint(y), GLsizei(l.width), 1, g.format, g.type,
                            data + size_t(y) * l.pitch);
    // Row length is state of the context, so it goes back to 0: the decoded blocks and the
    // single-row uploads count on tight rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Gives the GL copy of a texture, making it on first use and bringing it up to date otherwise, so
// memory changed since the last use is picked up here. It may upload, and uploads bind on the
// active unit, so call it before the units are set up for a draw.
CGlEngine::Rec *CGlEngine::TextureRec(const CTextureData *texture) {
    auto it = m_textures.find(texture);
    if (it != m_textures.end()) {
        if (it->second.stale)
            Refresh(&it->second, texture, nullptr);
        return &it->second;
    }
    Rec &rec = m_textures[texture];
    rec.target = texture->m_kind == Kind::CubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // A texture without a known format gets a record too. With internal at 0 its uploads do
    // nothing, and the warning is given when the record is made.
    rec.format = FormatOf(texture->format ? texture->format->format : D3DFMT_UNKNOWN, m_s3tc, m_decodeBlocks);
    if (!rec.format.internal)
        Warn(std::string("textures of format ") + (texture->format ? texture->format->name : "?") +
             " are not carried; they sample as black");
    glGenTextures(1, &rec.name);
    BindTexture(rec.target, rec.name);
    // The chain ends at the last level there is. Left at its default GL would look for levels down
    // to 1 by 1 and treat a shorter chain as incomplete.
    glTexParameteri(rec.target, GL_TEXTURE_MAX_LEVEL, GLint(texture->levels ? texture->levels - 1 : 0));
    glTexParameteriv(rec.target, GL_TEXTURE_SWIZZLE_RGBA, rec.format.swizzle);
    for (uint32_t f = 0; f < texture->faces; ++f)
        for (uint32_t l = 0; l < texture->levels; ++l) {
            // Images are stored face by face with all levels of a face together: with 3 levels,
            // level 1 of face 2 is image 2 * 3 + 1 = 7.
            const Image *image = &texture->images[f * texture->levels + l];
            Loc &loc = m_locs[image];
            loc.rec = &rec;
            loc.level = GLint(l);
            // A cube face is addressed by its own target for uploads and attachments, while
            // binding uses the target of the whole cube in the record.
            loc.target = rec.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
            Upload(image, loc, true);
        }
    return &rec;
}

void CGlEngine::Refresh(Rec *rec, const CTextureData *texture, const Image *single) {
    rec->stale = false;
    if (single) {
        auto it = m_locs.find(single);
        if (it != m_locs.end() && it->second.stale)
            Upload(single, it->second, false);
        return;
    }
    // Visits all faces and levels but sends only those marked stale, into the store that already
    // exists. Changing one level of a texture so costs one upload.
    for (const Image &image : texture->images) {
        auto it = m_locs.find(&image);
        if (it != m_locs.end() && it->second.stale)
            Upload(&image, it->second, false);
    }
}

// Gives the place in GL that stands for a surface, or null when there is none. The contents are
// current on return, so it may upload. The pointer stays good while other surfaces are added,
// which BindTargets needs to hold two at a time.
CGlEngine::Loc *CGlEngine::SurfaceLoc(const CSurface *surface) {
    if (!surface || !surface->image)
        return nullptr;
    // A level of a texture has no GL object of its own: drawing into it must change the texture
    // that is sampled later. The call makes or refreshes the texture's record, and the level is
    // then found by its image.
    if (surface->container) {
        TextureRec(surface->container);
        auto it = m_locs.find(surface->image);
        return it == m_locs.end() ? nullptr : &it->second;
    }
    auto found = m_surfaces.find(surface);
    if (found != m_surfaces.end()) {
        Loc &loc = m_locs[surface->image];
        if (loc.stale)
            Upload(surface->image, loc, false);
        found->second.stale = false;
        return &loc;
    }
    // A stand-alone surface becomes a 2D texture with one level, so it can be attached and read
    // back in the same way as a texture's level. The defaults of Loc, 2D target and level 0, are
    // what it needs.
    Rec &rec = m_surfaces[surface];
    rec.format = FormatOf(surface->image->format ? surface->image->format->format : D3DFMT_UNKNOWN, m_s3tc,
                          m_decodeBlocks);
    glGenTextures(1, &rec.name);
    BindTexture(GL_TEXTURE_2D, rec.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, rec.format.swizzle);
    Loc &loc = m_locs[surface->image];
    loc.rec = &rec;
    Upload(surface->image, loc, true);
    return &loc;
}

// Copies a level from GL into the core's memory through a framebuffer of its own, so the drawing
// framebuffer and its recorded attachments stay as they are.
void CGlEngine::ReadBack(const Image *image, const Loc &loc) {
    const GlFormat &g = loc.rec->format;
    // Blocks are passed over: no framebuffer renders into a compressed level, and texels decoded
    // on upload cannot go back into blocks.
    if (!g.internal || g.compressed || g.blocks || image->bytes.empty())
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    GLenum attachment = !g.depth ? GL_COLOR_ATTACHMENT0
                        : g.format == GL_DEPTH_STENCIL ? GL_DEPTH_STENCIL_ATTACHMENT
                                                       : GL_DEPTH_ATTACHMENT;
    // The framebuffer is used again for images of all kinds, so what was attached for the last one
    // goes first; a leftover of another kind could make it incomplete.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, attachment, loc.target, loc.rec->name, loc.level);
    // A framebuffer that has depth only has no colour to read, and naming a missing colour
    // attachment as the source would be an error.
    glReadBuffer(g.depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    const LevelLayout &l = image->layout;
    uint32_t bpp = image->format->bytes;
    bool rows = l.pitch % bpp != 0;
    glPixelStorei(GL_PACK_ROW_LENGTH, rows ? 0 : GLint(l.pitch / bpp));
    // The view is const because callers do not change the image; here its bytes are brought level
    // with what was drawn. Rows are not turned over, as the drawing keeps row 0 at the top of the
    // image.
    uint8_t *data = const_cast<uint8_t *>(image->bytes.data());
    if (!rows)
        glReadPixels(0, 0, GLsizei(l.width), GLsizei(l.height), g.format, g.type, data);
    else
        for (uint32_t y = 0; y < l.height; ++y)
            glReadPixels(0, GLint(y), GLsizei(l.width), 1, g.format, g.type, data + size_t(y) * l.pitch);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Called before the core reads or writes an image's memory. It first brings the memory up to date,
// then, for a write, marks the GL copy stale so that the next use uploads it.
void CGlEngine::Sync(const Image *image, bool writes) {
    // Must come first: a held draw may have this image as its target or sample it as it is now.
    // Flushing can also create the record that is looked up next.
    FlushHeld();
    auto it = m_locs.find(image);
    if (it == m_locs.end())
        return;
    Current();
    // erase returns how many entries it removed, so this tests and clears the mark in one step.
    // The read-back also comes before a write, because a write to part of the image would
    // otherwise leave old bytes around it and the upload would wipe out what was drawn.
    if (m_gpuNewer.erase(image))
        ReadBack(image, it->second);
    if (writes) {
        // Both marks are needed: the level's own says what to upload, the record's makes
        // TextureRec look at the levels at all.
        it->second.stale = true;
        it->second.rec->stale = true;
    }
}

void CGlEngine::SyncTexture(const CTextureData *texture) {
    for (const Image &image : texture->images)
        Sync(&image, true);
}

// Called while the object still exists, since its images are walked here. Nothing is read back:
// what GL drew into it goes with it.
void CGlEngine::Forget(const CObject *object) {
    Current();
    // Held draws read their vertices from copies, not from the buffers.
    if (object->m_kind != Kind::VertexBuffer && object->m_kind != Kind::IndexBuffer)
        FlushHeld();
    // Both containers are keyed by the image's address and have to let go before that memory can
    // be used for another image.
    auto drop = [&](const Image *image) {
        m_locs.erase(image);
        m_gpuNewer.erase(image);
    };
    auto unattach = [&](GLuint name) {
        // GL may give a deleted name to the next texture. A record that still held it would then
        // match, and the attach or bind of the new texture would be skipped.
        for (int i = 0; i < 2; ++i)
            if (m_attached[i] == name)
                m_attached[i] = ~0u;
        for (auto &unit : m_unitTexture)  // deleting a bound texture unbinds it
            for (GLuint &bound : unit)
                if (bound == name)
                    bound = 0;
    };
    if (object->m_kind == Kind::Texture || object->m_kind == Kind::CubeTexture) {
        auto *texture = static_cast<const CTextureData *>(object);
        auto it = m_textures.find(texture);
        // No record means the texture was not used by GL so far, so there is nothing to free.
        if (it == m_textures.end())
            return;
        for (const Image &image : texture->images)
            drop(&image);
        unattach(it->second.name);
        glDeleteTextures(1, &it->second.name);
        m_textures.erase(it);
    } else if (object->m_kind == Kind::Surface) {
        auto *surface = static_cast<const CSurface *>(object);
        auto it = m_surfaces.find(surface);
        // Surfaces that are levels of a texture end here: they have no entry in m_surfaces, and
        // their images go with the texture.
        if (it == m_surfaces.end())
            return;
        drop(&surface->own);
        unattach(it->second.name);
        glDeleteTextures(1, &it->second.name);
        m_surfaces.erase(it);
    }
}

// Appends a draw's bytes to the stream buffer and gives their offset. The
// draws queued before keep reading what they were given: a draw's room is
// mapped once, unsynchronised, where no earlier draw of this lap through
// the buffer reads (without waiting for the driver); a full buffer starts
// its next lap (a draw reserves its whole room first, StreamReserve, and
// unmaps it before it draws, StreamUnmap).
//   A graphics card may still read the last lap: the buffer is orphaned
// for a fresh store of the same size, which the driver swaps in once those
// draws are done. A rasteriser on the processor has read a draw's vertices
// and indices before the draw returns, and its fresh stores cost a clear of
// all their bytes on the calling thread (several milliseconds of each map
// frame): there the next lap starts at the front with a synchronised map,
// which waits for nothing.
void CGlEngine::StreamReserve(size_t bytes) {
    // 4 MB, which is 4194304 bytes; a larger draw gets a store of its own size plus the 16 bytes
    // of slack.
    constexpr size_t kStreamBytes = size_t(4) << 20;
    StreamUnmap();
    GLbitfield sync = GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    // The 16 bytes leave room to align the first block. With 4194000 bytes taken, a draw of 1000
    // gives 4195016, which is past the end, so the next lap starts.
    if (m_streamSize == 0 || m_streamUsed + 16 + bytes > m_streamSize) {
        // Only when the present store is large enough; a draw that does not fit it takes the other
        // branch and gets a larger one. Leaving out the unsynchronised flag is what makes the map
        // safe for GL to order after earlier draws.
        if (m_processor && m_streamSize >= bytes + 16) {
            sync = 0;
        } else {
            m_streamSize = std::max(kStreamBytes, bytes + 16);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_streamSize), nullptr, GL_STREAM_DRAW);
        }
        m_streamUsed = 0;
    }
    if (bytes == 0)
        return;
    m_mapAt = m_streamUsed;
    // Cut at the end of the buffer, so the mapped range stays inside the store. Stream checks each
    // block against this limit.
    m_mapEnd = std::min(m_streamSize, m_streamUsed + bytes + 16);
    m_mapped = static_cast<uint8_t *>(glMapBufferRange(
        GL_ARRAY_BUFFER, GLintptr(m_mapAt), GLsizeiptr(m_mapEnd - m_mapAt), GL_MAP_WRITE_BIT | sync));
}

// GL does not allow drawing from a buffer while it is mapped this way, so this has to run after
// the last Stream of a draw and before its draw call. Calling it twice does no harm.
void CGlEngine::StreamUnmap() {
    if (m_mapped)
        glUnmapBuffer(GL_ARRAY_BUFFER);
    m_mapped = nullptr;
}

GLintptr CGlEngine::Stream(const void *data, size_t bytes, size_t align) {
    // Rounds up to the next multiple of align: with 100 bytes taken and an alignment of 16 the
    // block starts at 112.
    size_t at = (m_streamUsed + align - 1) / align * align;
    if (!m_mapped || at + bytes > m_mapEnd) {  // the draw reserved too little: room of its own
        StreamReserve(bytes);
        at = m_streamUsed;
    }
    // Offsets count from the start of the buffer, the pointer from the start of the mapped range,
    // hence the difference. When the map failed nothing is copied, and the offset is still given
    // out.
    if (m_mapped && bytes > 0)
        memcpy(m_mapped + (at - m_mapAt), data, bytes);
    m_streamUsed = at + bytes;
    return GLintptr(at);
}

// The back buffer's texture copied into the window's own back buffer
// (rows turned: the window's row 0 is its bottom, the texture's its top),
// scaled into the client area, letterboxed full screen, then swapped.
bool CGlEngine::Show(const PlatD3dFrame &frame, uint32_t width, uint32_t height) {
    // False tells the caller that the frame was not shown here. A minimised window with no client
    // area ends up here as well.
    if (!ShowsIn(frame.window) || width == 0 || height == 0)
        return false;
    Current();
    FlushHeld();
    // Found after the flush, so the held draws are in the texture before it is copied.
    Loc *back = SurfaceLoc(m_core->m_backBuffer);
    if (!back || !back->rec->format.internal || back->rec->format.depth)
        return false;
    int32_t x = 0, y = 0, w = int32_t(width), h = int32_t(height);
    if (frame.fullScreen)
        PlatD3dLetterbox(frame.width, frame.height, width, height, &x, &y, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, back->target, back->rec->name, back->level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // glClear obeys the colour mask, and a draw may have left some channels off; the bars would
    // then keep old values in them.
    if (Differs(kColorMask, 15))
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (x > 0 || y > 0 || w < int32_t(width) || h < int32_t(height)) {  // bars to paint
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The destination is given with its top edge first, which turns the rows. In a window 600 high
    // with y = 50 and h = 500, the picture's first row lands at 550 and its last edge at 50,
    // counted from the bottom.
    const int32_t top = int32_t(height) - y;
    glBlitFramebuffer(0, 0, GLint(frame.width), GLint(frame.height), x, top, x + w, top - h, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    const bool shown =
        GlxSwap(m_context.window, frame.fullScreen && frame.interval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
    // Binds are not tracked for framebuffers: BindTargets and the draws assume that m_fbo is
    // bound, so this must also run when the swap failed.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);  // where every draw and clear goes
    return shown;
}

// Attaches the core's target and depth surface to the drawing framebuffer.
bool CGlEngine::BindTargets(CSurface *target, CSurface *depthSurface) {
    // Both lookups come before anything is attached, as they may create textures and upload. False
    // means there is nothing to draw into, and the callers then skip their draw or clear.
    Loc *colour = SurfaceLoc(target);
    Loc *depth = depthSurface ? SurfaceLoc(depthSurface) : nullptr;
    if (!colour || !colour->rec->format.internal || colour->rec->format.depth)
        return false;
    auto attach = [&](int i, GLenum point, Loc *loc) {
        GLuint name = loc ? loc->rec->name : 0;
        GLint level = loc ? loc->level : 0;
        GLenum target = loc ? loc->target : GL_TEXTURE_2D;
        // All three must match: levels of one texture and faces of one cube share a name and
        // differ only in level or target.
        if (m_attached[i] == name && m_attachedLevel[i] == level && m_attachedTarget[i] == target)
            return;
        // The joint point sets depth and stencil together. Going from such a surface to one with
        // depth alone would leave the old stencil attached, so both are emptied first.
        if (i == 1) {  // the other depth attachment point goes first
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, target, name, level);
        m_attached[i] = name;
        m_attachedLevel[i] = level;
        m_attachedTarget[i] = target;
    };
    attach(0, GL_COLOR_ATTACHMENT0, colour);
    GLenum depthPoint = depth && depth->rec->format.format == GL_DEPTH_STENCIL ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                                 : GL_DEPTH_ATTACHMENT;
    // A surface whose format is no depth format for GL counts as none. Name 0 is then attached and
    // recorded, and that 0 turns off depth and stencil for clears and draws.
    attach(1, depthPoint, depth && depth->rec->format.depth ? depth : nullptr);
    return true;
}

Program *CGlEngine::GetProgram(const VertexKey &vk, const PixelKey &pk, const std::string &vsText,
                               const std::string &psText) {
    // Translated texts are named by their address in the translation cache,
    // which keeps each for the engine's life.
    const std::string *texts[2] = {vk.mode == 2 ? &vsText : nullptr, pk.program ? &psText : nullptr};
    // The usual case is a run of draws with the same keys, answered by two memory comparisons
    // without building a string.
    LastProgram &last = m_lastProgram;
    if (last.program && memcmp(&last.vk, &vk, sizeof vk) == 0 && memcmp(&last.pk, &pk, sizeof pk) == 0 &&
        last.texts[0] == texts[0] && last.texts[1] == texts[1])
        return last.program;
    // The addresses of the texts stand for the texts themselves, which keeps the key short. That
    // works only while one text keeps one address, so entries of the translation cache must not be
    // replaced.
    std::string key = Bytes(&vk, sizeof vk) + Bytes(&pk, sizeof pk) + Bytes(texts, sizeof texts);
    // Used for good programs alone, so the shortcut above need not look at ok.
    auto remember = [&](Program *program) {
        last.vk = vk;
        last.pk = pk;
        last.texts[0] = texts[0];
        last.texts[1] = texts[1];
        last.program = program;
        return program;
    };
    auto it = m_programs.find(key);
    if (it != m_programs.end())
        return it->second.ok ? remember(&it->second) : nullptr;
    // The entry is made before compiling, with ok false. If a step below fails it stays like that,
    // and the next draw with this key gets null at once instead of compiling again.
    Program &p = m_programs[key];
    std::string vs = vk.mode == 2 ? ProgramVertexSource(vk, vsText) : FixedVertexSource(vk);
    std::string fs = pk.program ? ProgramPixelSource(pk, psText) : FixedPixelSource(pk);
    std::string log;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, &log);
    // Not tried when the vertex shader failed, so log keeps the message of the first error.
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, &log) : 0;
    if (!v || !f) {
        Warn("a generated shader does not compile: " + log);
        if (v)
            glDeleteShader(v);
        return nullptr;
    }
    p.name = glCreateProgram();
    glAttachShader(p.name, v);
    glAttachShader(p.name, f);
    glLinkProgram(p.name);
    // The shaders are only marked here: GL keeps them while they are attached and frees them with
    // the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetProgramInfoLog(p.name, sizeof buffer - 1, nullptr, buffer);
        Warn(std::string("a generated program does not link: ") + buffer);
        return nullptr;
    }
    p.ok = true;
    // Sampler uniforms keep their value in the program, so naming the units once after linking is
    // enough: vd_s0 reads unit 0, vd_s3 unit 3. The program must be in use for the calls to reach
    // it.
    UseProgram(p.name);
    for (int s = 0; s < 8; ++s) {
        char name[16];
        snprintf(name, sizeof name, "vd_s%d", s);
        GLint loc = glGetUniformLocation(p.name, name);
        if (loc >= 0)
            glUniform1i(loc, s);
    }
    return remember(&p);
}

// Gives the translation of a program, made once for each different token list. Two programs with
// the same tokens share it. The reference stays good for the engine's life, which is why texts can
// be passed on by address.
const std::pair<bool, XlateResult> &CGlEngine::Xlated(const Shader &shader, uint32_t cubeMask) {
    LastXlate &last = m_lastXlate[shader.pixel ? 1 : 0];
    if (last.result && last.cubeMask == cubeMask && last.tokens == shader.tokens)
        return *last.result;
    // The tokens alone identify a vertex program. A pixel program is translated differently for
    // cube textures, so its mask becomes part of the key, and the letter at the end sets the two
    // kinds apart.
    std::string key = Bytes(shader.tokens.data(), shader.tokens.size() * 4);
    if (shader.pixel)
        key += Bytes(&cubeMask, 4) + "p";
    auto it = m_xlated.find(key);
    if (it == m_xlated.end()) {
        std::pair<bool, XlateResult> r;
        std::string why;
#if VD_GL_XLATE
        r.first = shader.pixel
                      ? XlatePixelProgram(shader.tokens.data(), shader.tokens.size(), cubeMask, &r.second, &why)
                      : XlateVertexProgram(shader.tokens.data(), shader.tokens.size(), &r.second, &why);
#else
        // With this branch each translation fails: vertex programs then run in the interpreter,
        // and draws with a pixel program are left out by MakeKeys.
        why = "the program translator is not in this build";
#endif
        if (!r.first)
            Warn(std::string(shader.pixel ? "a pixel program is not drawn: " : "a vertex program runs on the processor: ") +
                 why);
        it = m_xlated.emplace(key, r).first;
    }
    last.tokens = shader.tokens;
    last.cubeMask = cubeMask;
    last.result = &it->second;
    return it->second;
}

// Clears the rectangles, or the whole viewport when count is 0, in the colour, depth and stencil
// buffers that flags name.
void CGlEngine::Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    Current();
    // What was drawn before the clear must be in the target before it, even if the clear wipes it
    // out: the rectangles may leave part of it standing.
    FlushHeld();
    if (!BindTargets(m_core->m_target, m_core->m_depth))
        return;
    const CPlatD3dCore &c = *m_core;
    const D3DVIEWPORT8 &vp = c.m_viewport;
    // glClear knows no rectangle and no viewport; the scissor is what limits it.
    Enable(GL_SCISSOR_TEST, true);
    if (Differs(kColorMask, 15))
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Write masks apply to clears too. A draw that left depth writes off would otherwise make the
    // depth clear do nothing.
    if (Differs(kDepthMask, 1))
        glDepthMask(GL_TRUE);
    if (Differs(kStencilWrite, 0xFF))
        glStencilMask(0xFF);
    float rgba[4];
    Unpack(color, rgba);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClearDepth(z);
    glClearStencil(GLint(stencil & 255));
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET)
        bits |= GL_COLOR_BUFFER_BIT;
    // Entry 1 is 0 when BindTargets attached no depth surface. The test also makes sure that
    // c.m_depth is there when its image is marked below.
    if ((flags & D3DCLEAR_ZBUFFER) && m_attached[1] != 0)
        bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) && m_attached[1] != 0)
        bits |= GL_STENCIL_BUFFER_BIT;
    // One round without a rectangle covers the viewport.
    DWORD n = count ? count : 1;
    for (DWORD i = 0; i < n; ++i) {
        // In 64 bits the sums cannot wrap around. With a viewport of 640 by 480 at the origin, a
        // rectangle (600, 400)-(700, 500) is cut to 40 by 80 pixels. The rows are not turned, as
        // the target keeps its first row at 0.
        int64_t left = vp.X, top = vp.Y, right = int64_t(vp.X) + vp.Width, bottom = int64_t(vp.Y) + vp.Height;
        if (count) {
            left = std::max<int64_t>(left, rects[i].x1);
            top = std::max<int64_t>(top, rects[i].y1);
            right = std::min<int64_t>(right, rects[i].x2);
            bottom = std::min<int64_t>(bottom, rects[i].y2);
        }
        if (right <= left || bottom <= top)
            continue;
        glScissor(GLint(left), GLint(top), GLsizei(right - left), GLsizei(bottom - top));
        glClear(bits);
    }
    // Draws and the blit in Show run without a scissor, so it must not stay on.
    Enable(GL_SCISSOR_TEST, false);
    // Marks the memory as behind, so the next Sync of the image reads the cleared pixels back.
    if (bits & GL_COLOR_BUFFER_BIT)
        m_gpuNewer.insert(c.m_target->image);
    if (bits & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))
        m_gpuNewer.insert(c.m_depth->image);
}

DrawView CGlEngine::ViewOf(const CPlatD3dCore &c) {
    // An odd handle is a vertex program and an even one a flexible vertex format, whose lowest bit
    // is reserved. The programs are counted from handle 3: 3 gives index 0 and 5 gives index 1.
    // Pixel programs are simply numbered from 1, with 0 for none.
    const Shader *program = (c.m_vertexShader & 1) ? &c.m_vertexShaders[(c.m_vertexShader >> 1) - 1] : nullptr;
    return {c.m_renderStates, c.m_stageStates, c.m_samplerStates, c.m_textures, c.m_transforms, c.m_viewport,
            c.m_material, c.m_lights, c.m_clipPlanes, c.m_vertexConstants, c.m_pixelConstants, program,
            c.m_pixelShader ? &c.m_pixelShaders[c.m_pixelShader - 1] : nullptr,
            program ? program->declaration : c.m_fvfDeclaration, c.m_target, c.m_depth};
}

// Reduces the state to what changes the generated shader text. Values that only change a result,
// such as colours and matrices, stay out and are sent as uniforms; a value that slipped in here
// would build a new program for each of its settings.
bool CGlEngine::MakeKeys(const DrawView &c, DrawKeys *keys) {
    const DWORD *rs = c.m_renderStates;
    const Shader *program = c.program;
    const Declaration &decl = c.decl;
    const bool pre = !program && decl.pretransformed;
    const Shader *pixel = c.pixel;
    *keys = DrawKeys{};

    // The keys.
    VertexKey &vk = keys->vk;
    PixelKey &pk = keys->pk;
    // 2 is a translated vertex program, 1 vertices already in screen space, 0 the fixed function.
    // 3 is set below for a program that could not be translated.
    vk.mode = program ? 2 : pre ? 1 : 0;
    static const std::string kNone;
    const std::string *&vsText = keys->vsText, *&psText = keys->psText;
    vsText = psText = &kNone;
    // Notes which input registers the vertices fill and with what type. The fixed function then
    // tells from the register numbers what a vertex carries.
    bool regs[16] = {};
    uint8_t regType[16] = {};
    for (const DeclElement &e : decl.elements)
        if (e.reg < 16) {
            regs[e.reg] = true;
            regType[e.reg] = e.type;
        }
    if (program) {
        const std::pair<bool, XlateResult> &xlated = Xlated(*program, 0);
        if (xlated.first)
            vsText = &xlated.second.glsl;
        else
            vk.mode = 3;  // the software device's interpreter runs it, GL draws the rest
    }
    const bool flat = false;  // the reference shades every primitive smoothly
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    if (!program) {
        // One bit for each optional input: register 3 (normal), 5 (diffuse), 6 (specular) and 1
        // (blend weights).
        vk.has = uint8_t((regs[3] ? 1 : 0) | (regs[5] ? 2 : 0) | (regs[6] ? 4 : 0) | (regs[1] ? 8 : 0));
        DWORD blend = rs[D3DRS_VERTEXBLEND];
        // One to three weights blend two to four matrices. Other values turn blending off and
        // leave the first world matrix alone.
        vk.blend = uint8_t(blend >= 1 && blend <= 3 ? blend : 0);
        for (int t = 0; t < 8; ++t)
            if (regs[7 + t]) {
                vk.texSets |= uint8_t(1u << t);
                DWORD type = regType[7 + t];
                // The float types 0 to 3 have one component more than their number; any other type
                // counts as two.
                vk.setSize[t] = uint8_t(type <= D3DVSDT_FLOAT4 ? type + 1 : 2);
            }
        if (rs[D3DRS_LIGHTING] && !pre) {
            int lights = 0;
            for (const auto &[index, light] : c.m_lights)
                lights += light.enabled ? 1 : 0;
            // At most eight lights fit the shader's arrays. DrawNow stops at eight as well, so the
            // number in the key and the number sent agree.
            vk.lighting = uint8_t(std::min(lights, 8));
            // A colour the vertex does not carry falls back to the material, although the state
            // asks for it; the shader would otherwise read an input that is not fed.
            auto source = [&](uint32_t state) -> int {
                DWORD from = rs[D3DRS_COLORVERTEX] ? rs[state] : D3DMCS_MATERIAL;
                if (from == D3DMCS_COLOR1 && regs[5])
                    return 1;
                if (from == D3DMCS_COLOR2 && regs[6])
                    return 2;
                return 0;
            };
            // Two bits each, from the lowest: diffuse, ambient, specular, emissive. Diffuse from
            // the first vertex colour and specular from the second give 1 | 2 << 4 = 33.
            vk.sources = uint8_t(source(D3DRS_DIFFUSEMATERIALSOURCE) | source(D3DRS_AMBIENTMATERIALSOURCE) << 2 |
                                 source(D3DRS_SPECULARMATERIALSOURCE) << 4 | source(D3DRS_EMISSIVEMATERIALSOURCE) << 6);
        }
        // Table fog wins: vertex fog is worked out only when no table mode is set, and here only
        // in its linear form.
        bool fogVertex = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE &&
                         rs[D3DRS_FOGVERTEXMODE] == D3DFOG_LINEAR;
        vk.flags = uint8_t((specular ? 1 : 0) | (rs[D3DRS_LOCALVIEWER] ? 2 : 0) | (rs[D3DRS_NORMALIZENORMALS] ? 4 : 0) |
                           (fogVertex ? 8 : 0));
    }
    vk.flags |= flat ? 16 : 0;
    for (int s = 0; s < 8; ++s) {
        DWORD index = c.m_stageStates[s][D3DTSS_TEXCOORDINDEX];
        // The state packs both fields. 0x20001 gives set 1 here and generation mode 2 in the next
        // line, which is the camera space position.
        vk.stageSet[s] = uint8_t(index & 7);
        vk.stageGen[s] = program ? 0 : uint8_t((index >> 16) & 3);
        // Looks at the count byte alone, so the projected bit (256) by itself does not turn the
        // transform on.
        vk.stageTransform[s] = uint8_t((c.m_stageStates[s][D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE);
    }
    // User clip planes (pretransformed vertices are not clipped by them).
    vk.clip = pre ? 0 : uint8_t(rs[D3DRS_CLIPPLANEENABLE] & 63);
    // Lighting with no light enabled still lights: ambient and emissive.
    const bool lit = !program && rs[D3DRS_LIGHTING] && !pre;
    vk.flags |= lit ? 32 : 0;

    pk.flags = uint8_t((specular ? 1 : 0) | (rs[D3DRS_FOGENABLE] ? 2 : 0) | (flat ? 16 : 0));
    pk.fogTable = uint8_t(rs[D3DRS_FOGTABLEMODE]);
    // 0 stands for no alpha test and is what Hold looks for in a first pass. Values above 8 count
    // as ALWAYS, which the next test turns into 0 as well.
    pk.alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? uint8_t(std::min<DWORD>(rs[D3DRS_ALPHAFUNC], 8)) : 0;
    // A test that passes every alpha is no test: without a discard the
    // pixel stage stays simple and the driver writes depth early.
    const DWORD alphaRef = rs[D3DRS_ALPHAREF] & 255;
    if (pk.alphaFunc == D3DCMP_ALWAYS || (pk.alphaFunc == D3DCMP_GREATEREQUAL && alphaRef == 0) ||
        (pk.alphaFunc == D3DCMP_LESSEQUAL && alphaRef == 255))
        pk.alphaFunc = 0;
    uint32_t &samplerMask = keys->samplerMask;
    if (pixel) {
        // The kind of texture on a stage changes the text of the translated pixel program, so a 2D
        // and a cube texture on the same stage need different translations.
        uint32_t cubeMask = 0;
        for (int s = 0; s < 8; ++s)
            if (c.m_textures[s] && c.m_textures[s]->m_kind == Kind::CubeTexture)
                cubeMask |= 1u << s;
        const std::pair<bool, XlateResult> &xlated = Xlated(*pixel, cubeMask);
        // A refused vertex program can still run on the processor, but a pixel program has no such
        // way out, so the draw is left out.
        if (!xlated.first)
            return false;
        pk.program = 1;
        psText = &xlated.second.glsl;
        samplerMask = xlated.second.samplerMask;
    } else {
        // The first disabled stage ends the chain, so with stage 2 disabled there are two stages
        // even if stage 3 is set up.
        while (pk.stages < 8 && c.m_stageStates[pk.stages][D3DTSS_COLOROP] != D3DTOP_DISABLE)
            ++pk.stages;
        for (int s = 0; s < pk.stages; ++s) {
            const DWORD *st = c.m_stageStates[s];
            PixelKey::Stage &k = pk.stage[s];
            k.colorOp = uint8_t(st[D3DTSS_COLOROP]);
            k.alphaOp = uint8_t(st[D3DTSS_ALPHAOP]);
            k.colorArg[0] = uint8_t(st[D3DTSS_COLORARG1]);
            k.colorArg[1] = uint8_t(st[D3DTSS_COLORARG2]);
            k.colorArg[2] = uint8_t(st[D3DTSS_COLORARG0]);
            k.alphaArg[0] = uint8_t(st[D3DTSS_ALPHAARG1]);
            k.alphaArg[1] = uint8_t(st[D3DTSS_ALPHAARG2]);
            k.alphaArg[2] = uint8_t(st[D3DTSS_ALPHAARG0]);
            k.result = uint8_t(st[D3DTSS_RESULTARG]);
            const CTextureData *t = c.m_textures[s];
            k.texture = t ? (t->m_kind == Kind::CubeTexture ? 2 : 1) : 0;
            DWORD flags = st[D3DTSS_TEXTURETRANSFORMFLAGS];
            if (k.texture == 1 && (flags & D3DTTFF_PROJECTED)) {
                // The component to divide by comes from the count: 256 | 3 divides by the third.
                // With a vertex program a count of 0 is taken as four. Other counts give no
                // division.
                uint32_t n = flags & 0xFF;
                if (n == 0 && program)
                    n = 4;
                k.projected = uint8_t(n >= 2 && n <= 4 ? n : 0);
            }
            if (t)
                samplerMask |= 1u << s;
        }
    }
    // The vertex stage makes only the coordinates the pixel stage reads
    // (all of them for a pixel program).
    if (!pk.program) {
        vk.stageOut = 0;
        for (int s = 0; s < pk.stages; ++s)
            if (pk.stage[s].texture && pk.stage[s].colorOp != D3DTOP_BUMPENVMAP &&
                pk.stage[s].colorOp != D3DTOP_BUMPENVMAPLUMINANCE)
                vk.stageOut |= uint8_t(1u << s);
    }
    return true;
}

// Makes the view and the keys once, then either puts the draw aside or draws it now. The target is
// changed in DrawNow alone, so a draw that is held costs no GL call here beyond making the context
// current.
void CGlEngine::Draw(const DrawInput &in) {
    Current();
    const DrawView c = ViewOf(*m_core);
    DrawKeys keys;
    if (!MakeKeys(c, &keys))
        return;
    if (Hold(in, c, keys))
        return;
    // This draw could not join, so all that is held goes first; drawn later, it would end up on
    // top of something it belongs beneath.
    FlushHeld();
    DrawNow(in, c, keys, nullptr);
}

// Carries out one draw from a view: targets, program, uniforms, textures, raster state, vertices,
// draw call. With fused set, c and keys are those of the first pass, whose raster state then
// serves for all passes, while the constants and textures of each pass are sent under names and
// units of their own.
void CGlEngine::DrawNow(const DrawInput &in, const DrawView &c, const DrawKeys &keys, const HeldDraw *fused) {
    if (!BindTargets(c.m_target, c.m_depth))
        return;
    const DWORD *rs = c.m_renderStates;
    const Shader *program = c.program;
    const Declaration &decl = c.decl;
    const bool pre = !program && decl.pretransformed;
    const Shader *pixel = c.pixel;
    const VertexKey &vk = keys.vk;
    const PixelKey &pk = keys.pk;
    const uint32_t samplerMask = keys.samplerMask;
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    (void)specular;
    const bool lit = !program && rs[D3DRS_LIGHTING] && !pre;
    Program *p = nullptr;
    FusedKey fusedKey;
    if (fused) {
        const std::string *texts[kFusedPasses] = {};
        fusedKey.passes = uint8_t(fused->passes.size());
        fusedKey.targetAlpha = c.m_target->image->format->format == D3DFMT_A8R8G8B8 ? 1 : 0;
        uint8_t unit = 0;
        for (size_t k = 0; k < fused->passes.size(); ++k) {
            const HeldPass &pass = *fused->passes[k];
            FusedKey::Pass &f = fusedKey.pass[k];
            f.vk = pass.keys.vk;
            f.pk = pass.keys.pk;
            // Each pass gets the units after those of the passes before it. Passes with 2, 1 and 3
            // stages start at units 0, 2 and 3; Hold lets in no more than eight in total.
            f.unit = unit;
            unit = uint8_t(unit + pass.keys.pk.stages);
            texts[k] = pass.keys.vsText;
            // The first pass is opaque, so only later ones bring blend factors, and these go into
            // the key because the joint shader does the blending itself. The BOTH factors are
            // expanded as for an ordinary draw.
            if (k > 0 && pass.renderStates[D3DRS_ALPHABLENDENABLE]) {
                DWORD sb = pass.renderStates[D3DRS_SRCBLEND], db = pass.renderStates[D3DRS_DESTBLEND];
                if (sb == D3DBLEND_BOTHSRCALPHA) {
                    sb = D3DBLEND_SRCALPHA;
                    db = D3DBLEND_INVSRCALPHA;
                } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
                    sb = D3DBLEND_INVSRCALPHA;
                    db = D3DBLEND_SRCALPHA;
                }
                f.srcBlend = uint8_t(sb);
                f.destBlend = uint8_t(db);
            }
        }
        p = FusedProgram(fusedKey, texts);
    } else {
        p = GetProgram(vk, pk, *keys.vsText, *keys.psText);
    }
    // The program did not build. For a fused draw m_fusedOk is then false, and DrawHeld draws the
    // passes one by one.
    if (!p)
        return;
    UseProgram(p->name);

    // Uniforms.
    const D3DVIEWPORT8 &vp = c.m_viewport;
    // A transform that was not set counts as the identity.
    auto matrix = [&](uint32_t state) {
        auto it = c.m_transforms.find(state);
        if (it != c.m_transforms.end())
            return it->second;
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        return identity;
    };
    float depthBias = AsFloat(rs[D3DRS_DEPTHBIAS]);
    // The old bias is a step from 0 to 31, and 8 steps are 8 / 65536 = 0.000122. It pulls towards
    // the viewer while the newer float bias pushes away, hence the minus. Infinite or NaN bits are
    // left out, as they would spoil each vertex's depth.
    float bias = float(rs[D3DRS_ZBIAS] & 31) / 65536.0f - (std::isfinite(depthBias) ? depthBias : 0.0f);
    float range = vp.MaxZ - vp.MinZ;
    // GL scales depth by the viewport's range after the shader, so the bias is divided by it to
    // come out at the intended size. Vertices in screen space use a range of 0 to 1 and need no
    // division.
    float biasN = pre ? bias : (range != 0.0f ? bias / range : 0.0f);
    // Applied as z * zA + w * zB. With clip control that is z less the bias. Without it, 2z - w -
    // 2 * bias * w becomes z less the bias once GL has mapped -1 to 1 onto 0 to 1, so both ways
    // give the same depth.
    float zA = m_clipControl ? 1.0f : 2.0f, zB = m_clipControl ? -biasN : -(2.0f * biasN + 1.0f);
    float W = float(std::max<DWORD>(vp.Width, 1)), H = float(std::max<DWORD>(vp.Height, 1));
    // Clip space is 2 wide over W pixels, so 1 / W is half a pixel: the distance between
    // Direct3D's pixel centres at whole numbers and GL's at a half. The widths are at least 1,
    // which avoids a division by zero.
    const float fix[4] = {1.0f / W, 1.0f / H, zA, zB};
    p->Vec4("vd_fix", fix);
    float constants[96][4];
    if (program) {
        // Constants defined inside the program win over those set from outside, so they are laid
        // over the copy. The array is also what the interpreter reads further down in mode 3,
        // where nothing is sent.
        memcpy(constants, c.m_vertexConstants, sizeof constants);
        for (const auto &[reg, value] : program->defs)
            if (reg < 96)
                memcpy(constants[reg], value.data(), 16);
        if (vk.mode == 2)
            p->Vec4("vd_c", &constants[0][0], 96);
    } else if (pre) {
        // Maps screen positions to clip space: the viewport's corner, moved by half a pixel, is
        // subtracted and the rest scaled by 2 over the size. In a viewport 640 wide, x = 0 ends up
        // at half a pixel from the edge, which is the centre of GL's first pixel.
        const float screen[4] = {float(vp.X) - 0.5f, float(vp.Y) - 0.5f, 2.0f / W, 2.0f / H};
        p->Vec4("vd_pre", screen);
    } else {
        D3DMATRIX view = matrix(D3DTS_VIEW);
        D3DMATRIX wv[4];
        float nm[4][9];
        // n weights blend n + 1 matrices, as the last weight is what remains to 1. The arrays hold
        // four, and vk.blend is at most 3.
        int matrices = vk.blend ? vk.blend + 1 : 1;
        for (int i = 0; i < matrices; ++i) {
            wv[i] = Multiply(i == 0 ? matrix(D3DTS_WORLD) : matrix(D3DTS_WORLDMATRIX(i)), view);
            NormalMatrix(wv[i], nm[i]);
        }
        p->Mat4("vd_wv", &wv[0].m[0][0], matrices);
        // The world matrices are sent apart from the view only for clipping, because the user's
        // planes are given in world space.
        if (vk.clip) {
            D3DMATRIX world[4];
            for (int i = 0; i < matrices; ++i)
                world[i] = matrix(i == 0 ? D3DTS_WORLD : D3DTS_WORLDMATRIX(i));
            p->Mat4("vd_world", &world[0].m[0][0], matrices);
        }
        p->Mat3("vd_nm", nm[0], matrices);
        D3DMATRIX projection = matrix(D3DTS_PROJECTION);
        p->Mat4("vd_proj", &projection.m[0][0]);
        D3DMATRIX tm[8];
        for (int s = 0; s < 8; ++s)
            tm[s] = matrix(D3DTS_TEXTURE0 + s);
        p->Mat4("vd_tm", &tm[0].m[0][0], 8);
        if (lit) {
            float ld[8][4] = {}, ls[8][4] = {}, la[8][4] = {}, lp[8][4] = {}, ldir[8][4] = {}, att[8][4] = {},
                  spot[8][4] = {};
            int n = 0;
            for (const auto &[index, light] : c.m_lights) {
                // Lights are packed without gaps in the order of their index, so shader slot 1 may
                // be light 5. Past eight enabled ones the rest are ignored.
                if (!light.enabled || n >= 8)
                    continue;
                const D3DLIGHT8 &l = light.light;
                memcpy(ld[n], &l.Diffuse, 16);
                memcpy(ls[n], &l.Specular, 16);
                memcpy(la[n], &l.Ambient, 16);
                // The fourth component is 1 for the position and 0 for the direction: the view's
                // translation moves the first and leaves the second alone.
                float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
                float dir[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0.0f};
                Transform(pos, view, lp[n]);
                Transform(dir, view, ldir[n]);
                Normalize3(ldir[n]);
                att[n][0] = l.Attenuation0, att[n][1] = l.Attenuation1, att[n][2] = l.Attenuation2;
                att[n][3] = l.Range;
                // The shader can compare cosines without calling for an angle. A full cone of 60
                // degrees gives cos 30 = 0.866.
                spot[n][0] = std::cos(l.Theta * 0.5f), spot[n][1] = std::cos(l.Phi * 0.5f);
                spot[n][2] = l.Falloff, spot[n][3] = float(l.Type);
                ++n;
            }
            // With none enabled there is nothing to send, but the material and the ambient colour
            // still count, so they follow outside this test.
            if (n > 0) {
                p->Vec4("vd_lDiffuse", ld[0], n);
                p->Vec4("vd_lSpecular", ls[0], n);
                p->Vec4("vd_lAmbient", la[0], n);
                p->Vec4("vd_lPos", lp[0], n);
                p->Vec4("vd_lDir", ldir[0], n);
                p->Vec4("vd_lAtt", att[0], n);
                p->Vec4("vd_lSpot", spot[0], n);
            }
            const D3DMATERIAL8 &m = c.m_material;
            p->Vec4("vd_mDiffuse", &m.Diffuse.r);
            p->Vec4("vd_mAmbient", &m.Ambient.r);
            p->Vec4("vd_mSpecular", &m.Specular.r);
            p->Vec4("vd_mEmissive", &m.Emissive.r);
            p->Float("vd_mPower", m.Power);
            float ambient[4];
            Unpack(rs[D3DRS_AMBIENT], ambient);
            p->Vec4("vd_ambient", ambient);
        }
    }
    float fogp[4] = {AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]), AsFloat(rs[D3DRS_FOGDENSITY]), 0.0f};
    p->Vec4("vd_fogp", fogp);
    float colour[4];
    Unpack(rs[D3DRS_FOGCOLOR], colour);
    p->Vec4("vd_fogColor", colour);
    // Kept on the scale of 0 to 255, as the state has it.
    p->Float("vd_aref", float(rs[D3DRS_ALPHAREF] & 255));
    Unpack(rs[D3DRS_TEXTUREFACTOR], colour);
    p->Vec4("vd_tf", colour);
    if (vk.clip)
        p->Vec4("vd_clip", &c.m_clipPlanes[0][0], 6);
    // All six are set on each draw, so planes of an earlier draw are switched off again. Enable
    // drops the calls that change nothing.
    for (int i = 0; i < 6; ++i)
        Enable(GLenum(GL_CLIP_DISTANCE0 + i), vk.clip >> i & 1);
    if (pixel) {
        float constants[8][4];
        memcpy(constants, c.m_pixelConstants, sizeof constants);
        p->Vec4("vd_pc", &constants[0][0], 8);
    }

    if (pixel) {
        // The program's per-stage values, where it reads them.
        float bump[4][4], lum[4][2];
        GLint proj[4];
        // Gathered for four stages; the float states are read back from their bits.
        for (int st = 0; st < 4; ++st) {
            const DWORD *ss = c.m_stageStates[st];
            bump[st][0] = AsFloat(ss[D3DTSS_BUMPENVMAT00]), bump[st][1] = AsFloat(ss[D3DTSS_BUMPENVMAT01]);
            bump[st][2] = AsFloat(ss[D3DTSS_BUMPENVMAT10]), bump[st][3] = AsFloat(ss[D3DTSS_BUMPENVMAT11]);
            lum[st][0] = AsFloat(ss[D3DTSS_BUMPENVLSCALE]), lum[st][1] = AsFloat(ss[D3DTSS_BUMPENVLOFFSET]);
            DWORD flags = ss[D3DTSS_TEXTURETRANSFORMFLAGS];
            uint32_t n = flags & 0xFF;
            if (n == 0 && program)
                n = 4;
            proj[st] = (flags & D3DTTFF_PROJECTED) && n >= 2 && n <= 4 ? GLint(n) : 0;
        }
        p->Vec4("vd_bump", bump[0], 4);
        GLint loc = p->Uniform("vd_lum");
        // Program has no setter for arrays of two components, so the check is made by hand: 4
        // stages of 2 values are 8 floats.
        if (p->Changed(loc, lum[0], 8))
            glUniform2fv(loc, 4, lum[0]);
        loc = p->Uniform("vd_texProj");
        // Changed keeps floats, so the integers are converted for the comparison alone; what goes
        // to GL is the integer array.
        const float projSent[4] = {float(proj[0]), float(proj[1]), float(proj[2]), float(proj[3])};
        if (p->Changed(loc, projSent, 4))
            glUniform1iv(loc, 4, proj);
    }

    if (fused) {
        // Each pass's own constants and values, under its own names.
        static const char *const kConstants[kFusedPasses] = {"vd_c", "vd_c1", "vd_c2", "vd_c3"};
        static const char *const kTf[kFusedPasses] = {"vd_tf_0", "vd_tf_1", "vd_tf_2", "vd_tf_3"};
        static const char *const kFogp[kFusedPasses] = {"vd_fogp_0", "vd_fogp_1", "vd_fogp_2", "vd_fogp_3"};
        static const char *const kFogColor[kFusedPasses] = {"vd_fogColor_0", "vd_fogColor_1", "vd_fogColor_2",
                                                            "vd_fogColor_3"};
        static const char *const kAref[kFusedPasses] = {"vd_aref_0", "vd_aref_1", "vd_aref_2", "vd_aref_3"};
        // The names come from static tables because Program finds a uniform by the address of its
        // name. A name put together in a local buffer would be found under the wrong entry.
        for (size_t k = 0; k < fused->passes.size(); ++k) {
            const HeldPass &pass = *fused->passes[k];
            const DWORD *prs = pass.renderStates;
            // The first pass's constants went out above as vd_c.
            if (k > 0) {
                float passConstants[96][4];
                memcpy(passConstants, pass.vertexConstants, sizeof passConstants);
                for (const auto &[reg, value] : pass.program.defs)
                    if (reg < 96)
                        memcpy(passConstants[reg], value.data(), 16);
                p->Vec4(kConstants[k], &passConstants[0][0], 96);
            }
            float values[4] = {AsFloat(prs[D3DRS_FOGSTART]), AsFloat(prs[D3DRS_FOGEND]), AsFloat(prs[D3DRS_FOGDENSITY]),
                               0.0f};
            p->Vec4(kFogp[k], values);
            Unpack(prs[D3DRS_FOGCOLOR], values);
            p->Vec4(kFogColor[k], values);
            p->Float(kAref[k], float(prs[D3DRS_ALPHAREF] & 255));
            Unpack(prs[D3DRS_TEXTUREFACTOR], values);
            p->Vec4(kTf[k], values);
        }
    }

    // Textures and samplers: every upload first (an upload binds on the
    // active unit, whichever it is), then each unit's binds.
    if (fused) {
        // Every pass's uploads before any unit is bound.
        for (const auto &pass : fused->passes)
            for (int st = 0; st < 8; ++st)
                if ((pass->keys.samplerMask >> st & 1) && pass->textures[st])
                    TextureRec(pass->textures[st]);
        // Each pass binds from its own first unit, the one that was written into the key, so the
        // units here and the samplers in the shader agree.
        for (size_t k = 0; k < fused->passes.size(); ++k)
            BindUnits(fused->passes[k]->View(), fused->passes[k]->keys.samplerMask, fusedKey.pass[k].unit);
    } else {
        BindUnits(c, samplerMask, 0);
    }

    // Raster state, each only where it differs from what the context holds.
    if (Differs(kViewport, vp.X, vp.Y, vp.Width, vp.Height))
        glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    // Vertices in screen space bring their final depth, so the viewport's range must not scale it
    // again.
    const float nearZ = pre ? 0.0f : vp.MinZ, farZ = pre ? 1.0f : vp.MaxZ;
    uint32_t nearBits, farBits;
    memcpy(&nearBits, &nearZ, 4);
    memcpy(&farBits, &farZ, 4);
    // The floats are compared by their bits, since the slots hold integers.
    if (Differs(kDepthRange, nearBits, farBits))
        glDepthRange(nearZ, farZ);
    // Such vertices are not clipped at the near and far plane; clamping keeps what lies outside
    // instead of cutting it away.
    Enable(GL_DEPTH_CLAMP, pre);
    const bool hasDepth = m_attached[1] != 0 && c.m_depth;
    const bool depthTest = hasDepth && rs[D3DRS_ZENABLE];
    Enable(GL_DEPTH_TEST, depthTest);
    if (depthTest && Differs(kDepthFunc, Compare(rs[D3DRS_ZFUNC])))
        glDepthFunc(Compare(rs[D3DRS_ZFUNC]));
    // GL writes no depth while the test is off, and the mask follows that, so it says what really
    // happens.
    const bool depthWrite = depthTest && rs[D3DRS_ZWRITEENABLE];
    if (Differs(kDepthMask, depthWrite))
        glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    // Needs a surface that was attached and whose format has stencil bits; the state alone is not
    // enough.
    const bool stencil = hasDepth && c.m_depth->image->format->stencil && rs[D3DRS_STENCILENABLE];
    Enable(GL_STENCIL_TEST, stencil);
    if (stencil) {
        const GLenum func = Compare(rs[D3DRS_STENCILFUNC]);
        if (Differs(kStencilFunc, func, rs[D3DRS_STENCILREF] & 255, rs[D3DRS_STENCILMASK] & 255))
            glStencilFunc(func, GLint(rs[D3DRS_STENCILREF] & 255), rs[D3DRS_STENCILMASK] & 255);
        const GLenum fail = StencilOp(rs[D3DRS_STENCILFAIL]), zfail = StencilOp(rs[D3DRS_STENCILZFAIL]),
                     pass = StencilOp(rs[D3DRS_STENCILPASS]);
        if (Differs(kStencilOp, fail, zfail, pass))
            glStencilOp(fail, zfail, pass);
        if (Differs(kStencilWrite, rs[D3DRS_STENCILWRITEMASK] & 255))
            glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 255);
    }
    Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        DWORD sb = rs[D3DRS_SRCBLEND], db = rs[D3DRS_DESTBLEND];
        // These set the destination factor too, whatever D3DRS_DESTBLEND says.
        if (sb == D3DBLEND_BOTHSRCALPHA) {
            sb = D3DBLEND_SRCALPHA;
            db = D3DBLEND_INVSRCALPHA;
        } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
            sb = D3DBLEND_INVSRCALPHA;
            db = D3DBLEND_SRCALPHA;
        }
        if (Differs(kBlendFunc, BlendFactor(sb), BlendFactor(db)))
            glBlendFunc(BlendFactor(sb), BlendFactor(db));
        GLenum equation;
        switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: equation = GL_FUNC_SUBTRACT; break;
        case D3DBLENDOP_REVSUBTRACT: equation = GL_FUNC_REVERSE_SUBTRACT; break;
        case D3DBLENDOP_MIN: equation = GL_MIN; break;
        case D3DBLENDOP_MAX: equation = GL_MAX; break;
        default: equation = GL_FUNC_ADD; break;
        }
        if (Differs(kBlendEquation, equation))
            glBlendEquation(equation);
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE] & 15;
    // The four bits are red, green, blue and alpha from the lowest up, so 15 is the full mask that
    // Clear and Show also ask for.
    if (Differs(kColorMask, mask))
        glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                    mask & 8 ? GL_TRUE : GL_FALSE);
    const DWORD cull = rs[D3DRS_CULLMODE];
    Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    // The state names the winding to remove. Start makes Direct3D's clockwise triangles the front
    // faces, so culling clockwise means culling GL_FRONT.
    if ((cull == D3DCULL_CW || cull == D3DCULL_CCW) && Differs(kCullFace, cull == D3DCULL_CW ? GL_FRONT : GL_BACK))
        glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
    const GLenum polygon = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                           : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                     : GL_FILL;
    if (Differs(kPolygonMode, polygon))
        glPolygonMode(GL_FRONT_AND_BACK, polygon);

    // Vertices: each stream's run of the vertices the draw reads.
    uint32_t count = in.indices ? in.vertexCount
                     : in.type == D3DPT_TRIANGLELIST ? in.primitives * 3
                     : in.type == D3DPT_LINELIST     ? in.primitives * 2
                     : in.type == D3DPT_LINESTRIP    ? in.primitives + 1
                     : in.type == D3DPT_POINTLIST    ? in.primitives
                                                     : in.primitives + 2;
    // The first vertex to copy. With indices it is the lowest index plus the base: 100 + 50 starts
    // at vertex 150. The copy begins there, so later offsets count from this vertex.
    int64_t first = in.indices ? int64_t(in.minIndex) + in.baseVertex : int64_t(in.first);
    // How far into a vertex the declaration reaches in each stream. The last vertex is copied only
    // up to there, since the bytes up to the full stride may lie beyond the caller's buffer.
    uint32_t streamEnd[16] = {};
    for (const DeclElement &e : decl.elements)
        if (e.stream < 16)
            streamEnd[e.stream] = std::max<uint32_t>(streamEnd[e.stream], e.offset + DeclTypeSize(e.type));
    uint32_t indexCount = in.type == D3DPT_TRIANGLELIST ? in.primitives * 3
                          : in.type == D3DPT_LINELIST   ? in.primitives * 2
                          : in.type == D3DPT_LINESTRIP  ? in.primitives + 1
                          : in.type == D3DPT_POINTLIST  ? in.primitives
                                                        : in.primitives + 2;
    // Room for the whole draw first: a store orphaned between a draw's
    // vertices and its indices would lose the vertices.
    size_t need = in.indices ? size_t(indexCount) * in.indexSize + 16 : 0;
    for (int st = 0; st < 16 && count > 0; ++st)
        if (vk.mode == 3 ? st == 0 : streamEnd[st] && in.streams[st])
            need += (vk.mode == 3 ? size_t(count) * 48 * 4 : in.strides[st] * size_t(count - 1) + streamEnd[st]) + 16;
    // Called once for the whole draw, before its first Stream.
    StreamReserve(need);
    uint32_t attribs = 0;
    if (vk.mode == 3 && count > 0) {
        // Clip position, colours, fog and each stage's coordinates per vertex.
        constexpr size_t kFloats = 48;
        // 48 floats for each vertex are 12 vectors of four: position, two colours, fog with three
        // spare floats, and eight sets of coordinates.
        std::vector<float> processed(size_t(count) * kFloats);
        for (uint32_t n = 0; n < count; ++n) {
            // Registers start as 0, 0, 0, 1, so an element with fewer than four components leaves
            // the usual values in the rest.
            float reg[16][4] = {};
            for (auto &r : reg)
                r[3] = 1.0f;
            for (const DeclElement &e : decl.elements)
                if (e.reg < 16 && e.stream < 16 && in.streams[e.stream])
                    ReadElement(in.streams[e.stream] + size_t(first + n) * in.strides[e.stream] + e.offset, e.type,
                                reg[e.reg]);
            VsOutput o;
            RunVertexShader(program->tokens.data(), program->tokens.size(), constants, 96, reg, &o);
            float *out = &processed[size_t(n) * kFloats];
            memcpy(out, o.position, 16);
            memcpy(out + 4, o.colour[0], 16);
            memcpy(out + 8, o.colour[1], 16);
            out[12] = o.fog[0];
            // Coordinates are put in place by stage here, so the vertex stage can take them as
            // they come.
            for (int t = 0; t < 8; ++t)
                memcpy(out + 16 + t * 4, o.tex[c.m_stageStates[t][D3DTSS_TEXCOORDINDEX] & 7], 16);
        }
        const GLintptr at = Stream(processed.data(), processed.size() * 4, 16);
        for (GLuint a = 0; a < 12; ++a) {
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, GLsizei(kFloats * 4),
                                  reinterpret_cast<const void *>(uintptr_t(at) + a * 16));
            attribs |= 1u << a;
        }
    }
    GLintptr streamAt[16] = {};
    for (int st = 0; st < 16; ++st) {
        // In mode 3 the vertices were already sent in processed form.
        if (vk.mode == 3 || !streamEnd[st] || !in.streams[st] || count == 0)
            continue;
        size_t stride = in.strides[st];
        // Three vertices with a stride of 32 of which 24 bytes are used take 2 * 32 + 24 = 88
        // bytes.
        size_t bytes = stride * (count - 1) + streamEnd[st];
        streamAt[st] = Stream(in.streams[st] + size_t(first) * stride, bytes, 16);
    }
    for (const DeclElement &e : decl.elements) {
        if (vk.mode == 3 || e.reg >= 16 || e.stream >= 16 || !in.streams[e.stream])
            continue;
        GLsizei stride = GLsizei(in.strides[e.stream]);
        const void *offset = reinterpret_cast<const void *>(uintptr_t(streamAt[e.stream]) + e.offset);
        switch (e.type) {
        case D3DVSDT_FLOAT1:
        case D3DVSDT_FLOAT2:
        case D3DVSDT_FLOAT3:
        // The type's number plus one is its count of components. Those not given are filled by GL
        // with 0, and with 1 for the fourth.
        case D3DVSDT_FLOAT4: glVertexAttribPointer(e.reg, GLint(e.type + 1), GL_FLOAT, GL_FALSE, stride, offset); break;
        // GL_BGRA takes the bytes of a packed colour in memory order and delivers them as red,
        // green, blue, alpha from 0 to 1. The byte and short types below keep their whole-number
        // values instead.
        case D3DVSDT_D3DCOLOR: glVertexAttribPointer(e.reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
        case D3DVSDT_UBYTE4: glVertexAttribPointer(e.reg, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset); break;
        case D3DVSDT_SHORT2: glVertexAttribPointer(e.reg, 2, GL_SHORT, GL_FALSE, stride, offset); break;
        case D3DVSDT_SHORT4: glVertexAttribPointer(e.reg, 4, GL_SHORT, GL_FALSE, stride, offset); break;
        default: continue;
        }
        attribs |= 1u << e.reg;
    }
    // Only the arrays whose use changed are switched.
    for (GLuint a = 0; a < 16; ++a) {
        // The exclusive or leaves the bits that differ from the last draw, so a run of draws with
        // one layout makes no calls here. An array left on from an earlier draw would read from an
        // old offset.
        if (!((attribs ^ m_attribs) >> a & 1))
            continue;
        if (attribs >> a & 1)
            glEnableVertexAttribArray(a);
        else
            glDisableVertexAttribArray(a);
    }
    m_attribs = attribs;
    GLintptr indicesAt = 0;
    if (in.indices)
        indicesAt = Stream(in.indices, size_t(indexCount) * in.indexSize, 4);
    // The last block is in, so the buffer can be released for the draw.
    StreamUnmap();
    // Indexed by the primitive type, with slot 0 as a stand-by for a value that names none.
    static const GLenum kModes[] = {GL_TRIANGLES, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    GLenum mode = in.type <= 6 ? kModes[in.type] : GL_TRIANGLES;
    if (in.indices) {
        // The indices are sent unchanged but the vertices start at minIndex, so the base moves
        // them back: with minIndex 100, index 100 reads vertex 0 of the copy.
        glDrawElementsBaseVertex(mode, GLsizei(indexCount), in.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                 reinterpret_cast<const void *>(uintptr_t(indicesAt)), -GLint(in.minIndex));
    } else {
        glDrawArrays(mode, 0, GLsizei(count));
    }
    m_gpuNewer.insert(c.m_target->image);
    // Depth may have changed if writing was on or the stencil was used. Marking it once too often
    // costs a read-back; leaving out a mark would give the core old values.
    if (hasDepth && (rs[D3DRS_ZWRITEENABLE] || stencil))
        m_gpuNewer.insert(c.m_depth->image);
}


namespace {

bool Triangles(D3DPRIMITIVETYPE type) {
    return type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN;
}

// Right for the three triangle kinds only, as it takes anything but a list for a strip or a fan;
// Hold checks the kind before it calls.
uint32_t IndexCount(const DrawInput &in) {
    return in.type == D3DPT_TRIANGLELIST ? in.primitives * 3 : in.primitives + 2;
}

// Bytes of each stream a draw reads: the run of its vertices.
size_t RunBytes(const DrawInput &in, const Declaration &decl, int stream) {
    // Gives 0 for a stream that the declaration does not use or that is not set, so callers can
    // add up all 16 without a test. The last vertex counts up to its last element and not to the
    // full stride.
    uint32_t end = 0;
    for (const DeclElement &e : decl.elements)
        if (e.stream == stream)
            end = std::max<uint32_t>(end, e.offset + DeclTypeSize(e.type));
    if (!end || !in.streams[stream] || in.vertexCount == 0)
        return 0;
    return size_t(in.strides[stream]) * (in.vertexCount - 1) + end;
}

// The stream must be set, since its pointer is used directly; callers ask RunBytes first and go on
// only if it is not 0.
const uint8_t *RunStart(const DrawInput &in, int stream) {
    return in.streams[stream] + size_t(int64_t(in.minIndex) + in.baseVertex) * in.strides[stream];
}

// The vertex program's clip-space position of vertex n of a held run.
void PlaceOf(const HeldDraw &held, const Shader &program, const float (*constants)[4], uint32_t n, float out[4]) {
    // Runs the program on the processor for one vertex, with its own constants laid over the given
    // ones as DrawNow does. n counts from the start of the copied run, not from the start of the
    // application's buffer.
    float c[96][4];
    memcpy(c, constants, sizeof c);
    for (const auto &[reg, value] : program.defs)
        if (reg < 96)
            memcpy(c[reg], value.data(), 16);
    float reg[16][4] = {};
    for (auto &r : reg)
        r[3] = 1.0f;
    for (const DeclElement &e : program.declaration.elements)
        if (e.reg < 16 && e.stream < 16 && held.in.streams[e.stream])
            ReadElement(held.in.streams[e.stream] + size_t(n) * held.in.strides[e.stream] + e.offset, e.type,
                        reg[e.reg]);
    VsOutput o;
    RunVertexShader(program.tokens.data(), program.tokens.size(), c, 96, reg, &o);
    memcpy(out, o.position, 16);
}

// Elements are compared in order, so the same elements listed differently count as different. That
// only costs a chance to join two passes, not a wrong picture.
bool SameDeclaration(const Declaration &a, const Declaration &b) {
    if (a.elements.size() != b.elements.size())
        return false;
    for (size_t i = 0; i < a.elements.size(); ++i) {
        const DeclElement &x = a.elements[i], &y = b.elements[i];
        if (x.stream != y.stream || x.type != y.type || x.reg != y.reg || x.offset != y.offset)
            return false;
    }
    return true;
}

}  // namespace

// Returns true when the draw was taken over, either as a new first pass or added to one that is
// held; the caller must then not draw it. False leaves it to the caller, which flushes what is
// held before it draws.
bool CGlEngine::Hold(const DrawInput &in, const DrawView &c, const DrawKeys &keys) {
    const DWORD *rs = c.m_renderStates;
    // Translated vertex programs and the fixed pixel stages over indexed
    // triangles into a depth buffer, no stencil, every channel written.
    if (!g_passFusion || keys.vk.mode != 2 || keys.pk.program || !in.indices || !Triangles(in.type) ||
        in.vertexCount == 0 || !c.m_depth || !c.m_depth->image || m_attached[1] == 0 || !rs[D3DRS_ZENABLE] ||
        rs[D3DRS_STENCILENABLE] || (rs[D3DRS_COLORWRITEENABLE] & 15) != 15 || rs[D3DRS_FILLMODE] != D3DFILL_SOLID)
        return false;
    for (const DeclElement &e : c.decl.elements)
        if (e.stream >= 16)
            return false;
    // The passes are rounded to 8 bits a channel between them.
    const D3DFORMAT format = c.m_target->image && c.m_target->image->format ? c.m_target->image->format->format
                                                                           : D3DFMT_UNKNOWN;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)
        return false;
    const DWORD func = rs[D3DRS_ZFUNC];
    // An EQUAL test shows a pass that goes over surfaces already drawn; LESS or LESSEQUAL with
    // depth writes may begin a new run.
    if (func == D3DCMP_EQUAL) {
        // A later pass: over the vertices of a held first pass, in the same
        // place (target, viewport, culling, clipping, depth bias).
        if (rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD)
            return false;
        const uint32_t indexBytes = IndexCount(in) * in.indexSize;
        // From the newest back, as a later pass usually follows its first pass closely. The cheap
        // comparisons come first and the bytes of the indices last.
        for (size_t i = m_heldDraws.size(); i-- > 0;) {
            HeldDraw &held = m_heldDraws[i];
            const HeldPass &first = *held.passes[0];
            if (held.passes.size() >= size_t(kFusedPasses) || held.in.type != in.type ||
                held.in.primitives != in.primitives || held.in.indexSize != in.indexSize ||
                held.in.minIndex != in.minIndex || held.in.vertexCount != in.vertexCount ||
                first.target != c.m_target || first.depth != c.m_depth ||
                memcmp(&first.viewport, &c.m_viewport, sizeof first.viewport) != 0 ||
                !SameDeclaration(first.program.declaration, c.decl) || held.indices.size() != indexBytes ||
                memcmp(held.indices.data(), in.indices, indexBytes) != 0)
                continue;
            // The joint program is drawn with the raster state of the first pass, so whatever acts
            // on the primitive as a whole must be the same in both.
            static const D3DRENDERSTATETYPE kSame[] = {D3DRS_CULLMODE, D3DRS_CLIPPLANEENABLE, D3DRS_ZBIAS,
                                                       D3DRS_DEPTHBIAS};
            bool same = true;
            for (D3DRENDERSTATETYPE state : kSame)
                same = same && first.renderStates[state] == rs[state];
            if (same && (rs[D3DRS_CLIPPLANEENABLE] & 63))
                same = memcmp(first.clipPlanes, c.m_clipPlanes, sizeof first.clipPlanes) == 0;
            // One draw has eight texture units for all its passes: 3 and 4 stages held leave room
            // for one more.
            uint32_t units = keys.pk.stages;
            for (const auto &pass : held.passes)
                units += pass->keys.pk.stages;
            same = same && units <= 8;
            // Compares the contents and not the buffer's address, because the application may have
            // rewritten the buffer in between.
            for (int st = 0; st < 16 && same; ++st) {
                const size_t bytes = RunBytes(in, c.decl, st);
                same = held.streams[st].size() == bytes && held.in.strides[st] == in.strides[st] &&
                       (bytes == 0 || memcmp(held.streams[st].data(), RunStart(in, st), bytes) == 0);
            }
            // The same bytes drawn elsewhere (another world matrix) are
            // another draw: the pass's program must place a few of the
            // vertices exactly where the first pass's does.
            for (uint32_t n : {0u, in.vertexCount / 2, in.vertexCount - 1}) {
                // With 9 vertices the numbers 0, 4 and 8 are tried. The positions must agree to
                // the last bit, because the EQUAL test of the pass would fail on the smallest
                // difference in depth.
                float a[4], b[4];
                if (!same)
                    break;
                PlaceOf(held, first.program, first.vertexConstants, n, a);
                PlaceOf(held, *c.program, c.m_vertexConstants, n, b);
                same = memcmp(a, b, sizeof a) == 0;
            }
            if (!same)
                continue;
            held.passes.push_back(std::make_unique<HeldPass>(c, keys));
            return true;
        }
        // No held run fits. The caller now flushes, and this pass is tested against the depth that
        // was really drawn.
        return false;
    }
    // A first pass: opaque, writing depth, without an alpha test.
    if ((func != D3DCMP_LESS && func != D3DCMP_LESSEQUAL) || !rs[D3DRS_ZWRITEENABLE] || rs[D3DRS_ALPHABLENDENABLE] ||
        keys.pk.alphaFunc)
        return false;
    // A draw's copy is bounded: a larger one draws as it comes.
    size_t bytes = size_t(IndexCount(in)) * in.indexSize;
    // Streams that are not used add 0.
    for (int st = 0; st < 16; ++st)
        bytes += RunBytes(in, c.decl, st);
    if (bytes > kHeldBytes)
        return false;
    // All held draws share one target and one depth surface, so looking at the first is enough. A
    // change of either, or 64 draws waiting, sends out what is there; the new draw is then held as
    // the first of a new batch.
    if (!m_heldDraws.empty()) {
        const HeldPass &other = *m_heldDraws[0].passes[0];
        if (m_heldDraws.size() >= 64 || other.target != c.m_target || other.depth != c.m_depth)
            FlushHeld();
    }
    // The reference is good to the end of this function, as nothing else is added to the vector
    // meanwhile.
    HeldDraw &held = m_heldDraws.emplace_back();
    held.passes.push_back(std::make_unique<HeldPass>(c, keys));
    held.in = in;
    for (int st = 0; st < 16; ++st) {
        const size_t bytes = RunBytes(in, c.decl, st);
        // Cleared first, so that no pointer to the application's memory stays behind in a stream
        // that is not copied.
        held.in.streams[st] = nullptr;
        if (!bytes)
            continue;
        const uint8_t *from = RunStart(in, st);
        held.streams[st].assign(from, from + bytes);
        held.in.streams[st] = held.streams[st].data();
    }
    const uint8_t *indices = in.indices;
    held.indices.assign(indices, indices + size_t(IndexCount(in)) * in.indexSize);
    held.in.indices = held.indices.data();
    // The copies start at the run's first vertex.
    held.in.baseVertex = -int64_t(in.minIndex);
    return true;
}

// Draws what is held in the order it arrived. It has to run before anything that reads or changes
// what those draws use or write: a clear, a lock, showing a frame, or the end of a resource.
void CGlEngine::FlushHeld() {
    if (m_heldDraws.empty())
        return;
    Current();
    std::vector<HeldDraw> held;
    // The list is emptied before the first draw goes out, so a flush reached from inside finds
    // nothing and cannot draw the same passes twice.
    held.swap(m_heldDraws);
    for (HeldDraw &draw : held)
        DrawHeld(draw);
}

void CGlEngine::DrawHeld(HeldDraw &held) {
    const HeldPass &first = *held.passes[0];
    if (held.passes.size() > 1) {
        // Reset here because DrawNow can return before it gets to FusedProgram; an old true would
        // then count a draw that did not happen.
        m_fusedOk = false;
        DrawNow(held.in, first.View(), first.keys, &held);
        if (m_fusedOk) {
            ++g_fusedDraws;
            return;
        }
    }
    // Alone, or a fused program that would not build: pass by pass.
    for (const auto &pass : held.passes)
        DrawNow(held.in, pass->View(), pass->keys, nullptr);
}

// The counterpart of GetProgram for several passes at once. It reports through m_fusedOk as well,
// since DrawNow returns nothing to its caller.
Program *CGlEngine::FusedProgram(const FusedKey &key, const std::string *const texts[kFusedPasses]) {
    m_fusedOk = false;
    // The prefix keeps these keys apart from those of GetProgram in the shared map. The texts go
    // in by address, one for each possible pass, with null for the passes not there.
    std::string name = "fused" + Bytes(&key, sizeof key) + Bytes(texts, sizeof(const std::string *) * kFusedPasses);
    auto it = m_programs.find(name);
    if (it != m_programs.end()) {
        m_fusedOk = it->second.ok;
        return it->second.ok ? &it->second : nullptr;
    }
    // Made before compiling, so a set of passes whose shader fails is remembered and goes straight
    // to single draws next time.
    Program &p = m_programs[name];
    std::string log;
    GLuint v = Compile(GL_VERTEX_SHADER, FusedVertexSource(key, texts), &log);
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, FusedPixelSource(key), &log) : 0;
    if (!v || !f) {
        Warn("passes are drawn one by one: their joint shader does not compile: " + log);
        if (v)
            glDeleteShader(v);
        return nullptr;
    }
    p.name = glCreateProgram();
    glAttachShader(p.name, v);
    glAttachShader(p.name, f);
    glLinkProgram(p.name);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buffer[2048] = {};
        glGetProgramInfoLog(p.name, sizeof buffer - 1, nullptr, buffer);
        Warn(std::string("passes are drawn one by one: their joint program does not link: ") + buffer);
        return nullptr;
    }
    p.ok = true;
    m_fusedOk = true;
    UseProgram(p.name);
    // As in GetProgram, the samplers are tied to units 0 to 7 once, and the key says at which unit
    // each pass begins.
    for (int s = 0; s < 8; ++s) {
        char uniform[16];
        snprintf(uniform, sizeof uniform, "vd_s%d", s);
        GLint loc = glGetUniformLocation(p.name, uniform);
        if (loc >= 0)
            glUniform1i(loc, s);
    }
    return &p;
}

// Stage s of the view samples on unit unitBase + s.
void CGlEngine::BindUnits(const DrawView &c, uint32_t samplerMask, uint32_t unitBase) {
    // All lookups come before the first bind: an upload binds its texture on the active unit and
    // would push out one that was just put there. An array is used so that the second loop does
    // not look them up again.
    Rec *recs[8] = {};
    for (int s = 0; s < 8; ++s)
        if ((samplerMask >> s & 1) && c.m_textures[s])
            recs[s] = TextureRec(c.m_textures[s]);
    for (int s = 0; s < 8; ++s) {
        const CTextureData *t = c.m_textures[s];
        if (!(samplerMask >> s & 1))
            continue;
        const GLuint u = GLuint(unitBase + uint32_t(s)) & 7;
        // Reached for pixel programs alone, as the fixed stages set their mask bit only when there
        // is a texture. The sampler is taken off so that the texture's own settings apply to the
        // black texel.
        if (!t) {
            if (m_unitTexture[u][0] != m_black) {
                ActiveUnit(u);
                BindTexture(GL_TEXTURE_2D, m_black);
            }
            if (m_unitSampler[u] != 0)
                glBindSampler(u, 0);
            m_unitSampler[u] = 0;
            continue;
        }
        Rec *rec = recs[s];
        const DWORD *sm = c.m_samplerStates[s];
        // The larger of the sampler's limit and the texture's own level of detail, held to the
        // last level. With 5 levels, 1 and 2 give 2, and 9 gives 4.
        GLint base = GLint(std::min<uint32_t>(std::max<uint32_t>(sm[kSampMaxMipLevel], t->lod),
                                              t->levels ? t->levels - 1 : 0));
        // A bind is also needed when only the base level differs, as that parameter is set through
        // the texture bound on the active unit.
        if (m_unitTexture[u][rec->target == GL_TEXTURE_CUBE_MAP ? 1 : 0] != rec->name || rec->baseLevel != base) {
            ActiveUnit(u);
            BindTexture(rec->target, rec->name);
        }
        if (rec->baseLevel != base) {
            glTexParameteri(rec->target, GL_TEXTURE_BASE_LEVEL, base);
            rec->baseLevel = base;
        }
        // Each unit keeps its own sampler object, so stages with different states can share one
        // texture.
        GLuint smp = m_samplers[u];
        if (m_unitSampler[u] != smp)
            glBindSampler(u, smp);
        m_unitSampler[u] = smp;
        // Sampler parameters only when the stage's sampler states changed.
        if (memcmp(m_samplerSent[u], sm, sizeof m_samplerSent[u]) == 0)
            continue;
        // Noted as sent before the calls that follow. Start filled this with 0xFF bytes, so the
        // first use of a unit does set them all.
        memcpy(m_samplerSent[u], sm, sizeof m_samplerSent[u]);
        // Anisotropic filtering lies above linear in the enum and is treated as linear here.
        bool magLinear = sm[kSampMagFilter] >= D3DTEXF_LINEAR, minLinear = sm[kSampMinFilter] >= D3DTEXF_LINEAR;
        DWORD mip = sm[kSampMipFilter];
        // GL keeps the filter within a level and the choice of level in one value, so two states
        // make one of six. Without a mip filter the plain forms are used and only the base level
        // is read.
        GLint minFilter = mip == D3DTEXF_NONE ? (minLinear ? GL_LINEAR : GL_NEAREST)
                          : mip == D3DTEXF_POINT ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                 : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
        glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, GLint(AddressMode(sm[kSampAddressU])));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, GLint(AddressMode(sm[kSampAddressV])));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, GLint(AddressMode(sm[kSampAddressW])));
        float border[4];
        Unpack(sm[kSampBorderColor], border);
        glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, AsFloat(sm[kSampMipLodBias]));
    }
}

}  // namespace IPlatGl

namespace {

// The factory handed to the device core. Null means the engine cannot run, with the reason in why;
// the half-started engine cleans up after itself as the pointer goes out of scope.
std::unique_ptr<IPlatD3d::CEngine> MakeGlEngine(CPlatD3dCore *core, std::string *why) {
    auto engine = std::make_unique<IPlatGl::CGlEngine>(core);
    if (!engine->Start(why))
        return nullptr;
    return engine;
}

}  // namespace

void PlatGlInstall() {
    // Only stores the function; the context is opened when the core asks for an engine.
    IPlatD3d::SetEngineFactory(&MakeGlEngine);
    // VD_GL_FUSE=0 draws the passes one by one (to measure the difference).
    if (const char *fuse = getenv("VD_GL_FUSE"))
        IPlatGl::g_passFusion = strcmp(fuse, "0") != 0;
}
// Takes effect with the next draw. Passes held already are still drawn together.
void PlatGlSetPassFusion(bool on) { IPlatGl::g_passFusion = on; }
// Counts over all engines of the process and is not reset here, so compare two readings.
uint64_t PlatGlFusedDraws() { return IPlatGl::g_fusedDraws; }

// Looks for the names of the known software rasterisers anywhere in the text, because drivers add
// details around them. Without a name it answers false, and DXT textures then stay as blocks if
// the driver takes them.
bool PlatGlRunsOnProcessor(const char *glRenderer) {
    if (!glRenderer)
        return false;
    for (const char *name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (strstr(glRenderer, name))
            return true;
    }
    return false;
}
