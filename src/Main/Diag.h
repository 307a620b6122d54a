// The network diagnostic ("diag" option): a fixed series of network tests
// whose report, "NetworkDiag.log", is meant for support. The step lines go
// to the log and to standard error; Ctrl-C or SIGTERM cancels. Headless the
// run ends when the report is written.
#pragma once

#include <cstdint>

// The service's names and the tools run, as configuration. Commands are
// argument vectors written as blank-separated words (no shell).
struct DiagConfig {
    const char *probeHost;         // the what-is-my-address web service
    const char *connectHosts[4];   // diagnostic server, file server, auth server, gateway
    const char *echoHost;          // the route trace's target
    const char *adapterCommand;    // step 0
    const char *connectionsCommand;  // step 1
    const char *routeCommands[2];  // tried in order; the address is appended
    const char *reportCommands[4];  // step 5, each into the temporary file; null ends
    uint32_t waitMs;               // the bound of every look-up and connection wait
};
// The built-in configuration.
const DiagConfig &DiagDefaultConfig();
// Null restores the built-in one. The text is not copied.
void DiagSetConfig(const DiagConfig *config);

// Runs every test and writes the report to reportPath (UTF-16). Returns 1
// when it was cancelled, else 0. With a display the progress shows in a
// dialog window (DiagRunWindow); without one the run is headless.
uint32_t DiagRun(const char16_t *reportPath);
// The run with its dialog window, whether or not a display shows it: the
// window's button cancels, and once the report is written offers it (the
// desktop's opener shows it). Closing the window cancels a running test.
uint32_t DiagRunWindow(const char16_t *reportPath);
// Asks a running diagnostic to stop and its window to close (any thread,
// signal-safe enough: it only sets flags and wakes the waits). Nothing when
// none runs.
void DiagCancel();
