/*
 * Describes test series and writes them to disk. Each slice is an LxTestDicom with the shared
 * study and series UIDs, a z position of slice times spacing and pixels from the series callback,
 * saved as the prefix plus a four-digit number. The edit callback and a per-slice syntax can
 * change each file before it is saved. LxWriteTestSeriesInOrder gives several series UIDs that
 * sort in the order the series are given.
 */
#include "LxTestSeries.h"

#include <cstdio>
#include <stdexcept>
#include <string>

LxTestSeries LxTestMonochromeRamp(const std::string& photometric)
{
    LxTestSeries series;
    series.slices = 1;
    series.format.columns = 256;
    series.format.rows = 4;
    series.format.bitsAllocated = 16;
    series.format.bitsStored = 12;
    series.format.photometric = photometric;
    // 16 times x over 256 columns runs from 0 to 4080, which fits the 12 stored bits.
    series.pixels = [](int, int x, int, int) { return 16L * x; };
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_Modality, "CR").Set(DCM_WindowCenter, "2048").Set(DCM_WindowWidth, "4096");
    };
    return series;
}

LxTestSeries LxTestColourBars16()
{
    LxTestSeries series;
    series.slices = 1;
    series.format.columns = 16;
    series.format.rows = 12;
    series.format.samplesPerPixel = 3;
    series.format.bitsAllocated = 16;
    // Rows 0-3 are full in sample 0, rows 4-7 in sample 1 and rows 8-11 in sample 2, each at the
    // 16-bit maximum.
    series.pixels = [](int, int, int y, int sample) { return y / 4 == sample ? 65535L : 0L; };
    series.edit = [](LxTestDicom& file, int) { file.Set(DCM_Modality, "OT"); };
    return series;
}

std::vector<std::filesystem::path> LxWriteTestSeries(const std::filesystem::path& folder, const LxTestSeries& series,
                                                     const LxTestSaveOptions& options)
{
    const std::string studyUid = series.studyUid.empty() ? LxTestNewUid() : series.studyUid;
    const std::string seriesUid = series.seriesUid.empty() ? LxTestNewUid() : series.seriesUid;
    const std::string spacing = LxTestDs(series.pixelSpacing[0]) + "\\" + LxTestDs(series.pixelSpacing[1]);
    const int frames = series.format.frames;

    std::vector<std::filesystem::path> paths;
    for (int slice = 0; slice < series.slices; ++slice)
    {
        const double z = slice * series.sliceSpacing;
        LxTestDicom file;
        file.Set(DCM_StudyInstanceUID, studyUid)
            .Set(DCM_SeriesInstanceUID, seriesUid)
            .Set(DCM_SeriesNumber, std::to_string(series.seriesNumber))
            .Set(DCM_InstanceNumber, std::to_string(slice + 1))
            .Set(DCM_ImagePositionPatient, "0\\0\\" + LxTestDs(z))
            .Set(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0")
            .Set(DCM_PixelSpacing, spacing)
            .Set(DCM_SliceThickness, LxTestDs(series.sliceSpacing))
            .Set(DCM_SliceLocation, LxTestDs(z))
            .SetPixels(series.format, [&](int frame, int x, int y, int sample) {
                // A slice's frames get global frame numbers, so the callback sees each frame once:
                // with 3 frames per slice, frame 2 of slice 1 is frame 5.
                return series.pixels(slice * frames + frame, x, y, sample);
            });
        if (series.edit)
            series.edit(file, slice);

        char number[16];
        // Slice numbers start at 1 and are zero-padded, so slice 0 is saved with the suffix 0001.
        std::snprintf(number, sizeof number, "%04d", slice + 1);
        paths.push_back(folder / (series.fileNamePrefix + number));
        LxTestSaveOptions fileOptions = options;
        // A per-slice syntax overrides the options; EXS_Unknown, or no syntax callback, keeps the
        // syntax from options.
        if (const E_TransferSyntax syntax = series.syntax ? series.syntax(slice) : EXS_Unknown; syntax != EXS_Unknown)
            fileOptions.syntax = syntax;
        file.Save(paths.back(), fileOptions);
    }
    return paths;
}

std::vector<std::vector<std::filesystem::path>> LxWriteTestSeriesInOrder(const std::filesystem::path& folder,
                                                                        std::vector<LxTestSeries> series,
                                                                        const LxTestSaveOptions& options)
{
    // The limit is 90 because the suffixes run from 10 to 99.
    if (series.size() > 90)
        throw std::invalid_argument("LxWriteTestSeriesInOrder: at most 90 series");
    // Whole components of a new UID, short enough for a two-digit suffix within 64 characters.
    std::string root = LxTestNewUid();
    // Cuts the root at the last dot at or before index 60, so the root plus a dot and two digits
    // stays at most 63 characters.
    root = root.substr(0, root.rfind('.', 60));
    const std::string studyUid = LxTestNewUid();
    std::vector<std::vector<std::filesystem::path>> paths;
    for (std::size_t k = 0; k < series.size(); ++k)
    {
        LxTestSeries& one = series[k];
        // Equal lengths compare as numbers do: 10, 11, … 99.
        one.seriesUid = root + "." + std::to_string(10 + k);
        if (one.studyUid.empty())
            one.studyUid = studyUid;
        // Series that keep the default prefix get S followed by their index and an underscore, so
        // files of different series in one folder do not overwrite each other.
        if (one.fileNamePrefix == LxTestSeries().fileNamePrefix)
            one.fileNamePrefix = "S" + std::to_string(k) + "_";
        paths.push_back(LxWriteTestSeries(folder, one, options));
    }
    return paths;
}
