// POSIX: errno as one of the common causes the program names.
#include <cerrno>

#include "platform/host.h"
#include "platform/host_namespace.h"

namespace VELMIR_HOST_NAMESPACE {

using platform::HostCause;

// Maps the calling thread's current errno to a shared cause, folding related codes together and
// giving Other for the rest. Call it straight after the failure, since any later library call may
// overwrite errno. Host functions also set errno themselves: open_for_reading refuses a device
// with ENODEV, which becomes Device here.
HostCause last_failure_cause() {
    switch (errno) {
    case ENOENT:
        return HostCause::NoEntry;
    case EACCES:
    case EPERM:
        return HostCause::NoPermission;
    case EROFS:
        return HostCause::ReadOnlySystem;
    case ENOSPC:
    case EDQUOT:
        return HostCause::DiskFull;
    case EISDIR:
        return HostCause::IsFolder;
    case ENOTDIR:
        return HostCause::NotFolder;
    case ENAMETOOLONG:
        return HostCause::NameTooLong;
    case ELOOP:
    case EMLINK:
        return HostCause::TooManyLinks;
    case EFBIG:
        return HostCause::FileTooLarge;
    case ENODEV:
    case ENXIO:
        return HostCause::Device;
    case EIO:
        return HostCause::InputOutput;
    case ETXTBSY:
    case EBUSY:
        return HostCause::InUse;
    default:
        return HostCause::Other;
    }
}

}  // namespace VELMIR_HOST_NAMESPACE
