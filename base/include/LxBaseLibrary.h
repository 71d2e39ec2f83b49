#pragma once

/// Wires LxBase to the message layer: every wait of the UI thread in
/// LxWorkingThread::Cancel and Wait and in LxThreadPool::CancelAll pumps the
/// sent lane on each turn, and errors reported on other threads are posted to
/// the UI thread and shown there. The library calls LxBaseInitialize when it
/// is loaded and LxBaseTerminate when it is unloaded; tests call them
/// directly. LxBaseInitialize installs both again every time.
void LxBaseInitialize();
void LxBaseTerminate();
