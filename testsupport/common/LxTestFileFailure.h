#pragma once
#include <cstdint>

#include "LxFileTools.h"
#include "LxTestSpecialFiles.h"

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
