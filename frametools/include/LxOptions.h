#pragma once
#include <map>
#include <memory>

#include <wx/string.h>

#include "ViewSettings.h"

class TiXmlElement;

/// The process-wide program options: the bindings of the mouse gestures and
/// the temporary folder, kept in an XML options file.
///
/// No lock: UI thread only, except that other threads may read the temporary
/// folder while nothing changes it.
class LxOptions
{
public:
    /// A gesture binding: a ViewSettings::MouseButton value and a virtual-key
    /// code (16 Shift, 17 Ctrl, 18 Alt).
    struct MouseOpSettings
    {
        int button = 0;
        int key = 0;
    };

    /// The options, created with their defaults on first use.
    static LxOptions* Instance();
    /// Deletes the options; the next Instance creates fresh defaults.
    static void Destroy();

    LxOptions(const LxOptions& other) = default;
    LxOptions& operator=(const LxOptions& other) = default;
    ~LxOptions() = default;

    /// The file that Load reads and Save writes (UTF-8 path).
    void SetFilePath(const wxString& path);

    /// The temporary folder in use.
    const wxString& GetTempDir() const { return m_tempDir; }
    /// Takes an existing folder, or empty for none, and saves it from now on.
    /// Anything else (a file, a missing path) is refused: false, the current
    /// folder stays.
    bool SetTempDir(const wxString& folder);

    /// Copies the binding of the operation; false, `out` unchanged, when it has none.
    bool GetMouseOpSettings(OP_MODE mode, MouseOpSettings& out) const;
    /// Inserts or replaces the binding of the operation.
    void SetMouseOpSettings(OP_MODE mode, const MouseOpSettings& settings);
    /// The lowest operation bound to this button and key; OP_NONE when none is.
    OP_MODE FindMouseOperation(const MouseOpSettings& settings) const;

    /// Reads the options file (UTF-8). False, nothing changed, when there is
    /// no file path, no file or no XML element in it. A file whose content
    /// cannot be read (empty, damaged) is renamed aside (LxKeepFileAside)
    /// with a warning, so that no save replaces it. Otherwise true: each
    /// well-formed binding replaces the current one, and a temporary folder
    /// that names an existing folder is taken; entries that do not are
    /// skipped, but a folder that does not exist (now) is kept for the next
    /// save while the current one stays in use, with a warning.
    bool Load();
    /// Writes the options file (UTF-8) whole or not at all (LxWriteXmlFile).
    /// False when there is no file path or the file cannot be written (an
    /// error in the log).
    bool Save();

protected:
    /// Sets the defaults: the system's temporary folder and the five gestures.
    bool Initialize();
    /// Takes the bindings of the root's "MouseOperations"; true when at least one was taken.
    bool LoadMouseOperations(const TiXmlElement* root);
    /// The "MouseOperations" element with every binding in ascending OP_MODE order.
    std::unique_ptr<TiXmlElement> SaveMouseOperations() const;

private:
    LxOptions() = default;

    std::map<OP_MODE, MouseOpSettings> m_mouseOps;
    wxString m_filePath;
    wxString m_tempDir;
    // The temporary folder that the file named and that did not exist; saved in place of m_tempDir.
    wxString m_missingTempDir;
};
