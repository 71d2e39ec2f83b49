#include "LxDICOMFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include "ILxOperationCanceller.h"
#include "LxDataTestSupport.h"
#include "LxTestCanceller.h"
#include "LxTestCodecs.h"
#include "LxTestDicom.h"
#include "LxTestSpecialFiles.h"

using namespace std::chrono_literals;

namespace
{
using FilePtr = std::unique_ptr<LxDICOMFile>;

// DCMTK's lines about one file that the log may hold, with the line that says the rest were left out.
constexpr int kDcmtkLinesPerFile = 4;

// Saves the fixture into the test's folder and opens it.
FilePtr WriteAndOpen(const LxTestFolder& folder, const LxTestDicom& dicom, const std::string& name = "image",
                     const LxTestSaveOptions& options = {})
{
    const auto path = folder / name;
    dicom.Save(path, options);
    FilePtr file = LxOpenTestDicom(path);
    EXPECT_NE(file, nullptr) << path;
    return file;
}

LxTestDicom WithPixels()
{
    LxTestDicom dicom;
    dicom.SetPixels(LxTestPixelFormat{});
    return dicom;
}

const char* SyntaxName(E_TransferSyntax syntax)
{
    return DcmXfer(syntax).getXferName();
}

// Sentinel components, so that "nothing written" is visible.
constexpr double kUnset = 777.0;

// Bytes this process has read so far, by every thread and from anything.
std::uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// A sparse file of `size` bytes that start with `head` and are zeros after it.
void WriteSparse(const std::filesystem::path& path, const std::string& head, std::uintmax_t size)
{
    std::ofstream(path, std::ios::binary) << head;
    std::filesystem::resize_file(path, size);
}

// The preamble and the marker of a DICOM file.
std::string Preamble()
{
    return std::string(128, '\0') + "DICM";
}

// Far more than a refused or cancelled open reads, far less than the large files below.
constexpr std::uint64_t kFewBytes = 4 << 20;
constexpr std::uintmax_t kLargeFile = std::uintmax_t(256) << 20;
} // namespace

TEST(LxDICOMFile, OpenFileAnswersNullForWhatIsNotDicom)
{
    LxTestFolder folder(LxTestName());
    std::ofstream(folder / "text.txt") << "This is a text file, not a DICOM file.\n";
    std::ofstream(folder / "empty.bin");
    {
        std::mt19937 random(7);
        std::ofstream noise(folder / "noise.bin", std::ios::binary);
        for (int i = 0; i < 5000; ++i)
            noise.put(static_cast<char>(random()));
    }
    std::filesystem::create_directory(folder / "folder");

    for (const char* name : {"text.txt", "empty.bin", "noise.bin", "folder", "missing.dcm"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(LxOpenTestDicom(folder / name), nullptr);
    }
    EXPECT_EQ(LxDICOMFile::OpenFile(nullptr), nullptr);
}

// A pipe is not opened, which would wait for a writer, nor is a device, which
// may act on being opened; a link is followed to what it names.
TEST(LxDICOMFile, OnlyRegularFilesAreOpenedSoAPipeNeverBlocks)
{
    LxTestFolder folder(LxTestName());
    const LxTestSpecialFiles special(folder.Path());
    ASSERT_TRUE(special.Ok());
    WithPixels().Save(folder / "image");
    std::filesystem::create_symlink(folder / "image", folder / "link to image");

    std::vector<std::filesystem::path> refused = special.Paths();
    refused.insert(refused.end(), {"/dev/null", "/dev/zero", folder.Path()});
    for (const std::filesystem::path& path : refused)
    {
        SCOPED_TRACE(path);
        LxOpenRefusal refusal;
        bool opened = true;
        EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
            opened = FilePtr(LxDICOMFile::OpenFile(LxPathText(path).wc_str(), &refusal)) != nullptr;
        })) << "opening a named pipe blocked";
        EXPECT_FALSE(opened);
        EXPECT_EQ(refusal.path, LxPathText(path));
        EXPECT_EQ(refusal.reason, L"not a regular file");
        EXPECT_FALSE(refusal.logged);
    }
    EXPECT_NE(LxOpenTestDicom(folder / "link to image"), nullptr);
}

// Why a file does not open, in the program's words: DCMTK's own ("I/O suspension
// or premature end of stream") tell what its reader met, not what the user has.
// Only a file that claims to be DICOM and cannot be read is worth a warning.
TEST(LxDICOMFile, ARefusalSaysWhyInTheProgramsWordsAndWarnsOfDamagedFilesOnly)
{
    LxTestFolder folder(LxTestName());
    WithPixels().Save(folder / "image");
    const std::string image = LxReadFile(folder / "image");
    LxWriteFile(folder / "cut", image.substr(0, image.size() / 2));
    std::string noise = Preamble();
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i)
        noise += static_cast<char>(random());
    LxWriteFile(folder / "noise", noise);
    LxWriteFile(folder / "text", "This is a text file, not a DICOM file.\n");
    struct Case
    {
        const char* name;
        const wchar_t* reason;
        bool logged;
    };
    const std::vector<Case> cases = {{"image", L"", false},
                                     {"missing", L"no such file or folder", false},
                                     {"text", L"not a DICOM file", false},
                                     {"noise", L"it is damaged or cut short", true},
                                     {"cut", L"it is damaged or cut short", true}};
    std::vector<wxString> paths;
    for (const Case& c : cases)
        paths.push_back(LxPathText(folder / c.name));
    {
        LxCapturedLog log;
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE(cases[i].name);
            LxOpenRefusal refusal;
            const FilePtr file(LxDICOMFile::OpenFile(paths[i].wc_str(), &refusal));
            EXPECT_EQ(file != nullptr, *cases[i].reason == 0);
            if (file != nullptr)
                continue;
            EXPECT_EQ(refusal.path, paths[i]);
            EXPECT_EQ(refusal.reason, cases[i].reason);
            EXPECT_EQ(refusal.logged, cases[i].logged);
            // DCMTK's own lines about a damaged file may name it too.
            if (!cases[i].logged)
                EXPECT_FALSE(log.Contains(LxLogger::LOG_WARNING, L"\"" + paths[i] + L"\""));
            EXPECT_EQ(log.Count(LxLogger::LOG_WARNING,
                                L"Cannot read the DICOM file \"" + paths[i] + L"\": " + cases[i].reason),
                      cases[i].logged ? 1 : 0);
        }
        EXPECT_FALSE(log.Contains(L"I/O suspension"));
    }
    // Several files read at once, each with its own reason.
    LxOpenRefusals refusals;
    const std::vector<FilePtr> files = LxDICOMFile::OpenFiles(paths, {}, {}, &refusals);
    ASSERT_EQ(refusals.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(files[i] != nullptr, *cases[i].reason == 0);
        EXPECT_EQ(refusals[i].reason, cases[i].reason);
        EXPECT_EQ(refusals[i].logged, cases[i].logged);
    }
}

TEST(LxDICOMFile, SequencesNestedDeeperThanDcmtkCanReadAreRefusedWithALogLine)
{
    LxTestFolder folder(LxTestName());
    LxCapturedLog log;
    struct Case
    {
        const char* name;
        int depth;
        bool opens;
    };
    // 12,000 levels (420 kB) overflowed the stack of DCMTK's recursive reader;
    // structured reports nest a few dozen.
    const std::vector<Case> cases = {{"report", 60, true}, {"hostile", 12000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestSaveNested(LxTestDicom(), folder / c.name, c.depth);
        FilePtr file = LxOpenTestDicom(folder / c.name);
        EXPECT_EQ(file != nullptr, c.opens);
        EXPECT_EQ(log.Contains(LxLogger::LOG_WARNING, LxPathText(folder / c.name)), !c.opens);
    }
}

TEST(LxDICOMFile, AFileThatStartsWithNoElementADataSetMayStartWithIsRefusedUnread)
{
    LxTestFolder folder(LxTestName());
    LxCapturedLog log;
    // DCMTK reads a file without preamble element by element to its end: a large
    // file of zeros took minutes, then had no Rows.
    struct Case
    {
        const char* name;
        std::string head;
    };
    const std::vector<Case> cases = {
        {"zeros", ""},
        {"command group", std::string("\x00\x00\x00\x00\x04\x00\x00\x00", 8)},
        {"ones", std::string(64, '\xFF')},
        // (0008,0005) CS whose 32-bit length lies beyond the file (implicit: "CS" and what follows).
        {"length beyond the file", std::string("\x08\x00\x05\x00\xFF\xFF\xFF\x7F", 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = folder / c.name;
        WriteSparse(path, c.head, kLargeFile);
        const std::uint64_t before = BytesRead();
        EXPECT_EQ(LxOpenTestDicom(path), nullptr);
        EXPECT_LT(BytesRead() - before, kFewBytes);
        EXPECT_FALSE(log.Contains(LxPathText(path))) << "a file that is not DICOM is no news";
    }
}

TEST(LxDICOMFile, FilesWithoutPreambleThatStartWithAnElementOpen)
{
    LxTestFolder folder(LxTestName());
    // Implicit and explicit, either byte order, with and without meta header.
    for (const E_TransferSyntax syntax : {EXS_LittleEndianImplicit, EXS_LittleEndianExplicit, EXS_BigEndianExplicit})
        for (const bool metaHeader : {false, true})
        {
            const std::string name = std::string(SyntaxName(syntax)) + (metaHeader ? " meta" : "");
            SCOPED_TRACE(name);
            const auto path = folder / name;
            WithPixels().Save(path, {.syntax = syntax, .metaHeader = metaHeader});
            if (metaHeader)
            {
                // The meta header without the preamble before it.
                std::ifstream in(path, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                ASSERT_EQ(bytes.substr(128, 4), "DICM");
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(132);
            }
            FilePtr file = LxOpenTestDicom(path);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetExtentPX(), LxTuple4D<int>(LxTestPixelFormat{}.columns, LxTestPixelFormat{}.rows, 1, 1));
        }
}

TEST(LxDICOMFile, ACancelledReadStopsAtOnceAndTheFileDoesNotOpen)
{
    LxTestFolder folder(LxTestName());
    LxCapturedLog log;
    // A file with the preamble is read whatever follows: first by the nesting
    // walk (a question per 64 kB at most), then by DCMTK (several per element).
    struct Case
    {
        const char* name;
        std::uintmax_t size;
        int cancelAt;
        std::uint64_t mostRead;
    };
    const std::vector<Case> cases = {
        {"cancelled before it begins", kLargeFile, 1, kFewBytes},
        {"cancelled in the nesting walk", kLargeFile, 10, kFewBytes},
        // The walk reads the 64 MB with about a thousand questions; DCMTK's read follows.
        {"cancelled in DCMTK's read", kLargeFile / 4, 5000, kLargeFile / 4 + kFewBytes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = folder / c.name;
        WriteSparse(path, Preamble(), c.size);
        LxTestCancelAfter canceller(c.cancelAt);
        const std::uint64_t before = BytesRead();
        {
            const LxDICOMFile::CancelScope cancel(&canceller);
            EXPECT_EQ(LxOpenTestDicom(path), nullptr);
            EXPECT_TRUE(LxDICOMFile::CancelScope::IsCancelled());
        }
        EXPECT_LT(BytesRead() - before, c.mostRead);
        EXPECT_GE(canceller.Asked(), c.cancelAt);
        EXPECT_FALSE(log.Contains(LxPathText(path))) << "a cancelled read is no news";
        EXPECT_FALSE(LxDICOMFile::CancelScope::IsCancelled()) << "the scope ended";
    }
}

TEST(LxDICOMFile, OpenFilesWithItsReadsCancelledOpensNothingOnAnyOfItsThreads)
{
    LxTestFolder folder(LxTestName());
    std::vector<wxString> paths;
    for (int i = 0; i < 64; ++i)
    {
        const auto path = folder / ("image" + std::to_string(i));
        WithPixels().Save(path);
        paths.push_back(LxPathText(path));
    }
    LxTestCancelAfter cancelled(1);
    const LxDICOMFile::CancelScope cancel(&cancelled);
    std::atomic<int> kept{0};
    const std::vector<FilePtr> files = LxDICOMFile::OpenFiles(paths, [&](std::size_t, LxDICOMFile&) {
        ++kept;
        return true;
    });
    ASSERT_EQ(files.size(), paths.size());
    EXPECT_EQ(std::count(files.begin(), files.end(), nullptr), std::ptrdiff_t(paths.size()));
    EXPECT_EQ(kept.load(), 0);
}

TEST(LxDICOMFile, AFileRewrittenSinceItOpenedIsMeasuredAgain)
{
    // A file opened again may skip the walk only while the file is the one walked.
    LxTestFolder folder(LxTestName());
    const auto path = folder / "image";
    LxTestSaveNested(LxTestDicom(), path, 60);
    ASSERT_NE(LxOpenTestDicom(path), nullptr);
    ASSERT_NE(LxOpenTestDicom(path), nullptr);
    LxTestSaveNested(LxTestDicom(), path, 12000);
    EXPECT_EQ(LxOpenTestDicom(path), nullptr);
    LxTestSaveNested(LxTestDicom(), folder / "replacement", 12000);
    LxTestSaveNested(LxTestDicom(), path, 60);
    ASSERT_NE(LxOpenTestDicom(path), nullptr);
    std::filesystem::rename(folder / "replacement", path);
    EXPECT_EQ(LxOpenTestDicom(path), nullptr);
}

TEST(LxDICOMFile, OpenFilesAnswersWithFilesHandedOverOnItsThreadInsteadOfReadingThemAgain)
{
    LxTestFolder folder(LxTestName());
    std::vector<wxString> paths;
    for (const char* name : {"a", "b", "c"})
    {
        LxTestDicom().Save(folder / name);
        paths.push_back(LxPathText(folder / name));
    }
    std::vector<FilePtr> handed;
    handed.emplace_back(LxDICOMFile::OpenFile(paths[0].wc_str()));
    handed.emplace_back(LxDICOMFile::OpenFile(paths[1].wc_str()));
    ASSERT_TRUE(handed[0] && handed[1]);
    const LxDICOMFile* a = handed[0].get();
    const LxDICOMFile* b = handed[1].get();
    // Gone from the disk: only a file handed over still answers for it.
    std::filesystem::remove(folder / "b");
    {
        const LxDICOMFile::Reuse reuse(std::move(handed));
        // Another thread reads for itself.
        const std::vector<FilePtr> other = std::async(std::launch::async, [&] {
            return LxDICOMFile::OpenFiles({paths[1]});
        }).get();
        EXPECT_EQ(other[0], nullptr);

        const std::vector<FilePtr> files = LxDICOMFile::OpenFiles({paths[2], paths[1], paths[0], paths[0]});
        ASSERT_EQ(files.size(), 4u);
        ASSERT_NE(files[0], nullptr);
        EXPECT_EQ(files[1].get(), b);
        EXPECT_EQ(files[2].get(), a);
        ASSERT_NE(files[3], nullptr);
        EXPECT_NE(files[3].get(), a);
        EXPECT_EQ(files[3]->GetPath(), paths[0]);
    }
    EXPECT_EQ(LxDICOMFile::OpenFiles({paths[1]})[0], nullptr);
}

// Many readers at once: `keep` learns each file's index, each path is counted
// once as done, what `keep` refuses and what does not open come back null, and
// the rest keep their places.
TEST(LxDICOMFile, OpenFilesAsksKeepOnEachFileAndCountsEveryPathDone)
{
    LxTestFolder folder(LxTestName());
    constexpr int kPaths = 48;
    std::vector<wxString> paths;
    for (int i = 0; i < kPaths; ++i)
    {
        const std::string name = "f" + std::to_string(i);
        if (i % 5 == 4)
            std::ofstream(folder / name) << "not DICOM";
        else
        {
            LxTestDicom file;
            file.Set(DCM_SeriesInstanceUID, i % 2 == 0 ? "1.2.3.2" : "1.2.3.1");
            file.Save(folder / name);
        }
        paths.push_back(LxPathText(folder / name));
    }
    std::mutex mutex;
    std::vector<std::size_t> counts;
    const std::vector<FilePtr> files = LxDICOMFile::OpenFiles(
        paths,
        [&paths](std::size_t i, LxDICOMFile& file) {
            return file.GetPath() == paths[i] && file.GetSeriesUID() == L"1.2.3.2";
        },
        [&](std::size_t done) {
            std::lock_guard lock(mutex);
            counts.push_back(done);
        });
    ASSERT_EQ(files.size(), std::size_t(kPaths));
    for (int i = 0; i < kPaths; ++i)
    {
        SCOPED_TRACE(i);
        if (i % 5 == 4 || i % 2 == 1)
            EXPECT_EQ(files[i], nullptr);
        else
        {
            ASSERT_NE(files[i], nullptr);
            EXPECT_EQ(files[i]->GetPath(), paths[i]);
        }
    }
    std::sort(counts.begin(), counts.end());
    std::vector<std::size_t> each(kPaths);
    std::iota(each.begin(), each.end(), std::size_t(1));
    EXPECT_EQ(counts, each);
}

TEST(LxDICOMFile, OpenKeepsThePathAndCloseKeepsIt)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom first;
    first.Set(DCM_SeriesInstanceUID, "1.2.3.1");
    first.Save(folder / "first");
    LxTestDicom second;
    second.Set(DCM_SeriesInstanceUID, "1.2.3.2");
    second.Save(folder / "second");
    const wxString firstPath = LxPathText(folder / "first");
    const wxString secondPath = LxPathText(folder / "second");

    LxDICOMFile file;
    EXPECT_EQ(file.GetPath(), wxString());
    ASSERT_TRUE(file.Open(firstPath.wc_str()));
    EXPECT_EQ(file.GetPath(), firstPath);
    EXPECT_EQ(file.GetSeriesUID(), L"1.2.3.1");

    // A failed Open leaves the loaded file; a successful one replaces it.
    EXPECT_FALSE(file.Open(LxPathText(folder / "missing").wc_str()));
    EXPECT_EQ(file.GetPath(), firstPath);
    EXPECT_EQ(file.GetSeriesUID(), L"1.2.3.1");
    ASSERT_TRUE(file.Open(secondPath.wc_str()));
    EXPECT_EQ(file.GetSeriesUID(), L"1.2.3.2");

    file.Close();
    EXPECT_EQ(file.GetPath(), secondPath);
    EXPECT_EQ(file.GetDataset(), nullptr);
    file.Close();
}

TEST(LxDICOMFile, PathsAreUtf8)
{
    LxTestFolder folder(LxTestName());
    const auto path = folder / std::filesystem::path(u8"Bild-äöü-Δ");
    WithPixels().Save(path);
    FilePtr file = LxOpenTestDicom(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPath(), LxPathText(path));
    EXPECT_EQ(file->GetExtentPX(), LxTuple4D<int>(4, 3, 1, 1));
}

TEST(LxDICOMFile, PathsThatAreNotUtf8OpenByTheirBytes)
{
    // Latin-1 names, as media written elsewhere carry them.
    LxTestFolder folder(LxTestName());
    const auto path = folder / "Bilder \xe4lter" / "Aufnahme \xe9";
    WithPixels().Save(path);
    const wxString text = LxPathText(path);
    FilePtr file(LxDICOMFile::OpenFile(text.wc_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPath(), text);
    EXPECT_EQ(file->GetExtentPX(), LxTuple4D<int>(4, 3, 1, 1));
    // The pixel data stays in the file until asked for: read by the same bytes.
    const auto* words = reinterpret_cast<const uint16_t*>(file->GetPixelData());
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[11], LxTestRamp(0, 3, 2, 0));
}

TEST(LxDICOMFile, FilesWithoutMetaHeaderOpen)
{
    LxTestFolder folder(LxTestName());
    for (E_TransferSyntax syntax : {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit})
    {
        SCOPED_TRACE(SyntaxName(syntax));
        LxTestDicom dicom = WithPixels();
        dicom.Set(DCM_PatientName, "Bare^Dataset");
        FilePtr file = WriteAndOpen(folder, dicom, SyntaxName(syntax), {.syntax = syntax, .metaHeader = false});
        ASSERT_NE(file, nullptr);
        wxString name;
        EXPECT_TRUE(file->GetString(DCM_PatientName, name, LxDICOMFile::FORMAT_RAW));
        EXPECT_EQ(name, L"Bare^Dataset");
        const auto* words = reinterpret_cast<const uint16_t*>(file->GetPixelData());
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(words[11], LxTestRamp(0, 3, 2, 0));
    }
}

TEST(LxDICOMFile, ClosedFilesAnswerFailureValues)
{
    LxTestFolder folder(LxTestName());
    WithPixels().Save(folder / "image");
    LxDICOMFile opened;
    ASSERT_TRUE(opened.Open(LxPathText(folder / "image").wc_str()));
    opened.Close();
    LxDICOMFile fresh;

    for (LxDICOMFile* file : {&fresh, &opened})
    {
        SCOPED_TRACE(file == &fresh ? "never opened" : "closed");
        wxString text = L"unchanged";
        long number = 5;
        double real = 5.0;
        LxTuple4D<double> a(kUnset);
        LxTuple4D<double> b(kUnset);
        unsigned char* bytes = nullptr;
        unsigned short* words = nullptr;
        DcmTagKey tag(1, 2);

        EXPECT_EQ(file->GetDataset(), nullptr);
        EXPECT_FALSE(file->GetString(DCM_PatientName, text, LxDICOMFile::FORMAT_RAW));
        EXPECT_FALSE(file->GetString(DCM_PatientName, text, LxDICOMFile::FORMAT_DISPLAY));
        EXPECT_FALSE(file->GetStringByIndex(0, tag, text));
        EXPECT_EQ(text, L"unchanged");
        EXPECT_EQ(file->GetSeriesUID(), wxString());
        EXPECT_FALSE(file->GetIntTagValue(DCM_Rows, number, 0));
        EXPECT_EQ(number, -1);
        EXPECT_FALSE(file->GetDblTagValue(DCM_SliceThickness, real));
        EXPECT_EQ(real, -1.0);
        EXPECT_EQ(file->GetExtentPX(), LxTuple4D<int>(0, 0, 0, 0));
        EXPECT_FALSE(file->GetOrigin(a));
        EXPECT_FALSE(file->GetResolution(a));
        EXPECT_FALSE(file->GetOrientation(a, b));
        EXPECT_EQ(a, LxTuple4D<double>(kUnset));
        EXPECT_EQ(file->GetPixelDataRepresentation(), EXS_Unknown);
        EXPECT_EQ(file->GetPixelData(), nullptr);
        file->FreePixelData();
        EXPECT_FALSE(file->GetUint8Array(DCM_PixelData, bytes));
        EXPECT_FALSE(file->GetUint16Array(DCM_PixelData, words));
        EXPECT_EQ(file->GetTagCount(), 0);
    }
}

TEST(LxDICOMFile, Extent)
{
    struct Case
    {
        const char* name;
        bool columns;
        bool rows;
        const char* frames; // null: no Number of Frames
        LxTuple4D<int> expected;
    };
    const std::vector<Case> cases = {
        {"plain", true, true, nullptr, {4, 3, 1, 1}},
        {"no columns", false, true, nullptr, {0, 0, 0, 0}},
        {"no rows", true, false, "5", {0, 0, 0, 0}},
        {"seven frames", true, true, "7", {4, 3, 7, 1}},
        {"zero frames", true, true, "0", {4, 3, 1, 1}},
        {"negative frames", true, true, "-3", {4, 3, 1, 1}},
    };
    LxTestFolder folder(LxTestName());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxTestDicom dicom = WithPixels();
        if (!c.columns)
            dicom.Remove(DCM_Columns);
        if (!c.rows)
            dicom.Remove(DCM_Rows);
        if (c.frames)
            dicom.Set(DCM_NumberOfFrames, c.frames);
        FilePtr file = WriteAndOpen(folder, dicom, c.name);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetExtentPX(), c.expected);
    }
}

TEST(LxDICOMFile, Geometry)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.Set(DCM_ImagePositionPatient, "-12.5\\3.25\\1e2")
        .Set(DCM_PixelSpacing, "0.8\\0.6")
        .Set(DCM_ImageOrientationPatient, "1\\0\\0\\0\\0.5\\-1");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    LxTuple4D<double> origin(kUnset);
    EXPECT_TRUE(file->GetOrigin(origin));
    EXPECT_EQ(origin, LxTuple4D<double>(-12.5, 3.25, 100.0, kUnset));
    LxTuple4D<double> spacing(kUnset);
    EXPECT_TRUE(file->GetResolution(spacing));
    EXPECT_EQ(spacing, LxTuple4D<double>(0.8, 0.6, kUnset, kUnset));
    LxTuple4D<double> row(kUnset);
    LxTuple4D<double> column(kUnset);
    EXPECT_TRUE(file->GetOrientation(row, column));
    EXPECT_EQ(row, LxTuple4D<double>(1.0, 0.0, 0.0, kUnset));
    EXPECT_EQ(column, LxTuple4D<double>(0.0, 0.5, -1.0, kUnset));
}

TEST(LxDICOMFile, GeometryWithTooFewValues)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.Set(DCM_PixelSpacing, "0.8")
        .Set(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1")
        .Set(DCM_ImagePositionPatient, "1\\2")
        .Set(DCM_TriggerTime, "125.5");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    LxTuple4D<double> spacing(kUnset);
    EXPECT_FALSE(file->GetResolution(spacing));
    EXPECT_EQ(spacing, LxTuple4D<double>(kUnset));
    LxTuple4D<double> row(kUnset);
    LxTuple4D<double> column(kUnset);
    EXPECT_FALSE(file->GetOrientation(row, column));
    EXPECT_EQ(column, LxTuple4D<double>(kUnset));
    // The position fails but the trigger time still lands in t.
    LxTuple4D<double> origin(kUnset);
    EXPECT_FALSE(file->GetOrigin(origin));
    EXPECT_EQ(origin, LxTuple4D<double>(kUnset, kUnset, kUnset, 125.5));
}

TEST(LxDICOMFile, TriggerTimeWithoutPosition)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.Set(DCM_TriggerTime, "125.5");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);
    LxTuple4D<double> origin(kUnset);
    EXPECT_FALSE(file->GetOrigin(origin));
    EXPECT_EQ(origin, LxTuple4D<double>(kUnset, kUnset, kUnset, 125.5));
}

TEST(LxDICOMFile, NumbersIgnoreTheProcessLocale)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.Set(DCM_ImagePositionPatient, "-12.5\\3.25\\0.125")
        .Set(DCM_PixelSpacing, "0.8\\0.6")
        .Set(DCM_SliceThickness, "2.5")
        .Set(DCM_StudyDate, "20071231")
        .Set(DCM_StudyTime, "142530");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    LX_ENTER_COMMA_LOCALE();
    LxTuple4D<double> origin(kUnset);
    EXPECT_TRUE(file->GetOrigin(origin));
    EXPECT_EQ(origin, LxTuple4D<double>(-12.5, 3.25, 0.125, kUnset));
    LxTuple4D<double> spacing;
    EXPECT_TRUE(file->GetResolution(spacing));
    EXPECT_EQ(spacing.x, 0.8);
    double thickness = 0.0;
    EXPECT_TRUE(file->GetDblTagValue(DCM_SliceThickness, thickness));
    EXPECT_EQ(thickness, 2.5);
    wxString text;
    EXPECT_TRUE(file->GetString(DCM_StudyDate, text, LxDICOMFile::FORMAT_DISPLAY));
    EXPECT_EQ(text, L"2007/12/31");
    EXPECT_TRUE(file->GetString(DCM_StudyTime, text, LxDICOMFile::FORMAT_DISPLAY));
    EXPECT_EQ(text, L"14:25");
}

TEST(LxDICOMFile, StringsRawAndDisplayed)
{
    struct Case
    {
        DcmTagKey tag;
        const char* stored;
        const wchar_t* raw;
        const wchar_t* display;
    };
    const std::vector<Case> cases = {
        {DCM_WindowCenter, "40\\400", L"40", L"40"},
        {DCM_StudyDate, "20071231", L"20071231", L"2007/12/31"},
        {DCM_StudyTime, "142530", L"142530", L"14:25"},
        {DCM_AcquisitionTime, "14:25:30", L"14:25:30", L"14:25"},
        {DCM_PatientName, "Doe^John^^Dr.", L"Doe^John^^Dr.", L"Doe^John^^Dr."},
        {DCM_StudyDescription, "  Head ", L"Head", L"Head"},
    };
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    for (const Case& c : cases)
        dicom.Set(c.tag, c.stored);
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        wxString text;
        EXPECT_TRUE(file->GetString(c.tag, text, LxDICOMFile::FORMAT_RAW));
        EXPECT_EQ(text, c.raw);
        EXPECT_TRUE(file->GetString(c.tag, text, LxDICOMFile::FORMAT_DISPLAY));
        EXPECT_EQ(text, c.display);
    }

    wxString text = L"unchanged";
    EXPECT_FALSE(file->GetString(DCM_PatientComments, text, LxDICOMFile::FORMAT_RAW));
    EXPECT_FALSE(file->GetString(DCM_PatientComments, text, LxDICOMFile::FORMAT_DISPLAY));
    EXPECT_EQ(text, L"unchanged");
}

TEST(LxDICOMFile, SeriesUid)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom with;
    with.Set(DCM_SeriesInstanceUID, "1.2.840.99.1");
    LxTestDicom without;
    without.Remove(DCM_SeriesInstanceUID);
    FilePtr a = WriteAndOpen(folder, with, "with");
    FilePtr b = WriteAndOpen(folder, without, "without");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetSeriesUID(), L"1.2.840.99.1");
    EXPECT_EQ(b->GetSeriesUID(), wxString());
}

TEST(LxDICOMFile, ValuesStoredWithVrUnAreReadWithTheDictionaryVrOrNotAtAll)
{
    // Any attribute may be stored with VR UN; read as bytes, a UID gave its first byte in hex ("31").
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    const auto unknown = [&dicom](const DcmTagKey& tag, const std::string& value) {
        auto* element = new DcmOtherByteOtherWord(DcmTag(tag, EVR_UN));
        ASSERT_TRUE(element->putUint8Array(reinterpret_cast<const Uint8*>(value.data()), value.size()).good());
        ASSERT_TRUE(dicom.Dataset().insert(element, true).good());
    };
    unknown(DCM_SeriesInstanceUID, "1.2.840.55");
    unknown(DcmTagKey(0x0009, 0x1010), "ab"); // private, no dictionary knows it
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSeriesUID(), L"1.2.840.55");
    wxString text = L"unchanged";
    EXPECT_FALSE(file->GetString(DcmTagKey(0x0009, 0x1010), text, LxDICOMFile::FORMAT_RAW));
    EXPECT_EQ(text, L"unchanged");
}

TEST(LxDICOMFile, IntegerValues)
{
    struct Case
    {
        DcmTagKey tag;
        int pos;
        bool ok;
        long value;
    };
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetUint16(DCM_Rows, 512)
        .Set(DCM_NumberOfFrames, "12")
        .Set(DCM_PixelAspectRatio, "1\\2")
        .Set(DCM_SliceThickness, "2.5")
        .Set(DCM_ReferencedFrameNumber, "-4")
        .Set(DCM_SimpleFrameList, "70000\\4000000000");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);
    const std::vector<Case> cases = {
        {DCM_Rows, 0, true, 512},                          // US
        {DCM_NumberOfFrames, 0, true, 12},                 // IS
        {DCM_PixelAspectRatio, 1, true, 2},                // IS, second value
        {DCM_PixelAspectRatio, 2, false, -1},              // no third value
        {DCM_ReferencedFrameNumber, 0, true, -4},          // IS, negative
        {DCM_SimpleFrameList, 1, true, 4000000000L},       // UL
        {DCM_SliceThickness, 0, false, -1},                // DS does not read as an integer
        {DCM_Columns, 0, false, -1},                       // missing
        {DCM_Rows, -1, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag.toString().c_str()) + " at " + std::to_string(c.pos));
        long value = 99;
        EXPECT_EQ(file->GetIntTagValue(c.tag, value, c.pos), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(LxDICOMFile, DecimalValuesAreSearchedInSequencesToo)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    auto* item = new DcmItem;
    ASSERT_TRUE(item->putAndInsertString(DCM_TriggerTime, "33.5").good());
    ASSERT_TRUE(dicom.Dataset().insertSequenceItem(DCM_ReferencedImageSequence, item).good());
    dicom.Set(DCM_SliceThickness, " +2.5");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    double value = 0.0;
    EXPECT_TRUE(file->GetDblTagValue(DCM_SliceThickness, value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(file->GetDblTagValue(DCM_TriggerTime, value));
    EXPECT_EQ(value, 33.5);
    LxTuple4D<double> origin(kUnset);
    EXPECT_FALSE(file->GetOrigin(origin));
    EXPECT_EQ(origin.t, 33.5);
    EXPECT_FALSE(file->GetDblTagValue(DCM_SliceLocation, value));
    EXPECT_EQ(value, -1.0);
}

TEST(LxDICOMFile, PixelDataOfEveryLayoutAndSyntax)
{
    struct Layout
    {
        const char* name;
        LxTestPixelFormat format;
        LxTestPixelFn pixels;
    };
    const LxTestPixelFn small = [](int f, int x, int y, int s) { return long(40 * f + 10 * y + x + 3 * s); };
    const LxTestPixelFn smallSigned = [](int f, int x, int y, int s) { return long(40 * f + 10 * y + x + 3 * s) - 60; };
    const LxTestPixelFn rampSigned = [](int f, int x, int y, int s) { return LxTestRamp(f, x, y, s) - 3000; };
    const std::vector<Layout> layouts = {
        {"u16 mono", {}, LxTestRamp},
        {"s16 mono", {.isSigned = true}, rampSigned},
        {"u8 mono", {.bitsAllocated = 8}, small},
        {"s8 mono", {.bitsAllocated = 8, .isSigned = true}, smallSigned},
        {"u8 rgb", {.samplesPerPixel = 3, .bitsAllocated = 8}, small},
        {"u8 rgb planes", {.samplesPerPixel = 3, .bitsAllocated = 8, .planarConfiguration = 1}, small},
        {"u16 rgb", {.samplesPerPixel = 3}, LxTestRamp},
        {"u16 mono, 3 frames", {.frames = 3}, LxTestRamp},
        {"s8 rgb, 2 frames", {.frames = 2, .samplesPerPixel = 3, .bitsAllocated = 8, .isSigned = true}, smallSigned},
        {"s16 mono, 12 of 16 bits", {.bitsStored = 12, .isSigned = true}, rampSigned},
        {"u16 mono above the read limit", {.columns = 64, .rows = 48, .frames = 2}, LxTestRamp},
    };
    const std::vector<E_TransferSyntax> syntaxes = {EXS_LittleEndianExplicit, EXS_LittleEndianImplicit,
                                                    EXS_BigEndianExplicit, EXS_DeflatedLittleEndianExplicit};
    LxTestFolder folder(LxTestName());
    int number = 0;
    for (const Layout& layout : layouts)
        for (E_TransferSyntax syntax : syntaxes)
        {
            SCOPED_TRACE(std::string(layout.name) + ", " + SyntaxName(syntax));
            LxTestDicom dicom;
            dicom.SetPixels(layout.format, layout.pixels);
            FilePtr file = WriteAndOpen(folder, dicom, "f" + std::to_string(++number), {syntax});
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetPixelDataRepresentation(), syntax);

            const LxTestPixelFormat& f = layout.format;
            const int samples = f.samplesPerPixel;
            const int bits = f.bitsStored ? f.bitsStored : f.bitsAllocated;
            for (int round = 0; round < 2; ++round)
            {
                SCOPED_TRACE(round == 0 ? "first read" : "read after FreePixelData");
                const unsigned char* data = file->GetPixelData();
                ASSERT_NE(data, nullptr);
                int wrong = 0;
                for (int frame = 0; frame < f.frames; ++frame)
                    for (int y = 0; y < f.rows; ++y)
                        for (int x = 0; x < f.columns; ++x)
                            for (int s = 0; s < samples; ++s)
                            {
                                const size_t index =
                                    f.planarConfiguration == 0
                                        ? ((size_t(frame) * f.rows + y) * f.columns + x) * samples + s
                                        : ((size_t(frame) * samples + s) * f.rows + y) * f.columns + x;
                                long value = 0;
                                if (f.bitsAllocated == 8)
                                    value = f.isSigned ? long(int8_t(data[index])) : long(data[index]);
                                else
                                {
                                    uint16_t word;
                                    std::memcpy(&word, data + 2 * index, 2);
                                    // Sign-extend the stored bits.
                                    value = f.isSigned ? long(int16_t(uint16_t(word << (16 - bits)))) >> (16 - bits)
                                                       : long(word);
                                }
                                if (value != layout.pixels(frame, x, y, s) && ++wrong <= 3)
                                    ADD_FAILURE() << "frame " << frame << " x " << x << " y " << y << " sample " << s
                                                  << ": " << value;
                            }
                EXPECT_EQ(wrong, 0);

                // The last frame read straight from the file is the same bytes; big-endian
                // pixel data is not read that way.
                const std::uint64_t frameBytes =
                    std::uint64_t(f.columns) * f.rows * samples * (f.bitsAllocated / 8);
                const std::uint64_t last = frameBytes * std::uint64_t(f.frames - 1);
                std::vector<unsigned char> direct(frameBytes, 0xA5);
                const bool read = file->ReadPixelBytes(last, frameBytes, direct.data());
                EXPECT_EQ(read, syntax != EXS_BigEndianExplicit);
                if (read)
                {
                    EXPECT_EQ(std::memcmp(direct.data(), data + last, frameBytes), 0);
                }
                EXPECT_FALSE(file->ReadPixelBytes(last + 1, frameBytes, direct.data())) << "beyond the value";
                file->FreePixelData();
            }
        }
}

TEST(LxDICOMFile, ReadPixelBytesLeavesTheValueInTheFileAndRefusesCompressedData)
{
    LxTestRegisterEncoders();
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetPixels({.columns = 64, .rows = 48, .frames = 2});
    FilePtr file = WriteAndOpen(folder, dicom, "plain");
    ASSERT_NE(file, nullptr);
    std::vector<std::uint16_t> frame(64 * 48);
    ASSERT_TRUE(file->ReadPixelBytes(64 * 48 * 2, 64 * 48 * 2, frame.data()));
    EXPECT_EQ(frame[64 + 1], LxTestRamp(1, 1, 1, 0));
    {
        std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
        DcmElement* element = nullptr;
        ASSERT_TRUE(file->GetDataset()->findAndGetElement(DCM_PixelData, element).good());
        EXPECT_FALSE(element->valueLoaded()) << "the whole value was loaded for one frame";
    }
    EXPECT_FALSE(file->ReadPixelBytes(0, 0, frame.data()));
    EXPECT_FALSE(file->ReadPixelBytes(0, 16, nullptr));

    FilePtr rle = WriteAndOpen(folder, dicom, "rle", {.syntax = EXS_RLELossless});
    ASSERT_NE(rle, nullptr);
    EXPECT_FALSE(rle->ReadPixelBytes(0, 16, frame.data()));
    ASSERT_NE(rle->GetPixelData(), nullptr);
    EXPECT_FALSE(rle->ReadPixelBytes(0, 16, frame.data())) << "a decoded copy is not the stored value";
}

// A value left in the file until first used is read by opening the file again:
// a named pipe put in its place meanwhile held that reader (a drawing or a
// caching thread) until something wrote into the pipe.
TEST(LxDICOMFile, AValueReadLaterFromAFileReplacedByAPipeIsRefusedWithoutWaiting)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetPixels({.columns = 64, .rows = 48, .frames = 2});
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);
    std::filesystem::create_directory(folder / "special");
    LxTestSpecialFiles special(folder / "special");
    ASSERT_TRUE(special.Ok());
    ASSERT_EQ(mkfifo((folder / "new").c_str(), 0600), 0);
    std::filesystem::rename(folder / "new", folder / "image");
    special.AddPipe(folder / "image");

    std::vector<std::uint16_t> frame(64 * 48);
    bool read = true;
    EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
        read = file->ReadPixelBytes(0, 64 * 48 * 2, frame.data()) || file->GetPixelData() != nullptr;
    })) << "the pipe held the reader";
    EXPECT_FALSE(read);
}

TEST(LxDICOMFile, FreePixelDataReleasesValuesThatCanBeReadAgain)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetPixels({.columns = 64, .rows = 48, .frames = 2});
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    auto loaded = [&] {
        std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
        DcmElement* element = nullptr;
        EXPECT_TRUE(file->GetDataset()->findAndGetElement(DCM_PixelData, element).good());
        return element != nullptr && element->valueLoaded();
    };
    EXPECT_FALSE(loaded()); // above the read limit: still in the file
    ASSERT_NE(file->GetPixelData(), nullptr);
    EXPECT_TRUE(loaded());
    file->FreePixelData();
    EXPECT_FALSE(loaded());
    const auto* words = reinterpret_cast<const uint16_t*>(file->GetPixelData());
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[64 * 48 + 64 + 1], LxTestRamp(1, 1, 1, 0));
}

TEST(LxDICOMFile, NoPixelData)
{
    LxTestFolder folder(LxTestName());
    FilePtr file = WriteAndOpen(folder, LxTestDicom());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetPixelDataRepresentation(), EXS_Unknown);
    EXPECT_EQ(file->GetPixelData(), nullptr);
    file->FreePixelData();
    unsigned char* bytes = nullptr;
    EXPECT_FALSE(file->GetUint8Array(DCM_PixelData, bytes));
}

TEST(LxDICOMFile, ArraysOfElements)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetPixels({});
    const Uint8 overlay[] = {1, 2, 3, 4};
    ASSERT_TRUE(dicom.Dataset().putAndInsertUint8Array(DCM_EncapsulatedDocument, overlay, 4).good());
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    unsigned short* words = nullptr;
    ASSERT_TRUE(file->GetUint16Array(DCM_PixelData, words));
    EXPECT_EQ(words[4 * 2 + 3], LxTestRamp(0, 3, 2, 0));
    unsigned char* bytes = nullptr;
    ASSERT_TRUE(file->GetUint8Array(DCM_PixelData, bytes));
    EXPECT_EQ(static_cast<void*>(bytes), static_cast<void*>(words));
    ASSERT_TRUE(file->GetUint8Array(DCM_EncapsulatedDocument, bytes));
    EXPECT_EQ(bytes[3], 4);
    EXPECT_FALSE(file->GetUint8Array(DCM_OverlayData, bytes));
}

TEST(LxDICOMFile, ElementPresenceLengthAndNumericValues)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetPixels({}); // 4 × 3 pixels of 16 bits
    dicom.Set(DCM_PixelSpacing, "0.5\\0.25").Set(DCM_SliceThickness, "").Set(DCM_Modality, "CT");
    ASSERT_TRUE(dicom.Dataset().putAndInsertFloat64(DCM_RealWorldValueSlope, 2.5).good());
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    EXPECT_TRUE(file->HasElement(DCM_PixelData));
    EXPECT_TRUE(file->HasElement(DCM_SliceThickness));
    EXPECT_FALSE(file->HasElement(DCM_OverlayData));
    EXPECT_EQ(file->GetElementLength(DCM_PixelData), 4u * 3u * 2u);
    EXPECT_EQ(file->GetElementLength(DCM_SliceThickness), 0u);
    EXPECT_EQ(file->GetElementLength(DCM_OverlayData), 0u);

    struct Case
    {
        const char* name;
        DcmTagKey tag;
        bool read;
        const wchar_t* vr;
        std::vector<double> values;
    };
    const std::vector<Case> cases = {
        {"DS", DCM_PixelSpacing, true, L"DS", {0.5, 0.25}},
        {"US", DCM_Rows, true, L"US", {3}},
        {"FD", DCM_RealWorldValueSlope, true, L"FD", {2.5}},
        {"empty DS", DCM_SliceThickness, true, L"DS", {}},
        {"CS", DCM_Modality, false, L"", {}},
        {"missing", DCM_ImageOrientationPatient, false, L"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxString vr = L"unchanged";
        std::vector<double> values{-1};
        EXPECT_EQ(file->GetNumericValues(c.tag, vr, values), c.read);
        EXPECT_EQ(vr, c.read ? wxString(c.vr) : wxString(L"unchanged"));
        EXPECT_EQ(values, c.read ? c.values : std::vector<double>{-1});
    }
    file->Close();
    EXPECT_FALSE(file->HasElement(DCM_PixelData));
    EXPECT_EQ(file->GetElementLength(DCM_PixelData), 0u);
}

TEST(LxDICOMFile, ElementsByIndex)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.Set(DCM_StudyDate, "20071231").Set(DCM_PatientName, "Doe^Jane");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    const int count = file->GetTagCount();
    EXPECT_EQ(count, int(file->GetDataset()->card()) + 1);
    std::map<std::string, wxString> seen;
    for (int i = 0; i < count; ++i)
    {
        DcmTagKey tag;
        wxString text = L"stale";
        if (file->GetStringByIndex(i, tag, text))
            seen[tag.toString().c_str()] = text;
        else
            EXPECT_EQ(i, count - 1) << "only the last index has no element";
    }
    EXPECT_EQ(seen.size(), size_t(count - 1));
    EXPECT_EQ(seen["(0008,0020)"], L"2007/12/31");
    EXPECT_EQ(seen["(0010,0010)"], L"Doe^Jane");
    DcmTagKey tag(1, 1);
    wxString text;
    EXPECT_FALSE(file->GetStringByIndex(-1, tag, text));
    EXPECT_EQ(tag, DcmTagKey(1, 1));
}

TEST(LxDICOMFile, TextThatDoesNotConvertIsReadAsLatin1AndLoggedOncePerFile)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom; // no Specific Character Set: the default repertoire has no é
    dicom.Set(DCM_PatientName, "Buc^J\xe9r\xf4me").Set(DCM_StudyDescription, "Caf\xe9");
    dicom.Save(folder / "a");
    dicom.Save(folder / "b");
    LxCapturedLog log;
    FilePtr a = LxOpenTestDicom(folder / "a");
    FilePtr b = LxOpenTestDicom(folder / "b");
    ASSERT_TRUE(a && b);

    wxString text;
    EXPECT_TRUE(a->GetString(DCM_PatientName, text, LxDICOMFile::FORMAT_RAW));
    EXPECT_EQ(text, L"Buc^Jérôme");
    EXPECT_TRUE(a->GetString(DCM_StudyDescription, text, LxDICOMFile::FORMAT_DISPLAY));
    EXPECT_EQ(text, L"Café");
    EXPECT_TRUE(a->GetString(DCM_PatientName, text, LxDICOMFile::FORMAT_DISPLAY));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, LxLogger::LOG_WARNING);
    EXPECT_NE(log.Lines()[0].text.Find(LxPathText(folder / "a")), wxNOT_FOUND) << log.Lines()[0].text;

    EXPECT_TRUE(b->GetString(DCM_PatientName, text, LxDICOMFile::FORMAT_RAW));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[1].text.Find(LxPathText(folder / "b")), wxNOT_FOUND) << log.Lines()[1].text;

    // Opening the file again starts a new report.
    a.reset();
    a = LxOpenTestDicom(folder / "a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetString(DCM_PatientName, text, LxDICOMFile::FORMAT_RAW));
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(LxDICOMFile, EveryAccessWaitsForTheLock)
{
    LxTestFolder folder(LxTestName());
    FilePtr file = WriteAndOpen(folder, WithPixels());
    ASSERT_NE(file, nullptr);

    std::unique_lock<std::recursive_mutex> held(file->GetSynchObject());
    std::vector<std::function<void()>> readers = {
        [&] { wxString t; file->GetString(DCM_PatientName, t, LxDICOMFile::FORMAT_RAW); },
        [&] { file->GetExtentPX(); },
        [&] { file->GetPixelData(); },
        [&] { file->GetTagCount(); },
        [&] { file->Close(); },
    };
    for (size_t i = 0; i < readers.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto done = std::async(std::launch::async, readers[i]);
        // While this thread holds the lock, the reader cannot finish.
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        held.unlock();
        done.get();
        held.lock();
    }
}

TEST(LxDICOMFile, ConcurrentReadersSeeConsistentValues)
{
    LxTestFolder folder(LxTestName());
    LxTestDicom dicom;
    dicom.SetPixels({.columns = 64, .rows = 48, .frames = 2}).Set(DCM_StudyDate, "20071231");
    FilePtr file = WriteAndOpen(folder, dicom);
    ASSERT_NE(file, nullptr);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                if ((i + t) % 4 == 0)
                {
                    std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
                    const auto* words = reinterpret_cast<const uint16_t*>(file->GetPixelData());
                    if (words == nullptr || words[64 * 48 + 10 * 64 + 7] != LxTestRamp(1, 7, 10, 0))
                        ++failures;
                    file->FreePixelData();
                }
                wxString text;
                if (!file->GetString(DCM_StudyDate, text, LxDICOMFile::FORMAT_DISPLAY) || text != L"2007/12/31")
                    ++failures;
                if (file->GetExtentPX() != LxTuple4D<int>(64, 48, 2, 1))
                    ++failures;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Zeros after the pixel data make DCMTK warn about every eight bytes of them,
// and a file cut short makes it report an error: its messages never reach the
// standard error, its errors reach the log naming the file, a few per file.
TEST(LxDICOMFile, DcmtkMessagesReachTheLogAFewPerFile)
{
    LxTestFolder folder(LxTestName());
    const auto padded = folder / "padded";
    const auto truncated = folder / "truncated";
    WithPixels().Save(padded);
    const std::string bytes = LxReadFile(padded);
    LxWriteFile(truncated, bytes.substr(0, bytes.size() - 8));
    LxWriteFile(padded, bytes + std::string(64 * 1024, '\0'));

    LxCapturedLog log;
    testing::internal::CaptureStderr();
    FilePtr file = LxOpenTestDicom(padded);
    const bool decoded = file != nullptr && file->GetPixelData() != nullptr;
    const bool truncatedOpens = LxOpenTestDicom(truncated) != nullptr;
    const std::string standardError = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(standardError.empty()) << standardError.substr(0, 300);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(decoded);
    EXPECT_FALSE(truncatedOpens);
    EXPECT_LE(log.Count(LxPathText(padded)), kDcmtkLinesPerFile);
    const auto about = [&](const std::filesystem::path& path) {
        return log.Any([&](const LxCapturedLog::Line& line) {
            return line.text.StartsWith(L"DCMTK: ") && line.text.Contains(LxPathText(path));
        });
    };
    EXPECT_TRUE(about(truncated));
    EXPECT_LE(log.Count(LxPathText(truncated)), kDcmtkLinesPerFile + 1); // and the viewer's own line
}
