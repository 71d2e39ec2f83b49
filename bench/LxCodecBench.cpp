// Decoding one 512 × 512 16-bit slice, JPEG lossless and JPEG 2000 lossless,
// through LxDICOMFile beside DCMTK's dcmdjpeg and OpenJPEG's opj_decompress on
// the same data. The tools run as whole processes (start, read, decode, write)
// and nothing is subtracted from their times: compare wall-clock times. And
// opening that slice with 2.5 MB of zeros after its pixel data, through
// LxDICOMFile beside DCMTK's loadFile with DCMTK's own logger.
#include "Jp2Codec.h"
#include "LxDICOMFile.h"
#include "LxDataLibrary.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmjpeg/djrplol.h>

#include "LxTestCodecs.h"
#include "LxTestDicom.h"
#include "LxTestTools.h"

namespace
{
constexpr int kSide = 512;

// The files of the benchmark, written once into a private folder.
struct Data
{
    std::filesystem::path folder;
    std::filesystem::path jpegLossless;
    std::filesystem::path jpeg2000Lossless;
    std::filesystem::path codestream;
    std::filesystem::path padded;
    bool ok = false;

    Data()
    {
        folder = std::filesystem::temp_directory_path() / ("velmora-codec-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        jpegLossless = folder / "jpeg-lossless.dcm";
        jpeg2000Lossless = folder / "jpeg2000-lossless.dcm";
        codestream = folder / "jpeg2000-lossless.j2k";
        padded = folder / "padded.dcm";

        // A CT-like slice: air, a body of soft tissue with noise, a ring of bone.
        std::mt19937 random(42);
        std::normal_distribution<double> noise(0.0, 12.0);
        std::vector<long> pixels(size_t(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const double r = std::hypot(x - kSide / 2.0, (y - kSide / 2.0) * 1.3);
                double value = 24 + noise(random) / 4;
                if (r < 200)
                    value = 1040 + 30 * std::sin(x / 17.0) * std::cos(y / 23.0) + noise(random);
                if (r > 180 && r < 200)
                    value = 1800 + 3 * noise(random);
                pixels[size_t(y) * kSide + x] = std::clamp(std::lround(value), 0L, 4095L);
            }
        LxTestDicom dicom;
        dicom.SetPixels({.columns = kSide, .rows = kSide, .bitsAllocated = 16, .bitsStored = 12},
                        [&](int, int x, int y, int) { return pixels[size_t(y) * kSide + x]; });
        const DJ_RPLossless firstOrder(1, 0);
        const LxTestJp2Parameter lossless;
        try
        {
            dicom.Save(jpegLossless, {EXS_JPEGProcess14SV1, &firstOrder});
            dicom.Save(jpeg2000Lossless, {EXS_JPEG2000LosslessOnly, &lossless});
            dicom.Save(padded);
            std::ofstream out(padded, std::ios::binary | std::ios::app);
            const std::string zeros(2500000, '\0');
            out.write(zeros.data(), std::streamsize(zeros.size()));
        }
        catch (const std::exception&)
        {
            return;
        }
        ok = WriteCodestream();
    }

    ~Data()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool WriteCodestream() const
    {
        DcmFileFormat file;
        if (file.loadFile(jpeg2000Lossless.string().c_str()).bad())
            return false;
        DcmElement* element = nullptr;
        DcmPixelSequence* sequence = nullptr;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (file.getDataset()->findAndGetElement(DCM_PixelData, element).bad() ||
            static_cast<DcmPixelData*>(element)
                ->getEncapsulatedRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence)
                .bad() ||
            sequence->getItem(item, 1).bad() || item->getUint8Array(bytes).bad())
            return false;
        std::ofstream(codestream, std::ios::binary).write(reinterpret_cast<const char*>(bytes), item->getLength());
        return true;
    }
};

const Data& TheData()
{
    static const Data data;
    return data;
}


// Opens the file and decodes its pixel data, as reading a slice does. DCMTK's
// JPEG decoders drop the compressed data once decoded, so each round opens
// the file again.
void DecodeThroughTheViewer(benchmark::State& state, const std::filesystem::path& path)
{
    if (!TheData().ok)
        return state.SkipWithError("the test files cannot be written");
    const wxString name = wxString::FromUTF8(path.string());
    for (auto _ : state)
    {
        LxDICOMFile file;
        if (!file.Open(name.wc_str()))
            return state.SkipWithError("the test file cannot be opened");
        unsigned char* pixels = file.GetPixelData();
        if (pixels == nullptr)
            return state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Decode_jpegLossless(benchmark::State& state)
{
    DecodeThroughTheViewer(state, TheData().jpegLossless);
}

void BM_Decode_jpeg2000Lossless(benchmark::State& state)
{
    DecodeThroughTheViewer(state, TheData().jpeg2000Lossless);
}

// The same with every decoding thread but one taken, as when the budget is spent.
void BM_Decode_jpeg2000LosslessOneThread(benchmark::State& state)
{
    const unsigned taken = Jp2ThreadBudget::Acquire(Jp2ThreadBudget::Total() - 1);
    DecodeThroughTheViewer(state, TheData().jpeg2000Lossless);
    Jp2ThreadBudget::Release(taken);
}

// DCMTK warns about every eight bytes of the zeros: the viewer has DCMTK
// report errors only, into its log.
void BM_Open_paddedFile(benchmark::State& state)
{
    if (!TheData().ok)
        return state.SkipWithError("the test files cannot be written");
    const wxString name = wxString::FromUTF8(TheData().padded.string());
    for (auto _ : state)
    {
        LxDICOMFile file;
        if (!file.Open(name.wc_str()))
            return state.SkipWithError("the test file cannot be opened");
    }
}

// DCMTK alone with its own logger, which writes its warnings to the standard
// error (sent to /dev/null here, so no terminal slows it down).
void BM_DcmtkLoadFile_paddedFile(benchmark::State& state)
{
    if (!TheData().ok)
        return state.SkipWithError("the test files cannot be written");
    LxDataTerminate(); // gives DCMTK its own logger back
    const int standardError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    bool loaded = true;
    for (auto _ : state)
    {
        DcmFileFormat file;
        loaded = loaded && file.loadFile(TheData().padded.string().c_str()).good();
    }
    dup2(standardError, STDERR_FILENO);
    close(null);
    close(standardError);
    LxDataInitialize();
    if (!loaded)
        state.SkipWithError("DCMTK cannot load the file");
}

void RunTool(benchmark::State& state, const std::vector<std::string>& command)
{
    if (!TheData().ok)
        return state.SkipWithError("the test files cannot be written");
    if (LxRunTool(command) != 0)
        return state.SkipWithError("the tool is missing or fails (packages dcmtk, libopenjp2-tools)");
    for (auto _ : state)
        if (LxRunTool(command) != 0)
            return state.SkipWithError("the tool failed");
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Tool_dcmdjpeg(benchmark::State& state)
{
    RunTool(state, {"dcmdjpeg", TheData().jpegLossless.string(), (TheData().folder / "dcmdjpeg-out.dcm").string()});
}

void BM_Tool_opj_decompress(benchmark::State& state)
{
    // One decoding thread: the tool's default.
    RunTool(state, {"opj_decompress", "-i", TheData().codestream.string(), "-o",
                    (TheData().folder / "opj-out.pgx").string()});
}

// For comparison: the tool with a decoding thread per core.
void BM_Tool_opj_decompress_allCores(benchmark::State& state)
{
    RunTool(state, {"opj_decompress", "-threads", "ALL_CPUS", "-i", TheData().codestream.string(), "-o",
                    (TheData().folder / "opj-out.pgx").string()});
}
} // namespace

BENCHMARK(BM_Decode_jpegLossless)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tool_dcmdjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_jpeg2000Lossless)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode_jpeg2000LosslessOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tool_opj_decompress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tool_opj_decompress_allCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open_paddedFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DcmtkLoadFile_paddedFile)->Unit(benchmark::kMillisecond)->UseRealTime();
