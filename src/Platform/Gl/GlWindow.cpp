// GLX contexts in X windows for the OpenGL device (GlWindow.h).
#include "Platform/Gl/GlWindow.h"

#include <GL/glx.h>
#include <GL/glxext.h>


#include "Platform/D3d/PlatD3dEngine.h"

namespace IPlatGl {

// Opens a 3.3 core context on a caller's X window, makes it current, swaps its buffers and takes
// it down. GlxOpen hands out a heap-allocated GlxWindow with the handles the other calls need, and
// GlxClose deletes it. The display and the window are borrowed and are not closed here. The swap
// interval is cached, so a steady frame loop sets it only once.
struct GlxWindow {
    Display *display = nullptr;
    ::Window window = 0;
    GLXContext context = nullptr;
    // Starts below 0 and 1, so the first swap with either of them sets the interval.
    int interval = -1;  // as last set
};

// A failing step writes its reason through why, which must not be null, and returns with no
// context left behind.
GlxWindow *GlxOpen(const PlatD3dNativeWindow &native, std::string *why) {
    auto *display = static_cast<Display *>(native.display);
    XWindowAttributes a{};
    if (!display || !XGetWindowAttributes(display, native.window, &a) || !a.screen) {
        *why = "the window's X attributes cannot be read";
        return nullptr;
    }
    auto createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXCreateContextAttribsARB")));
    if (!createContext) {
        *why = "GLX cannot make a core context";
        return nullptr;
    }
    // The config of the window's own visual: a surface of another depth
    // could not be shown in it.
    int count = 0;
    GLXFBConfig *configs = glXGetFBConfigs(display, XScreenNumberOfScreen(a.screen), &count);
    GLXFBConfig config = nullptr;
    // Stops at the first match; a null list skips the loop and ends in the failure below.
    for (int i = 0; configs && i < count && !config; ++i) {
        int visual = 0, drawable = 0, render = 0, doubled = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &visual);
        glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawable);
        glXGetFBConfigAttrib(display, configs[i], GLX_RENDER_TYPE, &render);
        glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &doubled);
        if (static_cast<unsigned long>(visual) == native.visual && (drawable & GLX_WINDOW_BIT) &&
            (render & GLX_RGBA_BIT) && doubled)
            config = configs[i];
    }
    // Frees only the array; the chosen config handle stays usable.
    if (configs)
        XFree(configs);
    if (!config) {
        *why = "no GLX config of the window's visual";
        return nullptr;
    }
    const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                              GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
    GLXContext context = createContext(display, config, nullptr, True, attributes);
    if (!context) {
        *why = "no OpenGL 3.3 core context in the window";
        return nullptr;
    }
    if (!glXMakeCurrent(display, native.window, context)) {
        glXDestroyContext(display, context);
        *why = "the window's context cannot be made current";
        return nullptr;
    }
    // Allocated after the last step that reports a failure, so the returns above have at most a
    // context to undo.
    auto *w = new GlxWindow;
    w->display = display;
    w->window = native.window;
    w->context = context;
    return w;
}

void GlxCurrent(GlxWindow *w) {
    if (glXGetCurrentContext() != w->context)
        glXMakeCurrent(w->display, w->window, w->context);
}

bool GlxSwap(GlxWindow *w, int interval) {
    if (interval != w->interval) {
        auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glXSwapIntervalMESA")));
        if (swapInterval)
            swapInterval(unsigned(interval));
        // Recorded even when the driver lacks the function, so the lookup is not repeated each
        // frame.
        w->interval = interval;
    }
    glXSwapBuffers(w->display, w->window);
    return true;
}

void GlxClose(GlxWindow *w) {
    if (!w)
        return;
    // GLX puts off destroying a context that is still current, so it is released first. The test
    // sees the calling thread only.
    if (glXGetCurrentContext() == w->context)
        glXMakeCurrent(w->display, 0, nullptr);
    glXDestroyContext(w->display, w->context);
    delete w;
}

}  // namespace IPlatGl
