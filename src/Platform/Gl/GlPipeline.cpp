// GLSL for the fixed-function pipeline by state key, and the wrappers around
// translated programs (GlPipeline.h). Each formula follows the software
// device's (src/Platform/D3d/PlatD3dRaster.cpp), which is the reference the
// two devices' pictures are compared against.
#include "Platform/Gl/GlPipeline.h"

#include <cstdarg>
#include <cstdio>
#include <set>

#include "Platform/D3d/PlatD3dTypes.h"

namespace IPlatGl {

namespace {

// Appends one formatted piece of GLSL to the source being built. A single call can add at most 511
// characters, and anything longer is cut without notice, so long GLSL is spread over several
// calls. Translated program text is joined with += instead, which has no such limit and does not
// read a percent sign as a conversion.
void Add(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string *out, const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0)
        out->append(line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
}

// GLSL 3.30 wants the same interpolation qualifier on both sides of a varying, so bit 16 must
// agree in the vertex key and the pixel key of a linked pair, or linking fails.
const char *Flat(uint8_t flags) { return (flags & 16) ? "flat " : ""; }

// The varyings and the fix-up from Direct3D clip space to GL's: y negated
// (rows kept top-down), half a pixel onto GL's centres, z from 0..w to
// GL's range (vd_fix.zw: z' = z * zw.x + w * zw.y, which also carries the
// depth bias).
void VertexCommon(std::string *s, uint8_t flags, uint8_t clip) {
    Add(s, "#version 330 core\n");
    if (clip)
        Add(s, "uniform vec4 vd_clip[6];\n");
    Add(s, "%sout vec4 vd_D0;\n%sout vec4 vd_D1;\n", Flat(flags), Flat(flags));
    Add(s, "out vec4 vd_T[8];\nout float vd_Fog;\nout float vd_W;\n");
    Add(s, "uniform vec4 vd_fix;\n");
    // The offsets are multiplied by p.w so that they come out as a constant shift after the
    // perspective divide. For depth, vd_fix.zw = (2, -1) would take z = 0 to -w and z = w to w,
    // which is GL's whole range.
    Add(s, "vec4 vdFix(vec4 p) { return vec4(p.x + vd_fix.x * p.w, -p.y + vd_fix.y * p.w,"
           " p.z * vd_fix.z + p.w * vd_fix.w, p.w); }\n");
}

// The distances to the user planes in use, of a point in their space.
void ClipDistances(std::string *s, uint8_t clip, const char *point) {
    // The caller chooses the point, and the planes in vd_clip have to be in the same space: world
    // space for vertices transformed here, clip space before vdFix for ready-made vertices and for
    // vertex programs.
    for (int i = 0; i < 6; ++i)
        if (clip >> i & 1)
            Add(s, "  gl_ClipDistance[%d] = dot(vd_clip[%d], %s);\n", i, i, point);
}

void PixelCommon(std::string *s, const PixelKey &key) {
    Add(s, "#version 330 core\n");
    Add(s, "%sin vec4 vd_D0;\n%sin vec4 vd_D1;\n", Flat(key.flags), Flat(key.flags));
    Add(s, "in vec4 vd_T[8];\nin float vd_Fog;\nin float vd_W;\n");
    Add(s, "uniform vec4 vd_fogColor;\nuniform vec4 vd_fogp;\nuniform float vd_aref;\n");
    Add(s, "layout(location = 0) out vec4 vd_out;\n");
}

// Specular add, fog, alpha test and the write, after the colour is known.
void PixelTail(std::string *s, const PixelKey &key) {
    // Specular goes in before fog so that the fog covers the highlight too. Only rgb changes, so
    // the alpha test further down still sees the alpha that the stages or the program produced.
    if (key.flags & 1)
        Add(s, "  c.rgb = min(vec3(1.0), c.rgb + vd_D1.rgb);\n");
    // The interpolated vertex factor is the default, and a table mode replaces it with one worked
    // out per pixel from vd_W. In vd_fogp, x and y are the start and end of linear fog and z is
    // the density. Equal start and end give 1.0, no fog, rather than a division by zero.
    if (key.flags & 2) {
        Add(s, "  float f = vd_Fog;\n");
        if (key.fogTable == D3DFOG_LINEAR)
            Add(s, "  f = vd_fogp.y != vd_fogp.x ? (vd_fogp.y - vd_W) / (vd_fogp.y - vd_fogp.x) : 1.0;\n");
        else if (key.fogTable == D3DFOG_EXP)
            Add(s, "  f = exp(-vd_fogp.z * vd_W);\n");
        else if (key.fogTable == D3DFOG_EXP2)
            Add(s, "  f = exp(-(vd_fogp.z * vd_W) * (vd_fogp.z * vd_W));\n");
        // A factor of 1 keeps the colour and 0 gives pure fog colour. The vertex shaders write
        // their factor unclamped, so this is where it is brought into range.
        Add(s, "  f = clamp(f, 0.0, 1.0);\n  c.rgb = f * c.rgb + (1.0 - f) * vd_fogColor.rgb;\n");
    }
    // Zero means no alpha test. Otherwise the value indexes the table in D3DCMP order, 1 for never
    // up to 8 for always, and anything above 8 passes as well.
    if (key.alphaFunc) {
        static const char *const kCompare[] = {"false", "false", "a < r", "a == r", "a <= r",
                                               "a > r", "a != r", "a >= r", "true"};
        // Alpha is compared as a whole number from 0 to 255, so EQUAL is a dependable test: 0.5
        // becomes floor(127.5 + 0.5) = 128. The vd_aref uniform has to be given on that same
        // scale, not as 0 to 1.
        Add(s, "  { float a = floor(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5), r = vd_aref;\n");
        Add(s, "    if (!(%s)) discard; }\n", kCompare[key.alphaFunc <= 8 ? key.alphaFunc : 8]);
    }
    Add(s, "  vd_out = c;\n}\n");
}

}  // namespace

// Writes the whole vertex shader for one key. Mode 3 only passes finished vertices through, mode 1
// takes positions already on the screen, and the other modes run the full transform. Attribute,
// uniform and varying declarations come first, then main in the order position, colours and fog,
// lighting, texture coordinates, because the later parts read eye, n, d0 and d1 from the earlier
// ones.
std::string FixedVertexSource(const VertexKey &key) {
    std::string s;
    VertexCommon(&s, key.flags, key.clip);
    if (key.mode == 3) {
        // Vertices processed on the processor: clip position, colours, fog
        // and each stage's coordinates come ready.
        Add(&s, "layout(location = 0) in vec4 vd_pos;\nlayout(location = 1) in vec4 vd_c0;\n");
        Add(&s, "layout(location = 2) in vec4 vd_c1;\nlayout(location = 3) in vec4 vd_f;\n");
        // This layout uses locations 0 to 11 and puts coordinates at 4 + t. The other modes put
        // them at 7 + t, so the vertex arrays must be bound according to the mode.
        for (int t = 0; t < 8; ++t)
            Add(&s, "layout(location = %d) in vec4 vd_t%d;\n", 4 + t, t);
        Add(&s, "void main() {\n  gl_Position = vdFix(vd_pos);\n  vd_D0 = vd_c0;\n  vd_D1 = vd_c1;\n");
        Add(&s, "  vd_Fog = vd_f.x;\n  vd_W = vd_pos.w;\n");
        ClipDistances(&s, key.clip, "vd_pos");
        for (int t = 0; t < 8; ++t)
            Add(&s, "  vd_T[%d] = vd_t%d;\n", t, t);
        Add(&s, "}\n");
        return s;
    }
    const bool pre = key.mode == 1;
    Add(&s, "layout(location = 0) in vec4 vd_a0;\n");
    // An attribute is declared only when the vertex format carries it. Each later use tests the
    // same bit of key.has or key.texSets, and the two must stay in step or the shader names
    // something undeclared.
    if (key.has & 8)
        Add(&s, "layout(location = 1) in vec4 vd_a1;\n");
    if (key.has & 1)
        Add(&s, "layout(location = 3) in vec4 vd_a3;\n");
    if (key.has & 2)
        Add(&s, "layout(location = 5) in vec4 vd_a5;\n");
    if (key.has & 4)
        Add(&s, "layout(location = 6) in vec4 vd_a6;\n");
    for (int t = 0; t < 8; ++t)
        if (key.texSets >> t & 1)
            Add(&s, "layout(location = %d) in vec4 vd_a%d;\n", 7 + t, 7 + t);
    Add(&s, "uniform mat4 vd_wv[4];\nuniform mat3 vd_nm[4];\nuniform mat4 vd_proj;\nuniform mat4 vd_tm[8];\n");
    if (key.clip)
        Add(&s, "uniform mat4 vd_world[4];\n");
    Add(&s, "uniform vec4 vd_pre;\nuniform vec4 vd_fogp;\n");
    // A zero vector comes back unchanged instead of being divided by its zero length. That matters
    // for vertices without a normal, whose n stays zero.
    Add(&s, "vec3 vdNorm(vec3 v) { float l = dot(v, v); return l > 0.0 ? v / sqrt(l) : v; }\n");
    if (key.flags & 32) {
        Add(&s, "uniform vec4 vd_lDiffuse[8], vd_lSpecular[8], vd_lAmbient[8], vd_lPos[8], vd_lDir[8];\n");
        Add(&s, "uniform vec4 vd_lAtt[8], vd_lSpot[8];\n");
        Add(&s, "uniform vec4 vd_mDiffuse, vd_mAmbient, vd_mSpecular, vd_mEmissive, vd_ambient;\n");
        Add(&s, "uniform float vd_mPower;\n");
    }
    Add(&s, "void main() {\n");
    // Defaults for already transformed vertices, which never compute an eye position or a normal
    // but may still reach the coordinate generation below.
    Add(&s, "  vec4 eye = vec4(0.0, 0.0, 0.0, 1.0);\n  vec3 n = vec3(0.0);\n");
    if (pre) {
        // The fourth component of such a position is 1/w. Multiplying the finished x, y and z by w
        // cancels the divide that GL does later, while the true w keeps the varyings perspective
        // correct. With vd_pre = (0, 0, 2/640, 2/480), x = 320 gives 0. Only the depth half of
        // vd_fix is used here, so any pixel offset has to come in through vd_pre.xy.
        Add(&s, "  float w = 1.0 / vd_a0.w;\n");
        Add(&s, "  vec2 ndc = (vd_a0.xy - vd_pre.xy) * vd_pre.zw - 1.0;\n");
        Add(&s, "  gl_Position = vec4(ndc * w, (vd_a0.z * vd_fix.z + vd_fix.w) * w, w);\n");
        Add(&s, "  vd_W = w;\n");
    } else {
        // Blending with n weights uses n + 1 matrices. The uniform arrays hold four, so key.blend
        // can be at most 3.
        int matrices = key.blend ? key.blend + 1 : 1;
        Add(&s, "  vec4 p = vec4(vd_a0.xyz, 1.0), wp = vec4(0.0);\n  eye = vec4(0.0);\n");
        Add(&s, "  float wt[4] = float[4](1.0, 0.0, 0.0, 0.0);\n");
        if (key.blend) {
            // The last matrix gets whatever the given weights leave over, so the sum is always 1:
            // weights 0.5 and 0.3 leave 0.2 for the third matrix. If the vertex has no weights
            // they all count as 0 and the last matrix takes the full 1.0.
            Add(&s, "  float last = 1.0;\n");
            for (int i = 0; i < key.blend; ++i) {
                if (key.has & 8)
                    Add(&s, "  wt[%d] = vd_a1[%d];\n", i, i);
                else
                    Add(&s, "  wt[%d] = 0.0;\n", i);
                Add(&s, "  last -= wt[%d];\n", i);
            }
            Add(&s, "  wt[%d] = last;\n", key.blend);
        }
        // Eye position, world position and normal are summed with the same weights. The world
        // position is needed only for user clip planes, so its matrices are declared and used only
        // when key.clip is set.
        for (int i = 0; i < matrices; ++i) {
            Add(&s, "  eye += wt[%d] * (vd_wv[%d] * p);\n", i, i);
            if (key.clip)
                Add(&s, "  wp += wt[%d] * (vd_world[%d] * p);\n", i, i);
            if (key.has & 1)
                Add(&s, "  n += wt[%d] * (vd_nm[%d] * vd_a3.xyz);\n", i, i);
        }
        // Normalizing comes after the blend, since a weighted sum of unit normals is generally
        // shorter than one.
        if ((key.has & 1) && (key.flags & 4))
            Add(&s, "  n = vdNorm(n);\n");
        // vd_W keeps the clip w, which the pixel shader uses as the distance for table fog.
        Add(&s, "  vec4 clip = vd_proj * eye;\n  gl_Position = vdFix(clip);\n  vd_W = clip.w;\n");
        ClipDistances(&s, key.clip, "wp");
    }
    Add(&s, "  vec4 d0 = %s;\n", (key.has & 2) ? "vd_a5" : "vec4(1.0)");
    Add(&s, "  vec4 d1 = %s;\n", (key.has & 4) ? "vd_a6" : "vec4(0.0)");
    // Fog starts at 1.0, meaning none. Transformed vertices bring their factor in the specular
    // alpha. Otherwise bit 8 asks for linear fog over eye depth: start 10, end 50 and z = 20 give
    // 30 / 40 = 0.75.
    Add(&s, "  float fog = 1.0;\n");
    if (pre && (key.has & 4))
        Add(&s, "  fog = vd_a6.w;\n");
    else if (!pre && (key.flags & 8))
        Add(&s, "  fog = vd_fogp.y != vd_fogp.x ? (vd_fogp.y - eye.z) / (vd_fogp.y - vd_fogp.x) : 1.0;\n");
    if ((key.flags & 32) && !pre) {
        static const char *const kSource[] = {"vd_m%s", "d0", "d1"};
        const char *names[] = {"Diffuse", "Ambient", "Specular", "Emissive"};
        for (int m = 0; m < 4; ++m) {
            // Two bits per material colour, lowest pair first: 0 takes the material's own uniform,
            // 1 the vertex diffuse and 2 the vertex specular. With sources = 9, diffuse comes from
            // d0, ambient from d1, and specular and emissive from the material.
            int from = key.sources >> (2 * m) & 3;
            char own[32];
            snprintf(own, sizeof own, kSource[0], names[m]);
            // The chosen colours are copied to m0 to m3 before the lighting results overwrite d0
            // and d1. Without the copies, a specular material colour read from d0 would pick up
            // the lit diffuse.
            Add(&s, "  vec4 m%d = %s;\n", m, from == 0 ? own : kSource[from]);
        }
        Add(&s, "  vec3 la = vec3(0.0), ld = vec3(0.0), ls = vec3(0.0);\n");
        Add(&s, "  for (int i = 0; i < %d; ++i) {\n", key.lighting);
        // The light type travels in vd_lSpot.w: 3 is directional, 2 a spot, and any other value a
        // point light. A directional light skips range, attenuation and cone.
        Add(&s, "    vec3 l; float atten = 1.0; int type = int(vd_lSpot[i].w);\n");
        Add(&s, "    if (type == 3) {\n      l = -vd_lDir[i].xyz;\n    } else {\n");
        Add(&s, "      l = vd_lPos[i].xyz - eye.xyz;\n      float d = sqrt(dot(l, l));\n");
        Add(&s, "      if (d > vd_lAtt[i].w) continue;\n      l = vdNorm(l);\n");
        // Constant, linear and quadratic terms over distance. With factors (1, 0, 0.25) and d = 2,
        // q is 2 and the light counts half. The distance is taken above, before l is normalized.
        Add(&s, "      float q = vd_lAtt[i].x + vd_lAtt[i].y * d + vd_lAtt[i].z * d * d;\n");
        Add(&s, "      atten = q > 0.0 ? 1.0 / q : 1.0;\n");
        Add(&s, "      if (type == 2) {\n        float rho = -dot(l, vd_lDir[i].xyz);\n");
        // ct and cp are the cosines of the inner and outer cone, so a larger rho lies nearer the
        // axis. Beyond the outer cone the light is skipped, inside the inner cone it is full, and
        // between them it falls off: ct = 0.9, cp = 0.5, rho = 0.7 and exponent 1 give 0.5.
        Add(&s, "        float ct = vd_lSpot[i].x, cp = vd_lSpot[i].y;\n");
        Add(&s, "        if (rho <= cp) continue;\n");
        Add(&s, "        if (rho < ct && ct > cp) atten *= pow((rho - cp) / (ct - cp), vd_lSpot[i].z);\n");
        Add(&s, "      }\n    }\n");
        Add(&s, "    float nl = max(0.0, dot(n, l));\n");
        // Ambient light is attenuated but does not depend on the normal, so it also reaches faces
        // turned away from the light.
        Add(&s, "    la += atten * vd_lAmbient[i].rgb;\n    ld += atten * nl * vd_lDiffuse[i].rgb;\n");
        if (key.flags & 1) {
            Add(&s, "    if (nl > 0.0) {\n");
            Add(&s, "      vec3 v = %s;\n", (key.flags & 2) ? "vdNorm(-eye.xyz)" : "vec3(0.0, 0.0, 1.0)");
            Add(&s, "      vec3 h = vdNorm(l + v);\n      float nh = max(0.0, dot(n, h));\n");
            // GLSL leaves pow(0, 0) undefined, so a material power of zero is handled apart and
            // gives a factor of 1.0.
            Add(&s, "      float pw = vd_mPower > 0.0 ? pow(nh, vd_mPower) : 1.0;\n");
            Add(&s, "      ls += atten * pw * vd_lSpecular[i].rgb;\n    }\n");
        }
        Add(&s, "  }\n");
        // Lights add to rgb only. The alpha of the lit vertex is that of the diffuse material
        // source, whatever the lights do.
        Add(&s, "  d0 = vec4(clamp(m3.rgb + m1.rgb * (vd_ambient.rgb + la) + m0.rgb * ld, 0.0, 1.0),"
                " clamp(m0.a, 0.0, 1.0));\n");
        Add(&s, "  d1 = vec4(clamp(m2.rgb * ls, 0.0, 1.0), clamp(m2.a, 0.0, 1.0));\n");
    }
    Add(&s, "  vd_D0 = d0;\n  vd_D1 = d1;\n  vd_Fog = fog;\n");
    for (int st = 0; st < 8; ++st) {
        if (!(key.stageOut >> st & 1))
            continue;  // the pixel stage reads no coordinates there
        // size counts the components the source supplies. It decides where the implied 1 goes
        // before the texture matrix is applied.
        int size = 2;
        Add(&s, "  {\n    vec4 t = vec4(0.0, 0.0, 0.0, 1.0);\n");
        switch (key.stageGen[st]) {
        case 1: Add(&s, "    t.xyz = n;\n"); size = 3; break;
        case 2: Add(&s, "    t.xyz = eye.xyz;\n"); size = 3; break;
        case 3:
            // The direction to the viewer, mirrored about the normal. This needs a unit n to be a
            // true reflection.
            Add(&s, "    vec3 e = vdNorm(-eye.xyz);\n    t.xyz = 2.0 * dot(e, n) * n - e;\n");
            size = 3;
            break;
        default: {
            int set = key.stageSet[st] & 7;
            // A stage that asks for a set the vertex lacks keeps (0, 0, 0, 1) and size 2.
            if (key.texSets >> set & 1) {
                Add(&s, "    t = vd_a%d;\n", 7 + set);
                size = key.setSize[set];
            }
            break;
        }
        }
        // The 1 goes right after the last supplied component, not into w: a two-component pair
        // becomes (u, v, 1, 0), so the matrix's third column holds its translation. Three
        // components become (x, y, z, 1), and four are left as they are. Already transformed
        // vertices skip the matrix.
        if (key.stageTransform[st] && !pre) {
            if (size < 4)
                Add(&s, "    t[%d] = 1.0;\n", size);
            for (int i = size + 1; i < 4; ++i)
                Add(&s, "    t[%d] = 0.0;\n", i);
            Add(&s, "    t = vd_tm[%d] * t;\n", st);
        }
        Add(&s, "    vd_T[%d] = t;\n  }\n", st);
    }
    Add(&s, "}\n");
    return s;
}

// Wraps a translated program that defines vd_vertex_program. Its text goes after the common part,
// because #version must come first, and before main, because GLSL needs a function declared ahead
// of its call.
std::string ProgramVertexSource(const VertexKey &key, const std::string &programText) {
    std::string s;
    VertexCommon(&s, key.flags, key.clip);
    s += programText;
    Add(&s, "\nvoid main() {\n  vec4 pos, d0, d1;\n  vec4 t[8];\n  float fog;\n");
    Add(&s, "  vd_vertex_program(pos, d0, d1, t, fog);\n");
    Add(&s, "  gl_Position = vdFix(pos);\n  vd_W = pos.w;\n");
    ClipDistances(&s, key.clip, "pos");
    Add(&s, "  vd_D0 = clamp(d0, 0.0, 1.0);\n  vd_D1 = clamp(d1, 0.0, 1.0);\n  vd_Fog = fog;\n");
    // The program's coordinate outputs are numbered by set and the varyings by stage, so stageSet
    // does the mapping here: a stage whose set is 0 reads t[0] whatever its own number.
    for (int st = 0; st < 8; ++st)
        if (key.stageOut >> st & 1)
            Add(&s, "  vd_T[%d] = t[%d];\n", st, key.stageSet[st] & 7);
    Add(&s, "}\n");
    return s;
}

namespace {

// What one pass's stages read: its colours, its texture factor, its
// coordinates (vd_T[stage], or one varying a stage: prefix + stage) and the
// first texture unit of its samplers.
struct StageNames {
    const char *d0 = "vd_D0";
    const char *d1 = "vd_D1";
    const char *tf = "vd_tf";
    const char *coords = nullptr;  // null: vd_T[stage]
    int unit = 0;
};

// Gives the GLSL name of a stage's coordinates: vd_T[2] for a single pass, or vd_T1_2 when the
// prefix is vd_T1_, matching the varyings that FusedVertexSource declares.
std::string Coord(const StageNames &n, int stage) {
    char b[48];
    if (n.coords)
        snprintf(b, sizeof b, "%s%d", n.coords, stage);
    else
        snprintf(b, sizeof b, "vd_T[%d]", stage);
    return b;
}

// The stages' colour into cur, reading the pass's own inputs by their names.
void FixedStages(std::string *out, const PixelKey &key, const StageNames &n) {
    std::string &s = *out;
    // cur begins as the diffuse colour, which is what the first stage sees as current, and temp
    // begins at zero. With no stages at all, the diffuse colour is the result.
    Add(&s, "  vec4 cur = %s, temp = vec4(0.0), tex;\n", n.d0);
    for (int st = 0; st < key.stages; ++st) {
        const PixelKey::Stage &k = key.stage[st];
        if (k.colorOp == D3DTOP_BUMPENVMAP || k.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
            continue;  // moves the next stage's coordinates only (not carried here)
        // Each stage gets a GLSL block of its own, so that uv, c1, o and the rest can be declared
        // again. Only cur, temp and tex live outside it.
        Add(&s, "  {\n");
        if (k.texture == 2) {
            Add(&s, "    tex = texture(vd_s%d, %s.xyz);\n", n.unit + st, Coord(n, st).c_str());
        } else if (k.texture == 1) {
            // projected is the position of the divisor counted from 1, so 3 divides by z and 4 by
            // w. Zero means no division.
            if (k.projected)
                Add(&s, "    vec2 uv = %s.xy / %s[%d];\n", Coord(n, st).c_str(), Coord(n, st).c_str(),
                    k.projected - 1);
            else
                Add(&s, "    vec2 uv = %s.xy;\n", Coord(n, st).c_str());
            Add(&s, "    tex = texture(vd_s%d, uv);\n", n.unit + st);
        } else {
            Add(&s, "    tex = vec4(1.0);\n");  // a stage without a texture reads opaque white
        }
        auto arg = [&](uint8_t a, const char *name) {
            // The order follows the D3DTA selectors: diffuse, current, texture, factor, specular,
            // temp. The modifiers sit in higher bits, which the mask removes.
            const char *const kSource[] = {n.d0, "cur", "tex", n.tf, n.d1, "temp", "temp", "temp"};
            Add(&s, "    vec4 %s = %s;\n", name, kSource[a & 7]);
            // The complement inverts all four channels, so replicating alpha afterwards spreads 1
            // - a, as wanted when both modifiers are set.
            if (a & D3DTA_COMPLEMENT)
                Add(&s, "    %s = 1.0 - %s;\n", name, name);
            if (a & D3DTA_ALPHAREPLICATE)
                Add(&s, "    %s = vec4(%s.a);\n", name, name);
        };
        arg(k.colorArg[0], "c1");
        arg(k.colorArg[1], "c2");
        arg(k.colorArg[2], "c0");
        arg(k.alphaArg[0], "a1");
        arg(k.alphaArg[1], "a2");
        arg(k.alphaArg[2], "a0");
        // One operation over x = arg1, y = arg2 (z = arg0) per channel.
        auto op = [&](uint8_t o, const char *x, const char *y, const char *z, bool alpha) -> std::string {
            // x, y and z are pasted in without parentheses, so they must stay plain operands such
            // as c1.rgb. xa is the alpha of the first colour argument, for the operations that mix
            // colour with alpha.
            char b[256];
            const char *xa = alpha ? "a1.a" : "c1.a";
            switch (o) {
            case D3DTOP_SELECTARG1: snprintf(b, sizeof b, "%s", x); break;
            case D3DTOP_SELECTARG2: snprintf(b, sizeof b, "%s", y); break;
            case D3DTOP_MODULATE: snprintf(b, sizeof b, "%s * %s", x, y); break;
            case D3DTOP_MODULATE2X: snprintf(b, sizeof b, "2.0 * %s * %s", x, y); break;
            case D3DTOP_MODULATE4X: snprintf(b, sizeof b, "4.0 * %s * %s", x, y); break;
            case D3DTOP_ADD: snprintf(b, sizeof b, "%s + %s", x, y); break;
            case D3DTOP_ADDSIGNED: snprintf(b, sizeof b, "%s + %s - 0.5", x, y); break;
            case D3DTOP_ADDSIGNED2X: snprintf(b, sizeof b, "2.0 * (%s + %s - 0.5)", x, y); break;
            case D3DTOP_SUBTRACT: snprintf(b, sizeof b, "%s - %s", x, y); break;
            case D3DTOP_ADDSMOOTH: snprintf(b, sizeof b, "%s + %s - %s * %s", x, y, x, y); break;
            // mix(y, x, a) weights the first argument by a: with x = 1, y = 0 and a = 0.25 the
            // result is 0.25. The blend operations differ only in where that alpha comes from.
            case D3DTOP_BLENDDIFFUSEALPHA: snprintf(b, sizeof b, "mix(%s, %s, %s.a)", y, x, n.d0); break;
            case D3DTOP_BLENDTEXTUREALPHA: snprintf(b, sizeof b, "mix(%s, %s, tex.a)", y, x); break;
            case D3DTOP_BLENDFACTORALPHA: snprintf(b, sizeof b, "mix(%s, %s, %s.a)", y, x, n.tf); break;
            case D3DTOP_BLENDTEXTUREALPHAPM: snprintf(b, sizeof b, "%s + %s * (1.0 - tex.a)", x, y); break;
            case D3DTOP_BLENDCURRENTALPHA: snprintf(b, sizeof b, "mix(%s, %s, cur.a)", y, x); break;
            case D3DTOP_MODULATEALPHA_ADDCOLOR:
                // The alpha format has two conversions and the colour format three. That is why
                // the middle argument switches between y and xa, and printf ignores the spare last
                // one in the alpha case.
                snprintf(b, sizeof b, alpha ? "%s * %s" : "%s + %s * %s", x, alpha ? y : xa, y);
                break;
            case D3DTOP_MODULATECOLOR_ADDALPHA:
                if (alpha)
                    snprintf(b, sizeof b, "%s * %s", x, y);
                else
                    snprintf(b, sizeof b, "%s * %s + %s", x, y, xa);
                break;
            case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
                if (alpha)
                    snprintf(b, sizeof b, "%s * %s", x, y);
                else
                    snprintf(b, sizeof b, "(1.0 - %s) * %s + %s", xa, y, x);
                break;
            case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
                if (alpha)
                    snprintf(b, sizeof b, "%s * %s", x, y);
                else
                    snprintf(b, sizeof b, "(1.0 - %s) * %s + %s", x, y, xa);
                break;
            case D3DTOP_MULTIPLYADD: snprintf(b, sizeof b, "%s + %s * %s", z, x, y); break;
            case D3DTOP_LERP: snprintf(b, sizeof b, "%s * %s + (1.0 - %s) * %s", z, x, z, y); break;
            // An operation not listed gives zero, not the current colour, so key.stages should not
            // count a disabled stage.
            default: snprintf(b, sizeof b, "%s", alpha ? "0.0" : "vec3(0.0)"); break;
            }
            return b;
        };
        // Arguments are signed values stored around 0.5. Two copies of (0.5, 0.5, 1.0) give 4 *
        // 0.25 = 1. The result fills alpha as well, so the stage's alpha operation is not
        // consulted.
        if (k.colorOp == D3DTOP_DOTPRODUCT3) {
            Add(&s, "    float dp = 4.0 * dot(c1.rgb - 0.5, c2.rgb - 0.5);\n");
            Add(&s, "    vec4 o = vec4(dp);\n");
        } else {
            Add(&s, "    vec4 o;\n    o.rgb = %s;\n", op(k.colorOp, "c1.rgb", "c2.rgb", "c0.rgb", false).c_str());
            if (k.alphaOp == D3DTOP_DISABLE)
                Add(&s, "    o.a = cur.a;\n");
            else
                Add(&s, "    o.a = %s;\n", op(k.alphaOp, "a1.a", "a2.a", "a0.a", true).c_str());
        }
        // Each stage saturates before the next one reads it: doubling 0.8 * 0.9 gives 1.44, stored
        // as 1.0. A result sent to temp leaves cur alone, and only cur becomes the pixel's colour.
        Add(&s, "    %s = clamp(o, 0.0, 1.0);\n  }\n", (k.result & 7) == D3DTA_TEMP ? "temp" : "cur");
    }
}

}  // namespace

// Samplers are declared just for stages with a texture, and by stage number, which matches the
// first unit of 0 in a default StageNames.
std::string FixedPixelSource(const PixelKey &key) {
    std::string s;
    PixelCommon(&s, key);
    Add(&s, "uniform vec4 vd_tf;\n");
    for (int st = 0; st < key.stages; ++st)
        if (key.stage[st].texture)
            Add(&s, "uniform %s vd_s%d;\n", key.stage[st].texture == 2 ? "samplerCube" : "sampler2D", st);
    Add(&s, "void main() {\n");
    FixedStages(&s, key, StageNames{});
    Add(&s, "  vec4 c = cur;\n");
    PixelTail(&s, key);
    return s;
}

std::string ProgramPixelSource(const PixelKey &key, const std::string &programText) {
    std::string s;
    PixelCommon(&s, key);
    s += programText;
    Add(&s, "\nvoid main() {\n  vec4 t[8];\n");
    for (int st = 0; st < 8; ++st)
        Add(&s, "  t[%d] = vd_T[%d];\n", st, st);
    // The program's result is clamped before the shared tail, so specular and fog start from a
    // colour within 0 to 1.
    Add(&s, "  vec4 c = clamp(vd_pixel_program(vd_D0, vd_D1, t), 0.0, 1.0);\n");
    PixelTail(&s, key);
    return s;
}

namespace {

// The pass's specular colour is passed on when it is added or read.
bool ReadsSpecular(const PixelKey &key) {
    // Both fused shaders ask this one function whether the varying exists, so their declarations
    // match. It looks at every argument, even one the operation ignores, because FixedStages
    // writes all six into the shader.
    if (key.flags & 1)
        return true;
    for (int st = 0; st < key.stages; ++st)
        for (int a = 0; a < 3; ++a)
            if ((key.stage[st].colorArg[a] & 7) == D3DTA_SPECULAR || (key.stage[st].alphaArg[a] & 7) == D3DTA_SPECULAR)
                return true;
    return false;
}

// A translated vertex program's text for pass k of a fused draw: its input
// declarations apart (the passes share them), its constants and helpers
// renamed after the pass.
std::string PassProgramText(const std::string &text, int k, std::set<std::string> *inputs) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        // The declaration must start its line with exactly this text to be pulled out. The set
        // drops identical lines, so an input that two passes declare alike appears once in the
        // joined shader.
        if (line.rfind("layout(location = ", 0) == 0) {
            inputs->insert(line);
            continue;
        }
        out += line;
    }
    if (k == 0)
        return out;
    // The search resumes after the inserted text. Otherwise it would never end, since
    // vd_vertex_program1 still contains vd_vertex_program.
    auto rename = [&](const std::string &from, const std::string &to) {
        for (size_t p = out.find(from); p != std::string::npos; p = out.find(from, p + to.size()))
            out.replace(p, from.size(), to);
    };
    const std::string n = std::to_string(k);
    // The bracket is part of the pattern so that other names starting with vd_c, such as vd_clip,
    // are left alone. Pass 0 keeps its names, and pass 1's constants become vd_c1, the name under
    // which they must be set.
    rename("vd_c[", "vd_c" + n + "[");
    rename("vdx_", "vdx" + n + "_");
    rename("vd_vertex_program", "vd_vertex_program" + n);
    return out;
}

// Gives a factor as GLSL over s, the incoming colour, and d, the colour so far, both of which
// FusedPixelSource declares in main. Alpha factors are scalars and colour factors vec3. Saturated
// source alpha is 1 for the alpha channel.
const char *BlendFactor(uint8_t f, bool alpha) {
    switch (f) {
    case D3DBLEND_ZERO: return alpha ? "0.0" : "vec3(0.0)";
    case D3DBLEND_ONE: return alpha ? "1.0" : "vec3(1.0)";
    case D3DBLEND_SRCCOLOR: return alpha ? "s.a" : "s.rgb";
    case D3DBLEND_INVSRCCOLOR: return alpha ? "(1.0 - s.a)" : "(1.0 - s.rgb)";
    case D3DBLEND_SRCALPHA: return alpha ? "s.a" : "vec3(s.a)";
    case D3DBLEND_INVSRCALPHA: return alpha ? "(1.0 - s.a)" : "vec3(1.0 - s.a)";
    case D3DBLEND_DESTALPHA: return alpha ? "d.a" : "vec3(d.a)";
    case D3DBLEND_INVDESTALPHA: return alpha ? "(1.0 - d.a)" : "vec3(1.0 - d.a)";
    case D3DBLEND_DESTCOLOR: return alpha ? "d.a" : "d.rgb";
    case D3DBLEND_INVDESTCOLOR: return alpha ? "(1.0 - d.a)" : "(1.0 - d.rgb)";
    case D3DBLEND_SRCALPHASAT: return alpha ? "1.0" : "vec3(min(s.a, 1.0 - d.a))";
    default: return alpha ? "0.0" : "vec3(0.0)";
    }
}

}  // namespace

// Joins the vertex programs of all passes into one shader. The texts are gathered in a separate
// string, because the shared inputs are known only after every pass has been read and must be
// declared ahead of them. There must be a text for each of key.passes.
std::string FusedVertexSource(const FusedKey &key, const std::string *const texts[kFusedPasses]) {
    std::string s, programs;
    const VertexKey &first = key.pass[0].vk;
    Add(&s, "#version 330 core\n");
    if (first.clip)
        Add(&s, "uniform vec4 vd_clip[6];\n");
    Add(&s, "uniform vec4 vd_fix;\nout float vd_W;\n");
    Add(&s, "vec4 vdFix(vec4 p) { return vec4(p.x + vd_fix.x * p.w, -p.y + vd_fix.y * p.w,"
            " p.z * vd_fix.z + p.w * vd_fix.w, p.w); }\n");
    std::set<std::string> inputs;
    for (int k = 0; k < key.passes; ++k) {
        const FusedKey::Pass &p = key.pass[k];
        Add(&s, "out vec4 vd_D0_%d;\n", k);
        if (ReadsSpecular(p.pk))
            Add(&s, "out vec4 vd_D1_%d;\n", k);
        if (p.pk.flags & 2)
            Add(&s, "out float vd_Fog_%d;\n", k);
        for (int st = 0; st < 8; ++st)
            if (p.vk.stageOut >> st & 1)
                Add(&s, "out vec4 vd_T%d_%d;\n", k, st);
        programs += PassProgramText(*texts[k], k, &inputs);
        programs += "\n";
    }
    for (const std::string &line : inputs)
        s += line;
    s += programs;
    Add(&s, "void main() {\n");
    for (int k = 0; k < key.passes; ++k) {
        const FusedKey::Pass &p = key.pass[k];
        Add(&s, "  {\n    vec4 pos, d0, d1;\n    vec4 t[8];\n    float fog;\n");
        if (k == 0)
            Add(&s, "    vd_vertex_program(pos, d0, d1, t, fog);\n");
        else
            Add(&s, "    vd_vertex_program%d(pos, d0, d1, t, fog);\n", k);
        if (k == 0) {
            // The first pass places the vertices; the later ones test EQUAL
            // against it, so they lie where it does.
            Add(&s, "    gl_Position = vdFix(pos);\n    vd_W = pos.w;\n");
            for (int i = 0; i < 6; ++i)
                if (first.clip >> i & 1)
                    Add(&s, "    gl_ClipDistance[%d] = dot(vd_clip[%d], pos);\n", i, i);
        }
        Add(&s, "    vd_D0_%d = clamp(d0, 0.0, 1.0);\n", k);
        if (ReadsSpecular(p.pk))
            Add(&s, "    vd_D1_%d = clamp(d1, 0.0, 1.0);\n", k);
        if (p.pk.flags & 2)
            Add(&s, "    vd_Fog_%d = fog;\n", k);
        // The pixel shader declares its inputs from the same stageOut bits, so the mask must cover
        // each stage of the pass that samples a texture.
        for (int st = 0; st < 8; ++st)
            if (p.vk.stageOut >> st & 1)
                Add(&s, "    vd_T%d_%d = t[%d];\n", k, st, p.vk.stageSet[st] & 7);
        Add(&s, "  }\n");
    }
    Add(&s, "}\n");
    return s;
}

// Replays several blended passes in one fragment shader. Each pass becomes a function returning
// its colour and its alpha test result, and main then blends them in order in the variable d,
// which stands in for the render target.
std::string FusedPixelSource(const FusedKey &key) {
    std::string s;
    Add(&s, "#version 330 core\nin float vd_W;\nlayout(location = 0) out vec4 vd_out;\n");
    // Snaps a colour to the steps of an eight-bit channel, so 0.5 becomes 128/255. The first pass
    // and each blend go through it, to reproduce the rounding that separate draws would get from
    // the target.
    Add(&s, "vec4 vdRound(vec4 c) { return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) / 255.0; }\n");
    for (int k = 0; k < key.passes; ++k) {
        const FusedKey::Pass &p = key.pass[k];
        const PixelKey &pk = p.pk;
        Add(&s, "in vec4 vd_D0_%d;\n", k);
        if (ReadsSpecular(pk))
            Add(&s, "in vec4 vd_D1_%d;\n", k);
        if (pk.flags & 2)
            Add(&s, "in float vd_Fog_%d;\n", k);
        for (int st = 0; st < 8; ++st)
            if (p.vk.stageOut >> st & 1)
                Add(&s, "in vec4 vd_T%d_%d;\n", k, st);
        Add(&s, "uniform vec4 vd_tf_%d;\nuniform vec4 vd_fogColor_%d;\nuniform vec4 vd_fogp_%d;\n", k, k, k);
        Add(&s, "uniform float vd_aref_%d;\n", k);
        // Sampler names come from the texture unit, not the stage, so passes need separate unit
        // ranges: with unit = 2, stage 1 samples vd_s3.
        for (int st = 0; st < pk.stages; ++st)
            if (pk.stage[st].texture)
                Add(&s, "uniform %s vd_s%d;\n", pk.stage[st].texture == 2 ? "samplerCube" : "sampler2D", p.unit + st);
        // The pass's colour after its stages, specular and fog; keep is
        // its alpha test.
        char d0[24], d1[24], tf[24], coords[24];
        snprintf(d0, sizeof d0, "vd_D0_%d", k);
        snprintf(d1, sizeof d1, "vd_D1_%d", k);
        snprintf(tf, sizeof tf, "vd_tf_%d", k);
        snprintf(coords, sizeof coords, "vd_T%d_", k);
        // names only points at these buffers, so they must stay alive until FixedStages has
        // returned.
        StageNames names;
        names.d0 = d0;
        names.d1 = ReadsSpecular(pk) ? d1 : "vec4(0.0)";
        names.tf = tf;
        names.coords = coords;
        names.unit = p.unit;
        // The alpha test is reported through keep instead of discarding here, because a discard in
        // a later pass would also throw away what the earlier passes drew.
        Add(&s, "vec4 vd_pass%d(out bool keep) {\n  keep = true;\n", k);
        FixedStages(&s, pk, names);
        Add(&s, "  vec4 c = cur;\n");
        if (pk.flags & 1)
            Add(&s, "  c.rgb = min(vec3(1.0), c.rgb + %s.rgb);\n", d1);
        if (pk.flags & 2) {
            Add(&s, "  float f = vd_Fog_%d;\n", k);
            if (pk.fogTable == D3DFOG_LINEAR)
                Add(&s,
                    "  f = vd_fogp_%d.y != vd_fogp_%d.x ? (vd_fogp_%d.y - vd_W) / (vd_fogp_%d.y - vd_fogp_%d.x)"
                    " : 1.0;\n",
                    k, k, k, k, k);
            else if (pk.fogTable == D3DFOG_EXP)
                Add(&s, "  f = exp(-vd_fogp_%d.z * vd_W);\n", k);
            else if (pk.fogTable == D3DFOG_EXP2)
                Add(&s, "  f = exp(-(vd_fogp_%d.z * vd_W) * (vd_fogp_%d.z * vd_W));\n", k, k);
            Add(&s, "  f = clamp(f, 0.0, 1.0);\n  c.rgb = f * c.rgb + (1.0 - f) * vd_fogColor_%d.rgb;\n", k);
        }
        if (pk.alphaFunc) {
            static const char *const kCompare[] = {"false", "false", "a < r", "a == r", "a <= r",
                                                   "a > r", "a != r", "a >= r", "true"};
            Add(&s, "  { float a = floor(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5), r = vd_aref_%d;\n", k);
            Add(&s, "    keep = %s; }\n", kCompare[pk.alphaFunc <= 8 ? pk.alphaFunc : 8]);
        }
        Add(&s, "  return c;\n}\n");
    }
    // A fragment that fails the first pass is dropped altogether. It would have written no depth,
    // so the later passes, which test EQUAL, would not have drawn there either.
    Add(&s, "void main() {\n  bool keep;\n  vec4 d = vdRound(vd_pass0(keep));\n  if (!keep) discard;\n");
    // A target without alpha reads as opaque. Alpha is therefore set back to 1.0 after each write,
    // so that destination alpha factors in the next pass see 1.
    if (!key.targetAlpha)
        Add(&s, "  d.a = 1.0;\n");
    for (int k = 1; k < key.passes; ++k) {
        const FusedKey::Pass &p = key.pass[k];
        // The source is blended as it comes (the target rounds only what it
        // keeps), as the software device blends.
        Add(&s, "  {\n    vec4 s = clamp(vd_pass%d(keep), 0.0, 1.0);\n    if (keep) {\n", k);
        // A zero srcBlend means the pass replaces the colour. As an example of blending, source
        // alpha with its inverse, s = 1.0 at alpha 0.25 over d = 0.5, gives 0.25 + 0.375 = 0.625,
        // kept as 159/255. If keep is false, d stays as the previous pass left it.
        if (p.srcBlend)
            Add(&s, "      d = vdRound(vec4(s.rgb * %s + d.rgb * %s, s.a * %s + d.a * %s));\n",
                BlendFactor(p.srcBlend, false), BlendFactor(p.destBlend, false), BlendFactor(p.srcBlend, true),
                BlendFactor(p.destBlend, true));
        else
            Add(&s, "      d = s;\n");
        if (!key.targetAlpha)
            Add(&s, "      d.a = 1.0;\n");
        Add(&s, "    }\n  }\n");
    }
    Add(&s, "  vd_out = d;\n}\n");
    return s;
}

}  // namespace IPlatGl
