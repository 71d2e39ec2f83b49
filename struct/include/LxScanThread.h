#pragma once
#include <cstdint>
#include <set>

#include <wx/string.h>

#include "LxCriticalSection.h"
#include "LxPath.h"
#include "LxWorkingThread.h"

/// A worker that walks a folder, files every series that the patient index
/// does not hold yet (LxRep::AddSeries) and leaves a link for it in the
/// recent-series folder, "<Series Instance UID>.lnk". Links found in the
/// folder ("*.lnk") are followed to their targets; links to folders are not
/// followed, so a recursive scan never loops.
///
/// Each run is one EV_DIRECTORY_SCAN event (parameter: the thread object),
/// and each new series, once filed, one EV_SERIES_ADDED event, which begins
/// with parameter 0 and ends with the series node (the index keeps it
/// alive). A file that cannot be filed (gone since it was read) is logged
/// and gets neither event nor link.
/// Both reach the receivers on the UI thread; the worker waits for them.
///
/// Settings are made before Start, or from the end notification of the
/// previous run's EV_DIRECTORY_SCAN (the worker is waiting there). From that
/// notification on, IsRunning and Start of this class treat the run as
/// over: Start there schedules the next run on the same thread, after the
/// finishing one. As an LxWorkingThread (the thread pool's view) the worker
/// stays running until its last event has been delivered.
class LxScanThread : public LxWorkingThread
{
public:
    explicit LxScanThread(bool autoDelete = false);
    ~LxScanThread() override;

    /// The folder to scan and whether its sub-folders are scanned too.
    void SetPath(const LxPath& folder, bool recursive);
    /// Where links to new series go; empty: none are made.
    void SetRecentSeriesPath(const LxPath& folder);
    /// When set, no "New series found" lines and no warnings of the index.
    void SetSilent(bool silent) { m_silent = silent; }
    bool IsSilent() const { return m_silent; }
    /// A main scan that ends uncancelled marks the index completed.
    void SetMainScan(bool mainScan) { m_mainScan = mainScan; }
    bool IsMainScan() const { return m_mainScan; }

    /// False once the current run is delivering its last event.
    bool IsRunning() const;
    /// Starts a run; during the end notification of the previous run's
    /// EV_DIRECTORY_SCAN, schedules it to follow on the same thread. Clears
    /// the cancel flag. False when a run is going on or already scheduled,
    /// or no thread could be made.
    bool Start();

    /// Makes "<uid>.lnk" in `folder` point at `target` when the UID may name
    /// a file (digits and dots, at most 64 characters); otherwise makes
    /// nothing and logs why. False when no link was made.
    static bool CreateRecentSeriesLink(const LxPath& folder, const wxString& uid, const wxString& target);

protected:
    void Run() override;
    void ScanDir(const wxString& folder);
    /// Notes every Series Instance UID of the index as seen.
    void ScanRepository();

private:
    friend class LxScanThreadTestAccess;

    void RunOnce();
    /// Ends the scan's last event (true) or the run (false), atomically with Start.
    void SetFinishing(bool finishing);
    bool TakeNextRun();
    void ScanEntry(const wxString& entry);
    void AddNewSeries(const wxString& path, const wxString& uid, bool throughLink);

    LxPath m_recentSeries;
    LxPath m_folder;
    bool m_recursive = false;
    std::set<wxString> m_seen;
    bool m_silent = false;
    bool m_mainScan = false;
    int m_skipped = 0; // entries of this run that are not DICOM files

    mutable LxCriticalSection m_runLock; // guards m_finishing and m_nextRun
    bool m_finishing = false;
    bool m_nextRun = false;
};
