/*
 * Holds the single options object: Instance creates it on first use and fills in the defaults, and
 * Destroy deletes it. Load reads the XML file through LxReadXmlFile, merges the bindings under
 * MouseOperations into the map and takes the folder from TempDir. Save rebuilds a whole document
 * from the map and the folder and hands it to LxWriteXmlFile. m_missingTempDir links the two: a
 * folder that the file names but that does not exist is written back by Save in place of
 * m_tempDir, until SetTempDir clears it.
 */
#include "LxOptions.h"

#include <string>

#include <tinyxml.h>

#include "LxFileTools.h"
#include "LxLog.h"
#include "LxNumbers.h"
#include "LxSystemError.h"
#include "LxXmlFile.h"

namespace
{
LxOptions* s_instance = nullptr;

// The text is copied by its length, so it is not cut at a null byte.
std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

/// The attribute as a whole decimal integer in the "C" form.
bool IntAttribute(const TiXmlElement& element, const char* name, int& value)
{
    // A missing attribute gives false before any parsing is done.
    const char* text = element.Attribute(name);
    return text != nullptr && LxTextToNumber(text, value);
}

/// The next save would write the defaults over a file whose content cannot be read.
void KeepUnreadFileAside(const wxString& path, const wxString& why)
{
    const wxString kept = LxKeepFileAside(path);
    // An empty result means the rename failed, so the file stays where a later Save may write the
    // defaults over it, and this is reported as an error.
    if (!kept.empty())
        LxLog::Instance()->ReportWarning(L"Cannot read the options file %s (%s): the default options are used; "
                                         L"the file is kept as %s",
                                         path.wc_str(), why.wc_str(), kept.wc_str());
    else
        LxLog::Instance()->ReportError(L"Cannot read the options file %s (%s) nor rename it aside: the default "
                                       L"options are used",
                                       path.wc_str(), why.wc_str());
}
} // namespace

LxOptions* LxOptions::Instance()
{
    if (s_instance == nullptr)
    {
        s_instance = new LxOptions();
        // The result is not checked, because Initialize always returns true.
        s_instance->Initialize();
    }
    return s_instance;
}

void LxOptions::Destroy()
{
    // Deleting null does nothing, so calling Destroy twice is harmless.
    delete s_instance;
    s_instance = nullptr;
}

bool LxOptions::Initialize()
{
    m_tempDir = LxFileTools::GetTempDir();
    // Each of the five gestures gets a distinct button and key pair, so FindMouseOperation finds
    // each of them: left with Ctrl pans, right with Shift zooms smoothly, and so on.
    m_mouseOps = {
        {OP_GESTURE_PAN, {ViewSettings::MOUSE_LEFT, 17}},
        {OP_GESTURE_SMOOTH_ZOOM, {ViewSettings::MOUSE_RIGHT, 16}},
        {OP_GESTURE_REGION_ZOOM, {ViewSettings::MOUSE_LEFT, 18}},
        {OP_GESTURE_WINDOW_LEVEL, {ViewSettings::MOUSE_LEFT, 16}},
        {OP_GESTURE_SCROLL, {ViewSettings::MOUSE_RIGHT, 17}},
    };
    return true;
}

void LxOptions::SetFilePath(const wxString& path)
{
    m_filePath = path;
}

bool LxOptions::SetTempDir(const wxString& folder)
{
    if (!folder.empty() && !LxFileTools::IsDirectory(folder))
        return false;
    m_tempDir = folder;
    // The stale missing folder is dropped, so Save writes the folder chosen here.
    m_missingTempDir.clear();
    return true;
}

bool LxOptions::GetMouseOpSettings(OP_MODE mode, MouseOpSettings& out) const
{
    const auto found = m_mouseOps.find(mode);
    if (found == m_mouseOps.end())
        return false;
    out = found->second;
    return true;
}

void LxOptions::SetMouseOpSettings(OP_MODE mode, const MouseOpSettings& settings)
{
    m_mouseOps[mode] = settings;
}

OP_MODE LxOptions::FindMouseOperation(const MouseOpSettings& settings) const
{
    // The map iterates in ascending OP_MODE order, so when two bindings share a button and key the
    // lowest mode wins: 1001 and 1004 both bound to left with Shift give 1001.
    for (const auto& [mode, bound] : m_mouseOps)
        if (bound.button == settings.button && bound.key == settings.key)
            return mode;
    return OP_NONE;
}

bool LxOptions::Load()
{
    // Checking for the file first makes a missing file a quiet false, with no rename and no
    // warning.
    if (m_filePath.empty() || !LxFileTools::FileExists(m_filePath))
        return false;
    TiXmlDocument doc;
    wxString why;
    if (const LxXmlRead read = LxReadXmlFile(m_filePath, doc, &why); read != LxXmlRead::Ok)
    {
        // Only empty or damaged content is moved aside; when the file cannot be opened or is not a
        // regular file, it is left in place and the options stay unchanged.
        if (read == LxXmlRead::Empty || LxXmlIsDamaged(read))
            KeepUnreadFileAside(m_filePath, read == LxXmlRead::Empty ? wxString(L"it is empty") : why);
        else
            LxLog::Instance()->ReportWarning(L"Cannot read the options file %s (%s): the options stay as they were",
                                             m_filePath.wc_str(), why.wc_str());
        return false;
    }
    // The root's name is not checked.
    const TiXmlElement* root = doc.FirstChildElement();
    // A document that holds only a declaration or comments has no element, so nothing changes.
    if (root == nullptr)
        return false;
    // The result is ignored: a file without bindings still counts as loaded and keeps the current
    // bindings.
    LoadMouseOperations(root);
    if (const TiXmlElement* tempDir = root->FirstChildElement("TempDir"))
    {
        if (const char* path = tempDir->Attribute("path"))
        {
            // Text that is not UTF-8 converts to empty and is skipped.
            const wxString folder = wxString::FromUTF8(path);
            // An absent or empty path leaves the folder in use unchanged.
            if (!folder.empty() && LxFileTools::IsDirectory(folder))
                m_tempDir = folder;
            else if (!folder.empty())
            {
                // A folder on a disk not mounted yet, say: the user's choice stays for the next start.
                m_missingTempDir = folder;
                const wchar_t* what = LxFileTools::FileExists(folder) ? L"is not a folder" : L"does not exist";
                LxLog::Instance()->ReportWarning(L"The temporary folder %s of the options %s: %s is used meanwhile",
                                                 folder.wc_str(), what, m_tempDir.wc_str());
            }
        }
    }
    return true;
}

bool LxOptions::LoadMouseOperations(const TiXmlElement* root)
{
    const TiXmlElement* operations = root != nullptr ? root->FirstChildElement("MouseOperations") : nullptr;
    if (operations == nullptr)
        return false;
    bool taken = false;
    for (const TiXmlElement* element = operations->FirstChildElement("Operation"); element != nullptr;
         element = element->NextSiblingElement("Operation"))
    {
        int mode = 0;
        MouseOpSettings settings;
        // An Operation that lacks any of the three integers, or holds a non-number in one, is
        // skipped whole, and the next one is still read.
        if (!IntAttribute(*element, "operation", mode) || !IntAttribute(*element, "button", settings.button) ||
            !IntAttribute(*element, "key", settings.key))
            continue;
        // The mode is not checked against the enum, so any integer is kept and written back by
        // Save.
        m_mouseOps[static_cast<OP_MODE>(mode)] = settings;
        taken = true;
    }
    return taken;
}

std::unique_ptr<TiXmlElement> LxOptions::SaveMouseOperations() const
{
    // The caller takes ownership through release; each child belongs to its parent once
    // LinkEndChild adds it.
    auto operations = std::make_unique<TiXmlElement>("MouseOperations");
    for (const auto& [mode, settings] : m_mouseOps)
    {
        auto* element = new TiXmlElement("Operation");
        element->SetAttribute("operation", LxNumberToText(static_cast<int>(mode)).c_str());
        element->SetAttribute("button", LxNumberToText(settings.button).c_str());
        element->SetAttribute("key", LxNumberToText(settings.key).c_str());
        operations->LinkEndChild(element);
    }
    return operations;
}

bool LxOptions::Save()
{
    if (m_filePath.empty())
        return false;
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("Options");
    doc.LinkEndChild(root);
    root->LinkEndChild(SaveMouseOperations().release());
    // The missing folder is preferred, so the user's choice survives a start when it was absent.
    const wxString& tempDirSetting = m_missingTempDir.empty() ? m_tempDir : m_missingTempDir;
    // With no folder, no TempDir element is written, and a later Load keeps the folder in use.
    if (!tempDirSetting.empty())
    {
        auto* tempDir = new TiXmlElement("TempDir");
        tempDir->SetAttribute("path", Utf8(tempDirSetting).c_str());
        root->LinkEndChild(tempDir);
    }
    // A target that is not a regular file gets its own message; every other code is worded by
    // LxSystemErrorText.
    if (const int error = LxWriteXmlFile(m_filePath, doc); error == LxFileTools::kNotRegularFile)
    {
        LxLog::Instance()->ReportError(L"Cannot save the options to the file %s (not a regular file): the file is "
                                       L"left as it is",
                                       m_filePath.wc_str());
        return false;
    }
    else if (error != 0)
    {
        LxLog::Instance()->ReportError(L"Cannot save the options to the file %s: %s", m_filePath.wc_str(),
                                       LxSystemErrorText(error).wc_str());
        return false;
    }
    return true;
}
