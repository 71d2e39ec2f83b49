#pragma once
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "LxDICOMFile.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLocale.h"
#include "LxTestLog.h"

/// The DICOM file at `path` as the data library opens it; null when it cannot be read.
inline std::unique_ptr<LxDICOMFile> LxOpenTestDicom(const std::filesystem::path& path)
{
    return std::unique_ptr<LxDICOMFile>(LxDICOMFile::OpenFile(LxPathText(path).wc_str()));
}

/// The folder of the real third-party test files (scripts/fetch-test-data.sh); empty when unset.
inline std::filesystem::path LxTestCorpus()
{
    const char* folder = std::getenv("VELMORA_TESTDATA");
    return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

#define LX_REQUIRE_CORPUS()                                                                                            \
    if (LxTestCorpus().empty() || !std::filesystem::is_directory(LxTestCorpus() / "pydicom"))                         \
    GTEST_SKIP() << "no test corpus: run scripts/fetch-test-data.sh and set VELMORA_TESTDATA"
