/*
 * Tests the patient index LxRep, which files DICOM series under patient, study and series nodes
 * and stores that tree as an XML file. Each test gets a fresh temporary folder and a new empty
 * index from the fixture. The helpers step down the tree by child position, casting at each level,
 * and turn it into an indented outline or XML text; Add wraps AddSeries so a test gets the status
 * code and, if it asks, the series node. Results are read as LxCode values: 0 for success, 1 for a
 * warning with a message, 2 for a failure. Many checks compare whole outlines or saved bytes, so
 * child order and attribute order are part of what is tested.
 */
#include "LxRep.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LxDicomTag.h"
#include <tinyxml.h>

#include "LxFileTools.h"
#include "LxTestFileFailure.h"
#include "LxTestFiles.h"
#include "LxTestFileSizeLimit.h"
#include "LxTestFolder.h"
#include "LxTestFolders.h"
#include "LxTestLocale.h"
#include "LxTestLog.h"
#include "LxTestOtherUser.h"

namespace
{
namespace fs = std::filesystem;
using RepPtr = boost::intrusive_ptr<LxRep>;

// Returns the patient at that position, or null when GetChild finds nothing there or the child is
// not a patient; callers dereference the result directly, so a test asserts a node exists before
// walking below it.
boost::intrusive_ptr<LxRepPatient> Patient(const LxRep& rep, int index)
{
    return boost::dynamic_pointer_cast<LxRepPatient>(rep.GetChild(index));
}

// Takes an LxRepNode rather than a patient so it can be chained on any node returned by the level
// above; Serie works the same way one level down.
boost::intrusive_ptr<LxRepStudy> Study(const LxRepNode& patient, int index)
{
    return boost::dynamic_pointer_cast<LxRepStudy>(patient.GetChild(index));
}

boost::intrusive_ptr<LxRepSerie> Serie(const LxRepNode& study, int index)
{
    return boost::dynamic_pointer_cast<LxRepSerie>(study.GetChild(index));
}

// The tree as text: one line per node, indented by level.
std::string Outline(const LxRep& rep)
{
    // Worked example: patient A with study 1 holding series 1.2 of count -1 gives "A\n  1\n    1.2
    // -1\n". A patient line shows only the name, so a patient read with only an ID prints an empty
    // line.
    std::string out;
    for (int p = 0; p < rep.GetChildCount(); ++p)
    {
        const auto patient = Patient(rep, p);
        out += patient->GetName().utf8_string() + "\n";
        for (int s = 0; s < patient->GetChildCount(); ++s)
        {
            const auto study = Study(*patient, s);
            out += "  " + study->GetUID().utf8_string() + "\n";
            for (int i = 0; i < study->GetChildCount(); ++i)
            {
                const auto serie = Serie(*study, i);
                out += "    " + serie->GetUID().utf8_string() + " " + std::to_string(serie->GetImageCount()) + "\n";
            }
        }
    }
    return out;
}

std::string Print(const TiXmlNode& node)
{
    // TiXmlPrinter is a visitor: Accept walks the subtree and the printer builds indented text,
    // which the tests compare to a fixed layout.
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

std::string Xml(const LxRep& rep)
{
    // The element from ToXML is owned here and deleted once it has been printed.
    const std::unique_ptr<TiXmlElement> root(rep.ToXML());
    return Print(*root);
}

wxString Path(const fs::path& path)
{
    // Paths are turned into text the same way the index stores them, so expected paths and
    // messages match exactly.
    return LxPathText(path);
}

// Count becomes the series' image count. The out-pointer, when given, receives whatever AddSeries
// returns, including null when the file was not filed.
LxCode Add(LxRep& rep, const fs::path& file, int count, boost::intrusive_ptr<LxRepSerie>* serie = nullptr)
{
    LxCode code;
    // The wxString made by Path lives until the end of this full expression, so the pointer from
    // wc_str stays valid for the whole call.
    const auto added = rep.AddSeries(Path(file).wc_str(), count, &code);
    if (serie != nullptr)
        *serie = added;
    return code;
}

class LxRepTest : public ::testing::Test
{
protected:
    LxTestFolder m_folder;
    // Each test gets its own index, not the process-wide one from Instance, so tests cannot see
    // each other's patients.
    RepPtr m_rep = LxRep::New();
};

// A file whose every field the index keeps is set: Doe^Jane, born 1980-01-02
// 06:30 (29222.270833 days), acquired 2024-01-15 09:30 (45306.395833 days).
fs::path WriteFullFile(const fs::path& path)
{
    LxTestDicom file;
    // Set returns the file, so the calls chain. The character set value declares UTF-8, which
    // tells the reader how to decode the name bytes. The retired study comments tag is the one the
    // index reads as the study's and the series' comments (see the checks below).
    file.Set(DCM_SpecificCharacterSet, "ISO_IR 192")
        .Set(DCM_PatientName, "Doe^J\xc3\xa9r\xc3\xb4me")
        .Set(DCM_PatientID, "P1")
        .Set(DCM_PatientSex, "M")
        .Set(DCM_PatientBirthDate, "19800102")
        .Set(DCM_PatientBirthTime, "063000")
        .Set(DCM_StudyID, "42")
        .Set(DCM_StudyInstanceUID, "1.2.3")
        .Set(DCM_RETIRED_StudyComments, "Study comment")
        .Set(DCM_StudyDescription, "Chest")
        .Set(DCM_SeriesInstanceUID, "1.2.3.4")
        .Set(DCM_Modality, "MR")
        .Set(DCM_AcquisitionDate, "20240115")
        .Set(DCM_AcquisitionTime, "093000")
        .SetPixels({});
    // SetPixels({}) gives an empty pixel element, enough for the file to be filed.
    file.Save(path);
    return path;
}
} // namespace

TEST_F(LxRepTest, FilesSeriesUnderPatientsStudiesAndSeries)
{
    // Two patients whose names differ only in case, three studies, five
    // series; several files per series; one file without any of the three.
    struct Written
    {
        // An empty string here leaves that value out of the file, which is what the last entry
        // relies on.
        std::string patient, study, serie;
    };
    const std::vector<Written> written{
        {"Doe^Jane", "1.1", "1.1.1"}, {"Doe^Jane", "1.1", "1.1.2"}, {"Doe^Jane", "1.2", "1.2.1"},
        {"DOE^JANE", "2.1", "2.1.1"}, {"Roe^Rick", "3.1", "3.1.1"}, {"", "", ""},
    };
    std::vector<fs::path> files;
    for (size_t i = 0; i < written.size(); ++i)
    {
        // Three slices per series across six series gives 18 files in one folder; the prefix keeps
        // the series' file names apart.
        LxTestSeries series = LxTestFiledSeries(written[i].patient, written[i].study, written[i].serie);
        series.slices = 3;
        series.fileNamePrefix = "S" + std::to_string(i) + "_";
        for (const fs::path& file : LxWriteTestSeries(m_folder.Path(), series))
            files.push_back(file);
    }
    // Each file once, the count of a file being its position in its series.
    for (size_t i = 0; i < files.size(); ++i)
        Add(*m_rep, files[i], int(i % 3) + 1);
    // A count of 0 or -1 leaves the count as it was.
    Add(*m_rep, files[0], 0);
    // With counts of 0 and -1 ignored, the first series still holds 3, the count of its last file.
    Add(*m_rep, files[1], -1);

    // Patients appear in the order they were first filed. Names that differ only in case give two
    // patients, and a file with no patient, study or series is filed under "Unknown" at all three
    // levels.
    EXPECT_EQ(Outline(*m_rep), "Doe^Jane\n"
                               "  1.1\n"
                               "    1.1.1 3\n"
                               "    1.1.2 3\n"
                               "  1.2\n"
                               "    1.2.1 3\n"
                               "DOE^JANE\n"
                               "  2.1\n"
                               "    2.1.1 3\n"
                               "Roe^Rick\n"
                               "  3.1\n"
                               "    3.1.1 3\n"
                               "Unknown\n"
                               "  Unknown\n"
                               "    Unknown 3\n");
    // A series keeps the path of its first file; the same node comes back.
    const auto first = Serie(*Study(*Patient(*m_rep, 0), 0), 0);
    // Files 1 and 2 of this series were added later, yet the node still holds the path of file 0.
    EXPECT_EQ(first->GetPath(), Path(files[0]));
    boost::intrusive_ptr<LxRepSerie> again;
    // A third file of the same series returns the existing node, and its positive count replaces
    // the count of 3.
    Add(*m_rep, files[2], 7, &again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->GetImageCount(), 7);
    EXPECT_EQ(first->GetParent(), Study(*Patient(*m_rep, 0), 0));

    // The lookup matches case exactly, so the lower-case name finds nothing.
    EXPECT_EQ(m_rep->FindPatientNode(L"DOE^JANE"), Patient(*m_rep, 1));
    EXPECT_EQ(m_rep->FindPatientNode(L"doe^jane"), nullptr);
    EXPECT_EQ(Patient(*m_rep, 0)->FindStudyNode(L"1.2"), Study(*Patient(*m_rep, 0), 1));
    // A study is searched for only among this patient's own studies; 2.1 belongs to the second
    // patient.
    EXPECT_EQ(Patient(*m_rep, 0)->FindStudyNode(L"2.1"), nullptr);
    EXPECT_EQ(Study(*Patient(*m_rep, 0), 0)->FindSerieNode(L"1.1.2"), Serie(*Study(*Patient(*m_rep, 0), 0), 1));
}

TEST_F(LxRepTest, NodesTakeTheirFieldsFromTheFile)
{
    const fs::path path = WriteFullFile(m_folder / "full");
    boost::intrusive_ptr<LxRepSerie> serie;
    // A count of 3 is stored as given.
    const LxCode code = Add(*m_rep, path, 3, &serie);
    EXPECT_EQ(code.GetCode(), 0);
    // Success carries no message at all, not even an empty one.
    EXPECT_EQ(code.GetMessageText(), nullptr);
    ASSERT_NE(serie, nullptr);

    const auto patient = Patient(*m_rep, 0);
    EXPECT_EQ(patient->GetName(), wxString(L"Doe^Jérôme"));
    EXPECT_EQ(patient->GetID(), wxString(L"P1"));
    EXPECT_EQ(patient->GetSex(), wxString(L"M"));
    EXPECT_EQ(patient->GetBirthday(), LxDateTime(1980, 1, 2, 6, 30, 0));
    // GetBithday gives the same value as GetBirthday.
    EXPECT_EQ(patient->GetBithday(), patient->GetBirthday());
    const auto study = Study(*patient, 0);
    EXPECT_EQ(study->GetStudyId(), wxString(L"42"));
    EXPECT_EQ(study->GetUID(), wxString(L"1.2.3"));
    EXPECT_EQ(study->GetComments(), wxString(L"Study comment"));
    EXPECT_EQ(study->GetDescription(), wxString(L"Chest"));
    EXPECT_EQ(serie->GetUID(), wxString(L"1.2.3.4"));
    EXPECT_EQ(serie->GetModality(), wxString(L"MR"));
    // The series has no name of its own in the file; it takes the study description, and its
    // comments come from the study comments.
    EXPECT_EQ(serie->GetName(), wxString(L"Chest"));
    EXPECT_EQ(serie->GetComments(), wxString(L"Study comment"));
    EXPECT_EQ(serie->GetAcquisitionTime(), LxDateTime(2024, 1, 15, 9, 30, 0));
    EXPECT_EQ(serie->GetPath(), Path(path));
    EXPECT_EQ(serie->GetImageCount(), 3);
    EXPECT_EQ(serie->GetNameOfClass(), std::wstring(L"LxRepSerie"));
    EXPECT_EQ(m_rep->GetNameOfClass(), std::wstring(L"LxRep"));

    // Without ID, description and dates: "None", "No description", zero
    // dates; the missing birth date makes the result a failure without a
    // message, yet the series is filed.
    LxTestDicom bare;
    bare.Set(DCM_PatientName, "Bare").Remove(DCM_PatientID).SetPixels({});
    bare.Save(m_folder / "bare");
    boost::intrusive_ptr<LxRepSerie> bareSerie;
    const LxCode bareCode = Add(*m_rep, m_folder / "bare", -1, &bareSerie);
    // The bare file is filed even though the result is a failure; a caller that checks only the
    // code would miss the new node.
    EXPECT_EQ(bareCode.GetCode(), 2);
    EXPECT_EQ(bareCode.GetMessageText(), nullptr);
    ASSERT_NE(bareSerie, nullptr);
    // A patient without an ID reads "None" and has a birth date of zero days.
    EXPECT_EQ(Patient(*m_rep, 1)->GetID(), wxString(L"None"));
    EXPECT_EQ(Patient(*m_rep, 1)->GetBirthday(), LxDateTime(0.0));
    EXPECT_EQ(bareSerie->GetName(), wxString(L"No description"));
    EXPECT_EQ(bareSerie->GetImageCount(), -1);

    // A date of an unknown form is a warning naming the file.
    LxTestDicom odd;
    // The birth date is valid here, so only the six-digit acquisition date is an issue, and it
    // gives a warning rather than a failure.
    odd.Set(DCM_PatientName, "Odd").Set(DCM_PatientBirthDate, "19800102").Set(DCM_AcquisitionDate, "240115");
    odd.SetPixels({});
    odd.Save(m_folder / "odd");
    const LxCode oddCode = Add(*m_rep, m_folder / "odd", -1);
    EXPECT_EQ(oddCode.GetCode(), 1);
    ASSERT_NE(oddCode.GetMessageText(), nullptr);
    EXPECT_EQ(wxString(oddCode.GetMessageText()), L"Unknown date format (" + Path(m_folder / "odd") + L")");
}

TEST_F(LxRepTest, FileThatIsNotDicomIsNotFiled)
{
    // Each bad file is rejected with the same message, whatever is wrong with it.
    for (const fs::path& bad : LxWriteTestBadFiles(m_folder / "bad"))
    {
        SCOPED_TRACE(bad.string());
        boost::intrusive_ptr<LxRepSerie> serie;
        const LxCode code = Add(*m_rep, bad, 1, &serie);
        EXPECT_EQ(serie, nullptr);
        EXPECT_EQ(code.GetCode(), 2);
        ASSERT_NE(code.GetMessageText(), nullptr);
        EXPECT_EQ(wxString(code.GetMessageText()), L"Cannot open file " + Path(bad));
    }
    // A rejected file leaves no empty patient or study behind.
    EXPECT_EQ(m_rep->GetChildCount(), 0);
    // A null path returns null, and a null code pointer is accepted.
    EXPECT_EQ(m_rep->AddSeries(nullptr, 1, nullptr), nullptr);
}

TEST_F(LxRepTest, SavesElementsAndAttributesInOrderWhateverTheLocale)
{
    // Under a locale whose decimal mark is a comma, the saved days must still use a dot, or the
    // expected text and a later load would differ.
    LX_ENTER_COMMA_LOCALE();
    const fs::path full = WriteFullFile(m_folder / "full");
    Add(*m_rep, full, 3);
    // Empty comments and description write no child elements.
    LxTestSeries plain = LxTestFiledSeries("Roe^Rick", "5.6", "5.6.7");
    // Wraps the default edit so the default fields stay and only sex and study ID are added on
    // top.
    plain.edit = [edit = plain.edit](LxTestDicom& file, int slice) {
        edit(file, slice);
        file.Set(DCM_PatientSex, "F").Set(DCM_StudyID, "7");
    };
    // Files just the first slice, with a count of -1.
    Add(*m_rep, LxWriteTestSeries(m_folder / "plain", plain)[0], -1);

    const fs::path saved = m_folder / "Patients.xml";
    const LxCode code = m_rep->Save(Path(saved).wc_str());
    ASSERT_EQ(code.GetCode(), 0) << code.GetMessageText();
    // The layout is fixed: attributes in this order, four-space indents, dates as days with six
    // decimals, no comments or description element when empty, and a self-closing Series when it
    // has no children.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<Patients>\n"
        "    <Patient name=\"Doe^J\xc3\xa9r\xc3\xb4me\" sex=\"M\" id=\"P1\" birthday=\"29222.270833\">\n"
        "        <Study uid=\"1.2.3\" id=\"42\">\n"
        "            <comments>Study comment</comments>\n"
        "            <description>Chest</description>\n"
        "            <Series name=\"Chest\" modality=\"MR\" uid=\"1.2.3.4\" path=\"" +
        full.string() +
        "\" images=\"3\" aqtime=\"45306.395833\">\n"
        "                <comments>Study comment</comments>\n"
        "            </Series>\n"
        "        </Study>\n"
        "    </Patient>\n"
        "    <Patient name=\"Roe^Rick\" sex=\"F\" id=\"TEST0001\" birthday=\"0.000000\">\n"
        "        <Study uid=\"5.6\" id=\"7\">\n"
        "            <Series name=\"No description\" modality=\"CT\" uid=\"5.6.7\" path=\"" +
        (m_folder / "plain" / "IM0001").string() +
        "\" images=\"-1\" aqtime=\"0.000000\" />\n"
        "        </Study>\n"
        "    </Patient>\n"
        "</Patients>\n";
    EXPECT_EQ(LxReadFile(saved), expected);

    // Read back, the same file comes out again; dates keep six decimals.
    const RepPtr loaded = LxRep::New();
    ASSERT_EQ(loaded->Load(Path(saved).wc_str()).GetCode(), 0);
    EXPECT_EQ(Outline(*loaded), Outline(*m_rep));
    // The loaded value is the six-decimal text read back, so it can differ from the value first
    // read from the file.
    EXPECT_NEAR(Patient(*loaded, 0)->GetBirthday().GetDays(), 29222.270833, 1e-9);
    EXPECT_TRUE(Patient(*loaded, 0)->GetBirthday().IsValid());
    const auto serie = Serie(*Study(*Patient(*loaded, 0), 0), 0);
    EXPECT_EQ(serie->GetPath(), Path(full));
    EXPECT_EQ(serie->GetComments(), wxString(L"Study comment"));
    // An empty comment on the second study stays empty after loading; no placeholder text is
    // filled in.
    EXPECT_EQ(Study(*Patient(*loaded, 1), 0)->GetComments(), wxString());
    const fs::path again = m_folder / "again.xml";
    // Saving the loaded tree gives the same bytes again, so a load and save cycle is stable.
    ASSERT_EQ(loaded->Save(Path(again).wc_str()).GetCode(), 0);
    EXPECT_EQ(LxReadFile(again), expected);
}

TEST_F(LxRepTest, ReadsWhatElementsHoldAndSkipsInvalidNodes)
{
    // Only "Patient" children are read, a patient needs a name or an ID, a
    // study a uid, a series a uid and a path; an invalid node goes with its subtree.
    const char* text = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Anything>
  <Patient id="only-id" birthday="12.5">
    <Study uid="1.2.3" id="42"><description>Head</description>
      <Series uid="1.2.3.1" path="/a/b"/>
      <Series uid="1.2.3.2"/>
      <Series path="/a/c"/>
      <Series uid="1.2.3.3" path="/a/d" name="N" modality="US" images="12" aqtime="3.25"><comments>c</comments></Series>
    </Study>
    <Study id="no-uid"><Series uid="9.9" path="/x"/></Study>
    <Other uid="1"/>
  </Patient>
  <Patient sex="F"><Study uid="8.8"/></Patient>
  <Study uid="7.7"/>
  <Patient name="Second"/>
</Anything>)";
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    ASSERT_FALSE(document.Error());
    // The root element's name is not checked; only its Patient children count.
    EXPECT_EQ(m_rep->FromXML(document.RootElement()).GetCode(), 0);

    // The nameless patient prints an empty line. Series lacking a uid or a path are dropped. The
    // study without a uid goes with its series, and Other is ignored. The patient with only a sex
    // is dropped with its study. The top-level Study is ignored, and Second is kept with no
    // studies.
    EXPECT_EQ(Outline(*m_rep), "\n"
                               "  1.2.3\n"
                               "    1.2.3.1 0\n"
                               "    1.2.3.3 12\n"
                               "Second\n");
    const auto patient = Patient(*m_rep, 0);
    EXPECT_EQ(patient->GetID(), wxString(L"only-id"));
    EXPECT_EQ(patient->GetBirthday(), LxDateTime(12.5));
    const auto study = Study(*patient, 0);
    EXPECT_EQ(study->GetStudyId(), wxString(L"42"));
    EXPECT_EQ(study->GetDescription(), wxString(L"Head"));
    EXPECT_EQ(study->GetComments(), wxString());
    const auto serie = Serie(*study, 1);
    EXPECT_EQ(serie->GetName(), wxString(L"N"));
    EXPECT_EQ(serie->GetModality(), wxString(L"US"));
    EXPECT_EQ(serie->GetComments(), wxString(L"c"));
    EXPECT_EQ(serie->GetAcquisitionTime(), LxDateTime(3.25));
    // A missing birthday attribute reads as zero days.
    EXPECT_EQ(Patient(*m_rep, 1)->GetBirthday(), LxDateTime(0.0));

    // Node readers on their own.
    TiXmlElement other("Serie");
    other.SetAttribute("uid", "1");
    other.SetAttribute("path", "/p");
    // The series reader accepts only the tag name Series; a Serie element is refused even with a
    // uid and a path.
    EXPECT_EQ(LxRepSerie::FromXML(&other), nullptr);
    EXPECT_EQ(LxRepSerie::FromXML(nullptr), nullptr);
    EXPECT_EQ(LxRepStudy::FromXML(nullptr), nullptr);
    EXPECT_EQ(LxRepPatient::FromXML(nullptr), nullptr);

    // Loading the same file twice doubles the patients: nothing is merged.
    const fs::path file = m_folder / "Patients.xml";
    LxWriteFile(file, text);
    const RepPtr twice = LxRep::New();
    // Load adds patients to what the tree already holds instead of replacing it.
    twice->Load(Path(file).wc_str());
    twice->Load(Path(file).wc_str());
    // Two valid patients per load, loaded twice, gives 4.
    EXPECT_EQ(twice->GetChildCount(), 4);
    EXPECT_EQ(Patient(*twice, 2)->GetID(), wxString(L"only-id"));
}

TEST_F(LxRepTest, LoadOfWhatCannotBeReadLeavesTheTreeAsItWas)
{
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    // Snapshot of the tree, compared after each failed load.
    const std::string before = Xml(*m_rep);

    struct Case
    {
        const char* name;
        const char* content; // null: no file
        const wchar_t* error;
    };
    const std::vector<Case> cases{
        {"not XML", "this is not XML at all", L"cannot load XML document"},
        {"cut short", "<?xml version=\"1.0\" ?>\n<Patients>\n  <Patient name=\"A\"><Study uid", L"cannot load XML document"},
        {"empty", "", L"cannot load XML document"},
        {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n", L"Invalid XML document"},
        {"missing", nullptr, L"Error code=2 (No such file or directory)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder / (std::string(c.name) + ".xml");
        if (c.content != nullptr)
            LxWriteFile(path, c.content);
        // A missing file fails with the system error text for that case.
        const LxCode code = m_rep->Load(Path(path).wc_str());
        EXPECT_EQ(code.GetCode(), 2);
        ASSERT_NE(code.GetMessageText(), nullptr);
        EXPECT_EQ(wxString(code.GetMessageText()),
                  L"Cannot load patient index from file " + Path(path) + L":\nError: " + c.error);
        // Each failure leaves the tree exactly as before, and never partly filled.
        EXPECT_EQ(Xml(*m_rep), before);
    }
    const LxCode code = m_rep->Load(nullptr);
    EXPECT_EQ(code.GetCode(), 2);
    // A null name fails before any file is touched, with a message that names no file.
    EXPECT_EQ(wxString(code.GetMessageText()), L"Cannot load patient index: Invalid file name");
}

TEST_F(LxRepTest, FailedSaveLeavesTheFormerFileWhole)
{
    const fs::path file = m_folder / "Patients.xml";
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    // This first save sets the content that the failed save must not touch.
    ASSERT_EQ(m_rep->Save(Path(file).wc_str()).GetCode(), 0);
    const std::string former = LxReadFile(file);

    // A bigger index, written while the process may write at most a few
    // bytes per file: the write fails halfway.
    for (int i = 0; i < 20; ++i)
        Add(*m_rep, LxWriteTestSeries(m_folder / ("more" + std::to_string(i)), LxTestSeries{})[0], -1);
    LxCode code;
    {
        // The limit stays in force only within this block; the saves that follow run without it.
        const LxTestFileSizeLimit limit(former.size() + 100);
        // If the limit could not be set, the save would succeed and the checks below would be
        // meaningless, so the test stops.
        ASSERT_TRUE(limit.Active());
        code = m_rep->Save(Path(file).wc_str());
    }
    EXPECT_EQ(code.GetCode(), 2);
    ASSERT_NE(code.GetMessageText(), nullptr);
    EXPECT_EQ(wxString(code.GetMessageText()),
              L"Cannot save patient index to file " + Path(file) + L":\nError: Error code=27 (File too large).");
    // The former file is whole after a failed save, so the new content does not replace it until
    // the write has succeeded.
    EXPECT_EQ(LxReadFile(file), former);
    // Nothing is left behind beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The extra series live in their own subfolders, so the only regular files here are the index
    // and the first DICOM file; no partial file is left.
    EXPECT_EQ(names, (std::vector<std::string>{"Patients.xml", "full"}));

    // A folder that does not exist, and no name at all.
    const fs::path nowhere = m_folder / "missing" / "Patients.xml";
    // A missing parent folder fails with the system's no-such-file error, quoted in the message.
    code = m_rep->Save(Path(nowhere).wc_str());
    EXPECT_EQ(code.GetCode(), 2);
    EXPECT_EQ(wxString(code.GetMessageText()), L"Cannot save patient index to file " + Path(nowhere) +
                                                    L":\nError: Error code=2 (No such file or directory).");
    // A null name and an empty name give the same message.
    for (const wchar_t* path : {static_cast<const wchar_t*>(nullptr), L""})
    {
        code = m_rep->Save(path);
        EXPECT_EQ(code.GetCode(), 2);
        EXPECT_EQ(wxString(code.GetMessageText()), L"Cannot save patient index: Invalid file name");
    }
}

// The index is saved again at exit: a file that cannot be read must not be
// overwritten with what little was read of it.
TEST_F(LxRepTest, DamagedIndexIsKeptAsideBeforeTheNextSave)
{
    const fs::path file = m_folder / "Patients.xml";
    const fs::path aside = m_folder / "Patients.xml.damaged";
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    ASSERT_EQ(m_rep->Save(Path(file).wc_str()).GetCode(), 0);
    const std::string saved = LxReadFile(file);
    // One hundred thousand opening tags with no closing tags, deeper than the 256 levels the
    // loader allows.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<Patient>";

    struct Case
    {
        const char* name;
        std::string bytes;
        const wchar_t* error;
    };
    const std::vector<Case> cases{
        {"cut by 40 bytes", saved.substr(0, saved.size() - 40), L"cannot load XML document"},
        {"nested a hundred thousand deep", "<Patients>" + deep, L"elements nested deeper than 256 levels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the file set aside by the previous case so each case shows its own move.
        fs::remove(aside);
        LxWriteFile(file, c.bytes);
        const LxCapturedLog log;
        const RepPtr loaded = LxRep::New();
        // The failed load moves the unreadable file to the .damaged name, so the next save cannot
        // overwrite it.
        const LxCode code = loaded->Load(Path(file).wc_str());
        EXPECT_EQ(code.GetCode(), 2);
        EXPECT_EQ(wxString(code.GetMessageText()),
                  L"Cannot load patient index from file " + Path(file) + L":\nError: " + c.error);
        EXPECT_EQ(loaded->GetChildCount(), 0);
        EXPECT_EQ(LxReadFile(aside), c.bytes);
        EXPECT_FALSE(fs::exists(file));
        // Each of the two warnings is logged exactly once per failed load.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"The patient index " + Path(file) + L" cannot be read"), 1);
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"the file is kept as " + Path(aside)), 1);

        // The save then creates a new index at the old path and leaves the kept copy untouched.
        ASSERT_EQ(loaded->Save(Path(file).wc_str()).GetCode(), 0);
        EXPECT_EQ(LxReadFile(aside), c.bytes);
    }
}

// A folder gave the parser a length to allocate that no memory holds; a pipe
// with no writer blocked the load for good.
TEST_F(LxRepTest, OnlyARegularFileIsLoaded)
{
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    const fs::path good = m_folder / "good.xml";
    ASSERT_EQ(m_rep->Save(Path(good).wc_str()).GetCode(), 0);
    const std::string before = Xml(*m_rep);
    fs::create_directory(m_folder / "folder");
    // A folder at the index's path.
    fs::create_directory(m_folder / "folder" / "Patients.xml");
    fs::create_directory(m_folder / "pipe");
    // A named pipe with no writer at the index's path.
    ASSERT_EQ(mkfifo((m_folder / "pipe" / "Patients.xml").c_str(), 0600), 0);
    for (const char* kind : {"folder", "pipe"})
    {
        SCOPED_TRACE(kind);
        const fs::path path = m_folder / kind / "Patients.xml";
        // Both are refused as not regular files before anything is read from them.
        const LxCode code = m_rep->Load(Path(path).wc_str());
        EXPECT_EQ(code.GetCode(), 2);
        EXPECT_EQ(wxString(code.GetMessageText()),
                  L"Cannot load patient index from file " + Path(path) + L":\nError: not a regular file");
        EXPECT_EQ(Xml(*m_rep), before);
        const bool folder = std::string(kind) == "folder";
        // Neither is removed or moved aside, unlike a damaged regular file.
        EXPECT_EQ(fs::status(path).type(), folder ? fs::file_type::directory : fs::file_type::fifo);
    }
    // A link to a file is that file.
    fs::create_symlink(good, m_folder / "link.xml");
    const RepPtr linked = LxRep::New();
    // Loading through a symbolic link reads the file it points to.
    ASSERT_EQ(linked->Load(Path(m_folder / "link.xml").wc_str()).GetCode(), 0);
    EXPECT_EQ(Xml(*linked), before);
}

// Another writer's index in Latin-1 under a UTF-8 declaration: its names
// are read as Latin-1 and written back in UTF-8, never blank.
TEST_F(LxRepTest, IndexThatIsNotUtf8IsReadAsLatin1)
{
    const fs::path file = m_folder / "Patients.xml";
    // These bytes are not valid UTF-8 despite the declaration.
    LxWriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                      "<Patients><Patient name=\"Ren\xE9" "e M\xFCller\" id=\"P\xE9\">"
                      "<Study uid=\"1.2\"><description>T\xEAte</description>"
                      "<Series uid=\"1.2.3\" path=\"/data/s\xE9rie\" name=\"Cr\xE2ne\"/></Study>"
                      "</Patient></Patients>\n");
    // The load succeeds; the names are decoded as Latin-1 instead of being lost.
    ASSERT_EQ(m_rep->Load(Path(file).wc_str()).GetCode(), 0);
    const auto patient = Patient(*m_rep, 0);
    ASSERT_NE(patient, nullptr);
    EXPECT_EQ(patient->GetName(), wxString(L"Ren\u00E9e M\u00FCller"));
    EXPECT_EQ(patient->GetID(), wxString(L"P\u00E9"));
    const auto study = Study(*patient, 0);
    EXPECT_EQ(study->GetDescription(), wxString(L"T\u00EAte"));
    const auto serie = Serie(*study, 0);
    EXPECT_EQ(serie->GetName(), wxString(L"Cr\u00E2ne"));
    EXPECT_EQ(serie->GetPath(), wxString(L"/data/s\u00E9rie"));

    // Saving again writes the same names in UTF-8.
    ASSERT_EQ(m_rep->Save(Path(file).wc_str()).GetCode(), 0);
    const std::string saved = LxReadFile(file);
    EXPECT_NE(saved.find("name=\"Ren\xC3\xA9" "e M\xC3\xBCller\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<description>T\xC3\xAAte</description>"), std::string::npos) << saved;
}

// Days beyond the years 100 to 9999 (nan, inf, 1e300) broke the date
// conversion; counts below -1 (none given) mean nothing.
TEST_F(LxRepTest, NumbersOutOfRangeAreLoggedAndReadAsAbsent)
{
    struct Case
    {
        const char* attribute;
        const char* value;
        double expected; // days, or the image count
        bool logged;
    };
    // Valid values are read unchanged without a log entry; every other value reads as zero and
    // logs one warning. An image count of -1 is valid, while -5, an overflowing count and a
    // fraction are not.
    const std::vector<Case> cases{
        {"birthday", "12.5", 12.5, false},   {"birthday", "nan", 0, true},      {"birthday", "inf", 0, true},
        {"birthday", "-inf", 0, true},       {"birthday", "1e300", 0, true},    {"birthday", "-1e300", 0, true},
        {"birthday", "2958466", 0, true},    {"birthday", "1e999", 0, true},    {"birthday", "soon", 0, true},
        {"aqtime", "45306.25", 45306.25, false}, {"aqtime", "nan", 0, true},    {"aqtime", "-7e20", 0, true},
        {"images", "7", 7, false},           {"images", "-1", -1, false},       {"images", "-5", 0, true},
        {"images", "99999999999", 0, true},  {"images", "1.5", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.value);
        // Builds the attribute with a leading space, for example ' images="-5"', so it can follow
        // the earlier attributes.
        const std::string value = std::string(" ") + c.attribute + "=\"" + c.value + "\"";
        // A birthday goes on the Patient, and aqtime and images go on the Series.
        const std::string patient = std::string(c.attribute) == "birthday" ? value : "";
        const std::string serie = std::string(c.attribute) == "birthday" ? "" : value;
        TiXmlDocument document;
        document.Parse(("<Patients><Patient name=\"P\"" + patient + "><Study uid=\"1\"><Series uid=\"2\" path=\"/p\"" +
                        serie + "/></Study></Patient></Patients>")
                           .c_str(),
                       nullptr, TIXML_ENCODING_UTF8);
        ASSERT_FALSE(document.Error());
        const LxCapturedLog log;
        const RepPtr rep = LxRep::New();
        // Bad numbers do not fail the load; they only change the value read.
        EXPECT_EQ(rep->FromXML(document.RootElement()).GetCode(), 0);
        const auto loaded = Serie(*Study(*Patient(*rep, 0), 0), 0);
        ASSERT_NE(loaded, nullptr);
        if (std::string(c.attribute) == "birthday")
            EXPECT_EQ(Patient(*rep, 0)->GetBirthday(), LxDateTime(c.expected));
        else if (std::string(c.attribute) == "aqtime")
            EXPECT_EQ(loaded->GetAcquisitionTime(), LxDateTime(c.expected));
        else
            EXPECT_EQ(loaded->GetImageCount(), int(c.expected));
        // The warning quotes attribute and raw value as written, for example Patient index:
        // images="-5".
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, wxString::Format(L"Patient index: %s=\"%s\"", c.attribute, c.value)),
                  c.logged ? 1 : 0);
    }
}

// XML 1.0 allows no control character but tab and line ends, not even as a
// character reference: one such name made the whole index unreadable to
// other parsers. They become U+FFFD as the index reads them, so that the
// index still finds its own series.
TEST_F(LxRepTest, ControlCharactersNeverReachTheFile)
{
    const fs::path dicom = m_folder / "esc";
    LxTestDicom file;
    // The name holds escape bytes, and the UIDs and description each hold a control character.
    file.Set(DCM_PatientName, "Yamada^Tarou=\x1b$B;3ED\x1b(B")
        .Set(DCM_StudyDescription, "Head\x01")
        .Set(DCM_StudyInstanceUID, "1.2\x02")
        .Set(DCM_SeriesInstanceUID, "1.2.3\x7f\x1b")
        .SetPixels({});
    file.Save(dicom);
    boost::intrusive_ptr<LxRepSerie> serie;
    Add(*m_rep, dicom, 1, &serie);
    ASSERT_NE(serie, nullptr);
    // Each control character below 0x20 becomes U+FFFD when read from DICOM, before it is stored
    // in the node.
    EXPECT_EQ(Patient(*m_rep, 0)->GetName(), wxString(L"Yamada^Tarou=\uFFFD$B;3ED\uFFFD(B"));
    EXPECT_EQ(Study(*Patient(*m_rep, 0), 0)->GetUID(), wxString(L"1.2\uFFFD"));
    // 0x7f is kept, since it is not among the characters below 0x20.
    EXPECT_EQ(serie->GetUID(), wxString(L"1.2.3\x7f\uFFFD"));
    EXPECT_EQ(serie->GetName(), wxString(L"Head\uFFFD"));
    // Set from elsewhere, they are replaced as they are written.
    serie->SetComments(L"a\tb\x1b" L"c");

    const fs::path saved = m_folder / "Patients.xml";
    ASSERT_EQ(m_rep->Save(Path(saved).wc_str()).GetCode(), 0);
    const std::string bytes = LxReadFile(saved);
    // The file holds no raw control byte except line ends.
    EXPECT_TRUE(std::none_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0 && c < 0x20 && c != '\n'; }))
        << bytes;
    // Every character reference in the file is a tab, line feed or carriage return.
    for (size_t at = bytes.find("&#x"); at != std::string::npos; at = bytes.find("&#x", at + 1))
        EXPECT_TRUE(bytes.compare(at, 6, "&#x09;") == 0 || bytes.compare(at, 6, "&#x0A;") == 0 ||
                    bytes.compare(at, 6, "&#x0D;") == 0)
            << bytes.substr(at, 6);
    // The tab is written as a reference, and the escape as the UTF-8 bytes of U+FFFD.
    EXPECT_NE(bytes.find("<comments>a&#x09;b\xEF\xBF\xBD" "c</comments>"), std::string::npos) << bytes;

    // Read back, the file's series is the one the index holds.
    const RepPtr loaded = LxRep::New();
    ASSERT_EQ(loaded->Load(Path(saved).wc_str()).GetCode(), 0);
    EXPECT_EQ(Outline(*loaded), Outline(*m_rep));
    boost::intrusive_ptr<LxRepSerie> again;
    // The UIDs read from DICOM were already replaced when first filed, so they match the loaded
    // ones and the file is found again rather than filed as new.
    Add(*loaded, dicom, 2, &again);
    EXPECT_EQ(loaded->GetChildCount(), 1);
    EXPECT_EQ(again, Serie(*Study(*Patient(*loaded, 0), 0), 0));
}

// A save replaced a linked index with a file of its own, private mode.
TEST_F(LxRepTest, SaveWritesThroughALinkAndKeepsTheMode)
{
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    const fs::path target = m_folder / "shared" / "index.xml";
    fs::create_directory(target.parent_path());
    LxWriteFile(target, "old");
    // Mode 0644 on the link's target, checked after the save.
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    const fs::path link = m_folder / "Patients.xml";
    fs::create_symlink(target, link);

    // Saving through the link leaves the link in place and writes the new content into its target,
    // keeping the target's mode.
    ASSERT_EQ(m_rep->Save(Path(link).wc_str()).GetCode(), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
    const RepPtr loaded = LxRep::New();
    ASSERT_EQ(loaded->Load(Path(target).wc_str()).GetCode(), 0);
    EXPECT_EQ(Xml(*loaded), Xml(*m_rep));
}

// After one run as root (sudo keeping HOME) the patient index was root's:
// the user could read and save it no more.
TEST_F(LxRepTest, ASaveByRootKeepsTheUsersFile)
{
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    const fs::path file = m_folder / "Patients.xml";
    LxWriteFile(file, "old");
    // An owner and group other than the test's, with mode 0640.
    const LxTestOwnership theirs{kLxTestOtherUid, kLxTestOtherGid, 0640};
    // Giving a file away needs root, so the test is skipped otherwise.
    if (!LxTestGiveOwnership(file, theirs))
        GTEST_SKIP() << "only root may give a file to another user";
    ASSERT_EQ(m_rep->Save(Path(file).wc_str()).GetCode(), 0);
    // The save keeps owner, group and mode of the file it replaces.
    EXPECT_EQ(LxTestOwnershipOf(file), theirs);
    const RepPtr loaded = LxRep::New();
    ASSERT_EQ(loaded->Load(Path(file).wc_str()).GetCode(), 0);
    EXPECT_EQ(Xml(*loaded), Xml(*m_rep));
}

// The index is saved at exit over whatever the path leads to: a pipe or a
// device that the load left alone stays as well.
TEST_F(LxRepTest, SaveLeavesWhatIsNoRegularFileAsItIs)
{
    Add(*m_rep, WriteFullFile(m_folder / "full"), 3);
    fs::create_directory(m_folder / "other");
    ASSERT_EQ(mkfifo((m_folder / "other" / "pipe").c_str(), 0600), 0);
    std::vector<std::string> targets = {"pipe"};
    // The device case runs only when such a device can be made here.
    if (LxMakeNullDevice(m_folder / "other" / "device"))
        targets.push_back("device");
    const fs::path link = m_folder / "Patients.xml";
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        // The link is made again for each target, so the previous target is removed first.
        fs::remove(link);
        fs::create_symlink(m_folder / "other" / target, link);
        // Type of what the link points to, recorded before the save to check it has not changed.
        const fs::file_type type = fs::status(link).type();
        const LxCode code = m_rep->Save(Path(link).wc_str());
        EXPECT_EQ(code.GetCode(), 2);
        EXPECT_EQ(wxString(code.GetMessageText()),
                  L"Cannot save patient index to file " + Path(link) +
                      L":\nError: not a regular file; it is left as it is");
        EXPECT_EQ(fs::status(link).type(), type);
        EXPECT_TRUE(fs::is_symlink(link));
    }
    // The folder holds only the targets, so the save created nothing beside them.
    EXPECT_EQ(LxFileNames(m_folder / "other"), std::set<std::string>(targets.begin(), targets.end()));
}

TEST_F(LxRepTest, RemovedNodesLeaveTheTreeAndForgetTheirParent)
{
    // Two series under patient A, study 1; patient B follows with one series.
    for (const char* uid : {"1.1", "1.2"})
        Add(*m_rep, LxWriteTestSeries(m_folder / uid, LxTestFiledSeries("A", "1", uid))[0], -1);
    Add(*m_rep, LxWriteTestSeries(m_folder / "b", LxTestFiledSeries("B", "2", "2.1"))[0], -1);
    const auto study = Study(*Patient(*m_rep, 0), 0);
    const boost::intrusive_ptr<LxRepNode> kept = Serie(*study, 0);
    // Positions out of range, below zero or past the two patients, give null.
    EXPECT_EQ(m_rep->GetChild(-1), nullptr);
    EXPECT_EQ(m_rep->GetChild(2), nullptr);
    EXPECT_EQ(m_rep->GetParent(), nullptr);

    // Not a direct child: only a deep search finds it.
    EXPECT_FALSE(m_rep->RemoveChild(kept, false));
    EXPECT_TRUE(m_rep->RemoveChild(kept, true));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(m_rep->RemoveChild(kept, true));
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(Outline(*m_rep), "A\n  1\n    1.2 -1\nB\n  2\n    2.1 -1\n");

    // A node kept elsewhere outlives its removed parent without pointing at it.
    const boost::intrusive_ptr<LxRepNode> orphan = Serie(*study, 0);
    // Removes patient A with its subtree.
    EXPECT_TRUE(m_rep->RemoveChild(m_rep->GetChild(0), false));
    // Only the removed node's parent link is cleared; the series kept outside still points at its
    // study.
    EXPECT_EQ(study->GetParent(), nullptr);
    EXPECT_EQ(orphan->GetParent(), study);
    EXPECT_EQ(Outline(*m_rep), "B\n  2\n    2.1 -1\n");
}

TEST_F(LxRepTest, RecentSeriesLinksAreFiledAndSortedByAcquisition)
{
    // Series of one study acquired on the 3rd, 1st and 2nd day, and one of a
    // date of unknown form, linked in that order; a link to nothing and a
    // file that is no link.
    const fs::path recent = m_folder / "Recent Series";
    fs::create_directories(recent);
    const std::vector<std::pair<std::string, std::string>> series{
        {"1.1", "20240103"}, {"1.2", "20240101"}, {"1.3", "20240102"}, {"1.4", "240104"}};
    for (const auto& [uid, date] : series)
    {
        LxTestSeries s = LxTestFiledSeries("A", "1", uid);
        // The date is copied into the lambda, because a structured binding cannot be captured
        // directly before C++20.
        s.edit = [edit = s.edit, date = date](LxTestDicom& file, int slice) {
            edit(file, slice);
            file.Set(DCM_PatientBirthDate, "19800101").Set(DCM_AcquisitionDate, date);
        };
        // Each link points at the first file of its series and is named after the series UID.
        fs::create_symlink(LxWriteTestSeries(m_folder / uid, s)[0], recent / (uid + ".lnk"));
    }
    // A link whose target does not exist, skipped and logged at info level.
    fs::create_symlink(m_folder / "gone", recent / "9.9.lnk");
    // A regular file with the link extension; no filing or log entry for it is expected.
    LxWriteFile(recent / "plain.lnk", "not a link");

    for (bool silent : {true, false})
    {
        SCOPED_TRACE(silent);
        LxCapturedLog log;
        const RepPtr rep = LxRep::New();
        // Skipped links do not fail the call.
        EXPECT_EQ(rep->InitializeFromRecentSeries(Path(recent), silent).GetCode(), 0);
        // The series of the date of unknown form sorts as 1900-01-01.
        EXPECT_EQ(Outline(*rep), "A\n  1\n    1.4 -1\n    1.2 -1\n    1.3 -1\n    1.1 -1\n");
        EXPECT_TRUE(log.Contains(LxLogger::LOG_INFO, L"Link to nothing skipped: " + Path(recent / "9.9.lnk")));
        // The silent flag suppresses the unknown-date warning, while the skipped-link line is
        // logged either way.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"Unknown date format"), silent ? 0 : 1);
    }
}

TEST_F(LxRepTest, SeriesFiledFromSeveralThreadsAtOnceAreFiledOnce)
{
    LxTestSeries series = LxTestFiledSeries("A", "1", "1.1");
    // Forty files of one series, shared among four threads.
    series.slices = 40;
    const std::vector<fs::path> files = LxWriteTestSeries(m_folder.Path(), series);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t takes files t, t+4, t+8 and so on, so every file is added exactly once.
            for (size_t i = size_t(t); i < files.size(); i += 4)
                Add(*m_rep, files[i], 1);
        });
    // Readers walk the tree meanwhile.
    for (int i = 0; i < 20; ++i)
        Xml(*m_rep);
    for (std::thread& thread : threads)
        thread.join();
    // However the adds interleave, there is one patient, one study and one series; each file sets
    // a count of 1.
    EXPECT_EQ(Outline(*m_rep), "A\n  1\n    1.1 1\n");
}

TEST_F(LxRepTest, InstanceIsOneIndexUntilDestroyed)
{
    // The same pointer comes back until Destroy is called.
    LxRep* rep = LxRep::Instance();
    EXPECT_EQ(LxRep::Instance(), rep);
    EXPECT_FALSE(rep->IsCompleted());
    rep->SetCompleted(true);
    EXPECT_TRUE(LxRep::Instance()->IsCompleted());
    LxRep::Destroy();
    // After Destroy, Instance gives a new index with completed unset.
    EXPECT_FALSE(LxRep::Instance()->IsCompleted());
    // Destroys the index made by the call above so later tests start without one.
    LxRep::Destroy();
}
