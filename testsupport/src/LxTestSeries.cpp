#include "LxTestSeries.h"

#include <cstdio>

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
                return series.pixels(slice * frames + frame, x, y, sample);
            });
        if (series.edit)
            series.edit(file, slice);

        char number[16];
        std::snprintf(number, sizeof number, "%04d", slice + 1);
        paths.push_back(folder / (series.fileNamePrefix + number));
        file.Save(paths.back(), options);
    }
    return paths;
}
