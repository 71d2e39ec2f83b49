/*
 * Tests LxDataMaster::TryAndOpenFiles by writing DICOM series and damaged or foreign files into a
 * folder of each test's own, then opening them in LxOpenFiles mode (the given paths) or
 * LxOpenRelated mode (the whole series of a given file, found in its folder). The checks cover how
 * many image handlers come back, their slice counts and slice URIs, the log lines, the optional
 * refusal list, and what is left in the paths vector. That vector is in and out: in files mode,
 * paths that opened are taken out and refused ones stay in the order given, while related mode
 * leaves it as given. The fixture points the options' temp folder at the test folder before each
 * test and destroys the options singleton after it.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcvrul.h>

#include "LxDataMaster.h"
#include "LxDataTestSupport.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxOptions.h"
#include "LxPath.h"
#include "LxTestSeries.h"
#include "LxTestSpecialFiles.h"
#include "LxTestVolumes.h"

using namespace std::chrono_literals;

namespace
{
// Gives each test its own folder and fresh options, plus helpers that convert paths and open them.
class LxDataMasterTest : public ::testing::Test
{
protected:
    // m_folder is built as a member before SetUp runs, so its path is ready here; a failed assert
    // stops the test before any file is written.
    void SetUp() override { ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path()))); }
    // Destroying the singleton makes the next test's Instance() start from default options.
    void TearDown() override { LxOptions::Destroy(); }

    // Converts filesystem paths to wxString, keeping their order.
    static std::vector<wxString> Texts(const std::vector<std::filesystem::path>& files)
    {
        std::vector<wxString> paths;
        for (const auto& file : files)
            paths.push_back(LxPathText(file));
        return paths;
    }

    // Passes null for the fourth argument and checks that the returned count matches the handlers
    // filled; paths is taken by reference because the call edits it.
    std::vector<boost::intrusive_ptr<LxImageHandler>> Open(std::vector<wxString>& paths, LxOpenMode mode)
    {
        std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
        const int n = LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, mode, nullptr);
        EXPECT_EQ(n, static_cast<int>(handlers.size()));
        return handlers;
    }

    // The folder is named after the running test, so tests do not share files.
    LxTestFolder m_folder{LxTestName()};
};

// The z of the pixel dimension is the slice count of the image.
LxTuple4D<int> Extent(const LxImageHandler& handler)
{
    return handler.GetImageProperties()->GetDimensionPX();
}
} // namespace

// Slice 3 gets a different pixel spacing, so four files of one series split into a 3-slice and a
// 1-slice image, and every path is used up.
TEST_F(LxDataMasterTest, FilesThatDifferInSpacingBecomeTwoImagesOfOneSeries)
{
    LxTestSeries series;
    series.slices = 4;
    series.seriesUid = LxTestNewUid();
    // The edit callback is called for each slice with its index.
    series.edit = [](LxTestDicom& file, int slice) {
        if (slice == 3)
            file.Set(DCM_PixelSpacing, "0.7\\0.7");
    };
    auto paths = Texts(LxWriteTestSeries(m_folder.Path(), series));
    auto handlers = Open(paths, LxOpenFiles);
    ASSERT_EQ(handlers.size(), 2u);
    EXPECT_EQ(Extent(*handlers[0]).z, 3);
    EXPECT_EQ(Extent(*handlers[1]).z, 1);
    EXPECT_TRUE(paths.empty());
}

// The test expects "1.2.10" before "1.2.9", the order of the UIDs compared as plain text, where
// '1' comes before '9' at the fifth character.
TEST_F(LxDataMasterTest, SeriesComeInTheOrderOfTheirUids)
{
    std::vector<std::filesystem::path> files;
    for (const char* uid : {"1.2.9", "1.2.10"})
    {
        LxTestSeries series;
        series.slices = 2;
        series.seriesUid = uid;
        // The prefix tells the two series' files apart in the slice URIs.
        series.fileNamePrefix = std::string("S") + uid + "_";
        const auto written = LxWriteTestSeries(m_folder.Path(), series);
        files.insert(files.end(), written.begin(), written.end());
    }
    auto paths = Texts(files);
    auto handlers = Open(paths, LxOpenFiles);
    ASSERT_EQ(handlers.size(), 2u);
    EXPECT_TRUE(handlers[0]->GetSliceURI(0, 0).Contains(L"S1.2.10_"));
    EXPECT_TRUE(handlers[1]->GetSliceURI(0, 0).Contains(L"S1.2.9_"));
}

// A file no driver reads stays in the paths vector, while the DICOM slice is taken out.
TEST_F(LxDataMasterTest, PathsNoDriverTookStayInTheList)
{
    LxTestSeries series;
    series.slices = 1;
    const auto dicom = LxWriteTestSeries(m_folder.Path(), series);
    const auto text = m_folder / "notes.txt";
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(text) << "not DICOM";
    auto paths = Texts({dicom[0], text});
    auto handlers = Open(paths, LxOpenFiles);
    EXPECT_EQ(handlers.size(), 1u);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], LxPathText(text));
}

// From slice 7 alone, related mode must give all 20 slices of that series in written order, and
// not the 10 OTHER files in the same folder.
TEST_F(LxDataMasterTest, RelatedModeOpensTheWholeSeriesOfTheFolderOnly)
{
    LxTestSeries first;
    first.slices = 20;
    const auto firstFiles = LxWriteTestSeries(m_folder.Path(), first);
    LxTestSeries other;
    other.slices = 10;
    other.fileNamePrefix = "OTHER";
    LxWriteTestSeries(m_folder.Path(), other);

    std::vector<wxString> paths{LxPathText(firstFiles[7])};
    auto handlers = Open(paths, LxOpenRelated);
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_EQ(Extent(*handlers[0]).z, 20);
    // Related mode does not edit the list it was given.
    EXPECT_EQ(paths.size(), 1u); // left as it was
    for (int z = 0; z < 20; ++z)
        EXPECT_EQ(handlers[0]->GetSliceURI(z, 0), LxPathText(firstFiles[std::size_t(z)]));
}

// A copy of an image (one SOP Instance UID) is the same image: a one-slice
// series stays one slice, and the log names the copy that was skipped.
TEST_F(LxDataMasterTest, CopiesOfOneImageBecomeOneSliceAndTheSkippedCopyIsNamed)
{
    LxTestSeries series;
    series.slices = 1;
    const auto files = LxWriteTestSeries(m_folder.Path(), series);
    const auto copy = m_folder / "copy";
    std::filesystem::copy_file(files[0], copy);
    struct Case
    {
        const char* name;
        LxOpenMode mode;
        std::vector<wxString> paths;
        wxString skipped; // the path the log names
    };
    // In files mode the second of two equal paths or copies is the skipped one; in related mode
    // the folder's copy is skipped.
    const std::vector<Case> cases = {
        {"a copy under another name", LxOpenFiles, Texts({files[0], copy}), LxPathText(copy)},
        {"the copy first", LxOpenFiles, Texts({copy, files[0]}), LxPathText(files[0])},
        {"one path twice", LxOpenFiles, Texts({files[0], files[0]}), LxPathText(files[0])},
        {"the copy in the folder", LxOpenRelated, Texts({files[0]}), LxPathText(copy)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxCapturedLog log;
        std::vector<wxString> paths = c.paths;
        auto handlers = Open(paths, c.mode);
        ASSERT_EQ(handlers.size(), 1u);
        // One 4×3 slice: the copy adds no slice and no item.
        EXPECT_EQ(Extent(*handlers[0]), LxTuple4D<int>(4, 3, 1, 1));
        EXPECT_EQ(handlers[0]->GetImageItemCount(), 1);
        // Exactly one warning, so the copy is reported once.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"the same image"), 1);
        EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"Skipped \"" + c.skipped + L"\""));
        // Only files mode hands the skipped path back in the list.
        if (c.mode == LxOpenFiles)
        {
            EXPECT_EQ(paths, std::vector<wxString>{c.skipped});
        }
    }
    {
        // A spelling of its own does not add the folder's file a second time.
        std::filesystem::remove(copy);
        LxCapturedLog log;
        // The same file spelled "folder/./name" must be matched to its folder entry, not read as a
        // second image.
        std::vector<wxString> paths{LxPathText(m_folder.Path() / "." / files[0].filename())};
        auto handlers = Open(paths, LxOpenRelated);
        ASSERT_EQ(handlers.size(), 1u);
        EXPECT_EQ(Extent(*handlers[0]).z, 1);
        EXPECT_FALSE(log.Contains(L"the same image"));
    }
}

// Pixel data that no registered decoder reads (JPEG-LS) is refused at open,
// naming the file, in either mode; the rest of its series opens.
TEST_F(LxDataMasterTest, PixelDataWithoutADecoderIsRefusedAtOpenNamingTheFile)
{
    // Two readable slices plus a JPEG-LS file of the same series placed at z = 10, where a third
    // slice would be.
    LxTestSeries series;
    series.slices = 2;
    series.seriesUid = LxTestNewUid();
    const auto files = LxWriteTestSeries(m_folder.Path(), series);
    LxTestDicom jpegLs;
    jpegLs.Set(DCM_SeriesInstanceUID, series.seriesUid)
        .Set(DCM_ImagePositionPatient, "0\\0\\10")
        .Set(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0")
        .Set(DCM_PixelSpacing, "0.5\\0.5")
        .SetPixels({});
    // A short encapsulated fragment stands in for compressed pixel data.
    LxTestSetEncapsulatedPixels(jpegLs, EXS_JPEGLSLossless, {0xFF, 0xD8, 0xFF, 0xF7});
    const auto refused = m_folder / "jpegls";
    LxTestSaveOptions options;
    // Saved under the JPEG-LS transfer syntax, so the header declares it.
    options.syntax = EXS_JPEGLSLossless;
    jpegLs.Save(refused, options);

    for (LxOpenMode mode : {LxOpenFiles, LxOpenRelated})
    {
        SCOPED_TRACE(mode);
        LxCapturedLog log;
        // In related mode only the first good file is given, so the refused file is met in the
        // folder.
        auto paths = mode == LxOpenFiles ? Texts({files[0], refused, files[1]}) : Texts({files[0]});
        auto handlers = Open(paths, mode);
        ASSERT_EQ(handlers.size(), 1u);
        EXPECT_EQ(Extent(*handlers[0]).z, 2);
        EXPECT_TRUE(log.Any([&](const LxCapturedLog::Line& line) {
            return line.type == LxLogger::LOG_WARNING && line.text.Contains(LxPathText(refused)) &&
                   line.text.Contains(L"no decoder") && line.text.Contains(L"JPEG-LS");
        }));
        if (mode == LxOpenFiles)
        {
            // Only the refused file is left in the list.
            EXPECT_EQ(paths, Texts({refused}));
        }
    }
    // Alone it opens nothing.
    auto paths = Texts({refused});
    // Given alone, the refused file yields no handler.
    EXPECT_TRUE(Open(paths, LxOpenFiles).empty());
}

TEST_F(LxDataMasterTest, BadFilesAreSkippedWithALogLineAndNothingElseIsLost)
{
    // Enough files that several threads read them.
    LxTestSeries series;
    series.slices = 40;
    const auto files = LxWriteTestSeries(m_folder.Path(), series);
    // No Rows, no Series Instance UID, no Pixel Data, cut short, not DICOM at all.
    LxTestDicom noRows;
    // Each damaged file lacks one piece: Rows, the Series Instance UID, or Pixel Data.
    noRows.Set(DCM_SeriesInstanceUID, "1.2.3").SetPixels({}).Remove(DCM_Rows);
    noRows.Save(m_folder / "norows");
    LxTestDicom noUid;
    noUid.SetPixels({}).Remove(DCM_SeriesInstanceUID);
    noUid.Save(m_folder / "nouid");
    // Rows and Columns of the series, and no pixels.
    LxTestDicom noPixels;
    noPixels.Set(DCM_SeriesInstanceUID, "1.2.3").SetPixels({}).Remove(DCM_PixelData);
    noPixels.Save(m_folder / "nopixels");
    {
        std::ifstream in(files[0], std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the first half of a good file's bytes.
        bytes.resize(bytes.size() / 2);
        std::ofstream(m_folder / "truncated", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::ofstream(m_folder / "readme") << "a text file";

    for (LxOpenMode mode : {LxOpenFiles, LxOpenRelated})
    {
        SCOPED_TRACE(mode);
        LxCapturedLog log;
        // Level 3 lets trace-level skip lines reach the captured log; it is set back to 1 at the
        // end of the loop.
        LxLog::Instance()->SetTraceLevel(3);
        std::vector<wxString> paths;
        // Files mode gives every folder entry in directory order; related mode gives only the
        // third slice.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (mode == LxOpenFiles || entry.path() == files[2])
                paths.push_back(LxPathText(entry.path()));
        // Kept to work out which paths should be left over.
        const std::vector<wxString> given = paths;
        auto handlers = Open(paths, mode);
        ASSERT_EQ(handlers.size(), 1u);
        EXPECT_EQ(Extent(*handlers[0]).z, 40);
        for (int z = 0; z < 40; ++z)
            EXPECT_EQ(handlers[0]->GetSliceURI(z, 0), LxPathText(files[std::size_t(z)]));
        if (mode == LxOpenFiles)
        {
            // What was not opened stays, in the order given.
            std::vector<wxString> bad;
            // Expected leftovers are the given paths that are not series files, in the order
            // given.
            for (const wxString& path : given)
                if (std::find(files.begin(), files.end(), std::filesystem::path(path.utf8_string())) == files.end())
                    bad.push_back(path);
            EXPECT_EQ(paths, bad);
        }
        for (const char* bad : {"norows", "nouid", "nopixels", "truncated", "readme"})
        {
            const wxString name = LxPathText(m_folder / bad);
            EXPECT_TRUE(log.Any(
                                    [&](const LxCapturedLog::Line& line) { return line.text.Contains(name); }))
                << bad;
            if (mode == LxOpenFiles)
            {
                EXPECT_NE(std::find(paths.begin(), paths.end(), name), paths.end()) << bad;
            }
            // What the lines say is true: a damaged DICOM file is no file of another kind.
            EXPECT_EQ(log.Count(name + L"\": not a DICOM file"), bad == std::string("readme") ? 1 : 0) << bad;
        }
        // The half file gets a warning that names it.
        EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING,
                                 L"Cannot read the DICOM file \"" + LxPathText(m_folder / "truncated") + L"\""));
        LxLog::Instance()->SetTraceLevel(1);
    }
}

// A path that cannot be read is skipped with its cause, not as a file that is no DICOM.
TEST_F(LxDataMasterTest, PathsThatCannotBeReadAreSkippedWithTheirCause)
{
    std::ofstream(m_folder / "readme") << "a text file";
    // A link whose target does not exist, so it cannot be opened.
    std::filesystem::create_symlink(m_folder / "nowhere", m_folder / "dangling");
    struct Case
    {
        const char* name;
        const wchar_t* cause;
    };
    // "missing" is never created.
    for (const Case& c : std::vector<Case>{{"missing", L"no such file or folder"},
                                           {"dangling", L"no such file or folder"},
                                           {"readme", L"not a DICOM file"}})
    {
        SCOPED_TRACE(c.name);
        LxCapturedLog log;
        LxScopedTraceLevel level(3);
        const wxString path = LxPathText(m_folder / c.name);
        std::vector<wxString> paths{path};
        EXPECT_TRUE(Open(paths, LxOpenFiles).empty());
        EXPECT_TRUE(log.Contains(LxLogger::LOG_TRACE, L"Skipped \"" + path + L"\": " + c.cause));
        // For the two unreadable paths, "not a DICOM file" must not appear anywhere in the log.
        EXPECT_FALSE(c.cause != std::wstring(L"not a DICOM file") && log.Contains(L"not a DICOM file"));
    }
}

// A path that is no regular file was opened to see whether it is marked DICOM: a
// named pipe held the open until something wrote into it, given by name and met
// in the folder of a series opened whole.
TEST_F(LxDataMasterTest, PipesAndDevicesAreRefusedUnopenedWithTheirReason)
{
    LxTestSeries series;
    series.slices = 2;
    const auto files = LxWriteTestSeries(m_folder.Path(), series);
    // Creates special files in the folder; Paths() lists them.
    const LxTestSpecialFiles special(m_folder.Path());
    ASSERT_TRUE(special.Ok());
    struct Case
    {
        std::filesystem::path path;
        LxOpenMode mode;
    };
    std::vector<Case> cases;
    for (const std::filesystem::path& path : special.Paths())
        for (const LxOpenMode mode : {LxOpenFiles, LxOpenRelated})
            cases.push_back({path, mode});
    // Not in the related mode: that would read every file of /dev.
    cases.insert(cases.end(), {{"/dev/null", LxOpenFiles}, {"/dev/zero", LxOpenFiles}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.path << " in mode " << c.mode);
        LxCapturedLog log;
        LxScopedTraceLevel level(3);
        const wxString path = LxPathText(c.path);
        std::vector<wxString> paths{path};
        std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
        LxOpenRefusals refusals;
        // The open must return within 10 seconds; the fifth argument collects the refusals.
        EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
            LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, c.mode, nullptr, &refusals);
        })) << "a named pipe held the open";
        EXPECT_TRUE(handlers.empty());
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].path, path);
        // The refusal is only traced, not warned, so logged is false.
        EXPECT_EQ(refusals[0].reason, L"not a regular file");
        EXPECT_FALSE(refusals[0].logged);
        EXPECT_TRUE(log.Contains(LxLogger::LOG_TRACE, L"Skipped \"" + path + L"\": not a regular file"));
    }

    // The series opened whole from one of its files passes them over.
    std::vector<wxString> paths{LxPathText(files[0])};
    std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
    EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
        LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenRelated, nullptr);
    })) << "a named pipe held the open";
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_EQ(Extent(*handlers[0]).z, 2);
}

// Each given path that gives no image comes back with its reason, and whether
// the reader has shown it already as a warning; a path that opened has none.
TEST_F(LxDataMasterTest, EachRefusedPathComesBackWithItsReason)
{
    LxTestSeries series;
    series.slices = 1;
    const auto image = LxWriteTestSeries(m_folder.Path(), series)[0];
    // The half copy of a good file is written as "cut".
    const std::string bytes = LxReadFile(image);
    LxWriteFile(m_folder / "cut", bytes.substr(0, bytes.size() / 2));
    LxTestDicom noRows;
    noRows.SetPixels({}).Remove(DCM_Rows);
    noRows.Save(m_folder / "norows");
    LxWriteFile(m_folder / "readme", "a text file");
    struct Case
    {
        std::filesystem::path path;
        const wchar_t* reason;
        bool logged;
    };
    // Cases in the order given; the good image has an empty reason and so expects no refusal;
    // logged is true only for the two that are warned as damaged DICOM.
    const std::vector<Case> cases = {{m_folder / "missing", L"no such file or folder", false},
                                     {image, L"", false},
                                     {m_folder / "readme", L"not a DICOM file", false},
                                     {m_folder / "cut", L"it is damaged or cut short", true},
                                     {m_folder / "norows", L"no Rows or Columns", true}};
    std::vector<wxString> paths;
    for (const Case& c : cases)
        paths.push_back(LxPathText(c.path));
    std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
    LxOpenRefusals refusals;
    // Only the good image opens, so the count is 1.
    EXPECT_EQ(LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr, &refusals), 1);
    LxOpenRefusals expected;
    for (const Case& c : cases)
        if (*c.reason != 0)
            expected.push_back({LxPathText(c.path), c.reason, c.logged});
    ASSERT_EQ(refusals.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(refusals[i].path, expected[i].path);
        EXPECT_EQ(refusals[i].reason, expected[i].reason);
        EXPECT_EQ(refusals[i].logged, expected[i].logged);
    }
}

// A series opened from a file named another way than its folder lists it
// ("a/./b", "a//b") read that file a second time, and said twice why it was refused.
TEST_F(LxDataMasterTest, AFileGivenUnderAnotherSpellingIsReadOnceForItsSeries)
{
    LxTestSeries series;
    series.slices = 2;
    const auto files = LxWriteTestSeries(m_folder.Path(), series);
    const std::string bytes = LxReadFile(files[0]);
    LxWriteFile(m_folder / "cut", bytes.substr(0, bytes.size() / 2));
    const wxString folder = LxPathText(m_folder.Path());
    const wxString name = LxPathText(files[0].filename());
    // Two spellings of the folder that differ from how its listing names the files.
    for (const wxString& spelling : {folder + L"/./", folder + L"//"})
    {
        SCOPED_TRACE(spelling);
        LxCapturedLog log;
        std::vector<wxString> paths{spelling + L"cut"};
        LxOpenRefusals refusals;
        std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
        LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenRelated, nullptr, &refusals);
        EXPECT_TRUE(handlers.empty());
        // Exactly one warning, though the folder listing also holds "cut" under its plain
        // spelling.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"Cannot read the DICOM file"), 1);
        ASSERT_EQ(refusals.size(), 1u);
        // The refusal keeps the path as it was given.
        EXPECT_EQ(refusals[0].path, spelling + L"cut");
        EXPECT_TRUE(refusals[0].logged);

        // A good file under the same spelling then opens its whole two-slice series.
        paths = {spelling + name};
        handlers.clear();
        LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenRelated, nullptr);
        ASSERT_EQ(handlers.size(), 1u);
        EXPECT_EQ(Extent(*handlers[0]).z, 2);
    }
}

TEST_F(LxDataMasterTest, FolderOfSeveralSeriesSizesAndOrientations)
{
    // One series in three orientations and two sizes, and a second series: every
    // group of files that shares size, spacing and orientation is one image.
    const std::string uid = LxTestNewUid();
    struct Part
    {
        const char* prefix;
        LxTestGeometry geometry;
        int columns;
        int slices;
        std::string seriesUid;
    };
    // Four parts share one series UID; SECOND is written with an empty seriesUid and is expected
    // to be a series of its own.
    const std::vector<Part> parts = {
        {"AX", LxTestAxial(), 4, 6, uid},      {"SAG", LxTestSagittal(), 4, 5, uid},
        {"COR", LxTestCoronal(), 4, 4, uid},   {"BIG", LxTestAxial(), 8, 3, uid},
        {"SECOND", LxTestAxial(), 4, 2, ""},
    };
    std::vector<std::filesystem::path> files;
    for (const Part& part : parts)
    {
        LxTestSeries series;
        series.slices = part.slices;
        series.seriesUid = part.seriesUid;
        series.format.columns = part.columns;
        series.fileNamePrefix = part.prefix;
        const auto written = LxWriteTestVolume(m_folder.Path(), series, part.geometry);
        files.insert(files.end(), written.begin(), written.end());
    }
    for (LxOpenMode mode : {LxOpenFiles, LxOpenRelated})
    {
        SCOPED_TRACE(mode);
        // Files mode gets every file in shuffled order, so grouping cannot rely on the order
        // given; related mode gets the first axial file.
        std::vector<wxString> paths = mode == LxOpenFiles ? Texts(LxTestShuffled(files, 3))
                                                          : std::vector<wxString>{LxPathText(files[0])};
        auto handlers = Open(paths, mode);
        // Mode 4 opens only the series of the given file.
        ASSERT_EQ(handlers.size(), mode == LxOpenFiles ? 5u : 4u);
        std::vector<std::pair<wxString, int>> images;
        for (const auto& handler : handlers)
            images.emplace_back(LxPath(handler->GetSliceURI(0, 0)).GetFileName().BeforeFirst(L'0'),
                                Extent(*handler).z);
        // Sorted so the check does not depend on the order of the handlers.
        std::sort(images.begin(), images.end());
        std::vector<std::pair<wxString, int>> expected = {{L"AX", 6}, {L"BIG", 3}, {L"COR", 4}, {L"SAG", 5}};
        if (mode == LxOpenFiles)
            expected.emplace_back(L"SECOND", 2);
        EXPECT_EQ(images, expected);
    }
}

// An empty list and an unknown mode value (5) both open nothing, and the unknown mode leaves the
// list as given.
TEST_F(LxDataMasterTest, EmptyListOrUnknownModeOpensNothing)
{
    std::vector<wxString> paths;
    EXPECT_TRUE(Open(paths, LxOpenFiles).empty());
    LxTestSeries series;
    series.slices = 1;
    paths = Texts(LxWriteTestSeries(m_folder.Path(), series));
    EXPECT_TRUE(Open(paths, LxOpenMode(5)).empty());
    EXPECT_EQ(paths.size(), 1u);
}

// Samples per Pixel is what the colour model asks, else the file is refused at
// open, naming it; a value damaged into millions of channels allocates nothing.
TEST_F(LxDataMasterTest, SampleCountsTheColourModelDoesNotAllowAreRefusedAtOpen)
{
    struct Case
    {
        const char* name;
        std::string photometric;
        std::function<void(DcmDataset&)> samples;
    };
    // Builds a dataset edit that writes Samples per Pixel as a US value.
    const auto us = [](unsigned short n) { return [n](DcmDataset& d) { d.putAndInsertUint16(DCM_SamplesPerPixel, n); }; };
    const std::vector<Case> cases = {
        // A US attribute stored as UL.
        {"2^30 as UL", "MONOCHROME2",
         [](DcmDataset& d) {
             // A UL element for the same tag replaces the US one, since insert is called with
             // replace set to true.
             auto* element = new DcmUnsignedLong(DcmTag(DCM_SamplesPerPixel, EVR_UL));
             element->putUint32(1u << 30);
             d.insert(element, true);
         }},
        {"60000", "MONOCHROME2", us(60000)},
        {"two for monochrome", "MONOCHROME2", us(2)},
        {"three for palette colour", "PALETTE COLOR", us(3)},
        {"one for RGB", "RGB", us(1)},
        {"four for YBR_FULL", "YBR_FULL", us(4)},
        {"none for RGB", "RGB", [](DcmDataset& d) { d.findAndDeleteElement(DCM_SamplesPerPixel); }},
        {"five without a photometric interpretation", "", us(5)},
    };
    LxTestSeries good;
    good.slices = 2;
    std::vector<std::filesystem::path> files = LxWriteTestSeries(m_folder.Path(), good);
    std::vector<std::filesystem::path> bad;
    for (const Case& c : cases)
    {
        LxTestDicom dicom;
        dicom.SetPixels({});
        if (c.photometric.empty())
            dicom.Remove(DCM_PhotometricInterpretation);
        else
            dicom.Set(DCM_PhotometricInterpretation, c.photometric);
        // The dataset is edited directly, after the pixels are set.
        c.samples(dicom.Dataset());
        bad.push_back(m_folder / (std::string("bad ") + c.name));
        dicom.Save(bad.back());
    }
    files.insert(files.end(), bad.begin(), bad.end());

    LxCapturedLog log;
    auto paths = Texts(files);
    std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
    // Must not throw, even for the 2^30 channel count.
    ASSERT_NO_THROW(LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr));
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_EQ(Extent(*handlers[0]).z, 2);
    // Only the bad files are left, in the order they were written.
    EXPECT_EQ(paths, Texts(bad));
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(log.Any([&](const LxCapturedLog::Line& line) {
            return line.text.Contains(LxPathText(bad[i])) && line.text.Contains(L"Samples per Pixel");
        }));
    }
}

// Positions and spacings near the range of double are refused at open, naming the
// file; nothing is sized from them.
TEST_F(LxDataMasterTest, GeometryNearTheRangeOfDoubleIsRefusedAtOpen)
{
    struct Case
    {
        const char* name;
        DcmTagKey tag;
        const char* value;
    };
    const Case cases[] = {
        {"position 1e308", DCM_ImagePositionPatient, "0\\0\\1e308"},
        {"position -1e300", DCM_ImagePositionPatient, "-1e300\\0\\0"},
        {"spacing 1e-300", DCM_PixelSpacing, "1e-300\\0.5"},
        {"spacing 1e300", DCM_PixelSpacing, "0.5\\1e300"},
    };
    LxTestSeries good;
    good.slices = 2;
    // Each case gets its own subfolder; the good series is written into "good".
    std::vector<std::filesystem::path> files = LxWriteTestSeries(m_folder / "good", good);
    std::vector<std::filesystem::path> bad;
    for (const Case& c : cases)
    {
        LxTestSeries series;
        series.slices = 2;
        // Only slice 1 is damaged, so slice 0 of each case still opens alone: 1 + 4 handlers in
        // all.
        series.edit = [&c](LxTestDicom& file, int slice) {
            if (slice == 1)
                file.Set(c.tag, c.value);
        };
        const auto written = LxWriteTestSeries(m_folder / c.name, series);
        files.insert(files.end(), written.begin(), written.end());
        bad.push_back(written[1]);
    }

    LxCapturedLog log;
    auto paths = Texts(files);
    std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
    ASSERT_NO_THROW(LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr));
    // Only the damaged slices are left in the list.
    EXPECT_EQ(paths, Texts(bad));
    ASSERT_EQ(handlers.size(), 1u + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(log.Any([&](const LxCapturedLog::Line& line) {
            // The log line names the file and contains " lies ".
            return line.text.Contains(LxPathText(bad[i])) && line.text.Contains(L" lies ");
        }));
    }
}

TEST_F(LxDataMasterTest, HeadersThatDeclareMorePixelsThanTheFileHoldsAreRefusedNamingTheFile)
{
    // Every file holds 4 × 3 pixels of 16 bits per frame; the header says otherwise.
    struct Case
    {
        const char* name;
        std::function<void(LxTestDicom&)> header;
        bool opens;
    };
    // Builds a header edit that sets Number of Frames from text.
    const auto frames = [](const char* count) {
        return [count](LxTestDicom& dicom) { dicom.Set(DCM_NumberOfFrames, count); };
    };
    // A US attribute stored as UL.
    const auto asUL = [](const DcmTagKey& tag, Uint32 value) {
        return [tag, value](LxTestDicom& dicom) {
            auto* element = new DcmUnsignedLong(DcmTag(tag, EVR_UL));
            element->putUint32(value);
            dicom.Dataset().insert(element, true);
        };
    };
    const std::vector<Case> cases = {
        {"2147483647 frames", frames("2147483647"), false},
        {"99999999999 frames", frames("99999999999"), false},
        {"65536 frames", frames("65536"), false},
        {"rows 2^30", asUL(DCM_Rows, 1u << 30), false},
        {"columns 2^31 - 1", asUL(DCM_Columns, 0x7FFFFFFFu), false},
        // A short last frame is no reason to refuse the others.
        {"three frames, two held",
         [](LxTestDicom& dicom) {
             // Two frames are stored while three are declared.
             dicom.SetPixels({.frames = 2});
             dicom.Set(DCM_NumberOfFrames, "3");
         },
         true},
    };
    LxTestSeries good;
    good.slices = 2;
    std::vector<std::filesystem::path> files = LxWriteTestSeries(m_folder.Path(), good);
    std::vector<std::filesystem::path> refused;
    for (const Case& c : cases)
    {
        LxTestDicom dicom;
        dicom.SetPixels({});
        c.header(dicom);
        files.push_back(m_folder / c.name);
        dicom.Save(files.back());
        if (!c.opens)
            refused.push_back(files.back());
    }
    // Compressed: forty frames declared, one fragment stored.
    {
        LxTestDicom dicom;
        dicom.SetPixels({});
        const auto path = m_folder / "RLE 40 frames, one fragment";
        // Saved as RLE, then Number of Frames is rewritten to 40 with DCMTK and saved again under
        // the same syntax.
        dicom.Save(path, {.syntax = EXS_RLELossless});
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        ASSERT_TRUE(file.getDataset()->putAndInsertString(DCM_NumberOfFrames, "40").good());
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_RLELossless).good());
        files.push_back(path);
        refused.push_back(path);
    }

    LxCapturedLog log;
    auto paths = Texts(files);
    std::vector<boost::intrusive_ptr<LxImageHandler>> handlers;
    ASSERT_NO_THROW(LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr));
    // Two images open: the two-slice series and the three-frame file, which counts as 3 slices, so
    // 2 + 3.
    ASSERT_EQ(handlers.size(), 2u);
    EXPECT_EQ(Extent(*handlers[0]).z + Extent(*handlers[1]).z, 2 + 3);
    // Every refused file is left in the list, in the order written, and each gets a warning
    // containing "declares".
    EXPECT_EQ(paths, Texts(refused));
    for (const std::filesystem::path& path : refused)
    {
        SCOPED_TRACE(path.filename().string());
        EXPECT_TRUE(log.Any([&](const LxCapturedLog::Line& line) {
            return line.type == LxLogger::LOG_WARNING && line.text.Contains(LxPathText(path)) &&
                   line.text.Contains(L"declares");
        }));
    }
}
