#include "LxDataLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/resource.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include "DCMTKUtils.h"
#include "LxDataTestSupport.h"
#include "LxTestEnv.h"

TEST(LxDataLibrary, InitializeAndTerminateMayRepeat)
{
    LxDataTerminate();
    LxDataTerminate();
    LxDataInitialize();
    LxDataInitialize();
    EXPECT_EQ(DCMTKUtils::GetValueType(DCM_StudyDate), DCMTKUtils::VT_DATE);
    EXPECT_EQ(DCMTKUtils::GetValueType(DCM_StudyTime), DCMTKUtils::VT_TIME);

    LxCapturedLog log;
    EXPECT_TRUE(LxDataCheckDictionary());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(LxDataLibrary, AMissingDictionaryIsLogged)
{
    // The child process starts afresh, so DCMTK looks for its dictionary where
    // DCMDICTPATH says, and finds nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LxScopedEnv dictionary("DCMDICTPATH", "/nonexistent/velmora-test.dic");
    EXPECT_EXIT(
        {
            LxCapturedLog log;
            const bool loaded = LxDataCheckDictionary();
            const bool logged = log.Lines().size() == 1 && log.Lines()[0].type == LxLogger::LOG_ERROR &&
                                log.Lines()[0].text.Contains(L"dictionary");
            std::exit(!loaded && logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their allocators keep their own rules
TEST(LxDataLibrary, MemoryADecodeFreesServesTheNextOneWithoutPageFaults)
{
    // Like a worker decoding slice after slice: a compressed frame and a decoded
    // slice allocated, filled and freed, again and again on one thread.
    constexpr std::size_t kSizes[] = {3u << 20, 5u << 20};
    constexpr long kPages = long(kSizes[0] + kSizes[1]) / 4096;
    long laterFaults = -1;
    std::thread worker([&] {
        const auto faults = [] {
            rusage usage{};
            getrusage(RUSAGE_THREAD, &usage);
            return usage.ru_minflt;
        };
        long afterFirst = 0;
        for (int round = 0; round < 3; ++round)
        {
            std::unique_ptr<char[]> blocks[2];
            for (int i = 0; i < 2; ++i)
            {
                blocks[i].reset(new char[kSizes[i]]);
                std::memset(blocks[i].get(), round + 1, kSizes[i]);
            }
            if (round == 0)
                afterFirst = faults();
        }
        laterFaults = faults() - afterFirst;
    });
    worker.join();
    EXPECT_LT(laterFaults, kPages / 20) << "of " << kPages << " pages";
}
#endif
