/*
 * Checks LxSlide, which copies every slice of an image from a driver instance into a cache file in
 * the options' temporary folder, at offset sliceSize · (z + t · Z), and serves XY, XZ and YZ
 * planes through ReadPlane along with statistics and histograms. A caching thread hands slices to
 * the shared LxSliceDecodePool. Each slice has a status (not valid, processing, ready, failed)
 * that the thread, the workers and readers share, and it decides whether a reader reads the file,
 * waits for a slice in progress or decodes the slice itself. A slide needs Init and then
 * InitCache, and a ready histogram for frame 0 marks the end of caching. The fixture gives each
 * test its own folder and resets the pool, the free-space query and the options afterwards, while
 * the fake driver instance can hold, fail or throw on chosen slices and counts its reads; later
 * tests open real DICOM files and run child processes.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <gtest/gtest.h>

#include "ILxOperationCanceller.h"
#include "LxDataMaster.h"
#include "LxDataTestSupport.h"
#include "LxFakeDriverInstance.h"
#include "LxHistogram.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxOptions.h"
#include "LxPath.h"
#include "LxRasterStats.h"
#include "LxSliceDecodePool.h"
#include "LxSlide.h"
#include "LxSlideFile.h"
#include "LxTestFileSizeLimit.h"
#include "LxTestCodecs.h"
#include "LxTestSeries.h"
#include "LxTestVolumes.h"
#include "LxTestWait.h"

namespace
{
/// The slide with its protected steps in reach.
class TestSlide : public LxSlide
{
public:
    // The slide is reference counted from the start, so tests release it by resetting their
    // pointer, which also removes its cache file.
    static boost::intrusive_ptr<TestSlide> Create() { return boost::intrusive_ptr<TestSlide>(new TestSlide); }

    using LxSlide::GetCachePath;
    using LxSlide::GetSliceIndex;
    using LxSlide::GetSliceSize;
    using LxSlide::GetSliceStatus;
    using LxSlide::InitSlice;
    using LxSlide::ReadSlice;
};

/// Answers what it is told, from any thread, and counts the polls.
class Canceller : public ILxOperationCanceller
{
public:
    // Both members are atomic because a read running on another thread polls while the test reads
    // polls and flips the answer.
    explicit Canceller(bool answer) : answer(answer) {}
    // Each poll is counted before the answer is given, so a test can tell how often a read asked.
    bool WasOperationCancelled() override
    {
        ++polls;
        return answer.load();
    }
    std::atomic<bool> answer;
    std::atomic<int> polls{0};
};

/// Opens every gate of the instances when the test leaves, also after a failed
/// assertion; declare it after the slides and readers, so that it goes first.
class OpenGatesOnExit
{
public:
    // Keeps raw pointers, so the instances must outlive it; the intrusive pointers declared before
    // it ensure that, as locals are destroyed in reverse order.
    explicit OpenGatesOnExit(std::initializer_list<LxFakeDriverInstance*> instances) : m_instances(instances) {}
    // Releases every held slice, so that a thread still waiting on one can finish while the slides
    // are destroyed.
    ~OpenGatesOnExit()
    {
        for (LxFakeDriverInstance* instance : m_instances)
            instance->ReleaseAll();
    }
    OpenGatesOnExit(const OpenGatesOnExit&) = delete;
    OpenGatesOnExit& operator=(const OpenGatesOnExit&) = delete;

private:
    std::vector<LxFakeDriverInstance*> m_instances;
};

/// A fresh temporary folder in the options for each test.
class LxSlideTest : public ::testing::Test
{
protected:
    // Points the temporary folder at this test's own folder, so that each slide's cache file lands
    // where CacheFiles looks, and registers the test encoders before any file is written.
    void SetUp() override
    {
        ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path())));
        LxTestRegisterEncoders();
    }
    // Undoes what tests change in process-wide state: the pool drops to zero workers, the
    // free-space query is cleared, and the options are destroyed so that the next test starts from
    // a new instance.
    void TearDown() override
    {
        LxSliceDecodePool::Instance().SetWorkerCount(0);
        LxSlideFile::SetFreeSpaceQuery({});
        LxOptions::Destroy();
    }

    // Only files with the .qorbin extension count; sorting makes the list independent of directory
    // order.
    std::vector<std::filesystem::path> CacheFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (entry.path().extension() == ".qorbin")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Init and InitCache are checked with EXPECT, so a failing step still returns the slide; tests
    // with held or failing slices pass false, since their histogram may not become ready while
    // they wait.
    boost::intrusive_ptr<TestSlide> Open(const boost::intrusive_ptr<LxFakeDriverInstance>& instance,
                                         bool waitForCaching = true)
    {
        boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
        EXPECT_EQ(slide->Init(instance).GetCode(), 0);
        EXPECT_EQ(slide->InitCache().GetCode(), 0);
        if (waitForCaching)
        {
            EXPECT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
        }
        return slide;
    }

    LxTestFolder m_folder{LxTestName()};
};

// The buffer starts filled with 0xEE, so bytes a read leaves untouched show in the comparison; the
// result code is handed out only when asked for.
std::vector<unsigned char> ReadXY(LxSlide& slide, int z, int t, std::size_t bytes, int* code = nullptr)
{
    std::vector<unsigned char> out(bytes, 0xEE);
    boost::intrusive_ptr<const LxStatistics> statistics;
    const LxCode result = slide.ReadPlane(XY, LxTuple4D<int>(0, 0, z, t), out.data(), statistics, nullptr, nullptr);
    if (code != nullptr)
        *code = result.GetCode();
    return out;
}
} // namespace

TEST_F(LxSlideTest, FileHoldsEverySliceAtItsOffset)
{
    // 16 x 16 x uint16 = 512 bytes a slice; Z = 3, T = 2 gives 3072 bytes, slice (1, 1) at 512 · (1 + 1 · 3).
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(16, 16, 3, 2), Lxuint16Type);
    auto slide = Open(instance);
    ASSERT_EQ(slide->GetSliceSize(), 512u);
    const std::filesystem::path file(slide->GetCachePath().utf8_string());
    ASSERT_EQ(file.filename(), "qorcache.qorbin");
    ASSERT_EQ(std::filesystem::file_size(file), 3072u);

    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(3072);
    in.read(reinterpret_cast<char*>(bytes.data()), 3072);
    for (int t = 0; t < 2; ++t)
        for (int z = 0; z < 3; ++z)
        {
            SCOPED_TRACE(testing::Message() << "slice " << z << ", " << t);
            EXPECT_EQ(slide->GetSliceStatus(z, t), LxSlide::SliceReady);
            const auto expected = instance->Expected(z, t);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 512 * (z + t * 3)));
            // Each slice came from the driver exactly once.
            EXPECT_EQ(instance->ReadCount(z, t), 1);
        }
    // The index follows the offsets: z + t · Z = 1 + 1 · 3 = 4.
    EXPECT_EQ(slide->GetSliceIndex(1, 1), 4);
}

TEST_F(LxSlideTest, TwoSlidesGetTwoFilesAndDestructionRemovesThem)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 3, 2, 1), Lxuint8Type);
    auto first = Open(instance);
    auto second = Open(instance);
    // The second slide of the same instance gets a numbered file of its own instead of sharing the
    // first one's.
    EXPECT_EQ(std::filesystem::path(first->GetCachePath().utf8_string()).filename(), "qorcache.qorbin");
    EXPECT_EQ(std::filesystem::path(second->GetCachePath().utf8_string()).filename(), "qorcache1.qorbin");
    EXPECT_EQ(CacheFiles().size(), 2u);
    // Releasing each slide deletes its file.
    first.reset();
    second.reset();
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(LxSlideTest, ReadsEverySliceOfEveryFrame)
{
    struct Case
    {
        LxTypesEnum type;
        int channels;
        LxChannelFormatEnum layout;
    };
    // Several pixel types and both channel layouts go through the same XY read; every slice of
    // both frames must match the driver's bytes with code 0.
    const std::vector<Case> cases = {
        {Lxuint8Type, 1, LxPlanarChannels},
        {Lxint16Type, 1, LxPlanarChannels},
        {Lxuint8Type, 3, LxInterleavedChannels},
        {Lxuint16Type, 3, LxPlanarChannels},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", channels " << c.channels);
        auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(5, 4, 3, 2), c.type, c.channels, c.layout);
        auto slide = Open(instance);
        for (int t = 0; t < 2; ++t)
            for (int z = 0; z < 3; ++z)
            {
                int code = -1;
                EXPECT_EQ(ReadXY(*slide, z, t, instance->SliceBytes(), &code), instance->Expected(z, t));
                EXPECT_EQ(code, 0);
            }
    }
}

TEST_F(LxSlideTest, PlanesOutsideTheExtentOrWithoutTargetFail)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(5, 4, 3, 2), Lxuint16Type);
    auto slide = Open(instance);
    // Room for any plane of the 5 · 4 · 3 extent with its 2-byte pixels.
    std::vector<unsigned char> buffer(5 * 4 * 3 * 2 * 2);
    struct Case
    {
        EOrientation orientation;
        LxTuple4D<int> position;
        bool nullTarget;
    };
    // Each case lies just outside an edge of the extent (z 3 of 3, t 2 of 2, y 4 of 4, x 5 of 5)
    // or is negative, or is a side plane without a target, or has orientation 0; all answer code 2
    // and leave the statistics null.
    const std::vector<Case> cases = {
        {XY, {0, 0, 3, 0}, false},  {XY, {0, 0, -1, 0}, false}, {XY, {0, 0, 0, 2}, false},
        {XZ, {0, 4, 0, 0}, false},  {XZ, {0, -1, 0, 0}, false}, {YZ, {5, 0, 0, 0}, false},
        {YZ, {0, 0, 0, -1}, false}, {XZ, {0, 0, 0, 0}, true},   {YZ, {0, 0, 0, 0}, true},
        {EOrientation(0), {0, 0, 0, 0}, false}, // no orientation, and a value the type can hold
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " at " << c.position.x << ","
                                        << c.position.y << "," << c.position.z << "," << c.position.t);
        boost::intrusive_ptr<const LxStatistics> statistics;
        EXPECT_EQ(slide->ReadPlane(c.orientation, c.position, c.nullTarget ? nullptr : buffer.data(), statistics,
                                   nullptr, nullptr)
                      .GetCode(),
                  2);
        EXPECT_FALSE(statistics);
    }
}

TEST_F(LxSlideTest, SidePlanesRunFromTheLastSliceDown)
{
    struct Case
    {
        int channels;
        LxChannelFormatEnum layout;
    };
    for (const Case& c : {Case{1, LxPlanarChannels}, Case{3, LxPlanarChannels}, Case{3, LxInterleavedChannels}})
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, layout " << c.layout);
        // Side planes are read from the last slice down: row k holds slice Z − 1 − k, so with Z =
        // 3, row 0 is slice 2.
        const int X = 5, Y = 4, Z = 3, C = c.channels;
        const bool planar = c.layout == LxPlanarChannels;
        auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 2), Lxuint16Type, C, c.layout);
        auto slide = Open(instance);
        const int t = 1, y = 2, x = 3;
        std::vector<std::uint16_t> xz(std::size_t(X) * Z * C), yz(std::size_t(Y) * Z * C);
        boost::intrusive_ptr<const LxStatistics> statistics;
        ASSERT_EQ(slide->ReadPlane(XZ, LxTuple4D<int>(0, y, 0, t), xz.data(), statistics, nullptr, nullptr).GetCode(),
                  0);
        // A successful side plane also hands out statistics.
        EXPECT_TRUE(statistics);
        ASSERT_EQ(slide->ReadPlane(YZ, LxTuple4D<int>(x, 0, 0, t), yz.data(), statistics, nullptr, nullptr).GetCode(),
                  0);
        for (int k = 0; k < Z; ++k)
            for (int ch = 0; ch < C; ++ch)
            {
                const int z = Z - 1 - k;
                for (int i = 0; i < X; ++i)
                {
                    // Planar data keeps each channel in a block of X · Z values, and interleaved
                    // data keeps a pixel's channels together: for X = 5, Z = 3 and C = 3, channel
                    // 1 at row 2, column 3 lies at 1 · 15 + 2 · 5 + 3 = 28 planar and at (2 · 5 +
                    // 3) · 3 + 1 = 40 interleaved.
                    const std::size_t at = planar ? std::size_t(ch) * X * Z + std::size_t(k) * X + i
                                                  : (std::size_t(k) * X + i) * C + ch;
                    EXPECT_EQ(xz[at], LxFakeDriverInstance::Value(i, y, z, t, ch)) << "XZ row " << k << " x " << i;
                }
                for (int j = 0; j < Y; ++j)
                {
                    const std::size_t at = planar ? std::size_t(ch) * Y * Z + std::size_t(k) * Y + j
                                                  : (std::size_t(k) * Y + j) * C + ch;
                    EXPECT_EQ(yz[at], LxFakeDriverInstance::Value(x, j, z, t, ch)) << "YZ row " << k << " y " << j;
                }
            }
    }
}

// The rows of slices that cannot be read are black, never what the buffer held
// before: the plane says so (code 1, one warning per image), and a plane of
// which no slice can be read fails.
TEST_F(LxSlideTest, SidePlaneRowsOfUnreadableSlicesAreBlackAndSaidSo)
{
    const int X = 5, Y = 4, Z = 4;
    struct Case
    {
        const char* name;
        std::set<std::pair<int, int>> failing;
        int code;
    };
    const std::vector<Case> cases = {
        {"two of four slices", {{1, 0}, {2, 0}}, 1},
        {"every slice", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxCapturedLog log;
        // Two channels in the planar layout, so each channel's rows form one block of Z · width
        // values, as the index below expects.
        auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), Lxuint16Type, 2);
        instance->failing = c.failing;
        // Without a readable slice there is no histogram to wait for.
        auto slide = Open(instance, false);
        // XZ comes a second time, so the third read shows the same result again; across all three
        // reads the image logs at most one warning.
        for (EOrientation orientation : {XZ, YZ, XZ})
        {
            SCOPED_TRACE(orientation);
            const int width = orientation == XZ ? X : Y;
            // Filled with 0xABCD, so a row the read left alone fails the check against 0.
            std::vector<std::uint16_t> plane(std::size_t(width) * Z * 2, 0xABCD);
            boost::intrusive_ptr<const LxStatistics> statistics;
            const LxCode result =
                slide->ReadPlane(orientation, LxTuple4D<int>(3, 2, 0, 0), plane.data(), statistics, nullptr, nullptr);
            EXPECT_EQ(result.GetCode(), c.code);
            // Both outcomes carry a message text.
            ASSERT_NE(result.GetMessageText(), nullptr);
            for (int channel = 0; channel < 2; ++channel)
                for (int k = 0; k < Z; ++k)
                {
                    const int z = Z - 1 - k;
                    const bool failed = c.failing.count({z, 0}) > 0;
                    for (int i = 0; i < width; ++i)
                    {
                        const long expected =
                            failed ? 0
                                   : orientation == XZ ? LxFakeDriverInstance::Value(i, 2, z, 0, channel)
                                                       : LxFakeDriverInstance::Value(3, i, z, 0, channel);
                        ASSERT_EQ(plane[(std::size_t(channel) * Z + std::size_t(k)) * width + std::size_t(i)], expected)
                            << "channel " << channel << ", row " << k << ", at " << i;
                    }
                }
        }
        // When every slice fails, the plane fails with code 2 and this warning is not logged at
        // all.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"cannot be read"), c.code == 1 ? 1 : 0);
    }
}

TEST_F(LxSlideTest, CancelledSidePlaneStopsAfterTheFirstRow)
{
    const int X = 5, Y = 4, Z = 6;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), Lxuint16Type);
    auto slide = Open(instance);
    for (EOrientation orientation : {XZ, YZ})
    {
        SCOPED_TRACE(orientation);
        const int width = orientation == XZ ? X : Y;
        std::vector<std::uint16_t> plane(std::size_t(width) * Z, 0xABCD);
        // It answers true from the start: the read polls once, after its first row, and stops with
        // code 2.
        Canceller canceller(true);
        boost::intrusive_ptr<const LxStatistics> statistics;
        EXPECT_EQ(slide->ReadPlane(orientation, LxTuple4D<int>(1, 1, 0, 0), plane.data(), statistics, &canceller,
                                   nullptr)
                      .GetCode(),
                  2);
        EXPECT_EQ(canceller.polls.load(), 1);
        const long first = orientation == XZ ? LxFakeDriverInstance::Value(0, 1, Z - 1, 0, 0)
                                             : LxFakeDriverInstance::Value(1, 0, Z - 1, 0, 0);
        // The first row comes from the last slice, Z − 1; every row from the second on keeps its
        // fill.
        EXPECT_EQ(plane[0], first);
        EXPECT_TRUE(std::all_of(plane.begin() + width, plane.end(), [](std::uint16_t v) { return v == 0xABCD; }));
    }
}

TEST_F(LxSlideTest, ReaderCachesASliceTheThreadHasNotReachedAndTheThreadSkipsIt)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 6, 1), Lxuint16Type);
    instance->HoldSlice(0, 0); // the caching thread waits on its first slice
    auto slide = Open(instance, false);
    const OpenGatesOnExit gates{instance.get()};
    // The caching thread is inside slice 0, so slice 4 is still not valid; the reader decodes it
    // itself and marks it ready.
    ASSERT_TRUE(instance->WaitForRead(0, 0));
    EXPECT_EQ(slide->GetSliceStatus(4, 0), LxSlide::SliceNotValid);
    int code = -1;
    EXPECT_EQ(ReadXY(*slide, 4, 0, instance->SliceBytes(), &code), instance->Expected(4, 0));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slide->GetSliceStatus(4, 0), LxSlide::SliceReady);
    instance->ReleaseSlice(0, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
    // After the release the thread skips slice 4, so the driver read it only once.
    EXPECT_EQ(instance->ReadCount(4, 0), 1);
    EXPECT_EQ(instance->ReadCount(0, 0), 1);
}

TEST_F(LxSlideTest, ReaderWaitsForTheSliceTheThreadIsCaching)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 4, 1), Lxuint16Type);
    instance->HoldSlice(2, 0);
    auto slide = Open(instance, false);
    std::future<std::pair<int, std::vector<unsigned char>>> reader;
    const OpenGatesOnExit gates{instance.get()};
    ASSERT_TRUE(instance->WaitForRead(2, 0));
    // The thread has claimed slice 2, so the slice's status is processing.
    EXPECT_EQ(slide->GetSliceStatus(2, 0), LxSlide::SliceProcessing);
    reader = std::async(std::launch::async, [&] {
        int code = -1;
        auto data = ReadXY(*slide, 2, 0, instance->SliceBytes(), &code);
        return std::make_pair(code, data);
    });
    // Still blocked after 300 ms: the reader waits rather than decoding the slice a second time.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    instance->ReleaseSlice(2, 0);
    const auto [code, data] = reader.get();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(data, instance->Expected(2, 0));
    // The reader got the bytes the thread decoded, and the driver read slice 2 once.
    EXPECT_EQ(instance->ReadCount(2, 0), 1);
}

TEST_F(LxSlideTest, CancelledReaderStopsWaitingForTheSliceTheThreadIsCaching)
{
    // A render pass that is cancelled must not sit out another thread's decode.
    const int X = 8, Y = 8, Z = 4;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), Lxuint16Type);
    instance->HoldSlice(2, 0);
    LxSliceDecodePool::Instance().SetWorkerCount(1); // slice 3 waits behind the held one
    auto slide = Open(instance, false);
    const OpenGatesOnExit gates{instance.get()};
    ASSERT_TRUE(instance->WaitForRead(2, 0));
    for (EOrientation orientation : {XY, XZ})
    {
        SCOPED_TRACE(orientation);
        // XZ reads slices Z − 1 down to 0: slice 3 first, then waits on slice 2.
        std::vector<std::uint16_t> plane(orientation == XY ? std::size_t(X) * Y : std::size_t(X) * Z, 0xABCD);
        // The canceller answers false at first, so the read keeps polling while it waits on slice
        // 2.
        Canceller canceller(false);
        auto reader = std::async(std::launch::async, [&] {
            boost::intrusive_ptr<const LxStatistics> statistics;
            return slide->ReadPlane(orientation, LxTuple4D<int>(0, 1, 2, 0), plane.data(), statistics, &canceller,
                                    nullptr)
                .GetCode();
        });
        const int before = canceller.polls.load();
        // More than two new polls show that the reader polls again and again while it waits, and
        // it has not returned yet.
        ASSERT_TRUE(LxWaitUntil([&] { return canceller.polls.load() > before + 2; }));
        EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        // Once the answer turns true, the read returns code 2 within five seconds, and slice 2
        // stays processing because the worker still holds it.
        canceller.answer = true;
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(reader.get(), 2);
        EXPECT_EQ(slide->GetSliceStatus(2, 0), LxSlide::SliceProcessing);
        if (orientation == XZ)
        {
            // The XZ read decoded slice 3 itself for its first row and left every later row
            // filled.
            EXPECT_EQ(plane[0], LxFakeDriverInstance::Value(0, 1, Z - 1, 0, 0));
            EXPECT_TRUE(std::all_of(plane.begin() + X, plane.end(), [](std::uint16_t v) { return v == 0xABCD; }));
        }
    }
    instance->ReleaseSlice(2, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
    EXPECT_EQ(ReadXY(*slide, 2, 0, instance->SliceBytes()), instance->Expected(2, 0));
    // The cancelled reads never decoded slice 2; the thread's one read also serves the later XY
    // read.
    EXPECT_EQ(instance->ReadCount(2, 0), 1);
}

TEST_F(LxSlideTest, FailedSliceIsFinalAndReadFromMemoryOnlyWhenTheDriverHasIt)
{
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 4, 1), Lxuint8Type);
    instance->failing = {{1, 0}, {2, 0}};
    instance->inMemory = {{2, 0}};
    auto slide = Open(instance);
    // Slices 1 and 2 fail while caching and stay failed.
    EXPECT_EQ(slide->GetSliceStatus(1, 0), LxSlide::SliceFailed);
    EXPECT_EQ(slide->GetSliceStatus(2, 0), LxSlide::SliceFailed);
    int code = -1;
    ReadXY(*slide, 1, 0, instance->SliceBytes(), &code);
    // Reading a failed slice answers code 2 at once, without another driver read.
    EXPECT_EQ(code, 2);
    // Slice 2 is failed as well, but the driver holds it in memory, so the read gets it from there
    // with code 0.
    EXPECT_EQ(ReadXY(*slide, 2, 0, instance->SliceBytes(), &code), instance->Expected(2, 0));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(instance->ReadCount(1, 0), 1); // not tried again
}

TEST_F(LxSlideTest, ErrorWhileCachingMarksTheSliceFailedAndReachesTheLog)
{
    LxCapturedLog log;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 3, 1), Lxuint16Type);
    // The driver throws on slice 1 during caching; the thread marks that slice failed and still
    // makes slice 2 ready.
    instance->throwing = {{1, 0}};
    auto slide = Open(instance);
    EXPECT_EQ(slide->GetSliceStatus(1, 0), LxSlide::SliceFailed);
    EXPECT_EQ(slide->GetSliceStatus(2, 0), LxSlide::SliceReady);
    // The thrown error shows up as an error line in the log.
    EXPECT_TRUE(log.Any([](const LxCapturedLog::Line& line) {
        return line.type == LxLogger::LOG_ERROR && line.text.Contains(L"mapped page lost");
    }));
    // A reader is answered at once, not after waiting for the status to change.
    const auto start = std::chrono::steady_clock::now();
    int code = -1;
    ReadXY(*slide, 1, 0, instance->SliceBytes(), &code);
    EXPECT_EQ(code, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(LxSlideTest, WriteErrorMarksTheSliceFailedAndReachesTheLog)
{
    // 512-byte slices; once the file size limit is 1024 bytes, slices 2 and 3 cannot be written.
    LxCapturedLog log;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(16, 16, 4, 1), Lxuint16Type);
    instance->HoldSlice(0, 0);
    auto slide = Open(instance, false);
    const OpenGatesOnExit gates{instance.get()};
    ASSERT_TRUE(instance->WaitForRead(0, 0));
    // The limit is set only after Open, so the file is created and reserved without it, and the
    // optional lets it be lifted once caching is over.
    auto limit = std::make_optional<LxTestFileSizeLimit>(1024);
    ASSERT_TRUE(limit->Active());
    // A reader that decodes a slice itself keeps what it decoded, though the file cannot take it.
    int code = -1;
    // The reader decodes slice 3 itself, since the thread is held on slice 0, and answers its
    // bytes with code 0 even though writing them to the file fails.
    EXPECT_EQ(ReadXY(*slide, 3, 0, instance->SliceBytes(), &code), instance->Expected(3, 0));
    EXPECT_EQ(code, 0);
    instance->ReleaseSlice(0, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
    limit.reset();
    // With 512-byte slices the 1024-byte limit takes slices 0 and 1 only, so slices 2 and 3 are
    // failed.
    EXPECT_EQ(slide->GetSliceStatus(1, 0), LxSlide::SliceReady);
    EXPECT_EQ(slide->GetSliceStatus(2, 0), LxSlide::SliceFailed);
    EXPECT_EQ(slide->GetSliceStatus(3, 0), LxSlide::SliceFailed);
    // Each failed write logs an error that starts with its slice and frame.
    for (const wchar_t* text : {L"Cannot write slice 2, 0", L"Cannot write slice 3, 0"})
        EXPECT_TRUE(log.Any([text](const LxCapturedLog::Line& line) {
            return line.type == LxLogger::LOG_ERROR && line.text.StartsWith(text);
        })) << text;
    EXPECT_EQ(instance->ReadCount(3, 0), 1);
    // Later reads of a slice the file could not take go to the driver again.
    EXPECT_EQ(ReadXY(*slide, 3, 0, instance->SliceBytes(), &code), instance->Expected(3, 0));
    EXPECT_EQ(code, 0);
    // The second read of slice 3 goes to the driver again, whose count rises to 2.
    EXPECT_EQ(instance->ReadCount(3, 0), 2);
    EXPECT_EQ(ReadXY(*slide, 1, 0, instance->SliceBytes(), &code), instance->Expected(1, 0));
}

TEST_F(LxSlideTest, WithoutTemporaryFolderSlicesComeFromTheDriver)
{
    // An empty temporary folder turns caching off.
    ASSERT_TRUE(LxOptions::Instance()->SetTempDir(wxString()));
    LxCapturedLog log;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 3, 1), Lxuint16Type);
    instance->inMemory = {{0, 0}, {1, 0}, {2, 0}};
    boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
    // Init succeeds; only InitCache fails, with code 2.
    ASSERT_EQ(slide->Init(instance).GetCode(), 0);
    const LxCode result = slide->InitCache();
    EXPECT_EQ(result.GetCode(), 2);
    ASSERT_NE(result.GetMessageText(), nullptr);
    // The message text and the log line are each compared exactly.
    EXPECT_STREQ(result.GetMessageText(), L"Temporary directory is not defined.");
    EXPECT_TRUE(log.Any([](const LxCapturedLog::Line& line) {
        return line.type == LxLogger::LOG_ERROR &&
               line.text == L"Temporaty directory is not defined. Caching disabled.";
    }));
    EXPECT_FALSE(slide->IsCacheValid());
    int code = -1;
    // Every slice is held in the driver's memory, so slice 1 is read without a counted driver
    // read.
    EXPECT_EQ(ReadXY(*slide, 1, 0, instance->SliceBytes(), &code), instance->Expected(1, 0));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(instance->ReadCount(1, 0), 0); // no thread, no caching
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(LxSlideTest, FileThatTheDiskCannotHoldFailsAtOnce)
{
    // A file size limit stands in for a full disk. The second file is 4 GiB: counted in
    // 32 bits its size would be 0. The file system claims room for both, so that only
    // the reservation can refuse them, whatever the machine has free.
    LxSlideFile::SetFreeSpaceQuery([](const std::string&, std::uint64_t& free) {
        free = std::uint64_t(1) << 40;
        return true;
    });
    // A 1 MiB limit refuses both reservations: 512 · 512 · 2 bytes · 10 slices = 5 MiB, reported
    // as 5 MB, and 1024 · 512 · 2 · 4096 = 4 GiB, reported as 4096 MB.
    const LxTestFileSizeLimit limit(1 << 20);
    ASSERT_TRUE(limit.Active());
    struct Case
    {
        LxTuple4D<int> extent;
        const wchar_t* megabytes;
    };
    const std::vector<Case> cases = {
        {LxTuple4D<int>(512, 512, 10, 1), L"Required space 5 MB"},
        {LxTuple4D<int>(1024, 512, 4096, 1), L"Required space 4096 MB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extent.z);
        LxCapturedLog log;
        auto instance = LxFakeDriverInstance::Create(c.extent, Lxuint16Type);
        boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
        ASSERT_EQ(slide->Init(instance).GetCode(), 0);
        const LxCode result = slide->InitCache();
        EXPECT_EQ(result.GetCode(), 2);
        ASSERT_NE(result.GetMessageText(), nullptr);
        EXPECT_STREQ(result.GetMessageText(), L"Cannot allocate space for temporary cache file.");
        EXPECT_TRUE(log.Any([&](const LxCapturedLog::Line& line) {
            return line.type == LxLogger::LOG_ERROR && line.text.Contains(c.megabytes);
        }));
        // Nothing is left behind: no valid cache, no file, and no driver read of the first slice.
        EXPECT_FALSE(slide->IsCacheValid());
        EXPECT_TRUE(CacheFiles().empty());
        EXPECT_EQ(instance->ReadCount(0, 0), 0);
    }
}

TEST_F(LxSlideTest, CacheThatTheTemporaryFolderCannotSpareIsRefusedNamingTheImage)
{
    // 65,535 slices of 65,535 × 65,535 pixels: what a damaged header asks for, far
    // beyond any disk. Nothing is reserved, and the slices still come from the driver.
    LxCapturedLog log;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(65535, 65535, 65535, 1), Lxuint16Type);
    instance->sliceUri = L"/media/disc/IM0001";
    boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
    ASSERT_EQ(slide->Init(instance).GetCode(), 0);
    const LxCode result = slide->InitCache();
    // The refusal names the slice URI in quotes, in the returned message and in the error log
    // alike.
    EXPECT_EQ(result.GetCode(), 2);
    ASSERT_NE(result.GetMessageText(), nullptr);
    EXPECT_TRUE(wxString(result.GetMessageText()).Contains(L"\"/media/disc/IM0001\"")) << result.GetMessageText();
    EXPECT_TRUE(log.Contains(LxLogger::LOG_ERROR, L"\"/media/disc/IM0001\""));
    // No cache file remains after the refusal.
    EXPECT_FALSE(slide->IsCacheValid());
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(LxSlideTest, CleanCacheKeepsTheFilesOfLiveSlides)
{
    // One cache file left by an ended process and one file of another kind.
    std::ofstream(m_folder / "stale.qorbin") << "left by a process that ended";
    std::ofstream(m_folder / "other.txt") << "not a cache file";
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 4, 2, 1), Lxuint8Type);
    auto slide = Open(instance);
    const std::filesystem::path live(slide->GetCachePath().utf8_string());
    // Another descriptor on the file opened and closed in this process must not drop its lock.
    const int fd = open(live.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    close(fd);

    // CleanCache removes the .qorbin files that no live slide holds, and leaves both the other
    // files and the live slide's own file.
    LxSlide::CleanCache();
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "stale.qorbin"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "other.txt"));
    // The live slide still reads from its file after the cleaning.
    EXPECT_EQ(ReadXY(*slide, 1, 0, instance->SliceBytes()), instance->Expected(1, 0));

    slide.reset();
    // Releasing the slide removes its file, just as it does without cleaning.
    EXPECT_FALSE(std::filesystem::exists(live));
}

namespace
{
/// Raises the slide's cancel flag once the histogram pass has counted slice `lastZ`.
class CancelAfterCounting : public LxLogger
{
public:
    // Sets trace level 3 and registers itself with the process-wide log; the destructor
    // unregisters it and sets level 1.
    CancelAfterCounting(LxSlide& slide, int lastZ) : m_slide(slide), m_lastZ(lastZ)
    {
        LxLog::Instance()->SetTraceLevel(3);
        LxLog::Instance()->AddLogger(this);
    }
    ~CancelAfterCounting() override
    {
        LxLog::Instance()->RemoveLogger(this);
        LxLog::Instance()->SetTraceLevel(1);
    }
    void LogMessage(Type, int, int, const wchar_t* format, va_list args) override
    {
        // The format string must match character for character; its first %d argument is read as
        // the slice, and at slice m_lastZ bulk processing is cancelled from the thread that logs.
        if (std::wcscmp(format, L"LxSlide::ComputeSliceHistorgam %d, %d DONE") == 0 && va_arg(args, int) == m_lastZ)
            m_slide.CancelBulkProcessing();
    }
    // Answers false: the object is a local of the test and removes itself in its destructor.
    bool IsAutoDelete() const override { return false; }

private:
    LxSlide& m_slide;
    int m_lastZ;
};

// Adds up every bin, which gives the number of pixels the histogram counted.
std::uint64_t Counted(const LxHistogram& histogram)
{
    std::uint64_t counted = 0;
    for (int i = 0; i < histogram.GetLevelCount(); ++i)
        counted += histogram.GetValue(i);
    return counted;
}
} // namespace

TEST_F(LxSlideTest, CancelledWhileCachingLeavesTheRestToReaders)
{
    const int X = 8, Y = 8, Z = 10;
    LxSliceDecodePool::Instance().SetWorkerCount(1); // slices are then decoded in order
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), Lxuint16Type);
    boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
    std::atomic<bool> cancelled{false};
    // The hook runs on each driver read; the exchange lets only the first read of slice 3 cancel.
    instance->onRead = [&](int z, int) {
        if (z == 3 && !cancelled.exchange(true))
            slide->CancelBulkProcessing(); // what Cancel does first, at a known point
    };
    ASSERT_EQ(slide->Init(instance).GetCode(), 0);
    ASSERT_EQ(slide->InitCache().GetCode(), 0);
    ASSERT_TRUE(LxWaitUntil([&] { return cancelled.load(); }));
    slide->CancelCaching();
    // Nothing was counted, but the histogram is set and the statistics hold slices 0 to 3.
    EXPECT_TRUE(slide->IsHistogramReady(0));
    LxHistogram histogram;
    ASSERT_TRUE(slide->GetHistogram(0, histogram));
    EXPECT_EQ(Counted(histogram), 0u);
    LxRasterStats stats;
    ASSERT_TRUE(slide->GetStatistics(0, stats));
    // Slices 0 to 3 were read: 4 · 8 · 8 = 256 pixels.
    EXPECT_EQ(stats.Pixels(), 4 * X * Y);
    EXPECT_EQ(slide->GetSliceStatus(3, 0), LxSlide::SliceReady);
    // Slice 4 was never started.
    EXPECT_EQ(slide->GetSliceStatus(4, 0), LxSlide::SliceNotValid);
    // The caching thread is gone: a later slice is read by the reader itself.
    EXPECT_EQ(ReadXY(*slide, 7, 0, instance->SliceBytes()), instance->Expected(7, 0));
    // The reader's own read is the only driver read of slice 7.
    EXPECT_EQ(instance->ReadCount(7, 0), 1);
}

TEST_F(LxSlideTest, CancelledWhileCountingKeepsTheHistogramOfWhatWasCounted)
{
    const int X = 8, Y = 8, Z = 10;
    LxSliceDecodePool::Instance().SetWorkerCount(1); // slices are then counted in order
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), Lxuint16Type);
    boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
    // Cancels once the histogram pass has counted slice 3.
    CancelAfterCounting canceller(*slide, 3);
    ASSERT_EQ(slide->Init(instance).GetCode(), 0);
    ASSERT_EQ(slide->InitCache().GetCode(), 0);
    ASSERT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
    slide->CancelCaching();
    LxHistogram histogram;
    ASSERT_TRUE(slide->GetHistogram(0, histogram));
    // 4 · 8 · 8 = 256 pixels were counted before the cancel.
    EXPECT_EQ(Counted(histogram), std::uint64_t(4 * X * Y)); // slices 0 to 3
    // The cancel stops the counting but not the caching: the last slice still becomes ready.
    EXPECT_EQ(slide->GetSliceStatus(Z - 1, 0), LxSlide::SliceReady);
}

TEST_F(LxSlideTest, StatisticsAndHistogramsAfterCaching)
{
    struct Case
    {
        LxTypesEnum type;
        double slope, intercept;
        int bins;
    };
    // Each case rescales a stored value v to v · slope + intercept; bytes get 256 bins and 16-bit
    // values get 2048.
    const std::vector<Case> cases = {
        {Lxuint8Type, 1.0, 0.0, 256},
        {Lxuint16Type, 1.0, 0.0, 2048},
        {Lxuint16Type, 2.0, -1024.0, 2048},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " slope " << c.slope);
        const int X = 6, Y = 5, Z = 4;
        auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), c.type);
        instance->Properties().GetFormat().SetSlope(c.slope);
        instance->Properties().GetFormat().SetIntercept(c.intercept);
        auto slide = Open(instance);

        // Stored values: 1000·(z + 1) + 10·y + x (uint8: their low byte).
        double lo = 1e9, hi = -1e9, sum = 0;
        std::vector<long> stored;
        for (int z = 0; z < Z; ++z)
            for (int y = 0; y < Y; ++y)
                for (int x = 0; x < X; ++x)
                {
                    // For x = y = z = 0 the stored value is 1000; with slope 2 and intercept −1024
                    // it rescales to 976, and as a byte it keeps 1000 − 3 · 256 = 232.
                    long v = LxFakeDriverInstance::Value(x, y, z, 0, 0);
                    if (c.type == Lxuint8Type)
                        v &= 0xFF;
                    stored.push_back(v);
                    const double r = v * c.slope + c.intercept;
                    lo = std::min(lo, r);
                    hi = std::max(hi, r);
                    sum += r;
                }
        LxRasterStats stats;
        ASSERT_TRUE(slide->GetStatistics(0, stats));
        EXPECT_EQ(stats.Pixels(), X * Y * Z);
        EXPECT_DOUBLE_EQ(stats.Min(), lo);
        EXPECT_DOUBLE_EQ(stats.Max(), hi);
        EXPECT_DOUBLE_EQ(stats.Sum(), sum);

        LxHistogram histogram;
        ASSERT_TRUE(slide->GetHistogram(0, histogram));
        ASSERT_EQ(histogram.GetLevelCount(), c.bins);
        // Every value lies in the bin whose edges enclose it.
        std::vector<std::uint64_t> expected(std::size_t(c.bins), 0);
        for (long v : stored)
        {
            const double r = v * c.slope + c.intercept;
            // A value belongs to the last bin whose lower edge is at most the value, or to bin 0
            // when it lies below bin 1's edge.
            int bin = 0;
            while (bin + 1 < c.bins && histogram.GetLevel(bin + 1) <= r)
                ++bin;
            ++expected[std::size_t(bin)];
        }
        for (int i = 0; i < c.bins; ++i)
            ASSERT_EQ(histogram.GetValue(i), expected[std::size_t(i)]) << "bin " << i;
        if (c.type == Lxuint8Type)
        {
            // Byte levels are the values 0 to 255 themselves.
            EXPECT_DOUBLE_EQ(histogram.GetLevel(0), 0.0);
            EXPECT_DOUBLE_EQ(histogram.GetLevel(255), 255.0);
        }
        else
        {
            // For 16 bits the first bin starts at the rescaled minimum.
            EXPECT_DOUBLE_EQ(histogram.GetLevel(0), lo);
        }
    }
}

TEST_F(LxSlideTest, UniformImageStillGetsItsHistogram)
{
    // One pixel: minimum and maximum are the same value.
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(1, 1, 1, 1), Lxuint16Type);
    auto slide = Open(instance);
    LxHistogram histogram;
    ASSERT_TRUE(slide->GetHistogram(0, histogram));
    // The histogram still counts its single pixel.
    EXPECT_EQ(Counted(histogram), 1u);
}

// ---------------------------------------------------------------------------------------------
// Real files, many images, other processes

namespace
{
using Handlers = std::vector<boost::intrusive_ptr<LxImageHandler>>;

// Opens the files as one batch through the data master; the files of a series can come back as a
// single handler, so there need not be one handler per path.
Handlers OpenFiles(const std::vector<std::filesystem::path>& files)
{
    std::vector<wxString> paths;
    for (const auto& file : files)
        paths.push_back(LxPathText(file));
    Handlers handlers;
    LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr);
    return handlers;
}

/// Slice z of the image as a reader gets it; empty when the read fails.
std::vector<unsigned char> ReadImageSlice(const LxImageHandler& handler, int z, EOrientation orientation = XY)
{
    boost::intrusive_ptr<LxImageCache> cache;
    boost::intrusive_ptr<const LxStatistics> statistics;
    if (!handler.ReadPlane(orientation, LxTuple4D<int>(0, 0, z, 0), cache, statistics, nullptr, nullptr, false))
        return {};
    const auto* bytes = static_cast<const unsigned char*>(cache->GetRawDataPtr());
    const LxTuple4D<int>& extent = cache->GetDimensionPX();
    // The byte count is width · height · channels · voxel size of the plane the handler answers.
    const std::size_t size = std::size_t(extent.x) * extent.y * cache->GetFormat().GetChannelCount() *
                             cache->GetFormat().GetVoxelSize();
    return std::vector<unsigned char>(bytes, bytes + size);
}

/// The 16-bit pixels of a one-frame file as DCMTK decodes them.
std::vector<unsigned char> DecodedByDcmtk(const std::filesystem::path& file)
{
    DcmFileFormat format;
    const Uint16* pixels = nullptr;
    unsigned long count = 0;
    // Choosing explicit little endian decompresses encapsulated pixel data, so the comparison is
    // with DCMTK's own decode; any failure gives an empty vector.
    if (format.loadFile(file.c_str()).bad() ||
        format.getDataset()->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad() ||
        format.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels, &count).bad() || pixels == nullptr)
        return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    // The count is in 16-bit words, so the byte count is twice that.
    return std::vector<unsigned char>(bytes, bytes + count * 2);
}

/// Spoils the first fragment of an encapsulated file so that its decoder refuses it
/// (an RLE header announcing more segments than there can be); its length stays.
void DamageFirstFragment(const std::filesystem::path& file)
{
    DcmFileFormat format;
    ASSERT_TRUE(format.loadFile(file.c_str()).good());
    DcmDataset* dataset = format.getDataset();
    const E_TransferSyntax syntax = dataset->getOriginalXfer();
    DcmElement* element = nullptr;
    ASSERT_TRUE(dataset->findAndGetElement(DCM_PixelData, element).good());
    DcmPixelSequence* sequence = nullptr;
    ASSERT_TRUE(static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(syntax, nullptr, sequence).good());
    DcmPixelItem* item = nullptr;
    Uint8* bytes = nullptr;
    // Item 0 of an encapsulated pixel sequence is the offset table, so item 1 is the first
    // fragment.
    ASSERT_TRUE(sequence->getItem(item, 1).good() && item->getUint8Array(bytes).good() && bytes != nullptr);
    std::memset(bytes, 0x7F, 4);
    // Saved in its original transfer syntax, so the fragment stays encapsulated.
    ASSERT_TRUE(format.saveFile(file.c_str(), syntax).good());
}

// Counts the entries of a folder; for /proc/self/fd these are the descriptors this process has
// open.
std::size_t Entries(const char* folder)
{
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder),
                                     std::filesystem::directory_iterator()));
}

/// Threads of this process that go by `name`.
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string comm;
        // Each thread of this process has its name in its comm file; the name must match in full.
        std::getline(std::ifstream(task.path() / "comm"), comm);
        count += comm == name ? 1 : 0;
    }
    return count;
}

// Reads `size` bytes starting at `offset`, where a slice sits in the cache file.
std::vector<unsigned char> FileBytes(const std::filesystem::path& file, std::uint64_t offset, std::size_t size)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(std::streamoff(offset));
    std::vector<unsigned char> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    return bytes;
}

/// Opens `count` one-slice images of their own series (as a folder of radiographs
/// gives them), reads each and waits for their caches; the first thing that went
/// wrong, or nothing.
std::string OpenAndReadManyImages(const std::filesystem::path& folder, int count)
{
    std::vector<std::filesystem::path> files;
    LxTestPixelFormat format;
    for (int i = 0; i < count; ++i)
    {
        LxTestDicom file;
        file.Set(DCM_Modality, "CR");
        // The pixel value 16 · i + 10 · y + x gives each image its own values.
        file.SetPixels(format, [i](int, int x, int y, int) { return 16L * i + 10L * y + x; });
        files.push_back(folder / "images" / ("CR" + std::to_string(i)));
        file.Save(files.back());
    }
    const Handlers handlers = OpenFiles(files);
    // Each image is a series of its own, so every file must give one handler.
    if (handlers.size() != files.size())
        return "opened " + std::to_string(handlers.size()) + " images of " + std::to_string(files.size());
    for (const auto& handler : handlers)
    {
        const std::string name = LxPath(handler->GetSliceURI(0, 0)).GetFile().utf8_string();
        // The handlers need not come back in file order, so the image's number is read from the
        // name, after the "CR" prefix.
        const int i = std::atoi(name.c_str() + 2);
        const std::vector<unsigned char> slice = ReadImageSlice(*handler, 0);
        std::vector<std::uint16_t> expected;
        for (int y = 0; y < format.rows; ++y)
            for (int x = 0; x < format.columns; ++x)
                expected.push_back(std::uint16_t(16 * i + 10 * y + x));
        if (slice.size() != expected.size() * 2 || std::memcmp(slice.data(), expected.data(), slice.size()) != 0)
            return "image " + name + " reads wrong";
    }
    for (const auto& handler : handlers)
    {
        const std::string name = LxPath(handler->GetSliceURI(0, 0)).GetFile().utf8_string();
        // Every image must have its own cache, and each gets up to 120 seconds to finish it.
        if (!handler->IsHistogramAvailable())
            return "image " + name + " has no cache file";
        if (!LxWaitUntil([&] { return handler->IsHistogramReady(0); }, 120000))
            return "image " + name + " was never cached";
    }
    const std::size_t descriptors = Entries("/proc/self/fd");
    // With everything cached, at most 64 descriptors may be open, far fewer than one per image.
    if (descriptors > 64)
        return std::to_string(descriptors) + " descriptors open with every image cached";
    return {};
}
} // namespace

TEST_F(LxSlideTest, ThousandImagesOpenAndReadUnderTheUsualDescriptorLimit)
{
    // In a process of its own, so that the limit binds nothing else.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the child as a fresh run of this test, and the child caps its soft
    // descriptor limit at 1024, below the 1100 images it opens; std::_Exit runs no destructors, so
    // the child removes the folder's parent itself and reports any failure on stderr with exit
    // code 1.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
            setrlimit(RLIMIT_NOFILE, &limit);
            const std::string failure = OpenAndReadManyImages(m_folder.Path(), 1100);
            std::error_code error;
            std::filesystem::remove_all(m_folder.Path().parent_path(), error);
            std::fputs(failure.c_str(), stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LxSlideTest, CleanCacheOfAnotherProcessDeletesOnlyFilesNoLiveSlideHolds)
{
    // The other processes start afresh and find the folder through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const kSharedFolder = "VELMORA_TEST_SLIDE_FOLDER";
    // A child finds the variable set by the parent and uses that folder; the parent uses its own
    // fixture folder and sets the variable for the children it starts.
    const bool inChild = std::getenv(kSharedFolder) != nullptr;
    const std::filesystem::path folder = inChild ? std::filesystem::path(std::getenv(kSharedFolder)) : m_folder.Path();
    setenv(kSharedFolder, folder.c_str(), 1);
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(4, 4, 2, 1), Lxuint8Type);
    // Removes the child's own fixture folder, not the shared one, and exits at once, so nothing in
    // the child is destroyed normally and its slide is never closed.
    const auto leaveChild = [&](bool ok) {
        std::error_code error;
        std::filesystem::remove_all(m_folder.Path().parent_path(), error);
        std::_Exit(ok ? 0 : 1);
    };

    // A process that ends without closing its slide leaves its file behind.
    EXPECT_EXIT(
        {
            LxOptions::Instance()->SetTempDir(LxPathText(folder));
            boost::intrusive_ptr<TestSlide> slide = TestSlide::Create();
            const bool opened = slide->Init(instance).GetCode() == 0 && slide->InitCache().GetCode() == 0 &&
                                LxWaitUntil([&] { return slide->IsHistogramReady(0); });
            leaveChild(opened);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::filesystem::path> left;
    boost::intrusive_ptr<TestSlide> live;
    // Children skip this block: only the parent checks the one file the first child left, adds two
    // files and opens a live slide.
    if (!inChild)
    {
        left = CacheFiles();
        ASSERT_EQ(left.size(), 1u);
        std::ofstream(folder / "stale.qorbin") << "left by a process that ended";
        std::ofstream(folder / "other.txt") << "not a cache file";
        live = Open(instance);
        ASSERT_TRUE(live->IsCacheValid());
    }

    // The second child, a process of its own, cleans the shared folder while the parent holds its
    // live slide.
    EXPECT_EXIT(
        {
            LxOptions::Instance()->SetTempDir(LxPathText(folder));
            LxSlide::CleanCache();
            leaveChild(true);
        },
        ::testing::ExitedWithCode(0), "");
    // Cleared so that later tests in this process do not take themselves for children.
    unsetenv(kSharedFolder);
    const std::filesystem::path liveFile(live->GetCachePath().utf8_string());
    EXPECT_TRUE(std::filesystem::exists(liveFile));
    // The file of the ended child is gone like the stale one, while other.txt and the live file
    // stay and the live slide still reads.
    EXPECT_FALSE(std::filesystem::exists(left[0]));
    EXPECT_FALSE(std::filesystem::exists(folder / "stale.qorbin"));
    EXPECT_TRUE(std::filesystem::exists(folder / "other.txt"));
    EXPECT_EQ(ReadXY(*live, 1, 0, instance->SliceBytes()), instance->Expected(1, 0));
}

TEST_F(LxSlideTest, WithoutCacheFileColourImagesComeFromTheDriversConversion)
{
    struct Case
    {
        const char* name;
        std::function<void(LxTestDicom&)> make;
    };
    const std::vector<Case> cases = {
        {"palette",
         [](LxTestDicom& file) {
             LxTestPixelFormat format;
             format.bitsAllocated = 8;
             file.SetPixels(format, [](int, int x, int y, int) { return long(4 * y + x) % 4; });
             LxTestPalette palette;
             palette.entries = 4;
             palette.tables[0] = {0x1011, 0x2022, 0x3033, 0x4044};
             palette.tables[1] = {0x5055, 0x6066, 0x7077, 0x8088};
             palette.tables[2] = {0x9099, 0xA0AA, 0xB0BB, 0xC0CC};
             LxTestSetPalette(file, palette);
         }},
        {"ybr-full",
         [](LxTestDicom& file) {
             LxTestPixelFormat format;
             format.bitsAllocated = 8;
             format.samplesPerPixel = 3;
             format.photometric = "YBR_FULL";
             file.SetPixels(format, [](int, int x, int y, int s) { return long(40 * s + 20 * y + 10 * x) % 256; });
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestDicom file;
        c.make(file);
        const std::filesystem::path path = m_folder / c.name;
        file.Save(path);

        // Opened first with a cache, whose bytes define what the slice must be.
        const Handlers cached = OpenFiles({path});
        ASSERT_EQ(cached.size(), 1u);
        ASSERT_TRUE(LxWaitUntil([&] { return cached[0]->IsHistogramReady(0); }));
        const std::vector<unsigned char> expected = ReadImageSlice(*cached[0], 0);
        ASSERT_FALSE(expected.empty());

        // Then opened with no temporary folder: the second handler has no cache, yet its slice
        // must equal the cached one byte for byte, and a side plane must still read.
        ASSERT_TRUE(LxOptions::Instance()->SetTempDir(wxString()));
        const Handlers uncached = OpenFiles({path});
        ASSERT_EQ(uncached.size(), 1u);
        EXPECT_FALSE(uncached[0]->IsHistogramAvailable());
        EXPECT_EQ(ReadImageSlice(*uncached[0], 0), expected);
        EXPECT_FALSE(ReadImageSlice(*uncached[0], 0, XZ).empty());
        // The folder is put back for the next case.
        ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path())));
    }
}

// ---------------------------------------------------------------------------------------------
// Reader and caching thread

TEST_F(LxSlideTest, HistogramWaitsForTheSliceAReaderIsCaching)
{
    const int X = 8, Y = 8, Z = 6;
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, 1), Lxuint16Type);
    instance->HoldSlice(0, 0); // the caching thread waits on its first slice
    instance->HoldSlice(3, 0); // and the reader on the slice it claimed
    auto slide = Open(instance, false);
    std::future<std::vector<unsigned char>> reader;
    const OpenGatesOnExit gates{instance.get()};
    ASSERT_TRUE(instance->WaitForRead(0, 0));
    reader = std::async(std::launch::async, [&] { return ReadXY(*slide, 3, 0, instance->SliceBytes()); });
    ASSERT_TRUE(instance->WaitForRead(3, 0));
    instance->ReleaseSlice(0, 0);
    // Every slice but 3 becomes ready: the thread went past the slice the reader claimed.
    ASSERT_TRUE(LxWaitUntil([&] {
        for (int z : {0, 1, 2, 4, 5})
            if (slide->GetSliceStatus(z, 0) != LxSlide::SliceReady)
                return false;
        return true;
    }));
    // The caching thread has passed slice 3 while the reader still decodes it.
    EXPECT_FALSE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }, 1000));
    // The histogram was not ready within a second while the reader decoded slice 3; once released,
    // it counts all 8 · 8 · 6 = 384 pixels.
    instance->ReleaseSlice(3, 0);
    EXPECT_EQ(reader.get(), instance->Expected(3, 0));
    ASSERT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
    LxHistogram histogram;
    ASSERT_TRUE(slide->GetHistogram(0, histogram));
    EXPECT_EQ(Counted(histogram), std::uint64_t(X * Y * Z));
    LxRasterStats stats;
    ASSERT_TRUE(slide->GetStatistics(0, stats));
    EXPECT_EQ(stats.Pixels(), X * Y * Z);
    // Slice 3 was decoded once, by the reader.
    EXPECT_EQ(instance->ReadCount(3, 0), 1);
}

// ---------------------------------------------------------------------------------------------
// The decode pool

TEST_F(LxSlideTest, EverySliceIsDecodedOnceAtItsPlaceWithOneOrEightWorkers)
{
    // For each worker count every slice is read once and sits at bytes · (z + t · Z), and the
    // histogram counts 16 · 8 · 40 · 2 = 10240 pixels.
    const int X = 16, Y = 8, Z = 40, T = 2;
    for (unsigned workers : {1u, 8u})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        // Set before the slide opens, so its caching runs with that many workers.
        LxSliceDecodePool::Instance().SetWorkerCount(workers);
        auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(X, Y, Z, T), Lxuint16Type);
        auto slide = Open(instance);
        const std::filesystem::path file(slide->GetCachePath().utf8_string());
        const std::size_t bytes = instance->SliceBytes();
        for (int t = 0; t < T; ++t)
            for (int z = 0; z < Z; ++z)
            {
                SCOPED_TRACE(testing::Message() << "slice " << z << ", " << t);
                EXPECT_EQ(slide->GetSliceStatus(z, t), LxSlide::SliceReady);
                EXPECT_EQ(instance->ReadCount(z, t), 1);
                EXPECT_EQ(FileBytes(file, std::uint64_t(bytes) * (z + t * Z), bytes), instance->Expected(z, t));
            }
        LxHistogram histogram;
        ASSERT_TRUE(slide->GetHistogram(0, histogram));
        EXPECT_EQ(Counted(histogram), std::uint64_t(X) * Y * Z * T);
    }
}

TEST_F(LxSlideTest, SlicesEqualTheirDecodedFilesWithOneOrEightWorkers)
{
    for (const LxTestLosslessSyntax& syntax : LxTestLosslessSyntaxes())
    {
        LxTestSeries series;
        series.slices = 12;
        series.format.columns = 32;
        series.format.rows = 24;
        // Each lossless syntax gets its 12-slice series written once and opened once per worker
        // count.
        const auto files = LxWriteTestSeries(m_folder / syntax.name, series, syntax.Options());
        for (unsigned workers : {1u, 8u})
        {
            SCOPED_TRACE(testing::Message() << syntax.name << ", " << workers << " workers");
            LxSliceDecodePool::Instance().SetWorkerCount(workers);
            const Handlers handlers = OpenFiles(files);
            // The twelve files form one image.
            ASSERT_EQ(handlers.size(), 1u);
            ASSERT_TRUE(LxWaitUntil([&] { return handlers[0]->IsHistogramReady(0); }));
            for (int z = 0; z < series.slices; ++z)
                EXPECT_EQ(ReadImageSlice(*handlers[0], z), DecodedByDcmtk(files[std::size_t(z)])) << "slice " << z;
        }
    }
}

TEST_F(LxSlideTest, ReaderGetsItsSliceWhileThePoolIsBusy)
{
    LxSliceDecodePool::Instance().SetWorkerCount(8);
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 60, 1), Lxuint16Type);
    for (int z = 1; z <= 8; ++z)
        instance->HoldSlice(z, 0); // every worker waits on one
    auto slide = Open(instance, false);
    std::future<std::vector<unsigned char>> reader;
    const OpenGatesOnExit gates{instance.get()};
    // Slices 1 to 8 each hold one of the eight workers, so slice 12 stays queued in the pool.
    for (int z = 1; z <= 8; ++z)
        ASSERT_TRUE(instance->WaitForRead(z, 0)) << z;

    // A slice still queued in the pool: the reader decodes it at once.
    EXPECT_EQ(ReadXY(*slide, 12, 0, instance->SliceBytes()), instance->Expected(12, 0));
    // A slice a worker decodes: the reader waits for it.
    reader = std::async(std::launch::async, [&] { return ReadXY(*slide, 5, 0, instance->SliceBytes()); });
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    instance->ReleaseSlice(5, 0);
    EXPECT_EQ(reader.get(), instance->Expected(5, 0));

    for (int z = 1; z <= 8; ++z)
        instance->ReleaseSlice(z, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));
    // Every slice, 12 included, was read once: the pool skips what a reader has already decoded.
    for (int z = 0; z < 60; ++z)
        EXPECT_EQ(instance->ReadCount(z, 0), 1) << z;
}

TEST_F(LxSlideTest, StartingCachingThreadLetsADecodingReaderGoFirstForAWhile)
{
    // A new thread often starts on the core of the thread that made it, and a
    // reader decoding there would wait a whole time slice for it.
    LxSliceDecodePool& pool = LxSliceDecodePool::Instance();
    pool.SetWorkerCount(2);
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 4, 1), Lxuint16Type);
    pool.EnterReader(); // a reader of another image, decoding
    auto slide = Open(instance, false);
    // While a reader is entered, the thread does not read slice 0 within 20 ms.
    EXPECT_FALSE(LxWaitUntil([&] { return instance->ReadCount(0, 0) > 0; }, 20));
    pool.LeaveReader();
    EXPECT_TRUE(LxWaitUntil([&] { return slide->IsHistogramReady(0); }));

    // A reader that goes on and on holds the caching back only so long.
    auto other = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 4, 1), Lxuint16Type);
    pool.EnterReader();
    auto second = Open(other, false);
    // A reader entered the whole time still lets caching finish within the wait.
    const bool cached = LxWaitUntil([&] { return second->IsHistogramReady(0); });
    pool.LeaveReader();
    EXPECT_TRUE(cached);
}

TEST_F(LxSlideTest, CancelDuringABusyPoolDropsWhatWaitsAndLeavesNoHalfSliceNorThread)
{
    const int Z = 60;
    LxSliceDecodePool::Instance().SetWorkerCount(8);
    auto instance = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, Z, 1), Lxuint16Type);
    for (int z = 1; z <= 8; ++z)
        instance->HoldSlice(z, 0);
    auto slide = Open(instance, false);
    const OpenGatesOnExit gates{instance.get()};
    for (int z = 1; z <= 8; ++z)
        ASSERT_TRUE(instance->WaitForRead(z, 0)) << z;

    slide->CancelBulkProcessing(); // drops the queued decodes before it returns
    for (int z = 1; z <= 8; ++z)
        instance->ReleaseSlice(z, 0);
    // CancelCaching comes after the held decodes have been released.
    slide->CancelCaching();

    const std::filesystem::path file(slide->GetCachePath().utf8_string());
    const std::size_t bytes = instance->SliceBytes();
    const std::vector<unsigned char> zeros(bytes, 0);
    for (int z = 0; z < Z; ++z)
    {
        SCOPED_TRACE(z);
        // Slice 0 and the eight held slices had started, and each finished whole and is ready; the
        // dropped ones were never read, stay not valid and read back as zeros from the reserved
        // file.
        const bool started = z <= 8;
        EXPECT_EQ(instance->ReadCount(z, 0), started ? 1 : 0);
        EXPECT_EQ(slide->GetSliceStatus(z, 0), started ? LxSlide::SliceReady : LxSlide::SliceNotValid);
        EXPECT_EQ(FileBytes(file, std::uint64_t(bytes) * z, bytes), started ? instance->Expected(z, 0) : zeros);
    }
    // Neither a worker nor the caching thread is left.
    EXPECT_EQ(LxSliceDecodePool::Instance().GetThreadCount(), 0u);
    EXPECT_TRUE(LxWaitUntil([] { return ThreadsNamed("Slice Decoder") + ThreadsNamed("Caching Thread") == 0; }));
    // What the caching thread left, a reader still gets.
    EXPECT_EQ(ReadXY(*slide, 30, 0, bytes), instance->Expected(30, 0));
}

TEST_F(LxSlideTest, TwoSlidesShareOnePool)
{
    LxSliceDecodePool::Instance().SetWorkerCount(4);
    auto first = LxFakeDriverInstance::Create(LxTuple4D<int>(8, 8, 30, 1), Lxuint16Type);
    auto second = LxFakeDriverInstance::Create(LxTuple4D<int>(6, 4, 30, 1), Lxuint8Type);
    first->HoldSlice(2, 0);
    second->HoldSlice(2, 0);
    auto a = Open(first, false);
    auto b = Open(second, false);
    const OpenGatesOnExit gates{first.get(), second.get()};
    ASSERT_TRUE(first->WaitForRead(2, 0));
    ASSERT_TRUE(second->WaitForRead(2, 0));
    // Four workers, whatever the number of slides.
    EXPECT_EQ(LxSliceDecodePool::Instance().GetThreadCount(), 4u);
    // (Threads of slides closed before may still be on their way out.)
    EXPECT_TRUE(LxWaitUntil([] { return ThreadsNamed("Slice Decoder") == 4 && ThreadsNamed("Caching Thread") == 2; }));
    first->ReleaseSlice(2, 0);
    second->ReleaseSlice(2, 0);
    ASSERT_TRUE(LxWaitUntil([&] { return a->IsHistogramReady(0) && b->IsHistogramReady(0); }));
    for (int z = 0; z < 30; ++z)
    {
        EXPECT_EQ(ReadXY(*a, z, 0, first->SliceBytes()), first->Expected(z, 0)) << z;
        EXPECT_EQ(ReadXY(*b, z, 0, second->SliceBytes()), second->Expected(z, 0)) << z;
    }
    // After both caches finish and the reads are done, the decoder threads end without any further
    // call.
    EXPECT_TRUE(LxWaitUntil([] { return ThreadsNamed("Slice Decoder") == 0; }));
}

TEST_F(LxSlideTest, FailingFileAmongGoodOnesFailsOnlyItsSlice)
{
    LxSliceDecodePool::Instance().SetWorkerCount(8);
    LxTestSeries series;
    series.slices = 10;
    series.format.columns = 16;
    series.format.rows = 16;
    LxTestSaveOptions options;
    options.syntax = EXS_RLELossless;
    // An RLE-compressed series of ten 16 × 16 slices.
    const auto files = LxWriteTestSeries(m_folder / "series", series, options);
    // Slice 6's file keeps its length, but its decoder refuses it.
    DamageFirstFragment(files[6]);
    LxCapturedLog log;
    const Handlers handlers = OpenFiles(files);
    ASSERT_EQ(handlers.size(), 1u);
    ASSERT_TRUE(LxWaitUntil([&] { return handlers[0]->IsHistogramReady(0); }));
    for (int z = 0; z < series.slices; ++z)
    {
        const std::vector<unsigned char> slice = ReadImageSlice(*handlers[0], z);
        // Only the read of slice 6 fails.
        if (z == 6)
            EXPECT_TRUE(slice.empty());
        else
            EXPECT_EQ(slice, DecodedByDcmtk(files[std::size_t(z)])) << "slice " << z;
    }
    const wxString name = LxPathText(files[6].filename());
    // One error line names the damaged file.
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, name), 1);
    LxRasterStats stats;
    ASSERT_TRUE(handlers[0]->GetStatistics(0, stats));
    // The statistics count the nine good slices: 9 · 16 · 16 = 2304 pixels.
    EXPECT_EQ(stats.Pixels(), 9 * 16 * 16);
}
