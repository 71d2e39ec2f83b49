// Opening a CT series through the data master, beside the libraries alone.
//
// For a synthetic 512 x 512 16-bit CT series of 300 slices, stored uncompressed,
// RLE, JPEG lossless and JPEG 2000 lossless, it measures from the start of the open call:
//   (a) until slice 0 can be read, and (b) until every slice is cached, with the
//   decode pool at its default size (one worker per hardware thread) and, as (b1),
//   with one worker; the time until the histogram is ready; the peak resident
//   memory of the process during the open beside the pixel bytes of the series;
//   and, in separate opens, how long a reader that asks for slice 250 just after
//   the open waits;
// and on the same files in the same run:
//   (c) the floor: DCMTK (and for JPEG 2000, DCMTK for the fragments and OpenJPEG
//       with the codec's thread budget) loading and decoding the files one after another,
//   (c1) the same on one thread (for JPEG 2000, OpenJPEG without threads; DCMTK's decoders
//       have none, so for the other series (c1) is (c)),
//   (p) the libraries alone on as many threads as the pool has workers, each thread
//       loading and decoding every n-th file as in (c1): what the machine gives in parallel,
//   the headers of all files alone, and one file loaded and decoded,
//   (d) DCMTK's and OpenJPEG's command-line decoders over the whole folder;
// and for the uncompressed series, what any slice cache costs at least: the pixel
// bytes of every file read with pread and written into a reserved file with pwrite,
// beside copy_file_range and pread into a shared mapping of the file, each on one
// thread and on as many threads as the pool has workers.
// Each time is the median of several runs, with the files in the page cache; "opened"
// is when the open call returned (the caching thread is running by then). The load
// average of the machine is printed before and after: other work on the machine
// slows the pool more than the one-thread floor.
//
// Usage: LxSlideBench [folder] [runs] [notools|tools] [format] [workers...]. The series are
// written into the folder (default: the temporary folder) the first time and reused
// afterwards; "notools" leaves out the command-line decoders; a format name measures that
// series only; further numbers add a (b) column per pool size, for choosing the size (and for
// JPEG 2000 between OpenJPEG's threads within one slice, with one worker, and one slice per
// worker). The cache files go into $TMPDIR when it is set, else the per-user temporary folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <openjpeg.h>

#include "Jp2Codec.h"
#include "LxBenchCtSeries.h"
#include "LxDataLibrary.h"
#include "LxDataMaster.h"
#include "LxFileTools.h"
#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxLogger.h"
#include "LxOptions.h"
#include "LxSliceDecodePool.h"
#include "LxTestCodecs.h"
#include "LxTestSeries.h"
#include "LxTestTools.h"

namespace
{
using namespace LxBenchCt;

// ---------------------------------------------------------------------------------------------
// The libraries alone

/// Header only, as the data layer opens a file (values above 4096 bytes stay in the file).
bool LoadHeader(const fs::path& file)
{
    DcmFileFormat format;
    return format.loadFile(file.c_str(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect).good();
}

/// DCMTK loads and decodes the file; for JPEG 2000 only the fragment is read, for OpenJPEG.
bool LoadAndDecode(const fs::path& file, bool jpeg2000, std::vector<std::int32_t>& scratch, bool oneThread = false)
{
    DcmFileFormat format;
    if (format.loadFile(file.c_str()).bad())
        return false;
    DcmDataset* dataset = format.getDataset();
    if (!jpeg2000)
    {
        if (dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
            return false;
        const Uint16* pixels = nullptr;
        return dataset->findAndGetUint16Array(DCM_PixelData, pixels).good() && pixels != nullptr;
    }
    DcmElement* element = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).bad())
        return false;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    DcmPixelSequence* sequence = nullptr;
    if (pixelData == nullptr ||
        pixelData->getEncapsulatedRepresentation(dataset->getOriginalXfer(), nullptr, sequence).bad())
        return false;
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    if (sequence->getItem(item, 1).bad() || item->getUint8Array(bytes).bad() || bytes == nullptr)
        return false;

    struct Memory
    {
        const Uint8* data;
        OPJ_SIZE_T length;
        OPJ_SIZE_T position;
    } memory{bytes, item->getLength(), 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, memory.length);
    opj_stream_set_read_function(stream, [](void* buffer, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
        auto* m = static_cast<Memory*>(user);
        if (m->position >= m->length)
            return OPJ_SIZE_T(-1);
        n = std::min(n, m->length - m->position);
        std::memcpy(buffer, m->data + m->position, n);
        m->position += n;
        return n;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T n, void* user) -> OPJ_OFF_T {
        auto* m = static_cast<Memory*>(user);
        n = std::min<OPJ_OFF_T>(n, OPJ_OFF_T(m->length - m->position));
        m->position += OPJ_SIZE_T(n);
        return n;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T n, void* user) -> OPJ_BOOL {
        auto* m = static_cast<Memory*>(user);
        if (n < 0 || OPJ_SIZE_T(n) > m->length)
            return OPJ_FALSE;
        m->position = OPJ_SIZE_T(n);
        return OPJ_TRUE;
    });
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_setup_decoder(codec, &parameters);
    // The budget the project's codec gives one decode of an image this size.
    const unsigned threads = oneThread ? 1 : Jp2ThreadBudget::Total();
    if (threads >= 2)
        opj_codec_set_threads(codec, int(threads));
    opj_image_t* image = nullptr;
    bool ok = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
              opj_end_decompress(codec, stream);
    if (ok && image->numcomps == 1)
    {
        // What the codec does next: the samples into the uncompressed buffer.
        const std::size_t n = std::size_t(image->comps[0].w) * image->comps[0].h;
        scratch.resize(n);
        std::memcpy(scratch.data(), image->comps[0].data, n * sizeof(std::int32_t));
    }
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return ok;
}

/// The files loaded and decoded on `threads` threads at once, one OpenJPEG thread each; false on any failure.
bool LoadAndDecodeInParallel(const std::vector<fs::path>& files, bool jpeg2000, unsigned threads)
{
    std::atomic<bool> ok{true};
    std::vector<std::thread> running;
    for (unsigned k = 0; k < threads; ++k)
        running.emplace_back([&, k] {
            std::vector<std::int32_t> scratch;
            for (std::size_t i = k; i < files.size() && ok.load(); i += threads)
                if (!LoadAndDecode(files[i], jpeg2000, scratch, true))
                    ok.store(false);
        });
    for (std::thread& thread : running)
        thread.join();
    return ok.load();
}

/// How the pixel bytes of a file go into the reserved file: through a buffer (pread, pwrite),
/// inside the kernel (copy_file_range), or read straight into a shared mapping of the file.
enum class CopyWay
{
    ReadWrite,
    Kernel,
    Mapped
};

bool CopyInKernel(int in, off_t from, int out, off_t to, std::size_t bytes)
{
    loff_t source = from;
    loff_t target = to;
    while (bytes > 0)
    {
        const ssize_t done = copy_file_range(in, &source, out, &target, bytes, 0);
        if (done <= 0)
            return false;
        bytes -= std::size_t(done);
    }
    return true;
}

/// The last `bytes` bytes of every file (an uncompressed slice's pixels) copied into a file
/// reserved for all of them, on `threads` threads each taking every n-th file; false on any failure.
bool CopySlices(const std::vector<fs::path>& files, std::size_t bytes, CopyWay way, unsigned threads)
{
    char name[] = "/tmp/velmora-slide-bench-copy-XXXXXX";
    const int out = mkstemp(name);
    if (out < 0)
        return false;
    unlink(name);
    const std::size_t total = bytes * files.size();
    bool ok = posix_fallocate(out, 0, off_t(total)) == 0;
    void* mapped = MAP_FAILED;
    if (ok && way == CopyWay::Mapped)
    {
        mapped = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, out, 0);
        ok = mapped != MAP_FAILED;
    }
    std::atomic<bool> good{ok};
    std::vector<std::thread> running;
    for (unsigned k = 0; ok && k < threads; ++k)
        running.emplace_back([&, k] {
            std::vector<char> buffer(bytes);
            for (std::size_t i = k; i < files.size() && good.load(); i += threads)
            {
                const int in = open(files[i].c_str(), O_RDONLY);
                const off_t size = in >= 0 ? lseek(in, 0, SEEK_END) : -1;
                const off_t from = size - off_t(bytes);
                const off_t to = off_t(i * bytes);
                bool copied = size >= off_t(bytes);
                if (copied && way == CopyWay::ReadWrite)
                    copied = pread(in, buffer.data(), bytes, from) == ssize_t(bytes) &&
                             pwrite(out, buffer.data(), bytes, to) == ssize_t(bytes);
                else if (copied && way == CopyWay::Kernel)
                    copied = CopyInKernel(in, from, out, to, bytes);
                else if (copied)
                    copied = pread(in, static_cast<char*>(mapped) + to, bytes, from) == ssize_t(bytes);
                if (in >= 0)
                    close(in);
                if (!copied)
                    good.store(false);
            }
        });
    for (std::thread& thread : running)
        thread.join();
    if (mapped != MAP_FAILED)
        munmap(mapped, total);
    close(out);
    return good.load();
}

// ---------------------------------------------------------------------------------------------
// Command-line decoders


/// The codestreams of a JPEG 2000 series as .j2k files, for opj_decompress.
fs::path ExtractCodestreams(const std::vector<fs::path>& files, const fs::path& folder)
{
    const fs::path out = folder / "j2k";
    if (fs::exists(out / "complete"))
        return out;
    fs::remove_all(out);
    fs::create_directories(out);
    for (const auto& file : files)
    {
        DcmFileFormat format;
        if (format.loadFile(file.c_str()).bad())
            continue;
        DcmDataset* dataset = format.getDataset();
        DcmElement* element = nullptr;
        DcmPixelSequence* sequence = nullptr;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        auto* pixelData = dataset->findAndGetElement(DCM_PixelData, element).good()
                              ? dynamic_cast<DcmPixelData*>(element)
                              : nullptr;
        if (pixelData == nullptr ||
            pixelData->getEncapsulatedRepresentation(dataset->getOriginalXfer(), nullptr, sequence).bad() ||
            sequence->getItem(item, 1).bad() || item->getUint8Array(bytes).bad())
            continue;
        std::ofstream(out / (file.filename().string() + ".j2k"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes), std::streamsize(item->getLength()));
    }
    std::ofstream(out / "complete") << "ok\n";
    return out;
}

/// The command-line decoders over the folder; negative when a tool is missing or fails.
double CommandLine(const Format& format, const std::vector<fs::path>& files, const fs::path& folder)
{
    const fs::path out = fs::temp_directory_path() / ("velmora-slide-bench-out-" + std::to_string(getpid()));
    fs::create_directories(out);
    const auto start = Clock::now();
    bool ok = true;
    if (format.syntax == EXS_JPEG2000LosslessOnly)
    {
        const fs::path codestreams = ExtractCodestreams(files, folder);
        const auto begin = Clock::now();
        ok = LxRunTool({"opj_decompress", "-ImgDir", codestreams.string(), "-OutFor", "RAWL", "-OutDir", out.string(),
                  "-threads", std::to_string(Jp2ThreadBudget::Total())}) == 0;
        fs::remove_all(out);
        return ok ? Ms(Clock::now() - begin) : -1.0;
    }
    const char* tool = format.syntax == EXS_LittleEndianExplicit ? "dcmconv"
                       : format.syntax == EXS_RLELossless        ? "dcmdrle"
                                                                 : "dcmdjpeg";
    for (const auto& file : files)
        if (LxRunTool({tool, file.string(), (out / file.filename()).string()}) != 0)
        {
            ok = false;
            break;
        }
    const double ms = Ms(Clock::now() - start);
    fs::remove_all(out);
    return ok ? ms : -1.0;
}

// ---------------------------------------------------------------------------------------------
// The data master

/// Notes the moment the caching thread has cached every slice.
class CachingWatch : public LxLogger
{
public:
    void LogMessage(Type type, int, int, const wchar_t* format, va_list) override
    {
        if (type == LOG_TRACE && format != nullptr && std::wcscmp(format, L"LxSlide::InitAllSlices DONE") == 0)
        {
            doneAt.store(Clock::now().time_since_epoch().count());
            done.store(true);
        }
    }
    bool IsAutoDelete() const override { return false; }

    std::atomic<bool> done{false};
    std::atomic<Clock::rep> doneAt{0};
};

struct OpenTimes
{
    double opened = -1.0;
    double sliceZero = -1.0;
    double cached = -1.0;
    double histogram = -1.0;
    double peakMegabytes = -1.0;
    /// Processor time of the process until every slice was cached, over that time:
    /// the cores the open had, whatever else runs on the machine.
    double cores = -1.0;
};

/// User and system processor time of the process so far.
double ProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

/// The process's resident memory, in megabytes, now or at its peak since ResetPeakResident.
double ResidentMegabytes(bool peak)
{
    std::ifstream status("/proc/self/status");
    const std::string key = peak ? "VmHWM:" : "VmRSS:";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return -1.0;
}

/// Lets the peak resident memory start again from the present.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

OpenTimes OpenSeries(const std::vector<fs::path>& files, CachingWatch& watch)
{
    OpenTimes times;
    watch.done.store(false);
    Handlers handlers;
    ResetPeakResident();

    const double processorStart = ProcessorMs();
    const auto start = Clock::now();
    if (!Open(files, handlers))
        return times;
    times.opened = Ms(Clock::now() - start);
    if (!ReadSlice(*handlers[0], 0))
        return times;
    times.sliceZero = Ms(Clock::now() - start);
    while (!watch.done.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    times.cached = Ms(Clock::duration(watch.doneAt.load()) - start.time_since_epoch());
    times.cores = (ProcessorMs() - processorStart) / Ms(Clock::now() - start);
    while (!handlers[0]->IsHistogramReady(0))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    times.histogram = Ms(Clock::now() - start);
    times.peakMegabytes = ResidentMegabytes(true);
    return times;
}

/// How long a reader that asks for slice `z` just after the open waits for it.
double ReadJustAfterOpen(const std::vector<fs::path>& files, CachingWatch& watch, int z)
{
    watch.done.store(false);
    Handlers handlers;
    if (!Open(files, handlers))
        return -1.0;
    const auto start = Clock::now();
    const bool read = ReadSlice(*handlers[0], z);
    const double ms = Ms(Clock::now() - start);
    // Closing waits for the caching thread; let it finish so that the next run starts alone.
    while (!handlers[0]->IsHistogramReady(0))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return read ? ms : -1.0;
}

template <class F>
double TimeMedian(int runs, F work)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = Clock::now();
        if (!work())
            return -1.0;
        times.push_back(Ms(Clock::now() - start));
    }
    return Median(times);
}
} // namespace

int main(int argc, char** argv)
{
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "velmora-slide-bench";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool withTools = argc <= 3 || std::strcmp(argv[3], "notools") != 0;
    const char* only = argc > 4 && std::strcmp(argv[4], "all") != 0 ? argv[4] : nullptr;
    std::vector<unsigned> extraPools;
    for (int i = 5; i < argc; ++i)
        extraPools.push_back(unsigned(std::max(1, std::atoi(argv[i]))));

    LxDataInitialize();
    LxTestRegisterEncoders();
    LxOptions::Instance()->SetTempDir(LxFileTools::GetTempDir());
    CachingWatch watch;
    LxLog::Instance()->AddLogger(&watch);
    LxLog::Instance()->SetTraceLevel(3);
    LxSliceDecodePool& pool = LxSliceDecodePool::Instance();
    const unsigned workers = pool.GetWorkerCount();
    const double pixelMegabytes = double(kSlices) * kSize * kSize * 2 / 1048576.0;

    std::printf("series: %d slices of %d x %d, 16 bits (12 stored), %.0f MB of pixels; %d runs, medians in ms\n"
                "%u hardware threads; decode pool of %u workers; JPEG 2000 thread budget %u\n"
                "load average before: %s\n\n",
                kSlices, kSize, kSize, pixelMegabytes, runs, std::thread::hardware_concurrency(), workers,
                Jp2ThreadBudget::Total(), LoadAverage().c_str());
    std::printf("%-18s %8s %9s %9s %6s %9s %9s | %9s %9s %9s %9s %8s | %9s | %6s %6s %6s %6s %6s | %8s %6s |"
                " %8s %6s",
                "", "opened", "(a)slice0", "(b)cached", "cores", "(b1)1wkr", "histogram", "(c)floor", "(c1)1thr",
                "(p)par", "headers", "one file", "(d)tools", "b/c", "b/c1", "b/p", "b1/c", "a/lim", "slice250", "/one",
                "peak MB", "/pix");
    for (unsigned extra : extraPools)
        std::printf(" %7s%-2u", "(b)wkr", extra);
    std::printf("\n");
    for (const Format& format : Formats())
    {
        if (only != nullptr && std::strcmp(only, format.name) != 0)
            continue;
        const fs::path folder = root / format.name;
        const auto files = MakeSeries(folder, format);
        if (files.size() != std::size_t(kSlices))
        {
            std::printf("%s: %zu files in %s, expected %d\n", format.name, files.size(), folder.c_str(), kSlices);
            return 1;
        }
        Warm(files);
        const bool jpeg2000 = format.syntax == EXS_JPEG2000LosslessOnly;
        std::vector<std::int32_t> scratch;

        // Runs of the opens and of the floor alternate, so that a busy machine weighs on all.
        std::vector<double> opened, a, b, b1, h, peak, cores, floors, oneThreadFloors, parallel, headerTimes, reader;
        std::vector<std::vector<double>> extra(extraPools.size());
        for (int r = 0; r < runs; ++r)
        {
            pool.SetWorkerCount(0);
            const OpenTimes t = OpenSeries(files, watch);
            opened.push_back(t.opened);
            a.push_back(t.sliceZero);
            b.push_back(t.cached);
            h.push_back(t.histogram);
            peak.push_back(t.peakMegabytes);
            cores.push_back(t.cores);
            reader.push_back(ReadJustAfterOpen(files, watch, 250));
            pool.SetWorkerCount(1);
            b1.push_back(OpenSeries(files, watch).cached);
            for (std::size_t i = 0; i < extraPools.size(); ++i)
            {
                pool.SetWorkerCount(extraPools[i]);
                extra[i].push_back(OpenSeries(files, watch).cached);
            }
            pool.SetWorkerCount(0);
            const auto floorOn = [&](bool oneThread) {
                return TimeMedian(1, [&] {
                    for (const auto& file : files)
                        if (!LoadAndDecode(file, jpeg2000, scratch, oneThread))
                            return false;
                    return true;
                });
            };
            floors.push_back(floorOn(false));
            oneThreadFloors.push_back(jpeg2000 ? floorOn(true) : floors.back());
            parallel.push_back(TimeMedian(1, [&] { return LoadAndDecodeInParallel(files, jpeg2000, workers); }));
            headerTimes.push_back(TimeMedian(1, [&] {
                for (const auto& file : files)
                    if (!LoadHeader(file))
                        return false;
                return true;
            }));
        }
        const double floor = Median(floors);
        const double oneThreadFloor = Median(oneThreadFloors);
        const double parallelFloor = Median(parallel);
        const double headers = Median(headerTimes);
        std::vector<double> one;
        for (int r = 0; r < std::max(9, runs); ++r)
        {
            const auto start = Clock::now();
            LoadAndDecode(files[std::size_t(r) % files.size()], jpeg2000, scratch);
            one.push_back(Ms(Clock::now() - start));
        }
        const double oneFile = Median(one);
        const double tools = withTools ? CommandLine(format, files, folder) : 0.0;
        const bool native = format.syntax == EXS_LittleEndianExplicit;
        const auto copyTime = [&](CopyWay way, unsigned threads) {
            return TimeMedian(runs, [&] { return CopySlices(files, std::size_t(kSize) * kSize * 2, way, threads); });
        };
        const double copy = native ? copyTime(CopyWay::ReadWrite, 1) : -1.0;
        const double limit = headers + 1.2 * oneFile;
        std::printf("%-18s %8.1f %9.1f %9.1f %6.2f %9.1f %9.1f | %9.1f %9.1f %9.1f %9.1f %8.2f | %9.1f |"
                    " %6.3f %6.3f %6.3f %6.3f %6.3f | %8.2f %6.2f | %8.1f %6.2f",
                    format.name, Median(opened), Median(a), Median(b), Median(cores), Median(b1), Median(h), floor,
                    oneThreadFloor, parallelFloor, headers, oneFile, tools, Median(b) / floor,
                    Median(b) / oneThreadFloor, Median(b) / parallelFloor, Median(b1) / floor, Median(a) / limit,
                    Median(reader), Median(reader) / oneFile, Median(peak), Median(peak) / pixelMegabytes);
        for (const auto& times : extra)
            std::printf(" %9.1f", Median(times));
        std::printf("\n");
        if (copy >= 0.0)
        {
            std::printf("%-18s pread + pwrite of the pixel bytes alone: %.1f ms = %.3f of (c)\n", "", copy,
                        copy / floor);
            // The writes into one file take its lock in turn, whatever the number of threads.
            const struct
            {
                const char* name;
                CopyWay way;
            } ways[] = {{"pread + pwrite", CopyWay::ReadWrite},
                        {"copy_file_range", CopyWay::Kernel},
                        {"pread into a shared mapping", CopyWay::Mapped}};
            for (const auto& way : ways)
            {
                const double alone = way.way == CopyWay::ReadWrite ? copy : copyTime(way.way, 1);
                const double pooled = copyTime(way.way, workers);
                std::printf("%-18s %-28s on 1 / %u threads: %7.1f / %7.1f ms = %6.3f / %6.3f of (c)\n", "",
                            way.name, workers, alone, pooled, alone / floor, pooled / floor);
            }
        }
        std::fflush(stdout);
    }
    std::printf("\nload average after: %s\n"
                "b/c: time to cache every slice with the pool over the one-thread floor (targets with 8 hardware\n"
                "  threads: 0.3 or less for RLE and JPEG lossless, 0.4 for JPEG 2000, 1.2 for uncompressed);\n"
                "b/c1: the same over the floor on one thread (differs from b/c for JPEG 2000 only);\n"
                "b/p: the same over the libraries alone decoding on as many threads as the pool has workers;\n"
                "b1/c: the same with one worker;\n"
                "cores: processor time of the process during (b) over (b), the cores the open got;\n"
                "a/lim: time to slice 0 over the headers of all files plus 1.2 x one file (target 1 or less);\n"
                "slice250/one: a reader asking for slice 250 just after the open, over one file's decode (target 2);\n"
                "peak MB/pix: peak resident memory of the process during the open over the pixel bytes (target 1.5).\n",
                LoadAverage().c_str());
    LxLog::Instance()->RemoveLogger(&watch);
    LxDataMaster::DeleteInstance();
    LxDataTerminate();
    return 0;
}
