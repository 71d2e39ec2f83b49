#pragma once
#include <string>

#include <wx/string.h>

class TiXmlElement;

/// The text as UTF-8 bytes, as TinyXML keeps it.
std::string LxXmlUtf8(const wxString& text);
/// UTF-8 bytes from TinyXML as text; empty for null.
wxString LxXmlText(const char* utf8);
/// The attribute's leading decimal integer ("C" form), 0 when it starts with
/// none; false, `value` unchanged, when the attribute is absent.
bool LxXmlIntAttribute(const TiXmlElement& element, const char* name, int& value);
/// The text with every character that XML 1.0 cannot hold, even as a
/// character reference (the control characters other than tab, line feed
/// and carriage return, for example ESC), replaced by U+FFFD, which is how
/// a display shows them too.
wxString LxXmlSafeText(const wxString& text);
