// Leaks that are not the program's, for the host layer's test programs.
//
// libdbus: SDL talks to the session bus (input method, screen saver) through
// libdbus, whose shared connection and its buffers live until the process
// ends by design; SDL never shuts libdbus down. Only allocations made inside
// libdbus match.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
