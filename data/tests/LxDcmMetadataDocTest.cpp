/*
 * Tests that loading a DICOM file into a metadata document splits its top-level elements between
 * an image-level document, holding patient, study and series attributes, and a slice-level
 * document holding the rest. Dates, times and window values get typed nodes, and other attributes
 * stay text. Each test writes a synthetic CT slice into its own test folder, reopens it through
 * the data library and loads a document of the chosen level. Nodes are looked up among the root's
 * children. The last test checks the split against a real corpus file and is skipped when no
 * corpus is set up.
 */
#include "LxDcmMetadataDoc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <wx/datetime.h>

#include "LxDICOMFile.h"
#include "LxDateTime.h"
#include "LxDataTestSupport.h"
#include "LxTestDicom.h"

namespace
{
using FilePtr = std::unique_ptr<LxDICOMFile>;
using DocPtr = boost::intrusive_ptr<LxDcmMetadataDoc>;

// A CT slice with dates, windows, a private attribute and pixel data above
// the read limit (64 × 48 × 2 bytes).
FilePtr WriteCt(const LxTestFolder& folder)
{
    LxTestDicom dicom;
    dicom.Set(DCM_ContentDate, "20071231")
        .Set(DCM_ContentTime, "142530")
        .Set(DCM_WindowCenter, "40\\400")
        .Set(DCM_WindowWidth, "350\\1500")
        .Set(DCM_StudyID, "S7")
        .Set(DcmTagKey(0x0009, 0x0010), "VELMORA TEST")
        .SetPixels({.columns = 64, .rows = 48});
    // The private creator at (0009,0010) reserves the block (0009,10xx), so this element belongs
    // to it. The VR is given explicitly because the dictionary has no entry for a private tag.
    dicom.Dataset().putAndInsertString(DcmTag(0x0009, 0x1001, EVR_LO), "private value");
    dicom.Save(folder / "ct");
    // The file is reopened from disk, so the tests see what the data library parses rather than
    // the builder's in-memory data set.
    return LxOpenTestDicom(folder / "ct");
}

// A failed load is recorded as a non-fatal expectation and the document is still returned, so the
// caller's own assertions run and report which attributes are missing.
DocPtr Load(LxDICOMFile& file, LxMetadataDoc::Type type)
{
    DocPtr doc = LxDcmMetadataDoc::New();
    EXPECT_TRUE(doc->Load(&file, type));
    return doc;
}

const LxMetadataNode* Child(const LxMetadataDoc& doc, const DcmTagKey& tag)
{
    // Returns null when the tag is absent, which the tests use to tell which level an attribute
    // was put in.
    return doc.GetRoot()->FindChild(tag, false);
}
} // namespace

TEST(LxDcmMetadataDoc, ImageLevelTakesTheSeriesAttributes)
{
    LxTestFolder folder(LxTestName());
    FilePtr file = WriteCt(folder);
    ASSERT_NE(file, nullptr);
    const DocPtr doc = Load(*file, LxMetadataDoc::MD_IMAGE);

    const LxMetadataNode* name = Child(*doc, DCM_PatientName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValue(), L"Test^Patient");
    EXPECT_EQ(name->GetName(), L"PatientName");
    EXPECT_EQ(name->GetType(), LxMetadataNode::MT_TEXT);
    ASSERT_NE(Child(*doc, DCM_StudyDate), nullptr);
    EXPECT_EQ(Child(*doc, DCM_StudyDate)->GetType(), LxMetadataNode::MT_DATE);
    // Dates are stored as YYYY/MM/DD, so an attribute holding 20240115 reads back as 2024/01/15.
    EXPECT_EQ(Child(*doc, DCM_StudyDate)->GetValue(), L"2024/01/15");
    ASSERT_NE(Child(*doc, DCM_StudyTime), nullptr);
    EXPECT_EQ(Child(*doc, DCM_StudyTime)->GetType(), LxMetadataNode::MT_TIME);
    EXPECT_EQ(Child(*doc, DCM_StudyTime)->GetValue(), L"10:15");
    EXPECT_NE(Child(*doc, DCM_PatientID), nullptr);

    // Slice-level attributes stay out.
    for (const DcmTagKey& tag : {DCM_Rows, DCM_WindowCenter, DCM_ContentDate, DCM_PixelData, DCM_SOPInstanceUID})
        EXPECT_EQ(Child(*doc, tag), nullptr) << tag.toString().c_str();

    // At image level the document carries the file's series UID. At slice level it stays empty, as
    // checked further down.
    EXPECT_EQ(doc->GetSeriesId(), file->GetSeriesUID());
    EXPECT_FALSE(doc->GetSeriesId().empty());
    EXPECT_EQ(doc->GetPatientName(), L"Test^Patient");
    EXPECT_EQ(doc->GetStudyId(), L"S7");
    wxString studyUid;
    file->GetString(DCM_StudyInstanceUID, studyUid, LxDICOMFile::FORMAT_RAW);
    EXPECT_EQ(doc->GetStudyUID(), studyUid);
    EXPECT_STREQ(doc->GetNameOfClass(), L"LxDcmMetadataDoc");
}

TEST(LxDcmMetadataDoc, SliceLevelTakesEverythingElse)
{
    LxTestFolder folder(LxTestName());
    FilePtr file = WriteCt(folder);
    ASSERT_NE(file, nullptr);
    const DocPtr doc = Load(*file, LxMetadataDoc::MD_SLICE);

    const LxMetadataNode* date = Child(*doc, DCM_ContentDate);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetType(), LxMetadataNode::MT_DATE);
    EXPECT_EQ(date->GetValue(), L"2007/12/31");
    const wxDateTime newYearsEve(31, wxDateTime::Dec, 2007);
    // The expected string is built with the same date format as the node, so the check follows the
    // active locale rather than a fixed spelling.
    EXPECT_EQ(date->GetFormatedValue(false), newYearsEve.Format(LxDateFormat(false)));
    ASSERT_NE(Child(*doc, DCM_ContentTime), nullptr);
    // Times keep only hours and minutes: 142530 becomes 14:25.
    EXPECT_EQ(Child(*doc, DCM_ContentTime)->GetValue(), L"14:25");
    const LxMetadataNode* centre = Child(*doc, DCM_WindowCenter);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->GetType(), LxMetadataNode::MT_DECIMALS);
    // The window centre holds two values, "40\400", and the number read back is the first one, 40.
    EXPECT_DOUBLE_EQ(centre->ToDouble(), 40.0);

    // Attributes outside the table are text.
    const LxMetadataNode* rows = Child(*doc, DCM_Rows);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetType(), LxMetadataNode::MT_TEXT);
    EXPECT_EQ(rows->GetName(), L"Rows");
    // A text node still converts to a number: the Rows value 48 parses as an int.
    EXPECT_EQ(rows->ToInt(), 48);
    const LxMetadataNode* privateValue = Child(*doc, DcmTagKey(0x0009, 0x1001));
    ASSERT_NE(privateValue, nullptr);
    EXPECT_EQ(privateValue->GetType(), LxMetadataNode::MT_TEXT);
    // A private element with no dictionary entry gets this generic name, but its value is kept.
    EXPECT_EQ(privateValue->GetName(), L"Unknown Tag & Data");
    EXPECT_EQ(privateValue->GetValue(), L"private value");

    for (const DcmTagKey& tag : {DCM_PatientName, DCM_StudyDate, DCM_SeriesInstanceUID})
        EXPECT_EQ(Child(*doc, tag), nullptr) << tag.toString().c_str();
    EXPECT_TRUE(doc->GetSeriesId().empty());
    // FindNode returns the same node object as a direct lookup among the root's children.
    EXPECT_EQ(doc->FindNode(DCM_Rows), rows);
}

TEST(LxDcmMetadataDoc, LoadingLeavesPixelDataInTheFile)
{
    LxTestFolder folder(LxTestName());
    FilePtr file = WriteCt(folder);
    ASSERT_NE(file, nullptr);
    const DocPtr doc = Load(*file, LxMetadataDoc::MD_SLICE);
    const LxMetadataNode* pixels = Child(*doc, DCM_PixelData);
    ASSERT_NE(pixels, nullptr);
    // The pixel data is 64 × 48 × 2 = 6144 bytes, which is above the read limit, so its node has
    // an empty value.
    EXPECT_EQ(pixels->GetValue(), L"");
    // The data set is inspected under the file's own recursive mutex, held to the end of the test.
    std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
    DcmElement* element = nullptr;
    ASSERT_TRUE(file->GetDataset()->findAndGetElement(DCM_PixelData, element).good());
    // The element's value is still not in memory, so building the document did not force the
    // pixels to load.
    EXPECT_FALSE(element->valueLoaded());
}

TEST(LxDcmMetadataDoc, NothingToLoad)
{
    // A null file is refused outright.
    EXPECT_FALSE(LxDcmMetadataDoc::New()->Load(nullptr, LxMetadataDoc::MD_IMAGE));

    // A file whose data set is empty.
    LxTestFolder folder(LxTestName());
    DcmFileFormat empty;
    // A file format object with nothing inserted gives a file whose data set has no elements.
    ASSERT_TRUE(empty.saveFile((folder / "empty").string().c_str(), EXS_LittleEndianExplicit).good());
    FilePtr file = LxOpenTestDicom(folder / "empty");
    ASSERT_NE(file, nullptr);
    const DocPtr doc = LxDcmMetadataDoc::New();
    EXPECT_FALSE(doc->Load(file.get(), LxMetadataDoc::MD_SLICE));
    // A failed load leaves the root without children.
    EXPECT_FALSE(doc->GetRoot()->HasChildren());
}

TEST(LxDcmMetadataDoc, RealCtFile)
{
    LX_REQUIRE_CORPUS();
    const auto path = LxTestCorpus() / "pydicom/test_files/CT_small.dcm";
    FilePtr file = LxOpenTestDicom(path);
    ASSERT_NE(file, nullptr);
    // Both levels are loaded from the same open file, one after the other.
    const DocPtr image = Load(*file, LxMetadataDoc::MD_IMAGE);
    const DocPtr slice = Load(*file, LxMetadataDoc::MD_SLICE);
    EXPECT_EQ(image->GetPatientName(), L"CompressedSamples^CT1");
    EXPECT_EQ(image->GetSeriesId(), L"1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322");
    ASSERT_NE(Child(*image, DCM_StudyDate), nullptr);
    EXPECT_EQ(Child(*image, DCM_StudyDate)->GetValue(), L"2004/01/19");
    for (const DcmTagKey& tag : {DCM_Rows, DCM_PixelSpacing, DCM_ImagePositionPatient, DCM_SliceThickness})
        EXPECT_NE(Child(*slice, tag), nullptr) << tag.toString().c_str();
    ASSERT_NE(Child(*slice, DCM_Rows), nullptr);
    EXPECT_EQ(Child(*slice, DCM_Rows)->ToInt(), 128);
    // Every top-level element lands in exactly one of the two documents.
    EXPECT_EQ(image->GetRoot()->GetChildCount() + slice->GetRoot()->GetChildCount(), file->GetTagCount() - 1);
}
