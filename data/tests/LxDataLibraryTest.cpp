#include "LxDataLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include "DCMTKUtils.h"
#include "LxDataTestSupport.h"

namespace
{
// Sets an environment variable for the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
} // namespace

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
    ScopedEnv dictionary("DCMDICTPATH", "/nonexistent/velmora-test.dic");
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
