// The whole-program road's driver as a list of stages. Each stage is a
// function of the road's shared state; a stage in another source file of
// the driver joins the list through RoadStageAdd, placed after a named stage:
//
//   namespace { void Capture(RoadContext &road) { ... } }
//   static RoadStageAdd s_capture("fill", "capture: the first frame", Capture);
//
// A stage's name is its title up to the first ':'. The driver's own stages,
// in order: "environment", "install", "fill", "connect", "login", "image",
// "offline". A stage that finds the road unusable (say, nothing installed)
// records a failed check and returns; later stages still run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A finished start of a program.
struct RoadRun {
    int exitCode = -1;
    std::string output;  // standard error of the program and whatever it started
    bool timedOut = false;
};

// A program started in the background (RoadSpawn); RoadFinish waits for it.
struct RoadProcess {
    int pid = -1;
    int errFd = -1;
};

struct RoadContext {
    std::string vd;         // the freshly built program
    std::string peer;       // the test peer program
    std::string root;       // the road's folder
    std::string home;       // the temporary HOME
    std::string opt;        // the program files folder
    std::string installed;  // opt + "/Vendral/Vd" once installed
    std::string canvasDir;  // when set, every start keeps its canvases here (VD_CANVAS_DIR)
    std::vector<std::string> env;  // the fresh environment of every start
    std::vector<uint32_t> ids;     // every file id served (manifest table 0 and the table)
    std::map<uint32_t, std::string> contents;
    uint32_t failures = 0;
    // The world peer's latest counters ("connections", "requests", "files", "bytes", "auth", "game").
    std::map<std::string, uint64_t> counts;
};

// Prints a check's line; a failed one counts.
void RoadCheck(RoadContext &road, bool ok, const std::string &what);

// Starts program with the road's environment plus extra, standard input on
// /dev/null and standard error on a pipe, in a process group of its own.
RoadProcess RoadSpawn(const RoadContext &road, const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::string> &extraEnv = {});
// Waits until the pipe closes (the program and every copy it handed over to
// have ended) or seconds pass (then the group is killed); the exit code is
// the started process's own.
RoadRun RoadFinish(RoadProcess process, int seconds = 120);
inline RoadRun RoadStart(const RoadContext &road, const std::string &program, const std::vector<std::string> &args,
                         const std::vector<std::string> &extraEnv = {}, int seconds = 120) {
    return RoadFinish(RoadSpawn(road, program, args, extraEnv), seconds);
}

std::string RoadReadFile(const std::string &path);

using RoadStageFn = std::function<void(RoadContext &)>;

// Adds a stage after the stage named after (at the end when no stage has
// that name); title is printed when it starts. Meant for static objects of the driver's source files.
struct RoadStageAdd {
    RoadStageAdd(const char *after, const char *title, RoadStageFn fn);
};
