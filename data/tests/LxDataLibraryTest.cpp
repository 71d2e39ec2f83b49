#include "LxDataLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
