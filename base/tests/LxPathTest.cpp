/*
 * Tests LxPath, which splits a path into directory, file, file name and extension and rebuilds it
 * after one of these is replaced, and ConvertToLongPath on real files in a scratch folder. The
 * split table mixes forward slashes, backslashes and drive letters. Trailing and repeated
 * separators are dropped before the last part is taken, so /a/b/ has dir /a and file b. The
 * replacement table runs one operation per case and compares GetPath with the result it expects.
 */
#include "LxPath.h"

#include <gtest/gtest.h>

#include "LxTestFiles.h"
#include "LxTestFolder.h"

TEST(LxPath, SplitsLinuxPaths)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* dir;
        const wchar_t* file;
        const wchar_t* fileName;
        const wchar_t* ext;
    };
    // The directory keeps a root: /a.txt has dir /, C:\a.txt has dir C:\, and a bare a.dcm has an
    // empty dir. Directories keep the separators of their input, so dir/sub\a.b has dir dir/sub.
    static const Case cases[] = {
        {L"/a/b/", L"/a", L"b", L"b", L""},
        {L"/a.txt", L"/", L"a.txt", L"a", L"txt"},
        {L"/a/b.tar.gz", L"/a", L"b.tar.gz", L"b.tar", L"gz"},
        {L"/a/readme", L"/a", L"readme", L"readme", L""},
        {L"/home/u/.profile", L"/home/u", L".profile", L".profile", L""},
        {L"/home/u/.cfg.bak", L"/home/u", L".cfg.bak", L".cfg", L"bak"},
        {L"/data//series///", L"/data", L"series", L"series", L""},
        {L"/", L"/", L"", L"", L""},
        {L"a.dcm", L"", L"a.dcm", L"a", L"dcm"},
        {L"dir/sub\\a.b", L"dir/sub", L"a.b", L"a", L"b"},
        {L"/dir.d/file", L"/dir.d", L"file", L"file", L""},
        {L"/data/Series 1.2 CT", L"/data", L"Series 1.2 CT", L"Series 1.2 CT", L""},
        {L"/data/My Scan.v2.dcm", L"/data", L"My Scan.v2.dcm", L"My Scan.v2", L"dcm"},
        {L"C:\\a\\b\\", L"C:\\a", L"b", L"b", L""},
        {L"C:\\a.txt", L"C:\\", L"a.txt", L"a", L"txt"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.path).utf8_string());
        const LxPath p(c.path);
        EXPECT_EQ(p.GetDir(), c.dir);
        EXPECT_EQ(p.GetFile(), c.file);
        EXPECT_EQ(p.GetFileName(), c.fileName);
        EXPECT_EQ(p.GetExt(), c.ext);
    }
}

TEST(LxPath, ReplacesParts)
{
    struct Case
    {
        const wchar_t* path;
        enum { Dir, Name, Ext, File } op;
        const wchar_t* arg;
        const wchar_t* expected;
    };
    // ReplaceName keeps the old extension and drops the one in its argument, so c.dat on b.txt
    // gives c.txt, but with no old extension c.dat stays whole. ReplaceExt takes the dot with the
    // extension, and an empty one drops only the last extension, so b.tar.gz becomes b.tar.
    // ReplaceDir takes a trailing slash without doubling it.
    static const Case cases[] = {
        {L"/a/b.txt", Case::Dir, L"/x/y/", L"/x/y/b.txt"},
        {L"/a/b.txt", Case::Dir, L"/", L"/b.txt"},
        {L"/a/b.txt", Case::Name, L"c", L"/a/c.txt"},
        {L"/a/b.txt", Case::Name, L"c.dat", L"/a/c.txt"},
        {L"/a/b", Case::Name, L"c.dat", L"/a/c.dat"},
        {L"/a/b.txt", Case::Ext, L".log", L"/a/b.log"},
        {L"/a/Series 1.2 CT", Case::Ext, L".bmp", L"/a/Series 1.2 CT.bmp"},
        {L"/a/b", Case::Ext, L".log", L"/a/b.log"},
        {L"/a/b.tar.gz", Case::Ext, L"", L"/a/b.tar"},
        {L"/a/b.txt", Case::File, L"c.bmp", L"/a/c.bmp"},
        {L"b.txt", Case::File, L"c.bmp", L"c.bmp"},
        {L"/b.txt", Case::File, L"c.bmp", L"/c.bmp"},
    };
    for (const Case& c : cases)
    {
        // Several cases share a path, so the trace also names the argument.
        SCOPED_TRACE(wxString(c.path).utf8_string() + " / " + wxString(c.arg).utf8_string());
        LxPath p(c.path);
        switch (c.op)
        {
        case Case::Dir:
            EXPECT_TRUE(p.ReplaceDir(c.arg));
            break;
        case Case::Name:
            EXPECT_TRUE(p.ReplaceName(c.arg));
            break;
        case Case::Ext:
            EXPECT_TRUE(p.ReplaceExt(c.arg));
            break;
        case Case::File:
            EXPECT_TRUE(p.ReplaceFileW(c.arg));
            break;
        }
        EXPECT_EQ(p.GetPath(), c.expected);
    }
}

// A file that exists converts to its own path. A missing file, or a link whose target is missing,
// leaves the path empty. The missing file's call still returns true, and the dangling link's
// result is not checked.
TEST(LxPath, LongPathOfMissingFileIsEmpty)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    LxWriteFile(dir / "here.dcm", "x");
    // create_symlink(target, link) makes dangling.lnk point at gone.dcm, which is never created.
    std::filesystem::create_symlink(dir / "gone.dcm", dir / "dangling.lnk");

    LxPath existing(LxPathText(dir / "here.dcm"));
    EXPECT_TRUE(existing.ConvertToLongPath());
    EXPECT_EQ(existing.GetPath(), LxPathText(dir / "here.dcm"));

    LxPath missing(LxPathText(dir / "gone.dcm"));
    EXPECT_TRUE(missing.ConvertToLongPath());
    EXPECT_TRUE(missing.IsEmpty());

    LxPath dangling(LxPathText(dir / "dangling.lnk"));
    dangling.ConvertToLongPath();
    EXPECT_TRUE(dangling.IsEmpty());
}
