#include "LxRepFields.h"

#include <charconv>

#include "LxDicomTag.h"

#include <tinyxml.h>

#include "LxDICOMFile.h"
#include "LxNumbers.h"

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
    return text;
}

void LxRepReadDicom(LxDICOMFile& file, const DcmTagKey& tag, wxString& field)
{
    file.GetString(tag, field, LxDICOMFile::FORMAT_RAW);
}

void LxRepSetAttribute(TiXmlElement& element, const char* name, const wxString& text)
{
    element.SetAttribute(name, text.utf8_string().c_str());
}

bool LxRepGetAttribute(const TiXmlElement& element, const char* name, wxString& text)
{
    const char* value = element.Attribute(name);
    if (value == nullptr)
        return false;
    text = wxString::FromUTF8(value);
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
    if (const char* text = element.Attribute(name))
        LxTextToNumber(text, days);
    return LxDateTime(days);
}
