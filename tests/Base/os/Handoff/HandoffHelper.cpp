// A small program that links the self-update hand-off and the single-instance
// guard, built twice (VD_HANDOFF_VERSION "v1" and "v2") so that the tests can
// hand one version's image to the other with real processes. Every start
// appends lines to the file $VD_HANDOFF_TRACE:
//   start <version> <own file name> <argument count> [<argument>]...
//   finish <version> <own file name> <result>          (OsPatchFinish)
//   handed <version>                                   (after OsPatchStart)
//   run <version> <own file name> <argument count> [<argument>]...
//   instance <version> <result> <error>                (OsSingleInstance)
// Fields are separated by the unit separator 0x1F, so any argument shows as
// it came.
//
// $VD_HANDOFF_MODE chooses what it does:
//   (unset)   every start's OsPatchFinish; then v1 hands over with
//             OsPatchStart when $VD_HANDOFF_IMAGE (a file holding the new
//             image) or $VD_HANDOFF_TARGET (the program to start) is set,
//             skipping OsPatchFinish as a program would that updates later
//             in its run;
//   sleep     only sleeps (a program that keeps its file busy);
//   instance  OsSingleInstance("Vendral"); with $VD_HANDOFF_HOLD set it then
//             sleeps, holding the instance, until it is killed.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "Base/os/OsApi.h"
#include "Base/os/OsPatch.h"

#ifndef VD_HANDOFF_VERSION
#error "VD_HANDOFF_VERSION names the build"
#endif

namespace {

const char kVersion[] = VD_HANDOFF_VERSION;

std::string OwnName() {
    char16_t path[kOsMaxPath];
    OsGetExePath(path, kOsMaxPath);
    char narrow[kOsMaxPath * 3];
    OsWideToAnsi(narrow, OsPathFindFileName(path), sizeof narrow);
    return narrow;
}

void Trace(const std::vector<std::string> &fields) {
    const char *file = getenv("VD_HANDOFF_TRACE");
    if (!file)
        return;
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            line += '\x1f';
        line += fields[i];
    }
    line += '\n';
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line;
}

std::vector<std::string> WithArgs(std::vector<std::string> fields, int argc, char **argv) {
    fields.push_back(std::to_string(argc - 1));
    for (int i = 1; i < argc; ++i)
        fields.push_back(argv[i]);
    return fields;
}

}  // namespace

int main(int argc, char **argv) {
    OsCmdLineInit(argc, argv);
    const char *mode = getenv("VD_HANDOFF_MODE");
    if (mode && strcmp(mode, "sleep") == 0) {
        sleep(60);
        return 0;
    }
    if (mode && strcmp(mode, "instance") == 0) {
        uint32_t error = 99;
        const uint32_t result = OsSingleInstance("Vendral", &error);
        Trace({"instance", kVersion, std::to_string(result), std::to_string(error)});
        if (getenv("VD_HANDOFF_HOLD"))
            sleep(60);
        return 0;
    }
    Trace(WithArgs({"start", kVersion, OwnName()}, argc, argv));
    const char *imageFile = getenv("VD_HANDOFF_IMAGE");
    const char *target = getenv("VD_HANDOFF_TARGET");
    if (strcmp(kVersion, "v1") == 0 && (imageFile || target)) {
        std::string image;
        if (imageFile) {
            std::ifstream in(imageFile, std::ios::binary);
            image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        char16_t targetPath[kOsMaxPath] = {};
        uint32_t length = 0;
        if (target)
            OsPathFromNative(target, targetPath, kOsMaxPath, &length);
        OsPatchStart(image.data(), static_cast<uint32_t>(image.size()), target ? targetPath : nullptr);
        Trace({"handed", kVersion});
        return 0;
    }
    const uint32_t finish = OsPatchFinish();
    Trace({"finish", kVersion, OwnName(), std::to_string(finish)});
    if (finish == 0)
        return 0;
    Trace(WithArgs({"run", kVersion, OwnName()}, argc, argv));
    return 0;
}
