#include "LxExportThread.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LxAnnDistance.h"
#include "LxLogger.h"
#include "LxMetadataDisplay.h"
#include "LxProject.h"
#include "LxScreenShot.h"
#include "LxStructTestSupport.h"
#include "LxTestBitmap.h"
#include "LxTestDicom.h"
#include "LxTestDocument.h"
#include "LxTestFileFailure.h"
#include "LxTestFiles.h"
#include "LxTestLog.h"
#include "LxTestPermissions.h"
#include "LxTestProgress.h"
#include "LxTestSeries.h"
#include "ViewParams.h"

namespace fs = std::filesystem;

namespace
{
constexpr std::uint32_t kRunLimitMs = 60000;

/// The scratch folder, the slice caches and the project folder of a project
/// test, for the suite's plain tests (whose suite takes the class's name).
class Scene : public LxProjectTestBase
{
public:
    Scene() { SetUp(); }
    ~Scene() override { TearDown(); }
    using LxProjectTestBase::Open;
    const fs::path& Folder() const { return m_folder.Path(); }
    fs::path Out() const
    {
        const fs::path out = m_folder / "out";
        fs::create_directories(out);
        return out;
    }

private:
    void TestBody() override {}
};

/// An 8-bit grey image, one file, any number of frames: the renderer's 8-bit
/// path shows stored value v as grey v, so every exported pixel names its source.
fs::path WriteGrey(const fs::path& path, int columns, int rows, int frames,
                   const std::function<long(int frame, int x, int y)>& value)
{
    LxTestPixelFormat format;
    format.columns = columns;
    format.rows = rows;
    format.frames = frames;
    format.bitsAllocated = 8;
    LxTestDicom file;
    file.SetPixels(format, [&](int frame, int x, int y, int) { return value(frame, x, y); });
    file.Save(path);
    return path;
}

/// One flat 4 × 3 file per name ("a" gives a.dcm) in the scene's folder.
std::vector<fs::path> FlatFiles(const fs::path& folder, std::initializer_list<const char*> names)
{
    std::vector<fs::path> paths;
    for (const char* name : names)
        paths.push_back(WriteGrey(folder / (std::string(name) + ".dcm"), 4, 3, 1, [](int, int, int) { return 7; }));
    return paths;
}

bool IsGrey(const LxColor& c, long value)
{
    return std::abs(c.r - value) <= 1 && std::abs(c.g - value) <= 1 && std::abs(c.b - value) <= 1;
}

/// Starts the export of the document's project into `out`.
bool StartExport(LxExportThread& thread, LxTestDocument& document, const fs::path& out, ILxProgress* progress = nullptr)
{
    thread.SetDocument(&document);
    thread.SetFolder(LxPathText(out));
    thread.SetProgress(progress);
    return thread.Start();
}

/// Exports the document's project into `out` and waits for the end.
void Export(LxExportThread& thread, LxTestDocument& document, const fs::path& out, ILxProgress* progress = nullptr)
{
    ASSERT_TRUE(StartExport(thread, document, out, progress));
    ASSERT_TRUE(thread.Wait(kRunLimitMs));
}

/// Red as the measurement pen draws it over a grey image.
bool IsRed(const LxColor& c)
{
    return c.r > 200 && c.g < 80 && c.b < 80;
}

bool AnyPixel(const LxTestBitmap& bmp, const std::function<bool(const LxColor&)>& pred, int left = 0, int top = 0,
              int right = -1, int bottom = -1)
{
    right = right < 0 ? bmp.Width() : right;
    bottom = bottom < 0 ? bmp.Height() : bottom;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (pred(bmp.Pixel(x, y)))
                return true;
    return false;
}

/// A distance across the slice of the item, from world (x0, y0) to (x1, y1) mm.
boost::intrusive_ptr<LxAnnDistance> Distance(const LxProject& project, int item, double z, double x0, double y0,
                                             double x1, double y1)
{
    auto distance = LxAnnDistance::New();
    distance->SetData(LxTuple4D<double>(x0, y0, z, 0), LxTuple4D<double>(x1, y1, z, 0));
    distance->SetSlice(project.GetImageItemId(item).wc_str());
    distance->SetSliceOrientation(XY);
    return distance;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Names

TEST(LxExportThread, OutputNamesComeFromTheFileAndRepeatsAreNumbered)
{
    struct Case
    {
        const wchar_t* item;
        const wchar_t* expected; // empty: no name, the item is skipped
    };
    // One export: the names taken so far decide the numbers.
    const Case cases[] = {
        {L"/data/a.dcm", L"/out/a.bmp"},
        {L"/data/b", L"/out/b.bmp"},
        {L"/other/a.dcm", L"/out/a_2.bmp"},
        {L"/data/a", L"/out/a_3.bmp"},
        {L"/data/a_2.dcm", L"/out/a_2_2.bmp"},
        {L"/data/scan.BMP.dcm", L"/out/scan.BMP"},
        {L"/data/scan.bmp.dcm", L"/out/scan.bmp"}, // file names differ in case
        {L"/data/scan.bmp", L"/out/scan_2.bmp"},
        {L"/data/Series 1.2 CT", L"/out/Series 1.2 CT.bmp"},
        {L"/data/.hidden", L"/out/.hidden.bmp"},
        {L"/", L""},
        {L"", L""},
    };
    std::set<wxString> taken;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.item).utf8_string());
        EXPECT_EQ(LxExportThread::MakeOutputPath(L"/out", c.item, taken), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

TEST(LxExportThread, ThreeFilesGiveThreeBitmapsOfTheirImages)
{
    Scene scene;
    struct File
    {
        const char* name;
        int columns;
        int rows;
    };
    // Rows of 15, 18 and 21 bytes: padded by 1, 2 and 3.
    const File files[] = {{"a", 5, 3}, {"b", 6, 4}, {"c", 7, 2}};
    std::vector<fs::path> paths;
    for (int k = 0; k < 3; ++k)
        paths.push_back(WriteGrey(scene.Folder() / (std::string(files[k].name) + ".dcm"), files[k].columns,
                                  files[k].rows, 1, [k](int, int x, int y) { return 100 * k + 10 * y + x; }));
    LxTestDocument document;
    document.SetProject(scene.Open(paths));
    ASSERT_TRUE(document.GetProject());
    document.GetViewSettings().SetShowMetadata(false);
    LxCapturedLog log;
    LxRecordedProgress progress;
    LxExportThread thread;
    Export(thread, document, scene.Out(), &progress);

    EXPECT_EQ(LxFileNames(scene.Out()), (std::set<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(files[k].name);
        const LxTestBitmap bmp(scene.Out() / (std::string(files[k].name) + ".bmp"));
        LxExpectBitmapHeader(bmp, files[k].columns, files[k].rows);
        if (bmp.Width() != files[k].columns || bmp.Height() != files[k].rows)
            continue;
        for (int y = 0; y < files[k].rows; ++y)
            for (int x = 0; x < files[k].columns; ++x)
                EXPECT_TRUE(IsGrey(bmp.Pixel(x, y), 100 * k + 10 * y + x)) << x << "," << y;
    }
    EXPECT_EQ(progress.calls, (std::vector<wxString>{L"init 3 Export -1", L"current 7 0", L"current 7 1",
                                                      L"current 7 2", L"stop 7"}));
    EXPECT_EQ(log.Count(LxLogger::LOG_USER_MESSAGE, L"Image export is done!"), 1);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 0);
}

// The frames of one file share its name: each keeps a bitmap of its own, numbered in frame order.
TEST(LxExportThread, EveryFrameOfAMultiFrameFileGetsItsOwnBitmap)
{
    Scene scene;
    constexpr int kFrames = 10;
    const fs::path file = WriteGrey(scene.Folder() / "cine.dcm", 4, 3, kFrames,
                                    [](int frame, int x, int y) { return 20 * frame + 10 * y + x; });
    LxTestDocument document;
    document.SetProject(scene.Open({file}));
    ASSERT_TRUE(document.GetProject());
    ASSERT_EQ(document.GetProject()->GetImageItemCount(), kFrames);
    document.GetViewSettings().SetShowMetadata(false);
    LxExportThread thread;
    Export(thread, document, scene.Out());

    EXPECT_EQ(LxFileNames(scene.Out()).size(), std::size_t(kFrames));
    for (int frame = 0; frame < kFrames; ++frame)
    {
        const std::string name = frame == 0 ? "cine.bmp" : "cine_" + std::to_string(frame + 1) + ".bmp";
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(scene.Out() / name));
        const LxTestBitmap bmp(scene.Out() / name);
        LxExpectBitmapHeader(bmp, 4, 3);
        EXPECT_TRUE(IsGrey(bmp.Pixel(0, 0), 20 * frame));
        EXPECT_TRUE(IsGrey(bmp.Pixel(3, 2), 20 * frame + 23));
    }
}

// Hidden corners leave the image as it is; shown ones print the layout's texts over it.
TEST(LxExportThread, MetadataCornersFollowTheDocument)
{
    Scene scene;
    constexpr long kGrey = 30;
    const fs::path file = WriteGrey(scene.Folder() / "m.dcm", 96, 64, 1, [](int, int, int) { return kGrey; });
    for (const bool shown : {false, true})
    {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        LxTestDocument document;
        document.MetadataConfig().CreateStandard();
        document.SetProject(scene.Open({file}));
        ASSERT_TRUE(document.GetProject());
        document.GetViewSettings().SetShowMetadata(shown);
        const fs::path out = scene.Out() / (shown ? "shown" : "hidden");
        fs::create_directories(out);
        LxExportThread thread;
        Export(thread, document, out);

        const LxTestBitmap bmp(out / "m.bmp");
        LxExpectBitmapHeader(bmp, 96, 64);
        const auto changed = [](const LxColor& c) { return !IsGrey(c, kGrey); };
        // The patient's name opens the top-left corner.
        EXPECT_EQ(AnyPixel(bmp, changed, 0, 0, 40, 12), shown);
        EXPECT_TRUE(IsGrey(bmp.Pixel(48, 32), kGrey));
        if (!shown)
        {
            EXPECT_FALSE(AnyPixel(bmp, changed));
        }
    }
}

// An item that cannot be written is logged with its path and counted; the others are written.
TEST(LxExportThread, FailedWritesAreCountedAndNamed)
{
    Scene scene;
    const std::vector<fs::path> paths = FlatFiles(scene.Folder(), {"a", "b", "c"});
    struct Case
    {
        const char* what;
        std::function<fs::path(const fs::path& base)> prepare; // the export's folder
        std::set<std::string> written;
        std::vector<std::string> failed;
        const wchar_t* cause;
    };
    const Case cases[] = {
        {"a folder in place of b.bmp",
         [](const fs::path& base) {
             fs::create_directories(base / "b.bmp");
             return base;
         },
         {"a.bmp", "c.bmp"},
         {"b.bmp"},
         L"it is not a regular file"},
        {"a file in place of the folder",
         [](const fs::path& base) {
             LxWriteFile(base / "plain", "not a folder");
             return base / "plain";
         },
         {"plain"},
         {"a.bmp", "b.bmp", "c.bmp"},
         L"Not a directory"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path base = scene.Out() / c.what;
        fs::create_directories(base);
        const fs::path folder = c.prepare(base);
        LxTestDocument document;
        document.SetProject(scene.Open(paths));
        ASSERT_TRUE(document.GetProject());
        LxCapturedLog log;
        LxExportThread thread;
        Export(thread, document, folder);

        std::set<std::string> present;
        for (const std::string& name : LxFileNames(base))
            if (fs::is_regular_file(base / name))
                present.insert(name);
        EXPECT_EQ(present, c.written);
        for (const std::string& name : c.failed)
            EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"Image export: \"" + LxPathText(folder / name) +
                                                         L"\" could not be written: " + c.cause + L"."),
                      1)
                << name;
        const wxString summary =
            wxString::Format(L"%d of 3 images could not be exported.", static_cast<int>(c.failed.size()));
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, summary), 1);
        EXPECT_FALSE(log.Contains(L"Image export is done!"));
    }
}

// A full disk went on through every image, each logged without its cause,
// and left a bitmap cut short and the others as empty files; a read-only
// disk likewise. Nothing more can be written there: the first such error
// ends the export with one message, and no file is left behind.
TEST(LxExportThread, AFullOrReadOnlyDiskStopsTheExportAtOnceWithOneMessage)
{
    Scene scene;
    const std::vector<fs::path> paths = FlatFiles(scene.Folder(), {"a", "b", "c"});
    struct Case
    {
        const char* name;
        int error;
        std::int64_t afterBytes; // < 0: the file cannot be made
        const wchar_t* cause;
    };
    const Case cases[] = {
        {"disk full after the header", ENOSPC, 54, L"No space left on device"},
        {"disk full at once", ENOSPC, 0, L"No space left on device"},
        {"quota exceeded", EDQUOT, 10, L"Disk quota exceeded"},
        {"read-only disk", EROFS, -1, L"Read-only file system"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path out = scene.Out() / c.name;
        fs::create_directories(out);
        // An older export's bitmap stays as it was.
        LxWriteFile(out / "b.bmp", "older");
        LxTestDocument document;
        document.SetProject(scene.Open(paths));
        ASSERT_TRUE(document.GetProject());
        LxCapturedLog log;
        LxRecordedProgress progress;
        LxExportThread thread;
        {
            const LxSimulatedFileFailure failure(c.error, c.afterBytes);
            Export(thread, document, out, &progress);
        }

        EXPECT_EQ(LxFileNames(out), std::set<std::string>{"b.bmp"});
        EXPECT_EQ(LxReadFile(out / "b.bmp"), "older");
        EXPECT_EQ(progress.calls, (std::vector<wxString>{L"init 3 Export -1", L"current 7 0", L"stop 7"}));
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L""), 1);
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, wxString::Format(L"Image export stopped: \"%s\" could not be written: "
                                                                  L"%s. 0 of 3 images were exported.",
                                                                  LxPathText(out / "a.bmp"), c.cause)),
                  1);
        EXPECT_FALSE(log.Contains(L"Image export is done!"));
        EXPECT_FALSE(log.Contains(L"cancelled"));
    }
}

// A folder the user may not write into: each image says why, and no file is made.
TEST(LxExportThread, AFolderWithoutWritePermissionNamesTheCauseForEachImage)
{
    Scene scene;
    const std::vector<fs::path> paths = FlatFiles(scene.Folder(), {"a", "b"});
    LxTestDocument document;
    document.SetProject(scene.Open(paths));
    ASSERT_TRUE(document.GetProject());
    const fs::path out = scene.Out();
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    LxCapturedLog log;
    LxExportThread thread;
    {
        // The worker is held to the permissions as its starter is, also as root.
        const LxFilePermissionsHold held;
        ASSERT_TRUE(StartExport(thread, document, out));
    }
    ASSERT_TRUE(thread.Wait(kRunLimitMs));
    fs::permissions(out, fs::perms::owner_all);

    EXPECT_TRUE(LxFileNames(out).empty());
    for (const char* name : {"a.bmp", "b.bmp"})
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, wxString::Format(L"Image export: \"%s\" could not be written: "
                                                                  L"Permission denied.",
                                                                  LxPathText(out / name))),
                  1)
            << name;
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"2 of 2 images could not be exported."), 1);
}

TEST(LxExportThread, NothingToExportWritesNothing)
{
    Scene scene;
    LxCapturedLog log;
    LxTestDocument empty; // no project
    LxExportThread thread;
    Export(thread, empty, scene.Out());
    thread.SetDocument(nullptr);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Wait(kRunLimitMs));
    EXPECT_TRUE(LxFileNames(scene.Out()).empty());
    EXPECT_FALSE(log.Contains(L"Image export"));
}

// ---------------------------------------------------------------------------------------------
// Cancelling and the annotations

// A cancel between two items stops the export there, and the end says so.
TEST(LxExportThread, CancelStopsBeforeTheNextItem)
{
    Scene scene;
    LxTestSeries series;
    series.slices = 4;
    const std::vector<fs::path> files = LxWriteTestSeries(scene.Folder() / "ct", series);
    LxTestDocument document;
    document.SetProject(scene.Open(files));
    ASSERT_TRUE(document.GetProject());
    LxCapturedLog log;
    LxGatedProgress gate(0); // held after the first item
    LxExportThread thread;
    ASSERT_TRUE(StartExport(thread, document, scene.Out(), &gate));
    ASSERT_TRUE(gate.WaitHeld());
    thread.Cancel(0);
    gate.Open();
    ASSERT_TRUE(thread.Wait(kRunLimitMs));

    EXPECT_EQ(LxFileNames(scene.Out()), (std::set<std::string>{"IM0001.bmp"}));
    EXPECT_EQ(log.Count(LxLogger::LOG_USER_MESSAGE, L"Image export was cancelled."), 1);
    EXPECT_FALSE(log.Contains(L"Image export is done!"));
}

// The export draws the annotations as they were when it started: what the user
// moves or deletes meanwhile is the project's, not the export's.
TEST(LxExportThread, AnnotationsAreTakenAtTheStart)
{
    Scene scene;
    LxTestSeries series;
    series.slices = 2;
    series.format.columns = 32;
    series.format.rows = 32;
    series.format.bitsAllocated = 8;
    series.pixels = [](int, int, int, int) { return 0; };
    const std::vector<fs::path> files = LxWriteTestSeries(scene.Folder() / "ct", series);
    LxTestDocument document;
    document.GetViewSettings().SetShowMetadata(false);
    document.SetProject(scene.Open(files));
    const boost::intrusive_ptr<LxProject> project = document.GetProject();
    ASSERT_TRUE(project);
    // Slice 1 lies at z = 2.5 mm; pixels are 0.5 mm: the line runs from pixel (4, 4) to (28, 28).
    const auto distance = Distance(*project, 1, series.sliceSpacing, 2, 2, 14, 14);
    project->GetAnnotations().push_back(distance);
    LxGatedProgress gate(0); // held after the first item
    LxExportThread thread;
    ASSERT_TRUE(StartExport(thread, document, scene.Out(), &gate));
    ASSERT_TRUE(gate.WaitHeld());
    distance->Move(LxTuple4D<double>(1000, 1000, 0, 0), LX_ANN_WHOLE);
    project->GetAnnotations().clear();
    gate.Open();
    ASSERT_TRUE(thread.Wait(kRunLimitMs));

    EXPECT_FALSE(AnyPixel(LxTestBitmap(scene.Out() / "IM0001.bmp"), IsRed));
    const LxTestBitmap marked(scene.Out() / "IM0002.bmp");
    EXPECT_TRUE(AnyPixel(marked, IsRed, 6, 6, 10, 10));
    EXPECT_TRUE(AnyPixel(marked, IsRed, 22, 22, 26, 26));
}

// The user edits the annotations on the UI thread while an export runs:
// nothing the export reads is shared with those edits (ThreadSanitizer checks).
TEST(LxExportThread, AnnotationsEditedDuringAnExportAreNotShared)
{
    Scene scene;
    LxTestSeries series;
    series.slices = 24;
    series.format.columns = 16;
    series.format.rows = 16;
    const std::vector<fs::path> files = LxWriteTestSeries(scene.Folder() / "ct", series);
    LxTestDocument document;
    document.SetProject(scene.Open(files));
    const boost::intrusive_ptr<LxProject> project = document.GetProject();
    ASSERT_TRUE(project);
    for (int item = 0; item < project->GetImageItemCount(); ++item)
        project->GetAnnotations().push_back(Distance(*project, item, item * series.sliceSpacing, 1, 1, 6, 6));
    LxCapturedLog log;
    LxExportThread thread;
    ASSERT_TRUE(StartExport(thread, document, scene.Out()));
    for (int edit = 0; edit < 100000 && thread.IsRunning(); ++edit)
    {
        LxAnnotations& annotations = project->GetAnnotations();
        for (const boost::intrusive_ptr<LxAnnotation>& annotation : annotations)
            annotation->Move(LxTuple4D<double>(0.01, 0, 0, 0), LX_ANN_WHOLE);
        if (edit % 2 == 0)
            annotations.push_back(Distance(*project, edit % 24, (edit % 24) * series.sliceSpacing, 2, 2, 5, 5));
        else
            annotations.pop_back();
    }
    ASSERT_TRUE(thread.Wait(kRunLimitMs));
    EXPECT_EQ(LxFileNames(scene.Out()).size(), 24u);
    EXPECT_EQ(log.Count(LxLogger::LOG_USER_MESSAGE, L"Image export is done!"), 1);
}

// ---------------------------------------------------------------------------------------------
// What a run holds

// The user changes the corner layout (a new document loads it again) and
// hides the corners while an export runs: the export draws every item as the
// document was when it started.
TEST(LxExportThread, TheCornerLayoutAndTheSettingsAreTakenAtTheStart)
{
    Scene scene;
    constexpr long kGrey = 30;
    LxTestSeries series;
    series.slices = 2;
    series.format.columns = 96;
    series.format.rows = 64;
    series.format.bitsAllocated = 8;
    series.pixels = [](int, int, int, int) { return kGrey; };
    const std::vector<fs::path> files = LxWriteTestSeries(scene.Folder() / "ct", series);
    LxTestDocument document;
    document.MetadataConfig().CreateStandard();
    document.GetViewSettings().SetShowMetadata(true);
    document.SetProject(scene.Open(files));
    ASSERT_TRUE(document.GetProject());
    LxGatedProgress gate(0); // held after the first item
    LxExportThread thread;
    ASSERT_TRUE(StartExport(thread, document, scene.Out(), &gate));
    ASSERT_TRUE(gate.WaitHeld());
    document.MetadataConfig().CopyFrom(LxMetadataDisplay());
    document.GetViewSettings().SetShowMetadata(false);
    gate.Open();
    ASSERT_TRUE(thread.Wait(kRunLimitMs));

    const auto changed = [](const LxColor& c) { return !IsGrey(c, kGrey); };
    for (const char* name : {"IM0001.bmp", "IM0002.bmp"})
    {
        SCOPED_TRACE(name);
        const LxTestBitmap bmp(scene.Out() / name);
        LxExpectBitmapHeader(bmp, 96, 64);
        EXPECT_TRUE(AnyPixel(bmp, changed, 0, 0, 40, 12));
    }
}

// A finished export keeps nothing of the project: closed by the document, its
// images and slice caches go at once.
TEST(LxExportThread, TheProjectIsLetGoWhenTheExportEnds)
{
    Scene scene;
    const fs::path file = WriteGrey(scene.Folder() / "a.dcm", 4, 3, 1, [](int, int, int) { return 7; });
    LxTestDocument document;
    document.SetProject(scene.Open({file}));
    const boost::intrusive_ptr<LxProject> project = document.GetProject();
    ASSERT_TRUE(project);
    const int held = project->GetReferenceCount();
    LxExportThread thread;
    Export(thread, document, scene.Out());
    EXPECT_TRUE(fs::is_regular_file(scene.Out() / "a.bmp"));
    EXPECT_EQ(project->GetReferenceCount(), held);
}

// A named pipe where a bitmap goes would hold the writer until some reader
// comes: it is an error of its item, and the others are written.
TEST(LxExportThread, AnOutputThatIsNoRegularFileIsAnErrorAndNeverWaitedFor)
{
    Scene scene;
    const std::vector<fs::path> paths = FlatFiles(scene.Folder(), {"a", "b", "c"});
    const fs::path pipe = scene.Out() / "b.bmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    LxTestDocument document;
    document.SetProject(scene.Open(paths));
    ASSERT_TRUE(document.GetProject());
    LxCapturedLog log;
    LxExportThread thread;
    ASSERT_TRUE(StartExport(thread, document, scene.Out()));
    const bool ended = thread.Wait(kRunLimitMs);
    if (!ended)
    {
        // A reader lets a writer blocked in open() go, so that the test ends.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_TRUE(thread.Wait(kRunLimitMs));
        ::close(reader);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(fs::is_regular_file(scene.Out() / "a.bmp"));
    EXPECT_TRUE(fs::is_regular_file(scene.Out() / "c.bmp"));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"Image export: \"" + LxPathText(pipe) +
                                                 L"\" could not be written: it is not a regular file."),
              1);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"1 of 3 images could not be exported."), 1);
}
