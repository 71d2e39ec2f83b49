/*
 * Tests LxPathParser with a table of paths, each checked for its parts, rebuilt path, location,
 * UNC flag and drive flag, then part access, name and extension splitting, and in-place
 * replacement. Each table case also parses its rebuilt path again and expects the same parts, so
 * GetPath and the constructor must agree on normalized text. The expected values set the
 * normalization rules: backslashes and repeated separators become one slash, '.' is dropped, and
 * '..' removes the part before it or is dropped at a root.
 */
#include "LxPathParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
// Collects GetPart(0) through GetPart(GetPartCount() - 1) into a vector, so one EXPECT_EQ compares
// a whole parse; an empty path gives an empty vector.
std::vector<wxString> Parts(const LxPathParser& parser)
{
    std::vector<wxString> parts;
    for (int i = 0; i < parser.GetPartCount(); ++i)
        parts.emplace_back(parser.GetPart(i));
    return parts;
}
} // namespace

TEST(LxPathParser, SplitsAndRebuilds)
{
    // One parse: the input, its parts, the path GetPath rebuilds, the location (the rebuilt path
    // without its last part, so "/" has an empty one and "/a" has "/"), and the two flags.
    struct Case
    {
        const wchar_t* path;
        std::vector<wxString> parts;
        const wchar_t* rebuilt;
        const wchar_t* location;
        bool unc;
        bool fullLocal;
    };
    // A leading slash is its own "/" part, and a drive such as C: is a part that sets
    // IsFullLocalPath. For \\srv\share the two leading backslashes are not a part but come back in
    // front of the rebuilt \\srv/share. In a/../../x the first '..' removes a, and the second has
    // nothing to remove, so it stays.
    const std::vector<Case> cases = {
        {L"/tmp/series/a.dcm", {L"/", L"tmp", L"series", L"a.dcm"}, L"/tmp/series/a.dcm", L"/tmp/series", false, false},
        {L"/", {L"/"}, L"/", L"", false, false},
        {L"/a", {L"/", L"a"}, L"/a", L"/", false, false},
        {L"/a/./b/../c/", {L"/", L"a", L"c"}, L"/a/c", L"/a", false, false},
        {L"/../x", {L"/", L"x"}, L"/x", L"/", false, false},
        {L"//data//x", {L"/", L"data", L"x"}, L"/data/x", L"/data", false, false},
        {L"\\data\\x", {L"/", L"data", L"x"}, L"/data/x", L"/data", false, false},
        {L"/a\\b/c", {L"/", L"a", L"b", L"c"}, L"/a/b/c", L"/a/b", false, false},
        {L"rel/a.b", {L"rel", L"a.b"}, L"rel/a.b", L"rel", false, false},
        {L"../../x", {L"..", L"..", L"x"}, L"../../x", L"../..", false, false},
        {L"a/../../x", {L"..", L"x"}, L"../x", L"..", false, false},
        {L"C:\\Data\\Series\\a.dcm", {L"C:", L"Data", L"Series", L"a.dcm"}, L"C:/Data/Series/a.dcm", L"C:/Data/Series", false, true},
        {L"C:\\..\\x", {L"C:", L"x"}, L"C:/x", L"C:", false, true},
        {L"\\\\srv\\share", {L"srv", L"share"}, L"\\\\srv/share", L"\\\\srv", true, false},
        {L"\\\\srv\\share\\x", {L"srv", L"share", L"x"}, L"\\\\srv/share/x", L"\\\\srv/share", true, false},
        {L"", {}, L"", L"", false, false},
    };
    for (const Case& c : cases)
    {
        // All cases run in one test, so each failure is labelled with its input path.
        SCOPED_TRACE(wxString(c.path).utf8_string());
        const LxPathParser parser(c.path);
        EXPECT_EQ(Parts(parser), c.parts);
        EXPECT_EQ(parser.GetPath(), c.rebuilt);
        EXPECT_EQ(parser.GetLocation(), c.location);
        EXPECT_EQ(parser.IsUNC(), c.unc);
        EXPECT_EQ(parser.IsFullLocalPath(), c.fullLocal);
        // A rebuilt path parses into the same parts.
        EXPECT_EQ(Parts(LxPathParser(parser.GetPath())), c.parts);
    }
}

TEST(LxPathParser, PartAccess)
{
    const LxPathParser parser(L"/a/b");
    EXPECT_STREQ(parser.GetPart(2), L"b");
    // An index past the last part gives an empty string, but a negative index throws
    // std::invalid_argument.
    EXPECT_STREQ(parser.GetPart(3), L"");
    EXPECT_THROW(parser.GetPart(-1), std::invalid_argument);
    EXPECT_STREQ(parser.GetLastPart(), L"b");
    // A default-built parser has no parts, so GetLastPart gives null rather than an empty string.
    EXPECT_EQ(LxPathParser().GetLastPart(), nullptr);

    wxString out;
    // CombineParts(first, count, out) joins count parts from first. In /a/b parts 1 and 2 are a
    // and b, giving a/b with no leading slash. From -1 with count 3, index -1 is skipped and parts
    // 0 and 1 give /a.
    EXPECT_TRUE(parser.CombineParts(1, 2, out));
    EXPECT_EQ(out, L"a/b");
    EXPECT_TRUE(parser.CombineParts(-1, 3, out)); // index -1 is skipped
    EXPECT_EQ(out, L"/a");
    // A start past the last part fails and leaves out empty.
    EXPECT_FALSE(parser.CombineParts(5, 2, out));
    EXPECT_EQ(out, L"");
}

TEST(LxPathParser, NameAndExtension)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* ext;
    };
    // The split goes by the last part alone. .profile has no extension, and 'Series 1.2 CT' keeps
    // its dot as part of the name, while a.tar.gz splits only at its last dot.
    static const Case cases[] = {
        {L"/x/README", L"README", L""},
        {L"/x/.profile", L".profile", L""},
        {L"/x/a.tar.gz", L"a.tar", L"gz"},
        {L"/x/.a.b", L".a", L"b"},
        {L"/x/Series 1.2 CT", L"Series 1.2 CT", L""},
        {L"/x/My Scan.dcm", L"My Scan", L"dcm"},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.path).utf8_string());
        const LxPathParser parser(c.path);
        EXPECT_EQ(parser.GetName(), c.name);
        EXPECT_EQ(parser.GetExt(), c.ext);
    }
}

TEST(LxPathParser, ReplacesParts)
{
    LxPathParser parser(L"/data/a.dcm");
    // ReplaceName keeps the extension, and ReplaceExt with an empty text also removes the dot.
    parser.ReplaceName(L"b");
    EXPECT_EQ(parser.GetPath(), L"/data/b.dcm");
    parser.ReplaceExt(L"bmp");
    EXPECT_EQ(parser.GetPath(), L"/data/b.bmp");
    parser.ReplaceExt(L"");
    EXPECT_EQ(parser.GetPath(), L"/data/b");
    parser.ReplaceLastPart(L"c.txt");
    EXPECT_EQ(parser.GetPath(), L"/data/c.txt");
    parser.ReplaceLocation(L"/other/place");
    EXPECT_EQ(parser.GetPath(), L"/other/place/c.txt");
    // Passing the parser's own location back in must leave the path unchanged.
    parser.ReplaceLocation(parser.GetLocation());
    EXPECT_EQ(parser.GetPath(), L"/other/place/c.txt");

    // On an empty parser each replacement builds the path from nothing: the name alone, a dot and
    // the extension, or the location as the whole path.
    LxPathParser empty;
    empty.ReplaceName(L"n");
    EXPECT_EQ(empty.GetPath(), L"n");
    LxPathParser emptyExt;
    emptyExt.ReplaceExt(L"e");
    EXPECT_EQ(emptyExt.GetPath(), L".e");
    LxPathParser emptyLocation;
    emptyLocation.ReplaceLocation(L"/tmp/x");
    EXPECT_EQ(emptyLocation.GetPath(), L"/tmp/x");
}
