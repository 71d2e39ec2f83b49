/*
 * Keeps named sections of settings in one wxFileConfig file under the XDG config home. A store
 * reads the file when made, and each Write reads it again, changes one entry and saves the whole
 * file through Flush, so entries written elsewhere meanwhile are kept. Strings and ints are plain
 * entries, binary values go through wxMemoryBuffer, rectangles are 16-byte values and lists are
 * numbered entries in a group. A failed save is logged as a warning, and while a Batch is open the
 * same failure is logged once in a row.
 */
#include "LxSettingsStore.h"

#include <cstdint>
#include <string>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxXdgFolders.h"

namespace
{
// Four 32-bit edges, four bytes each.
constexpr size_t kRectBytes = 16;

void PutInt32(std::vector<unsigned char>& bytes, int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // Least significant byte first: 258 becomes 02 01 00 00; negatives keep their two's-complement
    // bits.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(bits >> shift));
}

// Open batches, and the failure told last inside them. UI thread.
int g_batches = 0;
wxString g_told;

/// Logs a failed save (`failure` empty: the save succeeded). Inside a batch
/// the same failure again is not logged: its saves fail together.
void ReportFailure(const wxString& failure)
{
    // A success clears the failure told, so inside a batch the sequence A, success, A logs A
    // twice.
    if (!failure.empty() && (g_batches == 0 || failure != g_told))
        LxLog::Instance()->ReportWarning(L"%s", failure.wc_str());
    g_told = failure;
}

int GetInt32(const unsigned char* bytes)
{
    std::uint32_t bits = 0;
    // Read from byte 3 down to 0, the reverse of PutInt32, and the int32 cast gives negatives
    // back.
    for (int i = 3; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    return static_cast<std::int32_t>(bits);
}
} // namespace

LxSettingsStore::LxSettingsStore(const wxString& section) : m_section(section)
{
    _Load();
}

void LxSettingsStore::_Load()
{
    // A file that cannot be read counts as empty; wx would show its complaint in a box.
    const wxLogNull quiet;
    m_config.reset();
    const wxString path = GetFilePath();
    if (wxFileName::FileExists(path))
    {
        wxFileInputStream in(path);
        if (in.IsOk())
            m_config = std::make_unique<wxFileConfig>(in);
    }
    // A missing or unreadable file gives an empty config from an empty stream.
    if (!m_config)
    {
        wxMemoryInputStream empty(nullptr, 0);
        m_config = std::make_unique<wxFileConfig>(empty);
    }
    // Saved paths may hold '$': they are read back as written.
    m_config->SetExpandEnvVars(false);
}

LxSettingsStore::~LxSettingsStore() = default;

LxSettingsStore::Batch::Batch()
{
    ++g_batches;
}

LxSettingsStore::Batch::~Batch()
{
    // Only the outermost batch ending forgets the failure, so the next batch logs it again.
    if (--g_batches == 0)
        g_told.clear();
}

wxString LxSettingsStore::GetFilePath()
{
    return LxFileTools::CombinePath(LxXdgFolder("XDG_CONFIG_HOME", L".config"), L"Velmora/Velmora.2.3.conf");
}

wxString LxSettingsStore::SectionName(const wchar_t* section, const wchar_t* ownName)
{
    return section != nullptr && *section != L'\0' ? wxString(section) : wxString(ownName);
}

wxString LxSettingsStore::Path(const wxString& key) const
{
    // Section LxDialog and key DialogRect give "/LxDialog/DialogRect".
    return L"/" + m_section + L"/" + key;
}

bool LxSettingsStore::Flush()
{
    // A failure goes to Velmora's log; wx would show it in a box.
    const wxLogNull quiet;
    const wxString path = GetFilePath();
    const wxString folder = wxFileName(path).GetPath();
    wxString why;
    // The folder and any missing parents are made with mode 0700.
    bool saved = wxFileName::DirExists(folder) || wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    if (saved)
    {
        wxMemoryOutputStream text;
        // The config is written to memory first; the file is only touched once that worked.
        saved = m_config->Save(text);
        if (saved)
        {
            std::string bytes(size_t(text.GetLength()), '\0');
            text.CopyTo(bytes.data(), bytes.size());
            // A failed write keeps the former file; a link is written through, never replaced.
            // A new file is the user's alone; an existing one keeps its mode and owner.
            const int error = LxFileTools::ReplaceFile(path, {bytes});
            why = error != 0 ? LxFileTools::ReplaceErrorText(error) : wxString();
            saved = error == 0;
        }
    }
    if (saved)
        ReportFailure(wxString());
    else if (why.empty())
        ReportFailure(LxFormat(L"The window state could not be saved in \"%s\"", path.wc_str()));
    else
        ReportFailure(LxFormat(L"The window state could not be saved in \"%s\": %s", path.wc_str(), why.wc_str()));
    return saved;
}

bool LxSettingsStore::Read(const wxString& key, wxString& value) const
{
    return m_config->Read(Path(key), &value);
}

bool LxSettingsStore::Write(const wxString& key, const wxString& value)
{
    // Reloading first keeps entries written to the file since this store read it.
    _Load();
    return m_config->Write(Path(key), value) && Flush();
}

bool LxSettingsStore::Read(const wxString& key, int& value) const
{
    long number = 0;
    if (!m_config->Read(Path(key), &number))
        return false;
    value = static_cast<int>(number);
    return true;
}

bool LxSettingsStore::Write(const wxString& key, int value)
{
    _Load();
    return m_config->Write(Path(key), static_cast<long>(value)) && Flush();
}

bool LxSettingsStore::ReadBinary(const wxString& key, std::vector<unsigned char>& bytes) const
{
    wxMemoryBuffer buffer;
    // An absent key gives false and leaves `bytes` as it was.
    if (!m_config->HasEntry(Path(key)) || !m_config->Read(Path(key), &buffer))
        return false;
    const auto* data = static_cast<const unsigned char*>(buffer.GetData());
    bytes.assign(data, data + buffer.GetDataLen());
    return true;
}

bool LxSettingsStore::WriteBinary(const wxString& key, const std::vector<unsigned char>& bytes)
{
    _Load();
    wxMemoryBuffer buffer;
    buffer.AppendData(bytes.data(), bytes.size());
    return m_config->Write(Path(key), buffer) && Flush();
}

bool LxSettingsStore::Read(const wxString& key, LxRect& rect) const
{
    std::vector<unsigned char> bytes;
    // A value of any other length gives false and leaves `rect` as it was.
    if (!ReadBinary(key, bytes) || bytes.size() != kRectBytes)
        return false;
    rect = LxRect(GetInt32(&bytes[0]), GetInt32(&bytes[4]), GetInt32(&bytes[8]), GetInt32(&bytes[12]));
    return true;
}

bool LxSettingsStore::Write(const wxString& key, const LxRect& rect)
{
    std::vector<unsigned char> bytes;
    for (const int value : {rect.left, rect.top, rect.right, rect.bottom})
        PutInt32(bytes, value);
    return WriteBinary(key, bytes);
}

bool LxSettingsStore::Read(const wxString& key, std::vector<wxString>& list) const
{
    const wxString group = Path(key);
    // No group gives false and leaves `list` as it was.
    if (!m_config->HasGroup(group))
        return false;
    std::vector<wxString> read;
    wxString text;
    // Entries 0, 1, ... are read up to the first missing one: entries 0, 1 and 3 give a list of
    // two.
    while (m_config->Read(group + LxFormat(L"/%d", int(read.size())), &text))
        read.push_back(text);
    list = std::move(read);
    return true;
}

bool LxSettingsStore::Write(const wxString& key, const std::vector<wxString>& list)
{
    _Load();
    const wxString group = Path(key);
    // The old group goes first, so a shorter list leaves no stale entries behind.
    m_config->DeleteGroup(group);
    bool written = true;
    // Writing stops at the first failure, and the file is then not flushed.
    for (size_t i = 0; i < list.size() && written; ++i)
        written = m_config->Write(group + LxFormat(L"/%d", int(i)), list[i]);
    return written && Flush();
}
