/*
 * Checks LxSerieParser's two ways of gathering DICOM files: OpenSerie takes the files of one
 * folder sharing a series with a named file, OpenDir takes every DICOM file of a folder without
 * going into subfolders. The fixture writes a ten-entry folder mixing three series, odd
 * extensions, bad files and a subfolder, and records every progress call in m_progress. Progress
 * builds the calls expected from one pass over a folder, so each test can compare them whole.
 * Further tests cover files that must not be opened, names that are not UTF-8 and the parser's own
 * file list.
 */
#include "LxSerieParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LxDICOMFile.h"
#include "LxFileTools.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestFolders.h"
#include "LxTestProgress.h"
#include "LxTestSpecialFiles.h"

using namespace std::chrono_literals;

namespace
{
namespace fs = std::filesystem;

// The names of the parser's files, in its order.
std::vector<std::string> Names(const LxSerieParser& parser)
{
    std::vector<std::string> names;
    for (int i = 0; i < parser.GetFileCount(); ++i)
        names.push_back(fs::path(parser.GetFile(i)->GetPath().utf8_string()).filename().string());
    return names;
}

// The progress of a pass over `entries` entries after InitProgress(caption).
std::vector<wxString> Progress(const wchar_t* caption, int entries)
{
    // The 100 is the caption's range; after it, one current call follows for each entry whose
    // share rounds down above zero, so ten entries give 10, 20, up to 100, and three give 33, 66
    // and 100.
    std::vector<wxString> calls{wxString(L"init 100 ") + caption + L" 0"};
    // A folder with no entries gets no total, only the init and the stop.
    if (entries > 0)
        calls.push_back(L"total 7 100");
    for (int done = 1; done <= entries; ++done)
        if (const int percent = done * 100 / entries; percent != 0)
            calls.push_back(wxString::Format(L"current 7 %d", percent));
    calls.push_back(L"stop 7");
    return calls;
}

class LxSerieParserTest : public ::testing::Test
{
protected:
    // Ten entries: three series, most files without an extension, bad files
    // and a folder holding a file of the first series.
    void SetUp() override
    {
        auto series = [](const std::string& uid, int slices, const std::string& prefix) {
            LxTestSeries s = LxTestFiledSeries("P", "1", uid);
            s.slices = slices;
            s.fileNamePrefix = prefix;
            return s;
        };
        LxWriteTestSeries(m_mixed, series("1.1", 3, "a"));
        // The subfolder's file belongs to 1.1 but is never taken, showing neither call descends
        // into folders.
        LxWriteTestSeries(m_mixed / "sub", series("1.1", 1, "a9"));
        const auto b = LxWriteTestSeries(m_mixed, series("1.2", 2, "b"));
        // Renamed so one series mixes a name without extension and one ending in .dcm.
        fs::rename(b[1], m_mixed / "b0002.dcm");
        // An upper-case extension is taken like any other.
        fs::rename(LxWriteTestSeries(m_mixed, series("1.3", 1, "c"))[0], m_mixed / "c.DCM");
        LxWriteTestBadFiles(m_mixed);
    }

    LxTestFolder m_folder;
    const fs::path m_mixed = m_folder / "mixed";
    LxRecordedProgress m_progress;
};
} // namespace

TEST_F(LxSerieParserTest, OpenSerieTakesTheFilesOfOneSeriesInItsFolder)
{
    const auto parser = LxSerieParser::OpenSerie(LxPathText(m_mixed / "a0002").wc_str(), &m_progress);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(Names(*parser), (std::vector<std::string>{"a0001", "a0002", "a0003"}));
    // Opening from the middle file still gives all three in name order, and the progress counts
    // every entry of the folder, DICOM or not.
    EXPECT_EQ(m_progress.calls, Progress(L"Open Serie", 10));

    // A null progress is accepted and the files are gathered the same.
    const auto other = LxSerieParser::OpenSerie(LxPathText(m_mixed / "b0002.dcm").wc_str(), nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Names(*other), (std::vector<std::string>{"b0001", "b0002.dcm"}));
}

TEST_F(LxSerieParserTest, OpenSerieOfWhatIsNotDicomShowsNoProgress)
{
    for (const char* name : {"notes.txt", "truncated", "sub", "missing"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LxSerieParser::OpenSerie(LxPathText(m_mixed / name).wc_str(), &m_progress), nullptr);
    }
    EXPECT_EQ(LxSerieParser::OpenSerie(nullptr, &m_progress), nullptr);
    // When the named file itself can't be opened, no progress is started at all.
    EXPECT_TRUE(m_progress.calls.empty());
}

TEST_F(LxSerieParserTest, OpenDirTakesEveryDicomFileButNotSubfolders)
{
    const auto parser = LxSerieParser::OpenDir(LxPathText(m_mixed).wc_str(), &m_progress);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(Names(*parser), (std::vector<std::string>{"a0001", "a0002", "a0003", "b0001", "b0002.dcm", "c.DCM"}));
    EXPECT_EQ(m_progress.calls, Progress(L"Open Directory", 10));
}

// A named pipe would hold the open until something wrote into it; a device is
// not opened either. Each refused file of a folder comes back with its reason.
TEST_F(LxSerieParserTest, PipesAndDevicesAreRefusedUnopened)
{
    LxTestSpecialFiles special(m_mixed);
    ASSERT_TRUE(special.Ok());
    std::unique_ptr<LxSerieParser> folder;
    LxOpenRefusals refusals;
    // LxReturnsWithin fails the check if the open takes more than ten seconds, which a read from
    // the pipe would.
    EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
        folder = LxSerieParser::OpenDir(LxPathText(m_mixed).wc_str(), nullptr, &refusals);
    })) << "a named pipe held the open";
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Names(*folder), (std::vector<std::string>{"a0001", "a0002", "a0003", "b0001", "b0002.dcm", "c.DCM"}));
    std::vector<std::pair<std::string, wxString>> refused;
    for (const LxOpenRefusal& refusal : refusals)
        refused.emplace_back(fs::path(refusal.path.utf8_string()).filename().string(), refusal.reason);
    // Only the three bad files are listed with reasons; the pipe and devices are neither taken nor
    // listed.
    EXPECT_EQ(refused, (std::vector<std::pair<std::string, wxString>>{{"empty", L"not a DICOM file"},
                                                                      {"notes.txt", L"not a DICOM file"},
                                                                      {"truncated", L"it is damaged or cut short"}}));

    std::vector<fs::path> paths = special.Paths();
    // System devices are refused by OpenSerie as well as the test's own.
    paths.insert(paths.end(), {"/dev/null", "/dev/zero"});
    for (const fs::path& path : paths)
    {
        SCOPED_TRACE(path);
        bool opened = true;
        EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
            opened = LxSerieParser::OpenSerie(LxPathText(path).wc_str(), &m_progress) != nullptr;
        })) << "a named pipe held the open";
        EXPECT_FALSE(opened);
    }
    std::unique_ptr<LxSerieParser> series;
    EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
        series = LxSerieParser::OpenSerie(LxPathText(m_mixed / "a0001").wc_str(), nullptr);
    })) << "a named pipe held the open";
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(Names(*series), (std::vector<std::string>{"a0001", "a0002", "a0003"}));
}

TEST_F(LxSerieParserTest, OpenDirTakesFilesWhoseNamesAreNotUtf8)
{
    // Media written with Latin-1 names: "\xe9" is "é", no UTF-8.
    const fs::path folder = m_folder / "Patient \xe9";
    fs::create_directories(folder);
    fs::copy_file(m_mixed / "a0001", folder / "Bild \xe4");
    fs::copy_file(m_mixed / "b0001", folder / "b0001");
    const auto parser = LxSerieParser::OpenDir(LxPathText(folder).wc_str(), &m_progress);
    ASSERT_NE(parser, nullptr);
    ASSERT_EQ(parser->GetFileCount(), 2);
    EXPECT_EQ(parser->GetFile(0)->GetSeriesUID(), L"1.2");
    // The path converted back for the file system keeps the original Latin-1 bytes.
    EXPECT_EQ(LxFileTools::ToFileSystem(parser->GetFile(1)->GetPath()), (folder / "Bild \xe4").string());
    EXPECT_EQ(parser->GetFile(1)->GetSeriesUID(), L"1.1");
}

TEST_F(LxSerieParserTest, OpenDirWithoutDicomFilesGivesNothingAfterItsProgress)
{
    struct Case
    {
        const char* name;
        int entries;
    };
    LxWriteTestBadFiles(m_folder / "bad");
    fs::create_directories(m_folder / "empty");
    // Bad files alone still walk their three entries; an empty or missing folder shows only the
    // init and stop.
    for (const Case& c : {Case{"bad", 3}, Case{"empty", 0}, Case{"missing", 0}})
    {
        SCOPED_TRACE(c.name);
        m_progress.calls.clear();
        EXPECT_EQ(LxSerieParser::OpenDir(LxPathText(m_folder / c.name).wc_str(), &m_progress), nullptr);
        EXPECT_EQ(m_progress.calls, Progress(L"Open Directory", c.entries));
    }
}

TEST_F(LxSerieParserTest, OwnsWhatItHolds)
{
    LxSerieParser parser;
    EXPECT_EQ(parser.GetFileCount(), 0);
    parser.AddFile(LxDICOMFile::OpenFile(LxPathText(m_mixed / "a0001").wc_str()));
    // A null file is ignored, so the count stays at two.
    parser.AddFile(nullptr);
    parser.AddFile(LxDICOMFile::OpenFile(LxPathText(m_mixed / "c.DCM").wc_str()));
    EXPECT_EQ(Names(parser), (std::vector<std::string>{"a0001", "c.DCM"}));
    const LxSerieParser& constant = parser;
    EXPECT_EQ(constant.GetFile(1), parser.GetFile(1));
    // An index past the end or below zero gives null rather than failing.
    EXPECT_EQ(parser.GetFile(2), nullptr);
    EXPECT_EQ(parser.GetFile(-1), nullptr);
    parser.Clear();
    EXPECT_EQ(parser.GetFileCount(), 0);
}
