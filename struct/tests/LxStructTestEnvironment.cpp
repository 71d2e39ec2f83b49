/*
 * A global gtest environment that initializes the data library before any test runs and terminates
 * it after all tests.
 */
#include <gtest/gtest.h>

#include "LxDataLibrary.h"

namespace
{
class LxStructEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { LxDataInitialize(); }
    void TearDown() override { LxDataTerminate(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LxStructEnvironment);
} // namespace
