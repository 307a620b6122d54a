// The calling thread's last error as a Win32 error number, set from errno by
// the platform calls that fail.
#include "Platform/PlatApi.h"

#include <cerrno>

namespace {
thread_local uint32_t t_lastError = 0;
}

uint32_t PlatGetLastError() {
    return t_lastError;
}

void PlatSetLastError(uint32_t win32Error) {
    t_lastError = win32Error;
}

uint32_t PlatWin32ErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;                       // ERROR_SUCCESS
    case ENOENT: return 2;                  // ERROR_FILE_NOT_FOUND
    case ENOTDIR: return 3;                 // ERROR_PATH_NOT_FOUND
    case ELOOP: return 3;
    case EACCES: return 5;                  // ERROR_ACCESS_DENIED
    case EPERM: return 5;
    case EROFS: return 5;
    case EISDIR: return 5;
    case EEXIST: return 80;                 // ERROR_FILE_EXISTS
    case EBUSY: return 32;                  // ERROR_SHARING_VIOLATION
    case EWOULDBLOCK: return 32;            // a refused lock on a shared file
    case ENAMETOOLONG: return 206;          // ERROR_FILENAME_EXCED_RANGE
    case EINVAL: return 87;                 // ERROR_INVALID_PARAMETER
    case ENOMEM: return 8;                  // ERROR_NOT_ENOUGH_MEMORY
    case ENOSPC: return 112;                // ERROR_DISK_FULL
    case EDQUOT: return 112;
    case EMFILE: return 4;                  // ERROR_TOO_MANY_OPEN_FILES
    case ENFILE: return 4;
    case EBADF: return 6;                   // ERROR_INVALID_HANDLE
    case EIO: return 1117;                  // ERROR_IO_DEVICE
    case ENETUNREACH: return 1231;          // ERROR_NETWORK_UNREACHABLE
    case EHOSTUNREACH: return 1232;         // ERROR_HOST_UNREACHABLE
    default: return 0x20000000u | static_cast<uint32_t>(err);  // application-defined bit: unmapped errno
    }
}

void PlatSetLastErrorFromErrno(int err) {
    t_lastError = PlatWin32ErrorFromErrno(err);
}
