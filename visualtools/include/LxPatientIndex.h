#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "ILxProgress.h"
#include "LxEventSender.h"
#include "LxGeometry.h"
#include "LxScanThread.h"

class LxButton;
class LxFrameWnd;
class LxPatientGrid;
class wxStaticText;
class wxTextCtrl;

/// The patient index pane: a band with the filter ("Filter by name and
/// id"), a Scan and a Delete button over the patient grid.
///
/// The filter shows the patients whose name or ID contains its text. Scan
/// asks for a folder (LxOpenDir) and scans it, with its sub-folders, into
/// the patient index; folders chosen while a scan runs wait and are scanned
/// one at a time, the most recently chosen first. Delete (the button, or
/// the Delete key in the pane or the grid) removes the selected rows from
/// the grid and their nodes from the index after asking once; a node that is
/// its parent's only child takes the parent with it, up to the patient.
///
/// The grid follows the index through the events: the end of a series,
/// files or a folder being opened (the new project in the parameter), of a
/// series filed by a scan, and the begin and end of every folder scan,
/// whose progress is shown in the top window's frame, one display per scan.
///
/// The filter text is kept as "LastFiltr" under "LxPatientIndex": loaded on
/// creation, saved by SaveState, which the hosting pane calls before it is
/// destroyed. UI thread. The destructor cancels the scan and waits for it.
class LxPatientIndex : public wxPanel, public LxEventReceiver
{
public:
    static constexpr int ID_GRID = 1001;
    static constexpr int ID_FILTER = 1002;
    static constexpr int ID_SCAN = 1003;
    static constexpr int ID_DELETE = 1004;

    LxPatientIndex();
    /// Stops its progress displays, cancels the scan and waits for it.
    ~LxPatientIndex() override;

    /// Creates the pane with its band and the grid, filled from the index;
    /// false when a window cannot be made.
    bool Create(long style, const LxRect& rect, wxWindow* parent, wxWindowID id);

    /// Loads (flags 0) or saves (flags 1) "LastFiltr" under `section`
    /// ("LxPatientIndex" when null or empty).
    virtual void UpdateState(bool save, unsigned long flags, const wchar_t* section);
    /// Saves the filter and the grid's column widths (flags 1).
    void SaveState();

    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;

    LxPatientGrid* GetGrid() const { return m_grid; }
    const wxString& GetLastFiltr() const { return m_lastFiltr; }
    /// Folders waiting for the scan, the next one last.
    const std::vector<wxString>& GetQueue() const { return m_queue; }

protected:
    /// Asks for a folder and queues it for scanning.
    void OnScan();
    /// Deletes the selected rows after asking.
    void OnDel();
    /// Starts the scan of the last queued folder unless a scan runs.
    void ScanDir();

private:
    /// One progress display shown for a scan thread.
    struct Progress
    {
        wxWeakRef<LxFrameWnd> frame;
        ILxProgressId id = 0;
    };

    void MeasureBand();
    void PlaceControls(const wxSize& client);
    void OnSize(wxSizeEvent& event);
    void OnFilterChanged(wxCommandEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    /// Deletes the row of `key` (moving up to its parent while that holds it
    /// alone); false when no row has the key.
    bool DeleteRow(unsigned long key);

    LxPatientGrid* m_grid = nullptr;
    LxButton* m_scan = nullptr;
    LxButton* m_delete = nullptr;
    wxTextCtrl* m_filter = nullptr;
    wxStaticText* m_label = nullptr;
    wxString m_lastFiltr;
    LxScanThread m_scanThread{false};
    std::vector<wxString> m_queue;
    // Band geometry in pixels.
    int m_bandHeight = 0;
    int m_editHeight = 0;
    int m_margin = 0;
    int m_labelWidth = 0;
    std::map<std::uintptr_t, Progress> m_progress; // by scan thread
};
