#pragma once
#include <cstdint>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "LxFileTools.h"

/// While it lives, every file that LxFileTools::ReplaceFile writes (the
/// program's own files, bitmaps) fails with `error` as the file system would
/// give it: when the file is made (`afterBytes` < 0: a read-only disk, say)
/// or once `afterBytes` bytes are written (a disk that fills up).
class LxSimulatedFileFailure
{
public:
    explicit LxSimulatedFileFailure(int error, std::int64_t afterBytes = -1)
    {
        LxFileTools::SimulateReplaceFailure(error, afterBytes);
    }
    ~LxSimulatedFileFailure() { LxFileTools::SimulateReplaceFailure(0); }
    LxSimulatedFileFailure(const LxSimulatedFileFailure&) = delete;
    LxSimulatedFileFailure& operator=(const LxSimulatedFileFailure&) = delete;
};

/// Makes a character device at `path` that reads and writes as /dev/null
/// does: a node no save may replace. False where the process may not make
/// device nodes (it is not root, or a container forbids it).
inline bool LxMakeNullDevice(const std::filesystem::path& path)
{
    return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}
