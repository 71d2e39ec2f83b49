#include "LxDicomText.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "LxDcmtkLog.h"
#include "LxLog.h"

namespace
{
struct FileEntry
{
    wxString path;
    bool reported = false;
};

// Never destroyed: files closed by static destructors still find them.
std::mutex& FilesMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<const DcmItem*, FileEntry>& Files()
{
    static auto* files = new std::map<const DcmItem*, FileEntry>;
    return *files;
}

// The Specific Character Set of the nearest enclosing item that has one;
// empty (the default repertoire) when none has.
OFString CharacterSetOf(DcmElement& element)
{
    for (DcmItem* item = element.getParentItem(); item != nullptr; item = item->getParentItem())
    {
        DcmElement* charset = nullptr;
        if (item->findAndGetElement(DCM_SpecificCharacterSet, charset, OFFalse).good() && charset != nullptr)
        {
            OFString value;
            charset->getOFStringArray(value);
            return value;
        }
    }
    return OFString();
}

bool IsPlainAscii(const OFString& raw)
{
    for (size_t i = 0; i < raw.length(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c >= 0x80 || c == 0x1B) // 0x1B starts an ISO 2022 escape sequence
            return false;
    }
    return true;
}

// One converter per character set and thread: DCMTK's converter keeps
// iconv state and is not safe to share. Null when DCMTK cannot convert it.
DcmSpecificCharacterSet* ConverterFor(const OFString& charset)
{
    thread_local std::map<std::string, std::unique_ptr<DcmSpecificCharacterSet>> converters;
    const std::string key(charset.c_str());
    auto found = converters.find(key);
    if (found == converters.end())
    {
        auto converter = std::make_unique<DcmSpecificCharacterSet>();
        if (converter->selectCharacterSet(charset).bad())
            converter.reset();
        found = converters.emplace(key, std::move(converter)).first;
    }
    return found->second.get();
}

bool FromUtf8(const OFString& utf8, wxString& text)
{
    text = wxString::FromUTF8(utf8.c_str(), utf8.length());
    return !text.empty() || utf8.empty();
}

// The outermost item: the data set of a file.
const DcmItem* OutermostItem(DcmElement& element)
{
    DcmItem* outer = element.getParentItem();
    while (outer != nullptr && outer->getParentItem() != nullptr)
        outer = outer->getParentItem();
    return outer;
}

void ReportLatin1(DcmElement& element, const OFString& charset)
{
    const DcmItem* root = OutermostItem(element);
    wxString path;
    {
        std::lock_guard<std::mutex> lock(FilesMutex());
        FileEntry& entry = Files()[root];
        if (entry.reported)
            return;
        entry.reported = true;
        path = entry.path;
    }
    const wxString charsetText = wxString::FromAscii(charset.c_str());
    LxLog::Instance()->ReportWarning(L"DICOM text of \"%s\" is not valid in its character set \"%s\"; read as Latin-1",
                                     path.wc_str(), charsetText.wc_str());
}
} // namespace

wxString LxDicomTextToWx(DcmElement& element, const OFString& raw)
{
    wxString text;
    if (IsPlainAscii(raw))
        return wxString::FromAscii(raw.c_str(), raw.length());

    OFString charset = CharacterSetOf(element);
    // DCMTK trims the defined terms itself; this test needs them trimmed too.
    while (!charset.empty() && charset[charset.length() - 1] == ' ')
        charset.erase(charset.length() - 1);
    while (!charset.empty() && charset[0] == ' ')
        charset.erase(0, 1);
    // DCMTK reports a character set it cannot convert, and stops at the first
    // illegal byte with an error (Debian's iconv flags are fixed); both land in
    // the Latin-1 reading below, which says so once per file instead.
    LxDcmtkLogQuiet quiet;
    if (charset == "ISO_IR 192")
    {
        if (FromUtf8(raw, text))
            return text;
    }
    else if (DcmSpecificCharacterSet* converter = ConverterFor(charset))
    {
        OFString utf8;
        const char* delimiters = element.getVR() == EVR_PN ? "\\^=" : "\\";
        if (converter->convertString(raw, utf8, delimiters).good() && FromUtf8(utf8, text))
            return text;
    }
    ReportLatin1(element, charset);
    return wxString(raw.c_str(), wxConvISO8859_1, raw.length());
}

bool LxDicomFirstValue(DcmElement& element, wxString& text)
{
    // Still UN after reading: a tag the dictionary does not know, whose value has
    // no known form (DCMTK would give its first byte in hex).
    if (element.getVR() == EVR_UN)
        return false;
    OFString raw;
    if (element.getOFString(raw, 0, OFTrue).bad())
        return false;
    text = LxDicomTextToWx(element, raw);
    return true;
}

void LxDicomTextAddFile(const DcmItem* dataset, const wxString& path)
{
    std::lock_guard<std::mutex> lock(FilesMutex());
    Files()[dataset] = FileEntry{path, false};
}

void LxDicomTextRemoveFile(const DcmItem* dataset)
{
    std::lock_guard<std::mutex> lock(FilesMutex());
    Files().erase(dataset);
}
