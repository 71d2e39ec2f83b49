#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LxTestDicom.h"

/// An axial series of test files: slice s lies at z = s · sliceSpacing with
/// Image Orientation (Patient) 1\0\0\0\1\0 and Instance Number s + 1.
struct LxTestSeries
{
    int slices = 5;
    /// Layout of each file; frames above 1 make every file multi-frame.
    LxTestPixelFormat format;
    /// Pixel values; `frame` counts through the series (slice · frames + frame).
    LxTestPixelFn pixels = LxTestRamp;
    /// Pixel Spacing as stored: row spacing, column spacing.
    std::array<double, 2> pixelSpacing{0.5, 0.5};
    double sliceSpacing = 2.5;
    /// New UIDs when empty; give the same study UID to put series in one study.
    std::string studyUid;
    std::string seriesUid;
    int seriesNumber = 1;
    /// File of slice s: prefix followed by s + 1 in four digits ("IM0001").
    std::string fileNamePrefix = "IM";
    /// Last changes to each file before it is written.
    std::function<void(LxTestDicom& file, int slice)> edit;
    /// The transfer syntax each file is written in; unset, or EXS_Unknown for
    /// a slice: the one of the save options.
    std::function<E_TransferSyntax(int slice)> syntax;
};

/// A computed radiograph of one slice, 256 × 4 pixels stored in 12 of 16 bits:
/// pixel (x, y) holds 16·x (0 … 4080); Window Center 2048 and Window Width 4096
/// in the file. `photometric` is "MONOCHROME1" (the lowest value is shown
/// white) or "MONOCHROME2" (black), for the same stored values.
LxTestSeries LxTestMonochromeRamp(const std::string& photometric);

/// A secondary capture of one slice in 16-bit RGB (interleaved), 16 × 12 pixels:
/// rows 0 to 3 red (65535, 0, 0), rows 4 to 7 green, rows 8 to 11 blue.
LxTestSeries LxTestColourBars16();

/// Writes the series into `folder`; the paths in slice order.
std::vector<std::filesystem::path> LxWriteTestSeries(const std::filesystem::path& folder, const LxTestSeries& series,
                                                     const LxTestSaveOptions& options = {});

/// Writes series that the data layer opens in the given order, which groups
/// by Series Instance UID: the UIDs share a root and end in ascending
/// numbers. Series without a study UID share one study; file prefixes left
/// at "IM" become "S<k>_". The paths of each series in slice order.
std::vector<std::vector<std::filesystem::path>> LxWriteTestSeriesInOrder(const std::filesystem::path& folder,
                                                                        std::vector<LxTestSeries> series,
                                                                        const LxTestSaveOptions& options = {});
