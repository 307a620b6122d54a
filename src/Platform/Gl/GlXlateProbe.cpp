// The test builds' headless runner of translated programs (see the header).
// Vertex programs run with the rasteriser off and their outputs captured by
// transform feedback; pixel programs draw one pixel per input into a float
// target, their inputs fetched from a float texture by pixel position.
#include "Platform/Gl/GlXlateProbe.h"

#if VD_TEST_BUILD
#include <cstring>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
// Wraps translated GLSL in a small main(), runs it on a lazily opened surfaceless EGL context and
// copies the results into the caller's arrays. Both runners open or re-bind the context, build a
// program through the shared helpers, set uniforms, draw, read back, check for a GL error and
// delete what they made. One ProbeState serves the process, so GL state left by one run reaches
// the next. The macro must stand before the GL headers, which declare prototypes for the later
// entry points only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace IPlatGl {

namespace {

// Returns false in every case, so a failing step can report and leave in one return statement. A
// null why just drops the text.
bool ProbeFail(std::string *why, const std::string &text) {
    if (why)
        *why = text;
    return false;
}

// After a failed opening tried is true and open false, and why keeps the reason for later calls.
struct ProbeState {
    bool tried = false, open = false;
    std::string why;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // Bound between runs: without a surface there is no default
    // framebuffer, and a draw needs a complete one even with the
    // rasteriser off.
    GLuint fbo = 0;
};

ProbeState &ProbeContext() {
    static ProbeState c;
    return c;
}

// Whether a shader or program reached status; if not, it is deleted and
// why holds its log.
template <typename Iv, typename Log, typename Delete>
bool ProbeChecked(GLuint object, GLenum status, Iv iv, Log log, Delete erase, const char *step, std::string *why) {
    GLint ok = 0;
    iv(object, status, &ok);
    if (ok)
        return true;
    // Zeroed and passed one byte short, so the text is terminated even if the driver writes no
    // log. Longer logs are cut.
    char text[2048] = {};
    log(object, sizeof text - 1, nullptr, text);
    erase(object);
    return ProbeFail(why, step + std::string(text));
}

// The caller owns the shader it gets. On 0, ProbeChecked has already deleted the object and put
// the log in why.
GLuint ProbeCompile(GLenum kind, const std::string &text, std::string *why) {
    GLuint s = glCreateShader(kind);
    const char *p = text.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    return ProbeChecked(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, "compile: ", why)
               ? s
               : 0;
}

// Links the shaders (deleted here whatever happens); capture names the
// transform feedback outputs, if any.
GLuint ProbeLink(GLuint vs, GLuint fs, const std::vector<const char *> &capture, std::string *why) {
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    if (fs)
        glAttachShader(p, fs);
    // The capture list takes effect at the next link, so it has to be set before glLinkProgram.
    if (!capture.empty())
        glTransformFeedbackVaryings(p, GLsizei(capture.size()), capture.data(), GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here and goes when the program is deleted.
    glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    return ProbeChecked(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, "link: ", why) ? p
                                                                                                               : 0;
}

// A linked program of a vertex and (when given) a fragment shader, or 0.
GLuint ProbeProgram(const std::string &vertex, const std::string &fragment, const std::vector<const char *> &capture,
                    std::string *why) {
    GLuint vs = ProbeCompile(GL_VERTEX_SHADER, vertex, why);
    if (!vs)
        return 0;
    GLuint fs = fragment.empty() ? 0 : ProbeCompile(GL_FRAGMENT_SHADER, fragment, why);
    // ProbeLink would have deleted the vertex shader, but it is not reached on this path.
    if (!fragment.empty() && !fs) {
        glDeleteShader(vs);
        return 0;
    }
    return ProbeLink(vs, fs, capture, why);
}

// The program must be in use, since glUniform4fv writes to the current one. A location of -1 means
// the linked program has no such active uniform, for instance because it reads no constants, and
// is no error.
void ProbeSetConstants(GLuint program, const char *name, const float (*constants)[4], GLsizei count) {
    GLint at = glGetUniformLocation(program, name);
    if (at >= 0)
        glUniform4fv(at, count, &constants[0][0]);
}

}  // namespace

bool GlProbeOpenForTest(std::string *why) {
    ProbeState &c = ProbeContext();
    // Later calls never repeat the opening. They bind the context to the calling thread again, or
    // give the first failure's reason once more.
    if (c.tried) {
        if (c.open)
            eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context);
        return c.open || ProbeFail(why, c.why);
    }
    // Set before the first step that can fail, so a failure is remembered too.
    c.tried = true;
    auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The assignment inside the call stores the reason for later calls as well as reporting it
    // now; the steps below do the same.
    if (!platformDisplay)
        return ProbeFail(why, c.why = "EGL has no platform displays");
    c.display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, &major, &minor))
        return ProbeFail(why, c.why = "no surfaceless EGL display");
    if (!eglBindAPI(EGL_OPENGL_API))
        return ProbeFail(why, c.why = "EGL offers no desktop OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    c.context = eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (c.context == EGL_NO_CONTEXT)
        return ProbeFail(why, c.why = "no OpenGL 3.3 core context");
    if (!eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context))
        return ProbeFail(why, c.why = "the context cannot be made current without a surface");
    GLuint colour = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // One pixel is enough to make the framebuffer complete; the vertex runs write nothing to it.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glGenFramebuffers(1, &c.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    c.open = true;
    return true;
}

bool GlProbeRunVertexForTest(const XlateResult &program, const float (*constants)[4], const float (*inputs)[16][4],
                             size_t n, GlProbeVertex *out, std::string *why) {
    if (!GlProbeOpenForTest(why))
        return false;
    // The order here is the order of the floats in each captured record, and the copies after the
    // draw rely on it.
    static const char *kCapture[] = {"vdx_pos", "vdx_d0", "vdx_d1", "vdx_t0", "vdx_t1", "vdx_t2", "vdx_t3",
                                     "vdx_t4",  "vdx_t5", "vdx_t6", "vdx_t7", "vdx_fog"};
    // The program's position leaves through vdx_pos like any other output. gl_Position gets a
    // fixed value because nothing is rasterised.
    std::string text = "#version 330 core\n" + program.glsl +
                       "out vec4 vdx_pos, vdx_d0, vdx_d1, vdx_t0, vdx_t1, vdx_t2, vdx_t3, vdx_t4, vdx_t5, vdx_t6, "
                       "vdx_t7;\n"
                       "out float vdx_fog;\n"
                       "void main() {\n"
                       "    vec4 t[8];\n"
                       "    vd_vertex_program(vdx_pos, vdx_d0, vdx_d1, t, vdx_fog);\n"
                       "    vdx_t0 = t[0]; vdx_t1 = t[1]; vdx_t2 = t[2]; vdx_t3 = t[3];\n"
                       "    vdx_t4 = t[4]; vdx_t5 = t[5]; vdx_t6 = t[6]; vdx_t7 = t[7];\n"
                       "    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n"
                       "}\n";
    GLuint p = ProbeProgram(text, {}, std::vector<const char *>(std::begin(kCapture), std::end(kCapture)), why);
    if (!p)
        return false;
    glUseProgram(p);
    ProbeSetConstants(p, "vd_c", constants, 96);
    GLuint vao = 0, buffers[2] = {};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof inputs[0]), inputs, GL_STATIC_DRAW);
    // One vertex is 16 registers of 16 bytes, a stride of 256, and register r starts at byte r *
    // 16. Register 3 of vertex 2 is thus at 2 * 256 + 48 = 560. Attribute locations equal register
    // numbers, as the translated text declares them.
    for (GLuint r = 0; r < 16; ++r) {
        if (program.inputMask & (1u << r)) {
            glEnableVertexAttribArray(r);
            glVertexAttribPointer(r, 4, GL_FLOAT, GL_FALSE, sizeof inputs[0],
                                  reinterpret_cast<const void *>(uintptr_t(r * 16)));
        } else {
            glVertexAttrib4f(r, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    // Eleven vec4 outputs and the fog float make 45 floats a vertex, packed without padding by the
    // interleaved mode.
    constexpr size_t kFloats = 11 * 4 + 1;
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(n * kFloats * 4), nullptr, GL_STREAM_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
    glEnable(GL_RASTERIZER_DISCARD);
    // Drawing points gives one record per vertex, in input order, so record i belongs to
    // inputs[i].
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, GLsizei(n));
    glEndTransformFeedback();
    // The context is shared, so a switch left on would make later pixel runs draw nothing.
    glDisable(GL_RASTERIZER_DISCARD);
    std::vector<float> got(n * kFloats);
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(got.size() * 4), got.data());
    for (size_t i = 0; i < n; ++i) {
        const float *g = got.data() + i * kFloats;
        // Offsets count floats: pos at 0, d0 at 4, d1 at 8, the eight t vectors at 12 to 43, and
        // fog at 44.
        memcpy(out[i].pos, g, 16);
        memcpy(out[i].d0, g + 4, 16);
        memcpy(out[i].d1, g + 8, 16);
        memcpy(out[i].t, g + 12, 128);
        out[i].fog = g[44];
    }
    // GL keeps an error until it is read, so one check covers the calls above. The objects are
    // deleted before the result is returned either way.
    GLenum error = glGetError();
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(p);
    return error == GL_NO_ERROR || ProbeFail(why, "GL error " + std::to_string(error));
}

bool GlProbeRunPixelForTest(const XlateResult &program, const float (*constants)[4], const GlProbeStage stages[4],
                            const GlProbePixel *in, size_t n, float (*out)[4], bool *killed, std::string *why) {
    if (!GlProbeOpenForTest(why))
        return false;
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), one triangle that covers the
    // whole viewport. It needs no vertex buffer.
    static const char *kVertex = "#version 330 core\n"
                                 "void main() {\n"
                                 "    vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 4.0 - 1.0;\n"
                                 "    gl_Position = vec4(p, 0.0, 1.0);\n"
                                 "}\n";
    // The centre of pixel i has gl_FragCoord.x = i + 0.5, which truncates to input column i.
    // texelFetch reads the stored floats without filtering.
    std::string text = "#version 330 core\n" + program.glsl +
                       "uniform sampler2D vdx_in;\n"
                       "out vec4 vdx_out;\n"
                       "void main() {\n"
                       "    int x = int(gl_FragCoord.x);\n"
                       "    vec4 tc[8];\n"
                       "    for (int i = 0; i < 8; ++i) tc[i] = texelFetch(vdx_in, ivec2(x, 2 + i), 0);\n"
                       "    vdx_out = vd_pixel_program(texelFetch(vdx_in, ivec2(x, 0), 0), "
                       "texelFetch(vdx_in, ivec2(x, 1), 0), tc);\n"
                       "}\n";
    GLuint p = ProbeProgram(kVertex, text, {}, why);
    if (!p)
        return false;
    glUseProgram(p);
    ProbeSetConstants(p, "vd_pc", constants, 8);
    GLuint textures[5] = {};
    // The first four belong to the stages, the fifth holds the pixel inputs.
    glGenTextures(5, textures);
    // The stages' textures on units 0-3, point sampled.
    float bump[4][4] = {}, lum[4][2] = {};
    for (GLuint s = 0; s < 4; ++s) {
        const GlProbeStage &st = stages[s];
        memcpy(bump[s], st.bump, sizeof bump[s]);
        lum[s][0] = st.lumScale;
        lum[s][1] = st.lumOffset;
        glActiveTexture(GL_TEXTURE0 + s);
        // A texture name takes its target at the first bind, so the choice is made before any
        // upload.
        GLenum target = st.kind == 3 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        glBindTexture(target, textures[s]);
        if (st.kind == 1) {
            // On a little-endian machine an A8R8G8B8 word lies in memory as B, G, R, A, which is
            // what GL_BGRA with unsigned bytes reads.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, st.texels);
        } else if (st.kind == 2) {
            // du, dv signed; the third channel reads 1 as the software device
            // has it.
            uint8_t uv[16][2];
            // The low byte is du and the high byte dv. The texel 0x40C0 gives du 0xC0, which is
            // -64 as a signed byte, and dv 0x40, which is 64.
            for (int i = 0; i < 16; ++i) {
                uv[i][0] = uint8_t(st.texels[i]);
                uv[i][1] = uint8_t(st.texels[i] >> 8);
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8_SNORM, 4, 4, 0, GL_RG, GL_BYTE, uv);
            // Back to GL's default, which the other uploads run with.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // A two-channel texture reads 0 in blue and 1 in alpha by default, so only blue needs
            // the swizzle to give (du, dv, 1, 1).
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        } else if (st.kind == 3) {
            // The six face targets are consecutive enum values from +X on, so texels[0] to
            // texels[5] fill them in the order the header gives.
            for (GLenum f = 0; f < 6; ++f)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             &st.texels[f]);
        } else {
            const uint32_t black = 0;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &black);
        }
        // The default minifying filter wants mipmaps, and a 4x4 texture with level 0 alone would
        // be incomplete under it.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Samplers start on unit 0, so each active one is pointed at its own stage's unit. Stages
        // the program does not sample have no location.
        GLint at = glGetUniformLocation(p, ("vd_s" + std::to_string(s)).c_str());
        if (at >= 0)
            glUniform1i(at, GLint(s));
    }
    GLint at = glGetUniformLocation(p, "vd_bump");
    if (at >= 0)
        glUniform4fv(at, 4, &bump[0][0]);
    at = glGetUniformLocation(p, "vd_lum");
    if (at >= 0)
        glUniform2fv(at, 4, &lum[0][0]);
    const GLint projection[4] = {stages[0].projected, stages[1].projected, stages[2].projected,
                                 stages[3].projected};
    at = glGetUniformLocation(p, "vd_texProj");
    if (at >= 0)
        glUniform1iv(at, 4, projection);
    // The inputs: column i holds pixel i's v0, v1 and t0-t7.
    std::vector<float> texels(n * 10 * 4);
    for (size_t i = 0; i < n; ++i) {
        memcpy(&texels[(0 * n + i) * 4], in[i].v0, 16);
        memcpy(&texels[(1 * n + i) * 4], in[i].v1, 16);
        for (size_t k = 0; k < 8; ++k)
            memcpy(&texels[((2 + k) * n + i) * 4], in[i].tc[k], 16);
    }
    // A unit beyond the four stages, so this bind leaves their textures in place.
    glActiveTexture(GL_TEXTURE8);
    glBindTexture(GL_TEXTURE_2D, textures[4]);
    // n is also a texture width here; one beyond the driver's limit raises a GL error and the run
    // returns false.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(n), 10, 0, GL_RGBA, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    at = glGetUniformLocation(p, "vdx_in");
    if (at >= 0)
        glUniform1i(at, 8);
    // A float target cleared to a value no program leaves (r0 stays within
    // -1..1), so a dropped pixel shows.
    GLuint fbo = 0, target = 0, vao = 0;
    // The float format keeps r0 unclamped, including values below zero.
    glGenRenderbuffers(1, &target);
    glBindRenderbuffer(GL_RENDERBUFFER, target);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, GLsizei(n), 1);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
    // One row of n pixels, so each input is shaded exactly once.
    glViewport(0, 0, GLsizei(n), 1);
    glClearColor(-9.0f, -9.0f, -9.0f, -9.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<float> got(n * 4);
    glReadPixels(0, 0, GLsizei(n), 1, GL_RGBA, GL_FLOAT, got.data());
    for (size_t i = 0; i < n; ++i) {
        // Red alone decides, and -9 is exact in a float, so the comparison is too. A killed
        // pixel's out[i] holds the clear colour.
        killed[i] = got[i * 4] == -9.0f;
        memcpy(out[i], &got[i * 4], 16);
    }
    GLenum error = glGetError();
    // Deleting the bound framebuffer would fall back to the default one, which does not exist
    // without a surface, and the next vertex run's draw would fail. The standing framebuffer is
    // therefore bound again first.
    glBindFramebuffer(GL_FRAMEBUFFER, ProbeContext().fbo);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &target);
    glDeleteVertexArrays(1, &vao);
    glDeleteTextures(5, textures);
    glDeleteProgram(p);
    return error == GL_NO_ERROR || ProbeFail(why, "GL error " + std::to_string(error));
}

}  // namespace IPlatGl
#endif
