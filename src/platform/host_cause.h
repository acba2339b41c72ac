#pragma once
// Why a host call failed: the one type of the host's that a failure report
// carries, apart from the calls that tell it (platform/host.h).

namespace platform {

// The common reasons a file call fails, for the report that names the file.
// None: no call of the host's failed (the program refused on its own).
enum class HostCause {
    None,
    NoEntry,       // no such file or folder
    NoPermission,
    ReadOnlySystem,
    DiskFull,      // the disk or the user's quota
    IsFolder,
    NotFolder,     // a part of the path is a file
    NameTooLong,
    TooManyLinks,
    FileTooLarge,
    Device,
    InUse,         // another program holds the file (Windows)
    InputOutput,   // the disk or the device failed
    Other
};

}  // namespace platform
