// Windows: GetLastError as one of the common causes the program names.
#include <windows.h>

#include "platform/host.h"
#include "platform/host_namespace.h"

// Not in every mingw-w64's headers; the number is the system's.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace VELMIR_HOST_NAMESPACE {

using platform::HostCause;

HostCause last_failure_cause() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return HostCause::NoEntry;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return HostCause::NoPermission;
    case ERROR_WRITE_PROTECT:
        return HostCause::ReadOnlySystem;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
        return HostCause::DiskFull;
    case ERROR_DIRECTORY:
        return HostCause::NotFolder;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return HostCause::NameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_TOO_MANY_LINKS:
        return HostCause::TooManyLinks;
    case ERROR_FILE_TOO_LARGE:
        return HostCause::FileTooLarge;
    case ERROR_BAD_DEVICE:
    case ERROR_NOT_READY:
        return HostCause::Device;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return HostCause::InputOutput;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return HostCause::InUse;
    default:
        return HostCause::Other;
    }
}

}  // namespace VELMIR_HOST_NAMESPACE
