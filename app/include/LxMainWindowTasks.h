#pragma once
class LxApp;

/// Loads the patient index from "Patients.xml" in "Common Data". When that
/// fails, whatever still lies at that path (a file that cannot be opened, a
/// folder) is renamed aside and logged, since the index is saved over it at
/// exit. True when the index was loaded; otherwise rebuild it. UI thread.
bool LxLoadPatientIndex(const LxApp& app);

/// Starts a silent, auto-deleting scan of "Recent Series" without its
/// sub-folders that rebuilds the patient index. UI thread, once the main
/// window is set: the scan's events reach their receivers through it.
void LxStartPatientIndexRebuild(const LxApp& app);

/// Cancels every registered worker and waits until none is left, handling
/// the messages sent to this thread between the turns (a worker may be
/// waiting in a send to it). UI thread.
void LxCancelAllWorkers();
