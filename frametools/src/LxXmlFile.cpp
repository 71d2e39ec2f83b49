#include "LxXmlFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include <tinyxml.h>

#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxTools.h"

namespace
{
// Free names tried for a damaged file before giving up.
constexpr int kAsideAttempts = 8;

struct FdCloser
{
    int fd;
    ~FdCloser() { close(fd); }
};

/// The bytes of a regular file. Opened without blocking, so that a pipe
/// with no writer is seen for what it is instead of waited on.
LxXmlRead ReadRegularFile(const std::string& path, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LxXmlRead::CannotOpen;
    const FdCloser closer{fd};
    struct stat st;
    if (fstat(fd, &st) != 0)
        return LxXmlRead::CannotOpen;
    if (!S_ISREG(st.st_mode))
        return LxXmlRead::NotRegularFile;
    bytes.clear();
    bytes.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            return LxXmlRead::Ok;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return LxXmlRead::CannotOpen;
        }
        bytes.append(buffer, size_t(got));
    }
}

/// CR LF and a lone CR become LF, as TinyXML's own file reader has them.
void NormaliseLineEnds(std::string& text)
{
    size_t out = 0;
    for (size_t in = 0; in < text.size(); ++in)
    {
        if (text[in] == '\r')
        {
            text[out++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n')
                ++in;
        }
        else
            text[out++] = text[in];
    }
    text.resize(out);
}

/// The length of the well-formed UTF-8 sequence at the start of `text`; 0 when none starts there.
size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continues = [&](size_t i, unsigned char low, unsigned char high) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        // No overlong forms, no surrogates.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        // Nothing beyond U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

/// Makes the text valid UTF-8: every byte that starts no well-formed
/// sequence becomes the Latin-1 character of that value. False when the
/// text was valid already.
bool ReadStrayBytesAsLatin1(std::string& text)
{
    std::string out;
    size_t copied = 0;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t length = Utf8SequenceLength(std::string_view(text).substr(i));
        if (length != 0)
        {
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        out.append(text, copied, i - copied);
        out += char(0xC0 | byte >> 6);
        out += char(0x80 | (byte & 0x3F));
        copied = ++i;
    }
    if (copied == 0)
        return false;
    out.append(text, copied, std::string::npos);
    text.swap(out);
    return true;
}

/// A byte that starts an element's name for TinyXML: a letter, '_', or any byte of a multi-byte character.
bool StartsElementName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x7F || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Whether elements nest deeper than `bound`, counted the way TinyXML parses:
/// a start tag opens a level unless it ends in "/>", an end tag closes one;
/// comments, CDATA sections, declarations and other markup hold no element,
/// and quotes inside a tag hold their text. Where this count and the parser
/// part, the parser stops with an error, so it never recurses deeper.
bool NestsDeeperThan(std::string_view text, int bound)
{
    int depth = 0;
    size_t i = 0;
    const auto skipPast = [&](std::string_view end) {
        const size_t at = text.find(end, i);
        i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    while ((i = text.find('<', i)) != std::string_view::npos)
    {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--"))
        {
            i += 4;
            skipPast("-->");
        }
        else if (rest.starts_with("<![CDATA["))
        {
            i += 9;
            skipPast("]]>");
        }
        else if (rest.starts_with("</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            i += 2;
            skipPast(">");
        }
        else if (rest.size() > 1 && StartsElementName(rest[1]))
        {
            char quote = 0;
            for (++i; i < text.size() && (quote != 0 || text[i] != '>'); ++i)
                if (quote == 0 && (text[i] == '"' || text[i] == '\''))
                    quote = text[i];
                else if (text[i] == quote)
                    quote = 0;
            const bool empty = i < text.size() && text[i - 1] == '/';
            if (!empty && ++depth > bound)
                return true;
            ++i;
        }
        else
        {
            ++i;
            skipPast(">");
        }
    }
    return false;
}

void SetWhy(wxString* why, const wxString& text)
{
    if (why != nullptr)
        *why = text;
}
} // namespace

LxXmlRead LxReadXmlFile(const wxString& path, TiXmlDocument& doc, wxString* why)
{
    std::string text;
    const LxXmlRead read = ReadRegularFile(path.utf8_string(), text);
    if (read == LxXmlRead::CannotOpen)
        SetWhy(why, LxTools::GetLastSystemErrorMessage());
    if (read == LxXmlRead::NotRegularFile)
        SetWhy(why, L"not a regular file");
    if (read != LxXmlRead::Ok)
        return read;

    if (NestsDeeperThan(text, kLxXmlMaxDepth))
    {
        SetWhy(why, LxFormat(L"elements nested deeper than %d levels", kLxXmlMaxDepth));
        return LxXmlRead::TooDeep;
    }
    NormaliseLineEnds(text);
    if (text.find_first_not_of(" \t\n") == std::string::npos)
    {
        SetWhy(why, L"the file is empty");
        return LxXmlRead::Empty;
    }
    if (ReadStrayBytesAsLatin1(text))
        LxLog::Instance()->ReportWarning(L"%s is not UTF-8 text: the bytes that are not are read as Latin-1",
                                         path.wc_str());
    doc.Clear();
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error())
    {
        const wxString error = wxString::FromUTF8(doc.ErrorDesc());
        SetWhy(why, doc.ErrorRow() > 0
                        ? LxFormat(L"%s (line %d, column %d)", error.wc_str(), doc.ErrorRow(), doc.ErrorCol())
                        : error);
        doc.Clear();
        return LxXmlRead::NotXml;
    }
    return LxXmlRead::Ok;
}

wxString LxKeepFileAside(const wxString& path)
{
    const wxString followed = LxFileTools::FollowLinks(path);
    const std::string file = LxFileTools::ToFileSystem(followed);
    // What a link leads to keeps its name unless it is a file: a pipe, a device or a folder is someone else's.
    if (followed != path && !LxFileTools::IsRegularFile(followed))
        return wxString();
    wxString aside = followed + L".damaged";
    for (int attempt = 0; attempt < kAsideAttempts; ++attempt)
    {
        if (!LxFileTools::MakeSureUniqueFileName(aside))
            return wxString();
        const std::string target = LxFileTools::ToFileSystem(aside);
        // Never over a file that appeared since the name was found free.
        int result = renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && errno == EINVAL) // a file system without that flag
            result = std::rename(file.c_str(), target.c_str());
        if (result == 0)
            return aside;
        if (errno != EEXIST)
            return wxString();
    }
    return wxString();
}

int LxWriteXmlFile(const wxString& path, const TiXmlDocument& doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return LxFileTools::ReplaceFile(path, {printer.Str()});
}
