#pragma once
#include <string>

#include <wx/string.h>

class TiXmlDocument;
class TiXmlElement;

/// The text as UTF-8 bytes, as TinyXML keeps it.
std::string LxXmlUtf8(const wxString& text);
/// UTF-8 bytes from TinyXML as text; empty for null.
wxString LxXmlText(const char* utf8);
/// The attribute's leading decimal integer ("C" form), 0 when it starts with
/// none; false, `value` unchanged, when the attribute is absent.
bool LxXmlIntAttribute(const TiXmlElement& element, const char* name, int& value);

/// Loads a regular file as UTF-8; false for anything else or when it does not parse.
bool LxReadXmlFile(const wxString& path, TiXmlDocument& doc);
/// Writes the document over the file through a temporary one, so a failed
/// write keeps the former file. 0 on success, else the errno of the failure.
int LxWriteXmlFile(const wxString& path, const TiXmlDocument& doc);
