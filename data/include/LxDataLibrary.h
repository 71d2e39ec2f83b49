#pragma once

/// Starts and stops what LxData needs process-wide: the attribute table,
/// DCMTK's own messages sent into the log, the data dictionary check,
/// DCMTK's decoders, and the allocator keeping the memory that decodes free
/// for the next decode. The library calls them
/// itself when it is loaded and unloaded; tests call them directly. Calling
/// either twice in a row does nothing the second time. Loader or UI thread,
/// while no other thread reads DICOM files.
void LxDataInitialize();
void LxDataTerminate();

/// Whether DCMTK's data dictionary is loaded; logs an error when it is not.
/// The application calls it again once its log has a sink.
bool LxDataCheckDictionary();
