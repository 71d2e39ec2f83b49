#pragma once
// What the patient index nodes share to read DICOM files and XML elements.
#include <wx/string.h>

#include "LxCode.h"
#include "LxDateTime.h"

class DcmTagKey;
class LxDICOMFile;
class TiXmlElement;

/// The result of filling a node from no file: code 2, no message.
LxCode LxRepNoFile();

/// The first value of the attribute as stored; `fallback` when it is missing or empty.
wxString LxRepDicomText(LxDICOMFile& file, const DcmTagKey& tag, const wchar_t* fallback);
/// Sets the attribute only when the file has a value for it (a failed read keeps the field).
void LxRepReadDicom(LxDICOMFile& file, const DcmTagKey& tag, wxString& field);

/// The texts of the index never hold a character that XML cannot (see
/// LxXmlSafeText): not as read from a file, nor as written.

/// The attribute as UTF-8 text.
void LxRepSetAttribute(TiXmlElement& element, const char* name, const wxString& text);
/// The attribute converted from UTF-8; false, `text` unchanged, when absent.
bool LxRepGetAttribute(const TiXmlElement& element, const char* name, wxString& text);
/// A date as days since 1899-12-30 in the "C" form "%f".
void LxRepSetDays(TiXmlElement& element, const char* name, const LxDateTime& time);
/// A valid date from the attribute's days; 0 days when absent, and, logged,
/// when it is no number or no date of years 100 to 9999.
LxDateTime LxRepGetDays(const TiXmlElement& element, const char* name);
/// Logs a value of the file that is refused and read as absent.
void LxRepReportValue(const TiXmlElement& element, const char* name, const char* text, const wchar_t* why);
