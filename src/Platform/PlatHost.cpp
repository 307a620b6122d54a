// Entropy and the host's names.
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

bool PlatRandomBytes(void *out, size_t size) {
    const int r = PlatGetServices().entropy(out, size);
    if (r == 0)
        return true;
    PlatSetLastErrorFromErrno(-r);
    return false;
}

bool PlatUserName(char *out, size_t outBytes) {
    char buffer[4096];
    passwd entry;
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name ||
        strlen(found->pw_name) >= outBytes)
        return false;
    strcpy(out, found->pw_name);
    return true;
}

bool PlatHostName(char *out, size_t outBytes) {
    if (outBytes == 0 || gethostname(out, outBytes - 1) != 0)
        return false;
    out[outBytes - 1] = '\0';
    return true;
}
