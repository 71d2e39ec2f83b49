#pragma once
#include <wx/string.h>

#include "DcmtkIncludes.h"

/// DICOM text to wxString: converted from the Specific Character Set that
/// applies to `element` (its nearest enclosing item that names one). Text
/// that does not convert is read as Latin-1, and the log says so once per
/// file. Any thread; call with the owning file's lock held.
wxString LxDicomTextToWx(DcmElement& element, const OFString& raw);

/// The element's first value (normalised) as text; false when DCMTK cannot
/// give it, and for a value of VR UN, whose form is unknown. Call with the
/// owning file's lock held.
bool LxDicomFirstValue(DcmElement& element, wxString& text);

/// Names the data set of an open file for the once-per-file log line, and
/// forgets it again when the file is released.
void LxDicomTextAddFile(const DcmItem* dataset, const wxString& path);
void LxDicomTextRemoveFile(const DcmItem* dataset);
