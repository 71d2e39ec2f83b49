/*
 * Converts between wxString and TinyXML's UTF-8 strings, and reads and writes whole XML documents.
 * Reading checks the path with stat before opening it and hands the open FILE to TinyXML as UTF-8.
 * Writing prints the document into a string and passes that string to LxReplaceFile with the UTF-8
 * path.
 */
#include "LxXmlFile.h"

#include <cstdio>

#include <sys/stat.h>
#include <tinyxml.h>

#include "LxFileReplace.h"
#include "LxTools.h"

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

bool LxReadXmlFile(const wxString& path, TiXmlDocument& doc)
{
    // Only a regular file: a folder gives TinyXML a bogus length to allocate,
    // and a pipe or device would block or never end.
    const std::string fsPath = LxXmlUtf8(path);
    struct stat st;
    if (fsPath.empty() || stat(fsPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE* file = std::fopen(fsPath.c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool ok = doc.LoadFile(file, TIXML_ENCODING_UTF8);
    // The file is closed whether or not parsing succeeded, and only the parse result decides the
    // return value.
    std::fclose(file);
    return ok;
}

int LxWriteXmlFile(const wxString& path, const TiXmlDocument& doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return LxReplaceFile(LxXmlUtf8(path), printer.Str());
}
