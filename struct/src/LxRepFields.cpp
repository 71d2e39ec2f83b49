/*
 * Helpers the patient index nodes share to move field values between DICOM files, XML attributes
 * and strings. Each text passes through LxXmlSafeText both when read and when written. Dates are
 * stored as day counts with six decimals, and a refused attribute value is logged through
 * LxRepReportValue and treated as absent.
 */
#include "LxRepFields.h"

#include <charconv>

#include "LxDicomTag.h"

#include <tinyxml.h>

#include "LxDICOMFile.h"
#include "LxLog.h"
#include "LxNumbers.h"
#include "LxXmlText.h"

LxCode LxRepNoFile()
{
    LxCode code;
    code.Set(2, nullptr);
    return code;
}

wxString LxRepDicomText(LxDICOMFile& file, const DcmTagKey& tag, const wchar_t* fallback)
{
    wxString text;
    if (!file.GetString(tag, text, LxDICOMFile::FORMAT_RAW) || text.empty())
        return fallback;
    return LxXmlSafeText(text);
}

void LxRepReadDicom(LxDICOMFile& file, const DcmTagKey& tag, wxString& field)
{
    wxString text;
    if (file.GetString(tag, text, LxDICOMFile::FORMAT_RAW))
        field = LxXmlSafeText(text);
}

void LxRepSetAttribute(TiXmlElement& element, const char* name, const wxString& text)
{
    element.SetAttribute(name, LxXmlUtf8(LxXmlSafeText(text)).c_str());
}

bool LxRepGetAttribute(const TiXmlElement& element, const char* name, wxString& text)
{
    const char* value = element.Attribute(name);
    if (value == nullptr)
        return false;
    text = LxXmlSafeText(LxXmlText(value));
    return true;
}

void LxRepSetDays(TiXmlElement& element, const char* name, const LxDateTime& time)
{
    constexpr int kPrintfDigits = 6; // what "%f" writes
    element.SetAttribute(name, LxNumberToText(time.GetDays(), std::chars_format::fixed, kPrintfDigits).c_str());
}

LxDateTime LxRepGetDays(const TiXmlElement& element, const char* name)
{
    double days = 0.0;
    const char* text = element.Attribute(name);
    if (text != nullptr && !(LxTextToNumber(text, days) && LxDateTime::HoldsDays(days)))
    {
        LxRepReportValue(element, name, text, L"is no date from year 100 to 9999");
        // Reset here because a number that parsed but failed HoldsDays would otherwise leave the
        // out-of-range value in days.
        days = 0.0;
    }
    return LxDateTime(days);
}

void LxRepReportValue(const TiXmlElement& element, const char* name, const char* text, const wchar_t* why)
{
    // The refused value goes through LxXmlSafeText before it is logged, like every other text the
    // index reads.
    LxLog::Instance()->ReportWarning(L"Patient index: %s=\"%s\" of a \"%s\" element %s; read as absent",
                                     LxXmlText(name).wc_str(), LxXmlSafeText(LxXmlText(text)).wc_str(),
                                     LxXmlText(element.Value()).wc_str(), why);
}
