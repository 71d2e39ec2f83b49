// Real third-party files fetched by scripts/fetch-test-data.sh into $VELMORA_TESTDATA.
#include "LxDICOMFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include "LxDataTestSupport.h"

namespace
{
using FilePtr = std::unique_ptr<LxDICOMFile>;

// Resolves a path relative to the corpus root and opens it; the result is owned by the returned
// pointer and is null when OpenFile refuses the file.
FilePtr Open(const std::string& relative)
{
    return FilePtr(LxDICOMFile::OpenFile(LxPathText(LxTestCorpus() / relative).wc_str()));
}

// Reads a tag as stored. The placeholder is what the caller gets back if GetString does not write
// the text.
wxString Raw(LxDICOMFile& file, const DcmTagKey& tag)
{
    wxString text = L"<missing>";
    file.GetString(tag, text, LxDICOMFile::FORMAT_RAW);
    return text;
}

// Same as Raw but with FORMAT_DISPLAY, which in the checks below turns dates into YYYY/MM/DD and
// times into HH:MM.
wxString Display(LxDICOMFile& file, const DcmTagKey& tag)
{
    wxString text = L"<missing>";
    file.GetString(tag, text, LxDICOMFile::FORMAT_DISPLAY);
    return text;
}
} // namespace

// Walks the whole corpus. Files with the listed extensions must be refused, other files may be
// refused, and the files that open must answer every accessor.
TEST(LxDICOMFile, CorpusEveryFileOpensOrIsRefused)
{
    LX_REQUIRE_CORPUS();
    // extension() keeps the leading dot, so the entries carry it too.
    const std::set<std::string> notDicom = {".txt", ".json", ".dump", ".gz", ".md", ".py"};
    int opened = 0;
    LxCapturedLog log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(LxTestCorpus()))
    {
        // Skips directories and hidden files, whose names start with a dot.
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.')
            continue;
        SCOPED_TRACE(entry.path().string());
        FilePtr file(LxDICOMFile::OpenFile(LxPathText(entry.path()).wc_str()));
        if (notDicom.count(entry.path().extension().string()) != 0)
        {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        if (!file)
            continue; // damaged on purpose in the corpus: refusing is the answer
        // Counts only files that opened, for the final lower bound.
        ++opened;
        // Everything must answer without crashing, whatever the file holds.
        const int count = file->GetTagCount();
        for (int i = 0; i < count; ++i)
        {
            DcmTagKey tag;
            wxString text;
            file->GetStringByIndex(i, tag, text);
        }
        // The results are discarded; these calls only have to return.
        file->GetExtentPX();
        LxTuple4D<double> a, b;
        file->GetOrigin(a);
        file->GetResolution(a);
        file->GetOrientation(a, b);
        file->GetSeriesUID();
        file->GetPixelDataRepresentation();
        // Pixel data is decoded and then released before the next file, so one file's pixels do
        // not stay in memory through the walk.
        file->GetPixelData();
        file->FreePixelData();
    }
    // A lower bound on opened files keeps an empty or misplaced corpus from passing with nothing
    // checked.
    EXPECT_GT(opened, 100);
}

TEST(LxDICOMFile, CorpusKnownValues)
{
    LX_REQUIRE_CORPUS();
    FilePtr ct = Open("pydicom/test_files/CT_small.dcm");
    ASSERT_NE(ct, nullptr);
    EXPECT_EQ(Raw(*ct, DCM_PatientName), L"CompressedSamples^CT1");
    // The display form puts slashes in the date and keeps hours and minutes of the time.
    EXPECT_EQ(Display(*ct, DCM_StudyDate), L"2004/01/19");
    EXPECT_EQ(Display(*ct, DCM_StudyTime), L"07:27");
    EXPECT_EQ(ct->GetSeriesUID(), L"1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322");
    // 128 columns, 128 rows, one slice, one frame.
    EXPECT_EQ(ct->GetExtentPX(), LxTuple4D<int>(128, 128, 1, 1));
    LxTuple4D<double> origin;
    EXPECT_TRUE(ct->GetOrigin(origin));
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so these decimals must be what the
    // file's text parses to.
    EXPECT_DOUBLE_EQ(origin.x, -158.135803);
    EXPECT_DOUBLE_EQ(origin.y, -179.035797);
    EXPECT_DOUBLE_EQ(origin.z, -75.699997);
    LxTuple4D<double> spacing;
    EXPECT_TRUE(ct->GetResolution(spacing));
    EXPECT_DOUBLE_EQ(spacing.x, 0.661468);
    EXPECT_EQ(ct->GetPixelDataRepresentation(), EXS_LittleEndianExplicit);
    // The first three 16-bit words of the pixel data are compared with known values.
    const auto* words = reinterpret_cast<const uint16_t*>(ct->GetPixelData());
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 0x00af);
    EXPECT_EQ(words[1], 0x00b4);
    EXPECT_EQ(words[2], 0x00a6);

    // Old forms: "1993.04.30" and "11:27:24".
    FilePtr ankle = Open("octave-dicom/imdata/CT-MONO2-16-ankle.dcm");
    ASSERT_NE(ankle, nullptr);
    // An implicit little-endian file without date separators still displays in the same form as
    // the modern file.
    EXPECT_EQ(ankle->GetPixelDataRepresentation(), EXS_LittleEndianImplicit);
    EXPECT_EQ(Display(*ankle, DCM_StudyDate), L"1993/04/30");
    EXPECT_EQ(Display(*ankle, DCM_StudyTime), L"11:27");
    EXPECT_EQ(ankle->GetExtentPX(), LxTuple4D<int>(512, 512, 1, 1));

    FilePtr echo = Open("octave-dicom/imdata/US-PAL-8-10x-echo.dcm");
    ASSERT_NE(echo, nullptr);
    // Ten frames make the third extent 10.
    EXPECT_EQ(echo->GetExtentPX(), LxTuple4D<int>(600, 430, 10, 1));
    EXPECT_EQ(echo->GetPixelDataRepresentation(), EXS_RLELossless);

    // A file without a meta header still opens and answers tag queries.
    FilePtr noMeta = Open("pydicom/test_files/ExplVR_LitEndNoMeta.dcm");
    ASSERT_NE(noMeta, nullptr);
    EXPECT_EQ(Display(*noMeta, DCM_StudyDate), L"2015/05/15");
    EXPECT_EQ(Raw(*noMeta, DCM_Modality), L"RTPLAN");
}

// The same image stored in other byte orders and encodings must give exactly the reference pixels.
TEST(LxDICOMFile, CorpusEveryByteOrderGivesTheSamePixels)
{
    LX_REQUIRE_CORPUS();
    FilePtr reference = Open("pydicom/test_files/MR_small.dcm");
    ASSERT_NE(reference, nullptr);
    const unsigned char* expected = reference->GetPixelData();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(expected)[0], 0x0389);
    // 64 × 64 pixels of 2 bytes each: 8192 bytes compared.
    constexpr size_t kBytes = 64 * 64 * 2;

    for (const char* name : {"MR_small_bigendian.dcm", "MR_small_implicit.dcm", "MR_small_expb.dcm"})
    {
        SCOPED_TRACE(name);
        FilePtr file = Open(std::string("pydicom/test_files/") + name);
        ASSERT_NE(file, nullptr);
        // Two rounds: after FreePixelData, the next GetPixelData has to produce the same bytes
        // again.
        for (int round = 0; round < 2; ++round)
        {
            const unsigned char* data = file->GetPixelData();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(std::memcmp(data, expected, kBytes), 0);
            file->FreePixelData();
        }
    }
}

TEST(LxDICOMFile, CorpusCharacterSets)
{
    LX_REQUIRE_CORPUS();
    struct Case
    {
        const char* file;
        const wchar_t* name;
    };
    // Each name must come out the same in raw and display form once its character set is
    // converted.
    const std::vector<Case> cases = {
        {"chrFren.dcm", L"Buc^Jérôme"},
        {"chrGerm.dcm", L"Äneas^Rüdiger"},
        {"chrGreek.dcm", L"Διονυσιος"},
        {"chrRuss.dcm", L"Люкceмбypг"},
        {"chrX1.dcm", L"Wang^XiaoDong=王^小東="},
        {"chrX2.dcm", L"Wang^XiaoDong=王^小东="}, // GB18030 writes the simplified form
    };
    LxCapturedLog log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        FilePtr file = Open(std::string("pydicom/charset_files/") + c.file);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(Raw(*file, DCM_PatientName), c.name);
        EXPECT_EQ(Display(*file, DCM_PatientName), c.name);
    }
    // None of these conversions may log.
    EXPECT_TRUE(log.Lines().empty());

    // ISO 2022 IR 87 is beyond the system's converter: read as Latin-1, logged once.
    FilePtr japanese = Open("pydicom/charset_files/chrH31.dcm");
    ASSERT_NE(japanese, nullptr);
    EXPECT_TRUE(Raw(*japanese, DCM_PatientName).StartsWith(L"Yamada^Tarou="));
    // A second read of the same tag must not log again: the count stays at one.
    Raw(*japanese, DCM_PatientName);
    EXPECT_EQ(log.Lines().size(), 1u);
}
