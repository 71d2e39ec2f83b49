#pragma once
#include <memory>
#include <vector>

#include <wx/string.h>

#include "LxGeometry.h"

class wxFileConfig;

/// Flags of the UpdateState (save, flags, section) of windows that keep state.
enum LxStateFlags : unsigned long
{
    /// Loading: everything is read.
    LX_STATE_LOAD = 0,
    /// Saving the layout as the window goes: rectangle, column widths, list contents.
    LX_STATE_SAVE_LAYOUT = 1,
    /// Saving the user's choices on OK.
    LX_STATE_SAVE_CHOICES = 2,
};

/// The program's saved window state (the "registry" of its windows): one
/// file, $XDG_CONFIG_HOME/Velmora/Velmora.2.3.conf (~/.config when the
/// variable is unset, empty or relative), one group per section; made
/// readable by the user alone, it keeps the mode, owner and group it has.
/// A store reads the file when it is made; each Write reads it again,
/// changes the value and writes the file at once (LxFileTools::ReplaceFile:
/// a failed write keeps the former file, a link is written through, and
/// only a regular file is replaced), so stores alive together lose none of
/// each other's values. A save that fails is logged (once per Batch).
/// Values are never expanded ("$HOME" stays as written). UI thread.
class LxSettingsStore
{
public:
    /// The values of `section`; the group and the file appear with the first Write.
    explicit LxSettingsStore(const wxString& section);
    ~LxSettingsStore();
    LxSettingsStore(const LxSettingsStore&) = delete;
    LxSettingsStore& operator=(const LxSettingsStore&) = delete;

    /// While one lives, a save that fails as the one before it did is not
    /// logged again: the values that windows save one after the other as
    /// the program ends fail together, and are told once. Batches nest. UI thread.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    /// Where the file lies now.
    static wxString GetFilePath();
    /// The section an UpdateState works on: the one it was given, or its own
    /// class's name when that is null or empty. So every value of a window
    /// lies under its most-derived class that keeps state.
    static wxString SectionName(const wchar_t* section, const wchar_t* ownName);

    /// Each Read answers false, `value` unchanged, when the value is absent
    /// or not of that kind; each Write answers false when the file could not
    /// be written.
    bool Read(const wxString& key, wxString& value) const;
    bool Write(const wxString& key, const wxString& value);
    bool Read(const wxString& key, int& value) const;
    bool Write(const wxString& key, int value);
    /// A binary value of exactly 16 bytes: left, top, right, bottom as signed
    /// 32-bit little-endian integers.
    bool Read(const wxString& key, LxRect& rect) const;
    bool Write(const wxString& key, const LxRect& rect);
    /// A string list: the group `key` inside the section, with the texts
    /// under "0", "1", … in order. Writing replaces the whole list.
    bool Read(const wxString& key, std::vector<wxString>& list) const;
    bool Write(const wxString& key, const std::vector<wxString>& list);

    /// Raw binary values.
    bool ReadBinary(const wxString& key, std::vector<unsigned char>& bytes) const;
    bool WriteBinary(const wxString& key, const std::vector<unsigned char>& bytes);

private:
    wxString Path(const wxString& key) const;
    /// Reads the file (an empty store when it cannot be read).
    void _Load();
    bool Flush();

    wxString m_section;
    std::unique_ptr<wxFileConfig> m_config;
};
