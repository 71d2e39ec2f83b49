/*
 * Keeps one process-wide patient index as a tree of patients, studies and series, created on the
 * first call to Instance and released by Destroy. AddSeries reads a DICOM file and finds or
 * creates each level by the text it is filed under. InitializeFromRecentSeries feeds AddSeries
 * from shortcut files and then sorts each study's series. ToXML and FromXML turn the tree into a
 * Patients document and back, taking the lock of each node they walk, and Save and Load write and
 * read that document. Failures are LxCode values with code kFailed.
 */
#include "LxRep.h"

#include <cerrno>
#include <memory>
#include <mutex>

#include "LxDicomTag.h"

#include <tinyxml.h>

#include "LxDICOMFile.h"
#include "LxFileTools.h"
#include "LxLog.h"
#include "LxRepFields.h"
#include "LxTools.h"
#include "LxXmlFile.h"

namespace
{
// Guards only the creation and release of the single instance; the tree uses its own node locks.
std::mutex g_instanceMutex;
boost::intrusive_ptr<LxRep> g_instance; // released when the library unloads

// The code every failure carries; InitializeFromRecentSeries treats any code below it as a
// warning.
constexpr int kFailed = 2;

// Why the file at `path` gave no document, in the index's own words.
LxCode LoadFailure(LxXmlRead read, const wchar_t* path, const wxString& why)
{
    LxCode code;
    // CannotOpen without a reason gets the short message; errors with a reason include it, and
    // every other result gets the generic text.
    if (read == LxXmlRead::CannotOpen && why.empty())
        code.Set(kFailed, L"Cannot load patient index: Cannot open file %s", path);
    else if (read == LxXmlRead::CannotOpen || read == LxXmlRead::NotRegularFile || read == LxXmlRead::TooDeep)
        code.Set(kFailed, L"Cannot load patient index from file %s:\nError: %s", path, why.wc_str());
    else
        code.Set(kFailed, L"Cannot load patient index from file %s:\nError: cannot load XML document", path);
    return code;
}

void KeepDamagedFile(const wchar_t* path, const wxString& why)
{
    // A file that cannot be moved aside is only reported, as an error, and stays where it is.
    const wxString kept = LxKeepFileAside(path);
    if (!kept.empty())
        LxLog::Instance()->ReportWarning(L"The patient index %s cannot be read (%s): the file is kept as %s", path,
                                         why.wc_str(), kept.wc_str());
    else
        LxLog::Instance()->ReportError(L"The patient index %s cannot be read (%s) nor renamed aside", path,
                                       why.wc_str());
}

// "Error code=<n> (<text>)." for an errno value.
wxString SystemErrorText(int error)
{
    // The message is built from errno, so errno is set to the given code first.
    errno = error;
    return LxTools::GetLastSystemErrorMessage();
}
} // namespace

LxRep* LxRep::Instance()
{
    std::lock_guard lock(g_instanceMutex);
    // Created once under the mutex; later calls return the same pointer.
    if (g_instance == nullptr)
        g_instance = New();
    return g_instance.get();
}

void LxRep::Destroy()
{
    // The instance is swapped out under the mutex and released when this local goes out of scope.
    boost::intrusive_ptr<LxRep> instance;
    {
        std::lock_guard lock(g_instanceMutex);
        instance.swap(g_instance);
    }
    // The tree goes here, outside the instance mutex.
}

boost::intrusive_ptr<LxRepSerie> LxRep::AddSeries(const wchar_t* path, int count, LxCode* result)
{
    // The whole insertion runs under the index lock, so concurrent callers cannot create the same
    // level twice.
    std::lock_guard lock(m_lock);
    LxCode code;
    // A null path opens no file and reports kFailed with an empty file name.
    const std::unique_ptr<LxDICOMFile> file(path != nullptr ? LxDICOMFile::OpenFile(path) : nullptr);
    if (file == nullptr)
    {
        code.Set(kFailed, L"Cannot open file %s", path != nullptr ? path : L"");
        if (result != nullptr)
            *result = code;
        return nullptr;
    }

    // Each level is found by the text it is filed under, so a node made here
    // carries that text even when the file lacks the attribute.
    const wxString name = LxRepDicomText(*file, DCM_PatientName, L"Unknown");
    // Patients are matched by name text, so every file without a name shares the patient
    // "Unknown".
    boost::intrusive_ptr<LxRepPatient> patient = FindPatientNode(name);
    if (patient == nullptr)
    {
        patient = LxRepPatient::New();
        // Problems from Init are merged into the result, but the node is still added.
        code.Merge(patient->Init(file.get()));
        AddChild(patient);
    }

    const wxString studyUid = LxRepDicomText(*file, DCM_StudyInstanceUID, L"Unknown");
    boost::intrusive_ptr<LxRepStudy> study = patient->FindStudyNode(studyUid);
    if (study == nullptr)
    {
        study = LxRepStudy::New();
        code.Merge(study->Init(file.get()));
        study->SetUID(studyUid);
        patient->AddChild(study);
    }

    const wxString serieUid = LxRepDicomText(*file, DCM_SeriesInstanceUID, L"Unknown");
    boost::intrusive_ptr<LxRepSerie> serie = study->FindSerieNode(serieUid);
    if (serie == nullptr)
    {
        serie = LxRepSerie::New();
        // Only a new series takes this path; a series that already exists keeps its own.
        serie->SetPath(path);
        code.Merge(serie->Init(file.get()));
        serie->SetUID(serieUid);
        study->AddChild(serie);
    }
    // A count of zero or less keeps the stored image count; InitializeFromRecentSeries passes -1.
    if (count > 0)
        serie->SetImageCount(count);

    if (result != nullptr)
        *result = code;
    return serie;
}

boost::intrusive_ptr<LxRepPatient> LxRep::FindPatientNode(const wxString& name) const
{
    // The first patient whose name equals the text.
    return FindChild<LxRepPatient>([&name](const LxRepPatient& patient) { return patient.GetName() == name; });
}

LxCode LxRep::InitializeFromRecentSeries(const wxString& folder, bool silent)
{
    std::lock_guard lock(m_lock);
    // Only .lnk files in the folder are read, and each target is added as a series.
    for (LxFileTools::FileItr it(folder, L"*.lnk"); it.IsValid(); it.Next())
    {
        wxString target;
        wxString description;
        // A link that cannot be read is skipped without a message.
        if (!LxFileTools::GetShellLinkInfo(it.FullPath(), target, description))
            continue;
        if (target.empty())
        {
            LxLog::Instance()->LogMessage(LxLogger::LOG_INFO, 1, L"Link to nothing skipped: %s", it.FullPath().wc_str());
            continue;
        }
        LxCode code;
        AddSeries(target.wc_str(), -1, &code);
        // Unless silent, messages with codes below kFailed are shown as warnings; failures are not
        // reported here, and the call returns an empty code in every case.
        if (!silent && code.GetCode() < kFailed && code.GetMessageText() != nullptr)
            LxLog::Instance()->ReportWarning(L"%s", code.GetMessageText());
    }
    // After every link is added, each study with two or more series is sorted, under its patient's
    // lock.
    for (const auto& patient : m_children)
    {
        std::lock_guard patientLock(patient->m_lock);
        for (const auto& child : patient->m_children)
        {
            auto* study = dynamic_cast<LxRepStudy*>(child.get());
            if (study != nullptr && study->GetChildCount() >= 2)
                study->SortSeries();
        }
    }
    return LxCode();
}

TiXmlElement* LxRep::ToXML() const
{
    // The root is built before the lock is taken, and unique_ptr frees it if anything throws.
    auto root = std::make_unique<TiXmlElement>("Patients");
    std::lock_guard lock(m_lock);
    for (const auto& patient : m_children)
    {
        // At each level only children of the expected node type are written.
        if (patient->GetNodeType() != LxRepNodePatient)
            continue;
        std::lock_guard patientLock(patient->m_lock);
        TiXmlElement* patientElement = root->LinkEndChild(patient->ToXML())->ToElement();
        for (const auto& study : patient->m_children)
        {
            if (study->GetNodeType() != LxRepNodeStudy)
                continue;
            std::lock_guard studyLock(study->m_lock);
            TiXmlElement* studyElement = patientElement->LinkEndChild(study->ToXML())->ToElement();
            for (const auto& serie : study->m_children)
                if (serie->GetNodeType() == LxRepNodeSerie)
                    studyElement->LinkEndChild(serie->ToXML());
        }
    }
    // The caller owns the returned element; Save links it into a document that then holds it.
    return root.release();
}

LxCode LxRep::FromXML(const TiXmlElement* root)
{
    // The whole file goes in at once: readers never see half a patient.
    std::lock_guard lock(m_lock);
    // A null root adds nothing; only Patient elements under the root, Study elements under a
    // Patient and Series elements under a Study are read.
    for (const TiXmlElement* patientElement = root != nullptr ? root->FirstChildElement("Patient") : nullptr;
         patientElement != nullptr; patientElement = patientElement->NextSiblingElement("Patient"))
    {
        const boost::intrusive_ptr<LxRepPatient> patient = LxRepPatient::FromXML(patientElement);
        // A patient that cannot be read is skipped together with its studies; a study likewise
        // with its series.
        if (patient == nullptr)
            continue;
        AddChild(patient);
        for (const TiXmlElement* studyElement = patientElement->FirstChildElement("Study"); studyElement != nullptr;
             studyElement = studyElement->NextSiblingElement("Study"))
        {
            const boost::intrusive_ptr<LxRepStudy> study = LxRepStudy::FromXML(studyElement);
            if (study == nullptr)
                continue;
            patient->AddChild(study);
            for (const TiXmlElement* serieElement = studyElement->FirstChildElement("Series");
                 serieElement != nullptr; serieElement = serieElement->NextSiblingElement("Series"))
                study->AddChild(LxRepSerie::FromXML(serieElement)); // a null node is not added
        }
    }
    return LxCode();
}

LxCode LxRep::Save(const wchar_t* path) const
{
    LxCode code;
    // A null or empty path fails before any document is built.
    if (path == nullptr || *path == L'\0')
    {
        code.Set(kFailed, L"Cannot save patient index: Invalid file name");
        return code;
    }
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = ToXML();
    if (root == nullptr)
    {
        code.Set(kFailed, L"Cannot save patient index: Failed to create XML document");
        return code;
    }
    document.LinkEndChild(root);
    // A path that is not a regular file is left as it is; any other nonzero result is reported
    // with its system error text.
    if (const int error = LxWriteXmlFile(path, document); error == LxFileTools::kNotRegularFile)
        code.Set(kFailed, L"Cannot save patient index to file %s:\nError: not a regular file; it is left as it is",
                 path);
    else if (error != 0)
        code.Set(kFailed, L"Cannot save patient index to file %s:\nError: %s", path, SystemErrorText(error).wc_str());
    return code;
}

LxCode LxRep::Load(const wchar_t* path)
{
    LxCode code;
    if (path == nullptr)
    {
        code.Set(kFailed, L"Cannot load patient index: Invalid file name");
        return code;
    }
    TiXmlDocument document;
    wxString why;
    // Any result other than Ok fails, so, unlike the project file, an empty index file is also a
    // failure.
    if (const LxXmlRead read = LxReadXmlFile(path, document, &why); read != LxXmlRead::Ok)
    {
        // The index is saved again at exit: what a damaged file holds must not go with it.
        if (LxXmlIsDamaged(read))
            KeepDamagedFile(path, why);
        // A file kept aside still fails the load.
        return LoadFailure(read, path, why);
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
    {
        code.Set(kFailed, L"Cannot load patient index from file %s:\nError: Invalid XML document", path);
        return code;
    }
    code = FromXML(root);
    // A failure from FromXML gets the file name appended to its message.
    if (code.GetCode() >= kFailed)
        code.AppendMessage(L"Cannot load patient index from file %s.", path);
    return code;
}
