#pragma once

/// Makes the calling thread the UI thread; the application calls it once at
/// start-up, before any worker asks.
void LxSetUiThread();

/// True on the UI thread: the recorded one, else (before start-up recorded
/// one) wx's main thread. Any thread may ask.
bool LxIsUiThread();
