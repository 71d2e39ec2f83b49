#pragma once
#include <wx/string.h>

class TiXmlDocument;

/// How deep elements may nest in the XML files read here. The parser
/// recurses once per level, so a deeper file is refused before it is
/// parsed; the program's own files nest five levels at most.
constexpr int kLxXmlMaxDepth = 256;

/// How reading an XML file ended.
enum class LxXmlRead
{
    Ok,
    CannotOpen,     ///< errno tells why
    NotRegularFile, ///< a folder, pipe or device, links followed
    Empty,          ///< nothing but white space
    TooDeep,        ///< elements nested deeper than kLxXmlMaxDepth
    NotXml,         ///< the parser refused it
};

/// The file has content, but what it holds cannot be read.
constexpr bool LxXmlIsDamaged(LxXmlRead result)
{
    return result == LxXmlRead::TooDeep || result == LxXmlRead::NotXml;
}

/// Reads the XML file into an empty `doc`: only a regular file (links
/// followed; a pipe never blocks the call), line ends read as TinyXML reads
/// them, text that is not valid UTF-8 read byte by byte as Latin-1 (with a
/// log line). On failure `doc` is left empty and `why`, when given, gets a
/// short reason ("not a regular file", the system's error text, the
/// parser's error and line).
LxXmlRead LxReadXmlFile(const wxString& path, TiXmlDocument& doc, wxString* why = nullptr);

/// Renames a file whose content cannot be read out of the way of the next
/// save: to the first free name of "<name>.damaged", "<name>1.damaged", …
/// beside the file that the path leads to (a link stays, and a save writes
/// through it again). A link that leads to anything but a regular file is
/// left, and so is what it leads to. The new path; empty when nothing was
/// renamed.
wxString LxKeepFileAside(const wxString& path);

/// Writes the document over the file, never leaving a part of it
/// (LxFileTools::ReplaceFile): a link is written through to its target, an
/// existing file keeps its mode, a new one is the user's alone. Only a
/// regular file is replaced. 0 on success, else the error of
/// LxFileTools::ReplaceFile (LxFileTools::ReplaceErrorText tells it), the
/// former file untouched.
int LxWriteXmlFile(const wxString& path, const TiXmlDocument& doc);
