/*
 * Reads a date element and a time element from a DICOM file and joins them into an LxDateTime,
 * with the returned code saying how complete the conversion was.
 */
#include "LxDICOMUtilities.h"

#include "DcmtkIncludes.h"
#include "LxDICOMFile.h"
#include "LxTools.h"

LxCode LxDICOMUtilities::ConvertTime(LxDICOMFile* file, DcmTagKey dateTag, DcmTagKey timeTag, LxDateTime& result)
{
    LxCode code;
    // Code 2 stays when there is no file or no date, and result is then left untouched.
    code.Set(2, nullptr);
    if (file == nullptr)
        return code;

    wxString date;
    if (!file->GetString(dateTag, date, LxDICOMFile::FORMAT_RAW) || date.empty())
        return code;

    wxString year = L"1900";
    wxString month = L"01";
    wxString day = L"01";
    // Only a date of 8 or 10 characters counts as parsed; any other length sets code 1 but still
    // fills result with 1900-01-01.
    const bool known = date.length() == 8 || date.length() == 10;
    if (date.length() == 8)
    {
        year = date.Mid(0, 4);
        month = date.Mid(4, 2);
        day = date.Mid(6, 2);
    }
    else if (date.length() == 10)
    {
        // Year, month and day with one separator between them ("2007.12.31").
        year = date.Mid(0, 4);
        month = date.Mid(5, 2);
        day = date.Right(2);
    }
    else
    {
        code.Set(1, L"Unknown date format (%s)", file->GetPath().wc_str());
    }

    int hour = 0;
    int minute = 0;
    wxString timeText;
    OFTime time;
    // A missing or unparsable time leaves 00:00 rather than failing the call.
    if (file->GetString(timeTag, timeText, LxDICOMFile::FORMAT_RAW) &&
        DcmTime::getOFTimeFromString(OFString(timeText.utf8_str().data()), time, OFTrue).good())
    {
        hour = static_cast<int>(time.getHour());
        minute = static_cast<int>(time.getMinute());
    }

    result.SetDateTime(LxTools::FromString(year, 0), LxTools::FromString(month, 0), LxTools::FromString(day, 0), hour,
                       minute, 0);
    if (known)
        code.Set(0, nullptr);
    return code;
}
