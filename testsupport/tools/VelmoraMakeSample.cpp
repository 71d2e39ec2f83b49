// Writes a CT-like sample series (a body with lungs and a spine, in
// Hounsfield units through Rescale Intercept -1024) into a folder.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "LxTestSeries.h"
#include "LxToolArguments.h"

namespace
{
// The body ellipse, 220 by 170 pixels, fits inside the 256-pixel square, which spans 307.2 mm at
// 1.2 mm per pixel.
constexpr int kSize = 256;
constexpr double kPixelSpacing = 1.2;

// True inside or on the axis-aligned ellipse with centre (cx, cy) and radii rx and ry.
bool Inside(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Hounsfield units at pixel (x, y) of slice `slice` out of `slices`.
int Hounsfield(int slice, int slices, int x, int y)
{
    const double c = kSize / 2.0;
    // The lungs grow from the top of the volume downwards.
    const double lungScale = 0.6 + 0.4 * std::sin(3.14159 * (slice + 0.5) / slices);
    // Tests run in order and the first match decides, so the fat ring between radii 104×79 and
    // 110×85 only shows where no spine or lung reaches.
    if (!Inside(x, y, c, c, 110, 85))
        return -1000;
    // The spine sits 55 pixels below the centre.
    if (Inside(x, y, c, c + 55, 14, 14))
        return Inside(x, y, c, c + 55, 7, 7) ? 300 : 900; // vertebra: marrow inside cortical bone
    if (Inside(x, y, c - 48, c - 5, 32 * lungScale, 50 * lungScale) ||
        Inside(x, y, c + 48, c - 5, 32 * lungScale, 50 * lungScale))
        return -820;
    if (Inside(x, y, c + 10, c - 10, 22, 20))
        return 45; // heart
    if (!Inside(x, y, c, c, 104, 79))
        return -90; // fat under the skin
    return 35;
}

void PrintUsage(std::FILE* out, const char* program)
{
    std::fprintf(out,
                 "usage: %s [--] <folder> [slices]\n"
                 "Writes a CT-like sample series of 'slices' files (1 to 1000, 40 by default) into the folder.\n"
                 "  -h, --help  shows this text\n",
                 program);
}
} // namespace

int main(int argc, char** argv)
{
    const LxToolArguments arguments = LxToolArguments::Parse(argc, argv);
    if (const int code = arguments.Finished(argv[0], PrintUsage); code >= 0)
        return code;
    if (arguments.operands.empty() || arguments.operands.size() > 2)
    {
        PrintUsage(stderr, argv[0]);
        return 2;
    }
    const std::string& folder = arguments.operands[0];
    long count = 40;
    if (arguments.operands.size() == 2 && !LxToolNumber(arguments.operands[1], 1, 1000, count))
    {
        std::fprintf(stderr, "%s: slices must be a whole number from 1 to 1000, not %s\n", argv[0],
                     arguments.operands[1].c_str());
        return 2;
    }
    const int slices = int(count);

    LxTestSeries series;
    series.slices = slices;
    series.format.columns = kSize;
    series.format.rows = kSize;
    series.format.bitsStored = 12;
    series.pixelSpacing = {kPixelSpacing, kPixelSpacing};
    series.sliceSpacing = 2.5;
    // Stored values are HU + 1024, e.g. air -1000 stores 24 and bone 900 stores 1924, within the
    // 12 stored bits; the Rescale Intercept of -1024 maps them back.
    series.pixels = [slices](int slice, int x, int y, int) { return long(Hounsfield(slice, slices, x, y) + 1024); };
    series.edit = [](LxTestDicom& file, int) {
        file.Set(DCM_PatientName, "Sample^Phantom")
            .Set(DCM_PatientID, "VELMORA-SAMPLE")
            .Set(DCM_PatientSex, "O")
            .Set(DCM_PatientBirthDate, "19700101")
            .Set(DCM_StudyDescription, "Velmora sample")
            .Set(DCM_SeriesDescription, "Generated phantom")
            .Set(DCM_RescaleIntercept, "-1024")
            .Set(DCM_RescaleSlope, "1")
            .Set(DCM_WindowCenter, "40\\-600")
            .Set(DCM_WindowWidth, "400\\1500");
    };
    try
    {
        const auto paths = LxWriteTestSeries(folder, series);
        std::printf("Wrote %zu files to %s\n", paths.size(), folder.c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
