// The address sanitizer's defaults for every program of the sanitizer build.
//
// The undefined-behaviour checks trap in that build (cmake/VdBuild.cmake):
// a failed check is an illegal instruction at the offending line rather
// than a call with a record of its own. The address sanitizer then reports
// that signal as it reports a bad access, with the stack, so a failed check
// still names its file and line. Options given in ASAN_OPTIONS come after
// these and win.
#if defined(__SANITIZE_ADDRESS__)
#define VD_ASAN_OPTIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VD_ASAN_OPTIONS 1
#endif
#endif

#if defined(VD_ASAN_OPTIONS)
extern "C" const char *__asan_default_options() {
    return "handle_sigill=1";
}
#endif
