/*
 * Converts between wxString and TinyXML's UTF-8 text, and filters text down to characters that XML
 * 1.0 can hold. LxXmlSafeText keeps each character that XmlCanHold accepts and puts U+FFFD in
 * place of the others, so the output has as many characters as the input.
 */
#include "LxXmlText.h"

#include <tinyxml.h>

#include "LxTools.h"

namespace
{
constexpr wchar_t kReplacement = 0xFFFD;

bool XmlCanHold(wxUniChar c)
{
    const auto code = c.GetValue();
    // Below 0x20 only tab, line feed and carriage return pass. Above that, surrogates, U+FFFE,
    // U+FFFF and anything past U+10FFFF are refused.
    if (code < 0x20)
        return code == 0x09 || code == 0x0A || code == 0x0D;
    return !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}
} // namespace

std::string LxXmlUtf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

wxString LxXmlText(const char* utf8)
{
    return utf8 != nullptr ? wxString::FromUTF8(utf8) : wxString();
}

bool LxXmlIntAttribute(const TiXmlElement& element, const char* name, int& value)
{
    const char* text = element.Attribute(name);
    if (text == nullptr)
        return false;
    value = LxTools::FromString(LxXmlText(text), 0);
    return true;
}

wxString LxXmlSafeText(const wxString& text)
{
    wxString safe;
    safe.reserve(text.length());
    for (const wxUniChar c : text)
        safe += XmlCanHold(c) ? c : wxUniChar(kReplacement);
    return safe;
}
