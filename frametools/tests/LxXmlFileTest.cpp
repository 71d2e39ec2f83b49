/*
 * Exercises LxReadXmlFile, LxWriteXmlFile, LxKeepFileAside and LxXmlIsDamaged against real files
 * in a temporary LxTestFolder. Each test runs a table of cases. The fixture's Read helper writes
 * raw bytes to file.xml and reads them back, returning the result code and reason text. The cases
 * cover how deep elements may nest, which kinds of file may be read, the Latin-1 fallback, empty
 * and broken files, writes through chains of symlinks that keep the file's mode, and moving
 * damaged files aside beside a link's target.
 */
#include "LxXmlFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "LxTestFileFailure.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLog.h"

namespace fs = std::filesystem;

namespace
{
// Gives an empty string when times is zero or negative, because the loop then never runs.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

/// `depth` elements "a", each inside the one before.
std::string Nested(int depth)
{
    // For example, Nested(3) is "<a><a><a></a></a></a>", which is three levels deep.
    return Repeat("<a>", depth) + Repeat("</a>", depth);
}

// Returns the permission, setuid, setgid and sticky bits of the path; 07777 masks off the
// file-type bits. A failed stat records a test failure and yields 0, from the zeroed struct.
mode_t ModeOf(const fs::path& path)
{
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Every test gets its own folder, so files made by one test never reach another.
class LxXmlFileTest : public ::testing::Test
{
protected:
    // Overwrites m_file with exactly these bytes before reading, so each case starts from only its
    // own text.
    LxXmlRead Read(const std::string& bytes, TiXmlDocument& doc, wxString* why = nullptr)
    {
        LxWriteFile(m_file, bytes);
        return LxReadXmlFile(LxPathText(m_file), doc, why);
    }

    LxTestFolder m_folder;
    // Declared after m_folder because its initializer reads m_folder, and members initialize in
    // declaration order.
    const fs::path m_file = m_folder / "file.xml";
};
} // namespace

// The parser recurses once per level: a deep file would end the process
// inside it. Only what the parser reads as elements counts.
TEST_F(LxXmlFileTest, NestingDeeperThanTheBoundIsRefusedBeforeParsing)
{
    const int bound = kLxXmlMaxDepth;
    struct Case
    {
        const char* name;
        std::string text;
        LxXmlRead expected;
    };
    // "cut short deep down" has 100000 opening tags and no closing ones, yet it is TooDeep rather
    // than NotXml, so depth is judged before parsing. In the quotes case, bound "a" elements
    // inside "r" make bound + 1 levels: the '>' and '/>' inside the values must neither end nor
    // close a tag. Tags inside comments, CDATA and processing instructions do not count.
    const std::vector<Case> cases{
        {"at the bound", Nested(bound), LxXmlRead::Ok},
        {"one level more", Nested(bound + 1), LxXmlRead::TooDeep},
        {"a hundred thousand levels", Nested(100000), LxXmlRead::TooDeep},
        {"cut short deep down", Repeat("<a>", 100000), LxXmlRead::TooDeep},
        {"many siblings", "<r>" + Repeat("<a></a><b/><c x=\"1\" />", 1000) + "</r>", LxXmlRead::Ok},
        {"tags in comments, CDATA and other markup",
         "<?xml version=\"1.0\"?><!DOCTYPE r><r><!--" + Repeat("<a>", 1000) + "--><![CDATA[" + Repeat("<a>", 1000) +
             "]]><?pi " + Repeat("<", 1000) + "?></r>",
         LxXmlRead::Ok},
        {"'>' and '/>' inside quotes", "<r>" + Repeat("<a t=\"/>\" u='>'>", bound) + Repeat("</a>", bound) + "</r>",
         LxXmlRead::TooDeep},
        {"empty elements with attributes", "<r>" + Repeat("<a t=\"x>\"/>", 1000) + "</r>", LxXmlRead::Ok},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TiXmlDocument doc;
        wxString why;
        EXPECT_EQ(Read(c.text, doc, &why), c.expected);
        if (c.expected == LxXmlRead::TooDeep)
        {
            // This literal names 256, so it only matches while the bound is 256.
            EXPECT_EQ(why, L"elements nested deeper than 256 levels");
            // A refused file leaves the document with no node at all.
            EXPECT_EQ(doc.FirstChild(), nullptr);
        }
    }
}

TEST_F(LxXmlFileTest, OnlyRegularFilesAreRead)
{
    LxWriteFile(m_folder / "real.xml", "<r a=\"1\"/>");
    // The relative target "real.xml" resolves against the link's own folder.
    fs::create_symlink("real.xml", m_folder / "link.xml");
    fs::create_directory(m_folder / "folder.xml");
    // The FIFO has no writer, so a read that opened it and waited would hang the test.
    ASSERT_EQ(mkfifo((m_folder / "pipe.xml").c_str(), 0600), 0);

    struct Case
    {
        const char* name;
        LxXmlRead expected;
        const wchar_t* why;
    };
    const std::vector<Case> cases{
        {"link.xml", LxXmlRead::Ok, L""},
        {"folder.xml", LxXmlRead::NotRegularFile, L"not a regular file"},
        {"pipe.xml", LxXmlRead::NotRegularFile, L"not a regular file"}, // a pipe with no writer: never waited on
        {"missing.xml", LxXmlRead::CannotOpen, L"Error code=2 (No such file or directory)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TiXmlDocument doc;
        wxString why;
        EXPECT_EQ(LxReadXmlFile(LxPathText(m_folder / c.name), doc, &why), c.expected);
        // The Ok case expects an empty reason, so a success writes no text into why.
        EXPECT_EQ(why, c.why);
    }
}

// Bytes that start no UTF-8 character are Latin-1 (the usual mistake of
// another writer); the rest of the file stays as it is.
TEST_F(LxXmlFileTest, BytesThatAreNotUtf8AreReadAsLatin1)
{
    struct Case
    {
        const char* name;
        std::string value;
        const wchar_t* expected;
        // Defaults to true, so only the UTF-8 case sets it. It says whether exactly one warning is
        // expected for the file.
        bool latin1 = true;
    };
    // In "Ren\xE9", 0xE9 would start a three-byte character, but a quote follows, so it becomes
    // U+00E9. In the mixed case, C3 A9 is valid and stays é, while F4 followed by 'm' starts
    // nothing and becomes U+00F4. The overlong and surrogate forms are refused as UTF-8, so each
    // of their bytes maps to its Latin-1 character.
    const std::vector<Case> cases{
        {"UTF-8", "J\xC3\xA9r\xC3\xB4me", L"J\u00E9r\u00F4me", false},
        {"Latin-1 before the closing quote", "Ren\xE9", L"Ren\u00E9"},
        {"Latin-1 lead bytes of longer characters", "\xE9t\xE9 \xF4t\xE9", L"\u00E9t\u00E9 \u00F4t\u00E9"},
        {"UTF-8 and stray bytes together", "J\xC3\xA9r\xF4me", L"J\u00E9r\u00F4me"},
        {"overlong form", "\xC0\xAF", L"\u00C0\u00AF"},
        {"encoded surrogate", "\xED\xA0\x80", L"\u00ED\u00A0\u0080"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so the warning count covers this case's read only.
        const LxCapturedLog log;
        TiXmlDocument doc;
        // The value appears both in an attribute and in element text, after a CRLF, so both places
        // are checked for a single read of the file.
        ASSERT_EQ(Read("<r name=\"" + c.value + "\">\r\n<s>" + c.value + "</s></r>", doc), LxXmlRead::Ok);
        const TiXmlElement* root = doc.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(wxString::FromUTF8(root->Attribute("name")), c.expected);
        EXPECT_EQ(wxString::FromUTF8(root->FirstChildElement("s")->GetText()), c.expected);
        // One warning per file, which names the path, not one per bad byte, even though the value
        // occurs twice.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, LxPathText(m_file) + L" is not UTF-8 text"), c.latin1 ? 1 : 0);
    }
}

// Whitespace alone counts as empty. Parse errors pass on TinyXML's description, with a line and
// column where it gives one.
TEST_F(LxXmlFileTest, EmptyOrBrokenFilesLeaveNoDocument)
{
    struct Case
    {
        const char* name;
        std::string text;
        LxXmlRead expected;
        const wchar_t* why;
    };
    const std::vector<Case> cases{
        {"empty", "", LxXmlRead::Empty, L"the file is empty"},
        {"white space", " \r\n\t\n", LxXmlRead::Empty, L"the file is empty"},
        {"cut short", "<r>\n<a>\n<b x=\"1\"></b", LxXmlRead::NotXml, L"Error reading end tag."},
        {"no closing quote", "<r>\n<b x=\"1></b></r>", LxXmlRead::NotXml,
         L"Error parsing Element. (line 2, column 4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TiXmlDocument doc;
        wxString why;
        EXPECT_EQ(Read(c.text, doc, &why), c.expected);
        EXPECT_EQ(why.utf8_string(), wxString(c.why).utf8_string());
        EXPECT_EQ(doc.FirstChild(), nullptr);
        // Only NotXml counts as damaged; an empty file is not moved aside.
        EXPECT_EQ(LxXmlIsDamaged(c.expected), c.expected == LxXmlRead::NotXml);
    }
}

// A save replaces the file the path leads to, never a link on the way, and
// the file keeps the mode the user gave it.
TEST_F(LxXmlFileTest, WritingGoesThroughLinksAndKeepsTheMode)
{
    TiXmlDocument doc;
    // One root element "r", so a successful write is exactly "<r />\n".
    doc.LinkEndChild(new TiXmlElement("r"));
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link name, target
        const char* written; // the file that gets the document
        // A new file gets 0600, as the "new file" and "link to nothing yet" cases expect.
        mode_t before;       // 0: no file yet
        mode_t after;
    };
    // Each relative link target resolves from that link's own folder, so "real.xml" from data/two
    // names data/real.xml.
    const std::vector<Case> cases{
        {"plain file", {}, "file.xml", 0640, 0640},
        {"new file", {}, "file.xml", 0, 0600},
        {"link", {{"file.xml", "data/real.xml"}}, "data/real.xml", 0604, 0604},
        {"links to links", {{"file.xml", "one"}, {"one", "data/two"}, {"data/two", "real.xml"}}, "data/real.xml",
         0664, 0664},
        {"link to nothing yet", {{"file.xml", "data/real.xml"}}, "data/real.xml", 0, 0600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so whatever an earlier case left is cleared first.
        fs::remove_all(m_folder / "data");
        fs::remove(m_file);
        fs::remove(m_folder / "one");
        fs::create_directory(m_folder / "data");
        const fs::path written = m_folder / c.written;
        if (c.before != 0)
        {
            LxWriteFile(written, "old");
            ASSERT_EQ(chmod(written.c_str(), c.before), 0);
        }
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target, m_folder / link);

        // 0 means success.
        ASSERT_EQ(LxWriteXmlFile(LxPathText(m_file), doc), 0);
        EXPECT_EQ(LxReadFile(written), "<r />\n");
        EXPECT_EQ(ModeOf(written), c.after);
        for (const auto& link : c.links)
            EXPECT_TRUE(fs::is_symlink(m_folder / link.first)) << link.first;
        // Nothing else is left behind.
        int files = 0;
        for (const auto& entry : fs::directory_iterator(m_folder / "data"))
            files += entry.is_regular_file() && !entry.is_symlink();
        EXPECT_EQ(files, c.links.empty() ? 0 : 1);
    }
}

// The file a link leads to is renamed by adding ".damaged". When that name is taken, a number goes
// before ".damaged". The result is the new path, or an empty string when there is nothing to move.
TEST_F(LxXmlFileTest, DamagedFileIsKeptAsideBesideWhatTheLinkLeadsTo)
{
    fs::create_directory(m_folder / "data");
    LxWriteFile(m_folder / "data" / "real.xml", "first");
    fs::create_symlink("data/real.xml", m_file);

    const wxString first = LxKeepFileAside(LxPathText(m_file));
    EXPECT_EQ(first, LxPathText(m_folder / "data" / "real.xml.damaged"));
    EXPECT_EQ(LxReadFile(m_folder / "data" / "real.xml.damaged"), "first");
    EXPECT_TRUE(fs::is_symlink(m_file));
    // The target is moved, not copied, so the link now leads nowhere.
    EXPECT_FALSE(fs::exists(m_folder / "data" / "real.xml"));

    // A later one does not take the name of the first.
    LxWriteFile(m_folder / "data" / "real.xml", "second");
    // "real.xml.damaged" exists, so the second file becomes "real.xml1.damaged".
    EXPECT_EQ(LxKeepFileAside(LxPathText(m_file)), LxPathText(m_folder / "data" / "real.xml1.damaged"));
    EXPECT_EQ(LxReadFile(m_folder / "data" / "real.xml.damaged"), "first");
    EXPECT_EQ(LxReadFile(m_folder / "data" / "real.xml1.damaged"), "second");

    // A missing path moves nothing and gives an empty string.
    EXPECT_EQ(LxKeepFileAside(LxPathText(m_folder / "missing.xml")), wxString());
}

// What a link leads to is renamed only when it is a file: a pipe, a device
// or a folder elsewhere keeps its name (a folder or pipe that is itself at
// the path is the program's own and moves aside).
TEST_F(LxXmlFileTest, OnlyAFileALinkLeadsToIsKeptAside)
{
    fs::create_directory(m_folder / "other");
    ASSERT_EQ(mkfifo((m_folder / "other" / "pipe").c_str(), 0600), 0);
    fs::create_directory(m_folder / "other" / "folder");
    std::vector<std::string> targets = {"pipe", "folder"};
    // The device case runs only where LxMakeNullDevice succeeds.
    if (LxMakeNullDevice(m_folder / "other" / "device"))
        targets.push_back("device");
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        fs::remove(m_file);
        fs::create_symlink(m_folder / "other" / target, m_file);
        EXPECT_EQ(LxKeepFileAside(LxPathText(m_file)), wxString());
        EXPECT_TRUE(fs::is_symlink(m_file));
        EXPECT_TRUE(fs::exists(m_folder / "other" / target));
    }
    // Nothing in "other" was renamed or added.
    EXPECT_EQ(LxFileNames(m_folder / "other"), std::set<std::string>(targets.begin(), targets.end()));

    fs::remove(m_file);
    // A FIFO that sits at the path itself, with no link, is moved aside and stays a FIFO.
    ASSERT_EQ(mkfifo(m_file.c_str(), 0600), 0);
    EXPECT_EQ(LxKeepFileAside(LxPathText(m_file)), LxPathText(m_folder / "file.xml.damaged"));
    EXPECT_TRUE(fs::is_fifo(m_folder / "file.xml.damaged"));
}
