// A program that installs itself over its own file with the installer, as
// the downloaded setup does: InInstall with the image in $VD_INSTALL_IMAGE
// and its own path as the target, then the hand-off. It appends
// "installed <result>" to $VD_HANDOFF_TRACE (fields separated by 0x1F).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "App/InApi.h"
#include "Base/os/OsApi.h"
#include "Const/ConstApi.h"

int main(int argc, char **argv) {
    OsCmdLineInit(argc, argv);
    const char *texts[kInStringCount];
    for (uint32_t i = 0; i < kInStringCount; ++i)
        texts[i] = ConstTxtEmbGet(27 + i);
    const uint8_t guid[kInGuidBytes] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    InInit(texts, guid);
    std::ifstream in(getenv("VD_INSTALL_IMAGE"), std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    char16_t self[kOsMaxPath];
    OsGetExePath(self, kOsMaxPath);
    const uint32_t result = InInstall(image.data(), static_cast<uint32_t>(image.size()), self);
    if (const char *trace = getenv("VD_HANDOFF_TRACE"))
        std::ofstream(trace, std::ios::app) << "installed\x1f" << result << "\n";
    return 0;
}
