// The software device's outside reference on OpenGL (Mesa's llvmpipe through
// EGL without a surface, drawing into an RGBA8 framebuffer object). Never
// part of Vd or its tests; the tests read the masks it wrote.
//
//   vd_gl_ref masks <dir>          seeded random meshes: meshes.bin and
//                                  mask<n>.bin (coverage by triangle number)
//   vd_gl_ref bench <1|2|3> <frames> a benchmark scene; one line per frame,
//                                  its milliseconds to completion
//   vd_gl_ref renderer             the GL renderer string
//
// Direct3D puts pixel centres on integer coordinates and GL on half
// integers, so every vertex moves by half a pixel: GL window x = x + 0.5,
// and rows are kept in Direct3D's top-down order (the framebuffer's row r is
// Direct3D's row r), so the top-left rule names the same edges.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "vd_gl_ref: %s\n", what);
    exit(1);
}

void InitGl() {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay)
        Fail("no eglGetPlatformDisplayEXT");
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        Fail("no surfaceless EGL display");
    const EGLint configAttrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint n = 0;
    if (!eglChooseConfig(display, configAttrs, &config, 1, &n) || n < 1)
        Fail("no EGL config");
    eglBindAPI(EGL_OPENGL_API);
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext ctx = eglCreateContext(display, config, EGL_NO_CONTEXT, ctxAttrs);
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
        Fail("no GL 3.3 context");
}

GLuint Program(const char *vs, const char *fs) {
    auto stage = [](GLenum type, const char *src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Fail(log);
        }
        return s;
    };
    GLuint p = glCreateProgram();
    glAttachShader(p, stage(GL_VERTEX_SHADER, vs));
    glAttachShader(p, stage(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok)
        Fail("program does not link");
    return p;
}

// An RGBA8 framebuffer object of the given size, bound.
void Target(int w, int h) {
    GLuint fbo, rb;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Fail("framebuffer incomplete");
    glViewport(0, 0, w, h);
}

// Vertices carry Direct3D screen positions; the shader applies the half-pixel
// shift and maps row y to the framebuffer's row y.
const char *kVs = R"(#version 330 core
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 uv;
uniform vec2 size;
out vec4 vColour;
out vec2 vUv;
void main() {
    gl_Position = vec4((pos + 0.5) / size * 2.0 - 1.0, 0.0, 1.0);
    vColour = colour;
    vUv = uv;
})";

struct Vertex {
    float x, y;
    uint8_t rgba[4];
    float u, v;
};

void Attributes() {
    GLuint vao, vbo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(0));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void *>(8));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void *>(12));
}

// --- Coverage masks.

struct Rng {
    uint32_t s;
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // A coordinate on the 1/256 grid in [lo, hi].
    float Grid(int lo, int hi) { return float(lo) + float(Next() % uint32_t((hi - lo) * 256 + 1)) / 256.0f; }
};

constexpr int kMaskSize = 128;

using Mesh = std::vector<float>;  // x0 y0 x1 y1 x2 y2 per triangle

std::vector<Mesh> Meshes() {
    std::vector<Mesh> meshes;
    Rng rng{0x37C0FE};
    {  // A jittered grid: 11 x 11 cells, half the vertices on integers.
        Mesh m;
        float vx[12][12], vy[12][12];
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 12; ++i) {
                vx[j][i] = float(-4 + i * 12), vy[j][i] = float(-4 + j * 12);
                if ((i + j) % 2)
                    vx[j][i] += rng.Grid(-5, 5), vy[j][i] += rng.Grid(-5, 5);
            }
        for (int j = 0; j < 11; ++j)
            for (int i = 0; i < 11; ++i) {
                float a[2] = {vx[j][i], vy[j][i]}, b[2] = {vx[j][i + 1], vy[j][i + 1]};
                float c[2] = {vx[j + 1][i], vy[j + 1][i]}, d[2] = {vx[j + 1][i + 1], vy[j + 1][i + 1]};
                m.insert(m.end(), {a[0], a[1], b[0], b[1], d[0], d[1], a[0], a[1], d[0], d[1], c[0], c[1]});
            }
        meshes.push_back(m);
    }
    {  // Large random triangles, overlapping and partly outside.
        Mesh m;
        for (int i = 0; i < 200; ++i)
            for (int k = 0; k < 3; ++k)
                m.push_back(rng.Grid(-16, 144)), m.push_back(rng.Grid(-16, 144));
        meshes.push_back(m);
    }
    {  // Small triangles of one to eight pixels.
        Mesh m;
        for (int i = 0; i < 250; ++i) {
            float x = rng.Grid(0, 124), y = rng.Grid(0, 124);
            m.insert(m.end(), {x, y, x + rng.Grid(-4, 4), y + rng.Grid(0, 4), x + rng.Grid(0, 4), y + rng.Grid(-4, 4)});
        }
        meshes.push_back(m);
    }
    {  // A fan of 120 slivers around an off-grid centre.
        Mesh m;
        float cx = rng.Grid(60, 68), cy = rng.Grid(60, 68);
        std::vector<float> rim;
        for (int i = 0; i < 120; ++i) {
            float a = float(i) * 6.2831853f / 120.0f, r = 60.0f + float(rng.Next() % 1024) / 256.0f;
            rim.push_back(std::round((cx + r * std::cos(a)) * 256.0f) / 256.0f);
            rim.push_back(std::round((cy + r * std::sin(a)) * 256.0f) / 256.0f);
        }
        for (int i = 0; i < 120; ++i) {
            int j = (i + 1) % 120;
            m.insert(m.end(), {cx, cy, rim[2 * i], rim[2 * i + 1], rim[2 * j], rim[2 * j + 1]});
        }
        meshes.push_back(m);
    }
    {  // Integer vertices, many with a horizontal or vertical edge through centres.
        Mesh m;
        for (int i = 0; i < 240; ++i) {
            float x0 = float(rng.Next() % 129), y0 = float(rng.Next() % 129);
            float x1 = float(rng.Next() % 129), y1 = i % 3 == 0 ? y0 : float(rng.Next() % 129);
            float x2 = i % 3 == 1 ? x0 : float(rng.Next() % 129), y2 = float(rng.Next() % 129);
            m.insert(m.end(), {x0, y0, x1, y1, x2, y2});
        }
        meshes.push_back(m);
    }
    return meshes;
}

int Masks(const std::string &dir) {
    InitGl();
    Target(kMaskSize, kMaskSize);
    GLuint p = Program(kVs, R"(#version 330 core
in vec4 vColour;
out vec4 colour;
void main() { colour = vColour; })");
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "size"), float(kMaskSize), float(kMaskSize));
    Attributes();
    std::vector<Mesh> meshes = Meshes();
    FILE *all = fopen((dir + "/meshes.bin").c_str(), "wb");
    if (!all)
        Fail("cannot write meshes.bin");
    for (size_t n = 0; n < meshes.size(); ++n) {
        const Mesh &m = meshes[n];
        uint32_t count = uint32_t(m.size() / 6);
        if (count > 255)
            Fail("a mesh has more than 255 triangles");
        fwrite(&count, 4, 1, all);
        fwrite(m.data(), 4, m.size(), all);
        std::vector<Vertex> v;
        for (uint32_t t = 0; t < count; ++t)
            for (int k = 0; k < 3; ++k)
                v.push_back({m[t * 6 + k * 2], m[t * 6 + k * 2 + 1], {uint8_t(t + 1), 0, 0, 255}, 0, 0});
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size()));
        std::vector<uint8_t> rgba(kMaskSize * kMaskSize * 4), mask(kMaskSize * kMaskSize);
        glReadPixels(0, 0, kMaskSize, kMaskSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = rgba[i * 4];
        FILE *f = fopen((dir + "/mask" + std::to_string(n) + ".bin").c_str(), "wb");
        if (!f)
            Fail("cannot write a mask");
        fwrite(mask.data(), 1, mask.size(), f);
        fclose(f);
    }
    fclose(all);
    printf("%s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    return 0;
}

// --- Benchmark scenes, as the device's benchmark draws them.

struct SceneRng {  // the device benchmark's layout generator
    uint32_t s = 12345;
    uint32_t Next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

void PushQuad(std::vector<Vertex> *out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              uint32_t argb) {
    uint8_t c[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    const Vertex q[4] = {{x0, y0, {c[0], c[1], c[2], c[3]}, u0, v0},
                         {x1, y0, {c[0], c[1], c[2], c[3]}, u1, v0},
                         {x0, y1, {c[0], c[1], c[2], c[3]}, u0, v1},
                         {x1, y1, {c[0], c[1], c[2], c[3]}, u1, v1}};
    for (int i : {0, 1, 2, 2, 1, 3})
        out->push_back(q[i]);
}

int Bench(int scene, int frames) {
    InitGl();
    const int w = scene != 2 ? 800 : 1024, h = scene != 2 ? 600 : 768;
    Target(w, h);
    GLuint p = Program(kVs, R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D sheet;
out vec4 colour;
void main() { colour = texture(sheet, vUv) * vColour; })");
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "size"), float(w), float(h));
    Attributes();
    // The device benchmark's texture bytes, in GL's channel order.
    // Scene 3's DXT1 level: rows of 4x4 blocks, 8 bytes a block.
    const int edge = scene != 2 ? 512 : 256, rowBytes = scene == 1 ? edge * 4 : edge * 2,
              rows = scene == 3 ? edge / 4 : edge;
    std::vector<uint8_t> raw(size_t(rows) * rowBytes);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < rowBytes; ++x)
            raw[size_t(y) * rowBytes + x] = uint8_t(x * 7 + y * 13 + (x >> 3));
    GLuint tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (scene == 1) {  // A8R8G8B8 is B, G, R, A in memory
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, edge, edge, 0, GL_BGRA, GL_UNSIGNED_BYTE, raw.data());
    } else if (scene == 3) {  // DXT1 with its transparent entry, as the device reads it
        const GLenum kRgbaDxt1 = 0x83F1;
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, kRgbaDxt1, edge, edge, 0, GLsizei(raw.size()), raw.data());
        if (glGetError() != GL_NO_ERROR)
            Fail("no S3TC textures here");
    } else {  // A4R4G4B4 as 16-bit words A R G B; GL's 4_4_4_4 is R G B A
        std::vector<uint16_t> t(size_t(edge) * edge);
        for (size_t i = 0; i < t.size(); ++i) {
            uint16_t v = uint16_t(raw[2 * i] | raw[2 * i + 1] << 8);
            t[i] = uint16_t((v & 0x0FFF) << 4 | v >> 12);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, edge, edge, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, t.data());
    }
    GLint filter = scene != 2 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    std::vector<Vertex> v;
    float clear[4] = {0, 0, 0, 0};
    if (scene != 2) {
        PushQuad(&v, -0.5f, -0.5f, 799.5f, 599.5f, 0, 0, 1, 1, 0xFFC0E0FF);
    } else {
        SceneRng rng;
        for (int i = 0; i < 2000; ++i) {
            float qw = float(8 + rng.Next() % 57), qh = float(8 + rng.Next() % 57);
            float x = float(rng.Next() % (1024 - 64)), y = float(rng.Next() % (768 - 64));
            float u = float(rng.Next() % 192) / 256.0f, t = float(rng.Next() % 192) / 256.0f;
            PushQuad(&v, x - 0.5f, y - 0.5f, x + qw - 0.5f, y + qh - 0.5f, u, t, u + qw / 256.0f, t + qh / 256.0f,
                     0xC0FFFFFF);
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        clear[0] = 0x20 / 255.0f, clear[1] = 0x30 / 255.0f, clear[2] = 0x40 / 255.0f, clear[3] = 1;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    // Like the device's draws from user memory, the vertices go over each frame.
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(v.size() * sizeof(Vertex)), v.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size()));
        glFinish();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        auto t1 = std::chrono::steady_clock::now();
        printf("%.6f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // A scene that drew nothing times nothing.
    uint8_t px[4];
    glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    if (scene != 2 && px[0] == 0 && px[1] == 0 && px[2] == 0)
        Fail("the scene drew nothing");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "masks" && argc == 3)
        return Masks(argv[2]);
    if (mode == "bench" && argc == 4)
        return Bench(atoi(argv[2]), atoi(argv[3]));
    if (mode == "renderer") {
        InitGl();
        printf("%s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
        return 0;
    }
    fprintf(stderr, "usage: vd_gl_ref masks <dir> | bench <1|2|3> <frames> | renderer\n");
    return 2;
}
