/*
 * Exercises LxFileTools: path joining and name checks, folder creation, unique and incremented
 * file names, file queries and read errors, the sorted wildcard FileItr, shell links, pruning and
 * deleting, renaming, temporary folders and ReplaceFile. Tests that touch the disk build their
 * files under their own LxTestFolder scratch folder and check the outcome with std::filesystem or
 * raw POSIX calls. Where a permission refusal must hold even when the suite runs as root,
 * RunUnprivileged runs the check in a child as another user, and the test compares its exit code
 * with 0. Several tests change modes, the umask, environment variables or the working folder and
 * set them back with a guard object or explicit calls, so the scratch folder can still be removed.
 */
#include "LxFileTools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "LxTempDir.h"
#include "LxTestEnv.h"
#include "LxTestFileFailure.h"
#include "LxTestFileSizeLimit.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestOtherUser.h"
#include "LxTestPermissions.h"
#include "LxTestSpecialFiles.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
// Runs `body` in a child process as the unprivileged user "nobody" (when
// running as root) so that permission checks apply; returns its exit code.
template <class Body>
int RunUnprivileged(Body body)
{
    // The empty braces give the child no extra groups; the ownership test passes kShared there
    // instead. Bodies return 0 for the outcome the test wants and 1 otherwise, so callers compare
    // the result with 0.
    return LxRunAsUser(kLxTestOtherUid, kLxTestOtherGid, {}, body);
}

// Collects only the bare names FileItr yields, in the order it yields them, so comparing with a
// vector checks both which entries match the pattern and how they are sorted.
std::vector<wxString> List(const fs::path& dir, const wchar_t* pattern)
{
    std::vector<wxString> names;
    // IsValid is checked before each dereference, because an iterator over an empty or missing
    // folder is invalid from the start.
    for (LxFileTools::FileItr it(LxPathText(dir), pattern); it.IsValid(); it.Next())
        names.emplace_back(*it);
    return names;
}

// Restores the working folder at the end of a scope.
struct CwdGuard
{
    // The folder is captured when the guard is built, so the guard must exist before the test
    // changes folder; the destructor puts it back even when an ASSERT ends the test early.
    fs::path saved = fs::current_path();
    ~CwdGuard() { fs::current_path(saved); }
};

mode_t ModeOf(const fs::path& path)
{
    // Zero-initialised, so when stat fails the EXPECT records the failure and the function yields
    // 0 rather than garbage bits.
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and sticky
    // bits, so a regular file with mode 0600 compares equal to 0600.
    return st.st_mode & 07777;
}

void SetWriteTime(const fs::path& path, int secondsSinceEpoch)
{
    // Converts whole seconds since the epoch to the filesystem clock through sys_seconds and
    // from_sys; for example 5000 sets the write time to 5000 seconds after the epoch, which lets
    // tests order files by age exactly.
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(secondsSinceEpoch))));
}
} // namespace

// CombinePath joins with exactly one '/': trailing slashes and backslashes on the folder collapse,
// as "/a\\/" plus "x" gives "/a/x", the root stays "/x", and an empty folder yields the bare name.
TEST(LxFileTools, CombinePath)
{
    struct Case
    {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* expected;
    };
    static const Case cases[] = {
        {L"/a", L"x", L"/a/x"},
        {L"/a\\/", L"x", L"/a/x"},
        {L"/a///", L"x.dcm", L"/a/x.dcm"},
        {L"/", L"x", L"/x"},
        {L"rel", L"x", L"rel/x"},
        {L"", L"x", L"x"},
    };
    for (const Case& c : cases)
    {
        // Puts the folder of the failing case into the gtest message.
        SCOPED_TRACE(wxString(c.folder).utf8_string());
        EXPECT_EQ(LxFileTools::CombinePath(c.folder, c.name), c.expected);
    }
}

// The cases accept only 1 to 64 ASCII digits and dots, and refuse "." and "..", separators of
// either kind, whitespace including a trailing space or newline, letters and non-ASCII digits.
TEST(LxFileTools, SafeFileNameParts)
{
    struct Case
    {
        const wchar_t* text;
        bool safe;
    };
    const Case cases[] = {
        {L"1.2.840.10008.5.1.4.1.1.2", true},
        {L"7", true},
        {L"1234567890.1234567890.1234567890.1234567890.1234567890.123456789", true}, // 64
        {L"1234567890.1234567890.1234567890.1234567890.1234567890.1234567890", false}, // 65
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"../1.2", false},
        {L"1.2/3", false},
        {L"1.2\\3", false},
        {L"1.2 3", false},
        {L"1.2.3 ", false},
        {L"1.2\n3", false},
        {L"1.2.\x0663", false}, // an Arabic-Indic digit
        {L"1.2.3a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LxIsSafeFileNamePart(c.text), c.safe) << wxString(c.text).utf8_string();
}

// The working folder is moved into "cwd" so that an absolute path wrongly treated as relative
// would land there; the later emptiness check on "cwd" catches that.
TEST(LxFileTools, MakeDirCreatesAbsolutePathsWhereTheyBelong)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    fs::create_directory(dir / "cwd");
    CwdGuard guard;
    fs::current_path(dir / "cwd");

    EXPECT_TRUE(LxFileTools::MakeDir(LxPathText(dir)));                      // exists
    EXPECT_TRUE(LxFileTools::MakeDir(LxPathText(dir / "new1" / "new2")));    // both missing
    EXPECT_TRUE(fs::is_directory(dir / "new1" / "new2"));
    // Backslashes count as separators and a trailing '/' is ignored, so this creates n3 and then
    // n4 under the scratch folder.
    EXPECT_TRUE(LxFileTools::MakeDir(LxPathText(dir) + L"\\n3\\n4/"));      // mixed separators
    EXPECT_TRUE(fs::is_directory(dir / "n3" / "n4"));
    EXPECT_TRUE(fs::is_empty(dir / "cwd"));                            // nothing under the working folder

    EXPECT_TRUE(LxFileTools::MakeDir(L"rel1/rel2"));                   // relative: under the working folder
    EXPECT_TRUE(fs::is_directory(dir / "cwd" / "rel1" / "rel2"));

    LxWriteFile(dir / "file", "x");
    // MakeDir fails on an existing file, on a path that runs through a file, on an empty path and
    // on a UNC name.
    EXPECT_FALSE(LxFileTools::MakeDir(LxPathText(dir / "file")));
    EXPECT_FALSE(LxFileTools::MakeDir(LxPathText(dir / "file" / "sub")));
    EXPECT_FALSE(LxFileTools::MakeDir(L""));
    EXPECT_FALSE(LxFileTools::MakeDir(L"\\\\srv\\share\\x")); // no UNC names here

    // A drive that does not exist is not created.
    EXPECT_FALSE(LxFileTools::MakeDir(L"Q:\\new1\\new2"));
    EXPECT_TRUE(fs::is_empty(dir / "cwd" / "rel1" / "rel2"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cwd"), fs::directory_iterator()), 1);
}

// A free name is returned unchanged; a taken one is incremented until free, so with a.txt and
// a1.txt present the result is a2.txt.
TEST(LxFileTools, UniqueFileNames)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    wxString free = LxPathText(dir / "a.txt");
    EXPECT_TRUE(LxFileTools::MakeSureUniqueFileName(free));
    EXPECT_EQ(free, LxPathText(dir / "a.txt"));

    LxWriteFile(dir / "a.txt", "x");
    LxWriteFile(dir / "a1.txt", "x");
    wxString taken = LxPathText(dir / "a.txt");
    EXPECT_TRUE(LxFileTools::MakeSureUniqueFileName(taken));
    EXPECT_EQ(taken, LxPathText(dir / "a2.txt"));

    LxWriteFile(dir / "v9.qorlog", "x");
    LxPath path(LxPathText(dir / "v9.qorlog"));
    // The LxPath overload follows the same rule: the trailing 9 counts up to 10, giving
    // v10.qorlog.
    EXPECT_TRUE(LxFileTools::MakeSureUniqueFileName(path));
    EXPECT_EQ(path.GetPath(), LxPathText(dir / "v10.qorlog"));

    // A dangling link is taken: writing through it would create its target.
    fs::create_symlink(dir / "nowhere", dir / "link.dat");
    wxString link = LxPathText(dir / "link.dat");
    EXPECT_TRUE(LxFileTools::MakeSureUniqueFileName(link));
    EXPECT_EQ(link, LxPathText(dir / "link1.dat"));

    // A folder named like the file is taken too.
    fs::create_directory(dir / "Exported Images");
    wxString folder = LxPathText(dir / "Exported Images");
    EXPECT_TRUE(LxFileTools::MakeSureUniqueFileName(folder));
    EXPECT_EQ(folder, LxPathText(dir / "Exported Images1"));
}

// A path whose parent is a regular file yields false instead of a name.
TEST(LxFileTools, UniqueFileNameStopsOnErrors)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    LxWriteFile(dir / "plain", "x");
    wxString notDir = LxPathText(dir / "plain" / "a.txt");
    EXPECT_FALSE(LxFileTools::MakeSureUniqueFileName(notDir));

    // A folder without search permission: refused, not an endless search.
    fs::create_directory(dir / "locked");
    LxWriteFile(dir / "locked" / "a.txt", "x");
    // Others get read and search on the scratch folder so the unprivileged child can reach it;
    // only "locked" then refuses the lookup.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "locked", fs::perms::none);
    const wxString inLocked = LxPathText(dir / "locked" / "a.txt");
    const int rc = RunUnprivileged([&] {
        wxString path = inLocked;
        const bool unique = LxFileTools::MakeSureUniqueFileName(path);
        const bool exists = LxFileTools::FileExists(inLocked);
        // The child wants false, the path left as given, and FileExists still answering true for
        // an entry it cannot inspect.
        return (!unique && path == inLocked && exists) ? 0 : 1;
    });
    // Owner access comes back so the scratch folder's removal can descend into "locked".
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(rc, 0);
}

// With an extension, trailing digits of the stem count up ("a9.txt" to "a10.txt"); otherwise a 1
// is appended even after digits ("a19" to "a110"). A leading-dot name, and "Series 1.2 CT" whose
// last dot is followed by a space, are treated as having no extension.
TEST(LxFileTools, IncrementFileName)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* expected;
    };
    static const Case cases[] = {
        {L"/d/Velmora.qorlog", L"/d/Velmora1.qorlog"},
        {L"/d/Velmora1.qorlog", L"/d/Velmora2.qorlog"},
        {L"/d/a9.txt", L"/d/a10.txt"},
        {L"/d/a19", L"/d/a110"},
        {L"/d/Exported Images", L"/d/Exported Images1"},
        {L"/d/Series 1.2 CT", L"/d/Series 1.2 CT1"},
        {L"/d/.bashrc", L"/d/.bashrc1"},
        {L"/d/1.2.840.5.lnk", L"/d/1.2.840.6.lnk"},
        {L"name", L"name1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString(c.path).utf8_string());
        wxString text = c.path;
        // The wxString and LxPath overloads are held to the same expected text.
        LxFileTools::IncrementFileName(text);
        EXPECT_EQ(text, c.expected);
        LxPath path(c.path);
        LxFileTools::IncrementFileName(path);
        EXPECT_EQ(path.GetPath(), c.expected);
    }
}

// GetFileLength reports 0 for a missing file rather than failing, IsDirectory follows a link to a
// folder, and DeleteFileW reports false once the file is gone.
TEST(LxFileTools, FileQueries)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    LxWriteFile(dir / "f150", std::string(150, 'x'));
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "sub", dir / "sublink");

    EXPECT_EQ(LxFileTools::GetFileLength(LxPathText(dir / "f150")), 150);
    EXPECT_EQ(LxFileTools::GetFileLength(LxPathText(dir / "missing")), 0);
    EXPECT_TRUE(LxFileTools::FileExists(LxPathText(dir / "f150")));
    EXPECT_FALSE(LxFileTools::FileExists(LxPathText(dir / "missing")));
    EXPECT_TRUE(LxFileTools::IsDirectory(LxPathText(dir / "sub")));
    EXPECT_TRUE(LxFileTools::IsDirectory(LxPathText(dir / "sublink")));
    EXPECT_FALSE(LxFileTools::IsDirectory(LxPathText(dir / "f150")));

    // A file the process may not read still exists.
    fs::permissions(dir / "f150", fs::perms::none);
    const wxString unreadable = LxPathText(dir / "f150");
    EXPECT_EQ(RunUnprivileged([&] { return LxFileTools::FileExists(unreadable) ? 0 : 1; }), 0);

    EXPECT_TRUE(LxFileTools::DeleteFileW(LxPathText(dir / "f150")));
    EXPECT_FALSE(fs::exists(dir / "f150"));
    EXPECT_FALSE(LxFileTools::DeleteFileW(LxPathText(dir / "f150")));
}

// Why a path opens nothing is said as it is: a missing path, a dangling link
// and a refused file or folder each get their own cause, not "not DICOM".
TEST(LxFileTools, ReadErrorSaysWhyAPathCannotBeRead)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    LxWriteFile(dir / "readable", "x");
    LxWriteFile(dir / "locked", "x");
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "locked folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // Others may search the scratch folder, so the unprivileged child reaches every entry and only
    // the modes set below decide the outcome.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "readable", fs::perms::all);
    fs::permissions(dir / "folder", fs::perms::all);
    fs::permissions(dir / "locked", fs::perms::none);
    fs::permissions(dir / "locked folder", fs::perms::none);

    struct Case
    {
        const char* name;
        const char* why;
    };
    // Unprivileged, so that the refusals apply also when the tests run as root.
    for (const Case& c : std::vector<Case>{{"readable", ""},
                                           {"folder", ""},
                                           {"missing", "no such file or folder"},
                                           {"readable/below", "no such file or folder"},
                                           {"dangling", "no such file or folder"},
                                           {"locked", "permission denied"},
                                           {"locked folder", "permission denied"}})
    {
        const wxString path = LxPathText(dir / c.name);
        const wxString why = wxString::FromUTF8(c.why);
        EXPECT_EQ(RunUnprivileged([&] { return LxFileTools::ReadError(path) == why ? 0 : 1; }), 0) << c.name;
    }
    // An empty path reads as missing rather than as the working folder.
    EXPECT_EQ(LxFileTools::ReadError(wxString()), L"no such file or folder");
    // The locked folder needs owner access again for cleanup to list it; the locked file does not,
    // since deleting it needs only the folder's write permission.
    fs::permissions(dir / "locked folder", fs::perms::owner_all);
}

// Asking about a named pipe opened it and waited for a writer that never came;
// a device is not opened either. A link to a regular file opens what it names.
TEST(LxFileTools, PipesAndDevicesAreRefusedUnopenedWithTheirReason)
{
    const LxTestFolder scratch;
    const fs::path& dir = scratch.Path();
    // The special files under test come from LxTestSpecialFiles; Ok guards against a system where
    // they could not be made.
    const LxTestSpecialFiles special(dir);
    ASSERT_TRUE(special.Ok());
    std::vector<fs::path> refused = special.Paths();
    // Character devices join the list, since they must be refused without being opened too.
    refused.insert(refused.end(), {"/dev/null", "/dev/zero"});
    for (const fs::path& path : refused)
    {
        SCOPED_TRACE(path);
        const wxString text = LxPathText(path);
        wxString readError;
        wxString reason;
        // The -1 starting values show whether each call set its output; length must end at 0, not
        // stay at -1.
        int fd = -1;
        std::int64_t length = -1;
        // Each call must return within ten seconds, which a blocking open on a pipe with no writer
        // would not.
        EXPECT_TRUE(LxReturnsWithin(10s, special, [&] {
            readError = LxFileTools::ReadError(text);
            fd = LxFileTools::OpenForReading(text, &reason);
            length = LxFileTools::GetFileLength(text);
        })) << "a named pipe held the caller";
        EXPECT_EQ(readError, L"not a regular file");
        EXPECT_EQ(fd, -1);
        // A descriptor opened against expectation is closed so the failure does not also leak it.
        if (fd >= 0)
            close(fd);
        EXPECT_EQ(reason, L"not a regular file");
        EXPECT_EQ(length, 0);
    }
    wxString reason;
    // Unlike ReadError, which accepts a folder, OpenForReading refuses one with the same "not a
    // regular file" reason.
    EXPECT_EQ(LxFileTools::OpenForReading(LxPathText(dir), &reason), -1);
    EXPECT_EQ(reason, L"not a regular file");
    EXPECT_EQ(LxFileTools::OpenForReading(LxPathText(dir / "missing"), &reason), -1);
    EXPECT_EQ(reason, L"no such file or folder");

    LxWriteFile(dir / "file", "12345");
    fs::create_symlink(dir / "file", dir / "link to file");
    for (const char* name : {"file", "link to file"})
    {
        SCOPED_TRACE(name);
        const wxString text = LxPathText(dir / name);
        // Starting from "stale" proves a successful open clears the reason instead of leaving it
        // untouched.
        reason = L"stale";
        const int fd = LxFileTools::OpenForReading(text, &reason);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(reason, L"");
        // Reads block as usual, and the descriptor is not handed to programs started later.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        // The buffer is zeroed and larger than the five bytes read, so the std::string built from
        // it is terminated.
        char bytes[8] = {};
        EXPECT_EQ(read(fd, bytes, sizeof bytes), 5);
        EXPECT_EQ(std::string(bytes), "12345");
        close(fd);
        EXPECT_EQ(LxFileTools::ReadError(text), L"");
        EXPECT_EQ(LxFileTools::GetFileLength(text), 5);
    }
}

// Names sort case-insensitively and folders are listed alongside files. Patterns match
// case-insensitively against the whole name, so "*.dcm" skips "x.dcm.bak" while "*.dcm*" takes it,
// and "*.*" matches names without a dot, such as "c" and "sub".
TEST(LxFileTools, FileItrListsSortedMatchesOnly)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    for (const char* name : {"b.dcm", "A.dcm", "c", "a2.DCM", "Z.txt", "x.dcm.bak"})
        LxWriteFile(dir / name, "x");
    fs::create_directory(dir / "sub");

    EXPECT_EQ(List(dir, L"*.*"), (std::vector<wxString>{L"A.dcm", L"a2.DCM", L"b.dcm", L"c", L"sub", L"x.dcm.bak", L"Z.txt"}));
    EXPECT_EQ(List(dir, L"*"), List(dir, L"*.*"));
    EXPECT_EQ(List(dir, L"*.dcm"), (std::vector<wxString>{L"A.dcm", L"a2.DCM", L"b.dcm"}));
    EXPECT_EQ(List(dir, L"?.DCM"), (std::vector<wxString>{L"A.dcm", L"b.dcm"}));
    EXPECT_EQ(List(dir, L"*.dcm*"), (std::vector<wxString>{L"A.dcm", L"a2.DCM", L"b.dcm", L"x.dcm.bak"}));
    EXPECT_EQ(List(dir, L"z.TXT"), (std::vector<wxString>{L"Z.txt"}));
    EXPECT_TRUE(List(dir, L"*.qorbin").empty());
}

TEST(LxFileTools, FileItrEntries)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    fs::create_directory(dir / "empty");
    // An empty folder gives an iterator that is invalid at once, has no current name, and cannot
    // advance.
    LxFileTools::FileItr none(LxPathText(dir / "empty"), L"*.*");
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Current(), nullptr);
    EXPECT_FALSE(none.Next());

    LxFileTools::FileItr missing(LxPathText(dir / "missing"), L"*.*");
    EXPECT_FALSE(missing.IsValid());

    fs::create_directory(dir / "one");
    LxWriteFile(dir / "one" / "only.dcm", "x");
    // The doubled trailing slash does not appear in FullPath, which joins the folder and the name
    // with a single '/'.
    LxFileTools::FileItr one(LxPathText(dir / "one") + L"//", L"*.*");
    ASSERT_TRUE(one.IsValid());
    EXPECT_STREQ(*one, L"only.dcm");
    EXPECT_FALSE(one.IsDirectory());
    EXPECT_EQ(one.FullPath(), LxPathText(dir / "one" / "only.dcm"));
    EXPECT_GT(one.GetWriteTime().time_since_epoch().count(), 0);
    EXPECT_GT(one.GetCreationTime().time_since_epoch().count(), 0);
    EXPECT_GT(one.GetAccessTime().time_since_epoch().count(), 0);
    // Advancing past the end keeps answering false, and First restarts from the first entry.
    EXPECT_FALSE(one.Next());
    EXPECT_FALSE(one.Next());
    EXPECT_FALSE(one.IsValid());
    EXPECT_TRUE(one.First());
    EXPECT_STREQ(one.Current(), L"only.dcm");

    // A link to a folder is not a folder to walk into.
    fs::create_directory(dir / "tree");
    fs::create_directory(dir / "tree" / "real");
    fs::create_directory_symlink(dir / "tree", dir / "tree" / "loop");
    LxFileTools::FileItr tree(LxPathText(dir / "tree"), L"*.*");
    ASSERT_TRUE(tree.IsValid());
    // The link sorts before "real" and is reported as no folder, so a recursive walk built on
    // IsDirectory does not loop through it.
    EXPECT_STREQ(*tree, L"loop");
    EXPECT_FALSE(tree.IsDirectory());
    ASSERT_TRUE(tree.Next());
    EXPECT_STREQ(*tree, L"real");
    EXPECT_TRUE(tree.IsDirectory());

    // Copies enumerate on their own.
    LxFileTools::FileItr copy = tree;
    EXPECT_FALSE(tree.Next());
    EXPECT_STREQ(*copy, L"real");
}

TEST(LxFileTools, NamesThatAreNotUtf8AreListedShownAsLatin1AndOpenedByTheirBytes)
{
    // Media written with Latin-1 names: "caf\xe9" is "café" in Latin-1, no UTF-8.
    const LxTestFolder scratch;
    const fs::path folder = scratch.Path() / "Bilder \xe4lter";
    fs::create_directories(folder / "Serie \xfc");
    LxWriteFile(folder / "caf\xe9.dcm", "bytes");
    LxWriteFile(folder / "plain.dcm", "x");

    // FromFileSystem accepts bytes that are not UTF-8, and ToFileSystem gives back exactly those
    // bytes, so a folder can be opened by its original name.
    const wxString folderText = LxFileTools::FromFileSystem(folder.c_str());
    ASSERT_FALSE(folderText.empty());
    EXPECT_EQ(LxFileTools::ToFileSystem(folderText), folder.string());
    EXPECT_TRUE(LxFileTools::IsDirectory(folderText));
    // GetDisplayName shows each byte that is not UTF-8 as the Latin-1 character of the same value.
    EXPECT_EQ(LxFileTools::GetDisplayName(folderText), LxPathText(scratch.Path()) + L"/Bilder \u00e4lter");

    std::vector<wxString> shown;
    for (LxFileTools::FileItr it(folderText, L"*.*"); it.IsValid(); it.Next())
    {
        shown.push_back(LxFileTools::GetDisplayName(it.Current()));
        // FullPath built from a listed name must still find the file, so listing keeps the on-disk
        // bytes.
        EXPECT_TRUE(LxFileTools::FileExists(it.FullPath())) << LxFileTools::ToFileSystem(it.FullPath());
    }
    // The display names come in the iterator's case-insensitive order: c, p, then S.
    EXPECT_EQ(shown, (std::vector<wxString>{L"caf\u00e9.dcm", L"plain.dcm", L"Serie \u00fc"}));
    // A Latin-1 name converted with FromFileSystem and joined with CombinePath reaches the
    // five-byte file.
    const wxString file = LxFileTools::CombinePath(folderText, LxFileTools::FromFileSystem("caf\xe9.dcm"));
    EXPECT_EQ(LxFileTools::GetFileLength(file), 5);
    // A UTF-8 name is one character per letter, as before.
    EXPECT_EQ(LxFileTools::FromFileSystem("caf\xc3\xa9"), L"caf\u00e9");
}

// Shell links here are symbolic links: a symlink made by hand reads as a link, and a regular file
// named ".lnk" does not. The description argument is not stored, and reading always reports an
// empty description.
TEST(LxFileTools, ShellLinks)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    fs::create_directory(dir / "Recent Series");
    LxWriteFile(dir / "first.dcm", "x");
    LxWriteFile(dir / "second.dcm", "x");
    const wxString link = LxPathText(dir / "Recent Series" / "1.2.3.lnk");

    ASSERT_TRUE(LxFileTools::CreateShellLink(link, LxPathText(dir / "first.dcm"), nullptr));
    wxString target, description = L"old";
    EXPECT_TRUE(LxFileTools::GetShellLinkInfo(link, target, description));
    EXPECT_EQ(target, LxPathText(dir / "first.dcm"));
    EXPECT_EQ(description, L"");

    // Written again: replaced, no temporary left behind.
    ASSERT_TRUE(LxFileTools::CreateShellLink(link, LxPathText(dir / "second.dcm"), L"ignored"));
    EXPECT_TRUE(LxFileTools::GetShellLinkInfo(link, target, description));
    EXPECT_EQ(target, LxPathText(dir / "second.dcm"));
    EXPECT_EQ(List(dir / "Recent Series", L"*.*"), std::vector<wxString>{L"1.2.3.lnk"});

    // Dangling: resolves to an empty target.
    fs::remove(dir / "second.dcm");
    target = L"stale";
    // A dangling link still reads successfully, with an empty target.
    EXPECT_TRUE(LxFileTools::GetShellLinkInfo(link, target, description));
    EXPECT_EQ(target, L"");

    // A relative link is read against its own folder.
    fs::create_symlink("../first.dcm", dir / "Recent Series" / "rel.lnk");
    EXPECT_TRUE(LxFileTools::GetShellLinkInfo(LxPathText(dir / "Recent Series" / "rel.lnk"), target, description));
    EXPECT_EQ(LxPath(target).GetFile(), L"first.dcm");
    // The target is compared with equivalent rather than as text, because the resolved path need
    // not be spelled the same way as the scratch path.
    EXPECT_TRUE(fs::equivalent(fs::path(target.utf8_string()), dir / "first.dcm"));

    // Not a link, or no file at all.
    LxWriteFile(dir / "plain.lnk", "not a link");
    EXPECT_FALSE(LxFileTools::GetShellLinkInfo(LxPathText(dir / "plain.lnk"), target, description));
    EXPECT_FALSE(LxFileTools::GetShellLinkInfo(LxPathText(dir / "none.lnk"), target, description));
    // A link cannot be created in a folder that does not exist.
    EXPECT_FALSE(LxFileTools::CreateShellLink(LxPathText(dir / "no" / "such" / "x.lnk"), LxPathText(dir / "first.dcm"), nullptr));

    // A folder of that name is not replaced.
    fs::create_directory(dir / "dir.lnk");
    EXPECT_FALSE(LxFileTools::CreateShellLink(LxPathText(dir / "dir.lnk"), LxPathText(dir / "first.dcm"), nullptr));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "dir.lnk")));
    // A failed write leaves no .tmp file in the folder that holds the link.
    EXPECT_EQ(List(dir, L"*.tmp"), std::vector<wxString>{});
}

// Only the three newest qorlog files survive: v at 5000, v2 at 4000 and v4 at 3000, while v1 at
// 1000 and v3 at 2000 go. "other.txt" does not match, and the folder "old.qorlog" is neither
// deleted nor counted, even though it is the oldest.
TEST(LxFileTools, DeleteExtraFilesKeepsNewest)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    const char* names[] = {"v.qorlog", "v1.qorlog", "v2.qorlog", "v3.qorlog", "v4.qorlog"};
    const int times[] = {5000, 1000, 4000, 2000, 3000};
    for (int i = 0; i < 5; ++i)
    {
        LxWriteFile(dir / names[i], "x");
        SetWriteTime(dir / names[i], times[i]);
    }
    LxWriteFile(dir / "other.txt", "x");
    SetWriteTime(dir / "other.txt", 10);
    fs::create_directory(dir / "old.qorlog");
    SetWriteTime(dir / "old.qorlog", 10);

    LxFileTools::DeleteExtraFiles(LxPathText(dir), 3, L"*.qorlog");
    EXPECT_EQ(List(dir, L"*.*"), (std::vector<wxString>{L"old.qorlog", L"other.txt", L"v.qorlog", L"v2.qorlog", L"v4.qorlog"}));

    // A count of 0 deletes every matching file, and the pattern matches regardless of case.
    LxFileTools::DeleteExtraFiles(LxPathText(dir), 0, L"*.QORLOG");
    EXPECT_EQ(List(dir, L"*.*"), (std::vector<wxString>{L"old.qorlog", L"other.txt"}));
}

// Root, pruning its logs in the shared temporary folder, deleted the logs of other users.
TEST(LxFileTools, DeleteExtraFilesLeavesOtherUsersFiles)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    for (const char* name : {"theirs.qorlog", "mine.qorlog"})
    {
        LxWriteFile(dir / name, "x");
        SetWriteTime(dir / name, 1000);
    }
    // Handing the file to another user needs root, so without root the test is skipped.
    if (!LxTestGiveOwnership(dir / "theirs.qorlog", {kLxTestOtherUid, kLxTestOtherGid, 0644}))
        GTEST_SKIP() << "only root may give a file to another user";
    // Both files are equally old and the count is 0, so only ownership decides which one survives.
    LxFileTools::DeleteExtraFiles(LxPathText(dir), 0, L"*.qorlog");
    EXPECT_EQ(List(dir, L"*.*"), (std::vector<wxString>{L"theirs.qorlog"}));
}

TEST(LxFileTools, DeleteDirectoryPermanently)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    fs::create_directories(dir / "victim" / "a" / "b");
    LxWriteFile(dir / "victim" / "a" / "b" / "f", "x");
    fs::create_directory(dir / "keep");
    LxWriteFile(dir / "keep" / "precious", "x");
    fs::create_directory_symlink(dir / "keep", dir / "victim" / "a" / "link");

    // The third argument true deletes permanently, as the test name says; an empty path is
    // refused.
    EXPECT_FALSE(LxFileTools::DeleteDirectory(L"", false, true));
    EXPECT_TRUE(LxFileTools::DeleteDirectory(LxPathText(dir / "victim"), false, true));
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_TRUE(fs::exists(dir / "keep" / "precious")); // the link was not followed
    // Deleting the folder a second time fails because it no longer exists.
    EXPECT_FALSE(LxFileTools::DeleteDirectory(LxPathText(dir / "victim"), false, true));
}

TEST(LxFileTools, DeleteDirectoryToTrash)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    // The trash of a home of our own, on the scratch folder's file system.
    fs::create_directories(dir / "home" / ".local" / "share");
    // HOME and XDG_DATA_HOME are pointed into the scratch folder, so the trash used is the one
    // under this home's data folder.
    const LxScopedEnv home("HOME", (dir / "home").c_str());
    const LxScopedEnv data("XDG_DATA_HOME", (dir / "home" / ".local" / "share").c_str());
    fs::create_directories(dir / "home" / "Exported Images" / "sub");
    LxWriteFile(dir / "home" / "Exported Images" / "sub" / "x.bmp", "x");

    // With the third argument false the folder goes to the trash, arriving under Trash/files with
    // its whole tree.
    EXPECT_TRUE(LxFileTools::DeleteDirectory(LxPathText(dir / "home" / "Exported Images"), false, false));
    EXPECT_FALSE(fs::exists(dir / "home" / "Exported Images"));
    EXPECT_TRUE(fs::exists(dir / "home" / ".local" / "share" / "Trash" / "files" / "Exported Images" / "sub" / "x.bmp"));
}

// Rename moves a folder to a free name but never replaces an existing entry; the reason given is
// the system's error text.
TEST(LxFileTools, RenameNeverReplaces)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    fs::create_directories(dir / "a" / "inside");
    fs::create_directories(dir / "empty");
    LxWriteFile(dir / "file", "x");

    wxString why;
    EXPECT_TRUE(LxFileTools::Rename(LxPathText(dir / "a"), LxPathText(dir / "b"), &why));
    EXPECT_TRUE(fs::exists(dir / "b" / "inside"));
    // An empty folder or a file of the new name stays, and so does the folder.
    for (const char* taken : {"empty", "file"})
    {
        SCOPED_TRACE(taken);
        // why is cleared so each case must set it itself.
        why.clear();
        EXPECT_FALSE(LxFileTools::Rename(LxPathText(dir / "b"), LxPathText(dir / taken), &why));
        EXPECT_EQ(why, L"File exists");
        EXPECT_TRUE(fs::exists(dir / "b" / "inside"));
    }
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
    EXPECT_FALSE(LxFileTools::Rename(LxPathText(dir / "missing"), LxPathText(dir / "c"), &why));
    EXPECT_EQ(why, L"No such file or directory");
}

TEST(LxFileTools, DeleteDirectorySaysWhyItFailed)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    fs::create_directories(dir / "home" / ".local" / "share");
    const LxScopedEnv home("HOME", (dir / "home").c_str());
    const LxScopedEnv data("XDG_DATA_HOME", (dir / "home" / ".local" / "share").c_str());
    // A file where the trash folder belongs: nothing can be trashed.
    LxWriteFile(dir / "home" / ".local" / "share" / "Trash", "x");
    fs::create_directories(dir / "home" / "kept");

    wxString why;
    EXPECT_FALSE(LxFileTools::DeleteDirectory(LxPathText(dir / "home" / "kept"), false, false, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::exists(dir / "home" / "kept"));
    why.clear();
    // With the permanent flag, a missing folder reports the system's "No such file or directory"
    // text.
    EXPECT_FALSE(LxFileTools::DeleteDirectory(LxPathText(dir / "missing"), false, true, &why));
    EXPECT_EQ(why, L"No such file or directory");
    EXPECT_FALSE(LxFileTools::DeleteDirectory(L"", false, false, &why));
    EXPECT_FALSE(why.empty());
}

TEST(LxFileTools, TempDirFromEnvironment)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    {
        const LxScopedEnv tmp("TMPDIR", (dir / "t").c_str());
        // TMPDIR is used with exactly one trailing '/', whether or not the variable already ends
        // in one.
        EXPECT_EQ(LxFileTools::GetTempDir(), LxPathText(dir / "t") + L"/");
    }
    {
        const LxScopedEnv tmp("TMPDIR", (dir.string() + "/t2/").c_str());
        EXPECT_EQ(LxFileTools::GetTempDir(), LxPathText(dir / "t2") + L"/");
    }

    // With TMPDIR unset, a per-user folder under /tmp named with the user id is used; lstat checks
    // that it is a real folder, not a link, of mode 0700 and owned by the caller.
    const LxScopedEnv tmp("TMPDIR", nullptr);
    const wxString own = wxString::Format(L"/tmp/velmora-%u/", unsigned(getuid()));
    EXPECT_EQ(LxFileTools::GetTempDir(), own);
    struct stat st;
    ASSERT_EQ(lstat(own.utf8_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST(LxFileTools, PrivateTempDirIsOursAlone)
{
    const LxTestFolder scratch;
    const auto& dir = scratch.Path();
    struct stat st;

    // A missing folder is created with mode 0700 and returned with a trailing '/'.
    EXPECT_EQ(LxPrivateTempDir(LxPathText(dir / "new")), LxPathText(dir / "new") + L"/");
    ASSERT_EQ(lstat((dir / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    // An existing folder of the caller, even open to all, is tightened to 0700 and accepted.
    EXPECT_EQ(LxPrivateTempDir(LxPathText(dir / "open")), LxPathText(dir / "open") + L"/");
    ASSERT_EQ(lstat((dir / "open").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Planted by someone else: a link, a file, a folder of another owner.
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "link");
    // A link, a regular file, or a folder owned by someone else yields an empty string instead of
    // a folder.
    EXPECT_EQ(LxPrivateTempDir(LxPathText(dir / "link")), L"");
    LxWriteFile(dir / "file", "x");
    EXPECT_EQ(LxPrivateTempDir(LxPathText(dir / "file")), L"");
    if (getuid() == 0)
    {
        fs::create_directory(dir / "foreign");
        ASSERT_EQ(chown((dir / "foreign").c_str(), 65534, 65534), 0);
        fs::permissions(dir / "foreign", fs::perms::all);
        EXPECT_EQ(LxPrivateTempDir(LxPathText(dir / "foreign")), L"");
        ASSERT_EQ(lstat((dir / "foreign").c_str(), &st), 0);
        // The refused foreign folder keeps its 0777 mode; refusal changes nothing.
        EXPECT_EQ(st.st_mode & 0777, 0777u); // left as it was
    }
    else
        EXPECT_EQ(LxPrivateTempDir(L"/tmp"), L""); // root's folder
}

// A save followed a link to a pipe or a device and renamed its file over it.
TEST(LxFileTools, ReplaceFileLeavesWhatIsNoRegularFileAsItIs)
{
    const LxTestFolder scratch;
    const fs::path dir = scratch.Path();
    fs::create_directory(dir / "other");
    ASSERT_EQ(mkfifo((dir / "other" / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "other" / "folder");
    // Making a device may fail without root, so the device case is added only when it worked.
    const bool device = LxMakeNullDevice(dir / "other" / "device");
    // loop1 and loop2 name each other, so following either never reaches a file.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    struct Case
    {
        const char* name;
        const char* path;     // what is written
        const char* leadsTo;  // what it leads to, left as it is
        fs::file_type type;
    };
    std::vector<Case> cases = {
        {"a pipe", "pipe", "pipe", fs::file_type::fifo},
        {"a link to a pipe", "to-pipe", "other/pipe", fs::file_type::fifo},
        {"a link to a folder", "to-folder", "other/folder", fs::file_type::directory},
        {"links in a loop", "loop1", "loop1", fs::file_type::symlink},
    };
    fs::create_symlink("other/pipe", dir / "to-pipe");
    fs::create_symlink(dir / "other" / "folder", dir / "to-folder");
    if (device)
    {
        fs::create_symlink("other/device", dir / "to-device");
        cases.push_back({"a link to a device", "to-device", "other/device", fs::file_type::character});
    }
    // The listings taken before any case let each case prove that no temporary or replacement file
    // was left in either folder.
    const std::set<std::string> before = LxFileNames(dir);
    const std::set<std::string> otherBefore = LxFileNames(dir / "other");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The type of the written path is recorded first, so the check after the call shows that
        // the link or pipe itself was left alone.
        const fs::file_type link = fs::symlink_status(dir / c.path).type();
        // The content is passed as a list of pieces; here one piece is enough to reach the
        // refusal.
        EXPECT_EQ(LxFileTools::ReplaceFile(LxPathText(dir / c.path), {"new"}), LxFileTools::kNotRegularFile);
        EXPECT_EQ(fs::symlink_status(dir / c.leadsTo).type(), c.type);
        EXPECT_EQ(fs::symlink_status(dir / c.path).type(), link);
        EXPECT_EQ(LxFileNames(dir), before);
        EXPECT_EQ(LxFileNames(dir / "other"), otherBefore);
    }
    EXPECT_EQ(LxFileTools::ReplaceErrorText(LxFileTools::kNotRegularFile), L"it is not a regular file");
}

// The file a link leads to gets the content; the link stays, and a new file
// is the user's alone or shared as the umask lets.
TEST(LxFileTools, ReplaceFileWritesWhereLinksLead)
{
    const LxTestFolder scratch;
    const fs::path dir = scratch.Path();
    // The umask is fixed at 022, so a Shared new file comes out 0644; a Private one is 0600
    // whatever the umask.
    const mode_t umaskBefore = umask(022);
    struct Case
    {
        const char* name;
        const char* link;   // empty: the path is the file
        mode_t before;      // 0: no file yet
        LxFileTools::NewFile newFile;
        mode_t after;
    };
    const std::vector<Case> cases = {
        {"new private file", "", 0, LxFileTools::NewFile::Private, 0600},
        {"new shared file", "", 0, LxFileTools::NewFile::Shared, 0644},
        {"existing file keeps its mode", "", 0660, LxFileTools::NewFile::Private, 0660},
        {"link to a file", "link", 0604, LxFileTools::NewFile::Shared, 0604},
        {"link to nothing yet", "link", 0, LxFileTools::NewFile::Shared, 0644},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::remove(dir / "link");
        fs::create_directory(dir / "data");
        const fs::path file = dir / "data" / "file";
        if (c.before != 0)
        {
            // The former content is longer than the new, so "new content" as the result shows the
            // file was truncated, not just overwritten from the start.
            LxWriteFile(file, "former content, longer than the new");
            ASSERT_EQ(chmod(file.c_str(), c.before), 0);
        }
        if (*c.link != 0)
            fs::create_symlink("data/file", dir / c.link);
        const fs::path written = *c.link != 0 ? dir / c.link : file;

        // The pieces are joined in order, and an empty piece adds nothing.
        ASSERT_EQ(LxFileTools::ReplaceFile(LxPathText(written), {"new ", "", "content"}, c.newFile), 0);
        EXPECT_EQ(LxReadFile(file), "new content");
        EXPECT_EQ(ModeOf(file), c.after);
        // A link that was written through remains a link, and its target receives the content.
        EXPECT_EQ(fs::is_symlink(dir / "link"), *c.link != 0);
        // Only "file" remains in "data", so no temporary name was left beside it.
        EXPECT_EQ(LxFileNames(dir / "data"), std::set<std::string>{"file"});
    }
    umask(umaskBefore);
}

// After one run as root (sudo keeping HOME) the options, the patient index,
// the project files and the window state were root's: the user could read
// and save them no more. Root keeps the owner and the group; a user keeps a
// group they belong to; the mode stays.
TEST(LxFileTools, AReplaceKeepsTheFilesOwnerGroupAndModeAsFarAsTheWriterMay)
{
    constexpr uid_t kUser = kLxTestOtherUid; // the writer when it is not root
    constexpr gid_t kUsersGroup = kLxTestOtherGid;
    constexpr uid_t kOwner = 4401;  // another user, who owns the file
    constexpr gid_t kShared = 4402; // a group the writer belongs to
    constexpr gid_t kForeign = 4403;
    const LxTestFolder scratch;
    const fs::path dir = scratch.Path();
    struct Case
    {
        const char* name;
        bool byRoot;
        bool throughALink;
        LxTestOwnership before;
        LxTestOwnership after;
    };
    const std::vector<Case> cases = {
        {"root, a file only its owner and group read", true, false, {kUser, kUsersGroup, 0640},
         {kUser, kUsersGroup, 0640}},
        {"root, a file marked read-only, which root may write", true, false, {kUser, kUsersGroup, 0444},
         {kUser, kUsersGroup, 0444}},
        {"root, a file behind a link", true, true, {kUser, kUsersGroup, 0604}, {kUser, kUsersGroup, 0604}},
        {"a user, their own file of a shared group", false, false, {kUser, kShared, 0640}, {kUser, kShared, 0640}},
        {"a user, another user's file of a shared group", false, false, {kOwner, kShared, 0664},
         {kUser, kShared, 0664}},
        {"a user, another user's file of a group not theirs", false, false, {kOwner, kForeign, 0666},
         {kUser, kUsersGroup, 0666}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "data");
        fs::remove(dir / "link");
        fs::create_directory(dir / "data");
        // The folder is opened to all so the unprivileged writer can create its replacement file
        // there.
        fs::permissions(dir / "data", fs::perms::all);
        const fs::path file = dir / "data" / "file";
        LxWriteFile(file, "former");
        // LxTestGiveOwnership fails without root, and the skip then ends the whole test, not just
        // this case.
        if (!LxTestGiveOwnership(file, c.before))
            GTEST_SKIP() << "only root may give files to other users and run as one";
        if (c.throughALink)
            fs::create_symlink(file, dir / "link");
        const wxString path = LxPathText(c.throughALink ? dir / "link" : file);
        const auto replace = [&] { return LxFileTools::ReplaceFile(path, {"new"}); };

        // A root case runs in this process, which giving ownership has just shown to be root; the
        // others run as kUser with kShared as an extra group.
        EXPECT_EQ(c.byRoot ? replace() : LxRunAsUser(kUser, kUsersGroup, {kShared}, replace), 0);
        EXPECT_EQ(LxReadFile(file), "new");
        // As a user, the writer becomes the owner; the group stays only if the writer belongs to
        // it, else it becomes the writer's own group; the mode stays in every case.
        EXPECT_EQ(LxTestOwnershipOf(file), c.after);
        EXPECT_EQ(LxFileNames(dir / "data"), std::set<std::string>{"file"});
    }
}

// A full disk left a file cut short, and an existing one emptied.
TEST(LxFileTools, AReplaceThatFailsLeavesTheFormerFileAndNothingElse)
{
    const LxTestFolder scratch;
    const fs::path dir = scratch.Path();
    struct Case
    {
        const char* name;
        std::function<void()> fail; // makes the next replace fail
        int error;
        const wchar_t* text;
        bool onlyOverAFile = false;
    };
    std::optional<LxSimulatedFileFailure> simulated;
    // Each optional holds a failure source only while one replace runs; emplace starts it and
    // reset ends it.
    std::optional<LxTestFileSizeLimit> limited;
    std::optional<LxFilePermissionsHold> held;
    const std::vector<Case> cases = {
        {"a disk that fills up", [&] { simulated.emplace(ENOSPC, 10); }, ENOSPC, L"No space left on device"},
        {"a quota that runs out", [&] { simulated.emplace(EDQUOT, 0); }, EDQUOT, L"Disk quota exceeded"},
        {"a read-only disk", [&] { simulated.emplace(EROFS); }, EROFS, L"Read-only file system"},
        {"a folder the user may not write",
         [&] {
             fs::permissions(dir / "data", fs::perms::owner_read | fs::perms::owner_exec);
             held.emplace();
         },
         EACCES, L"Permission denied"},
        {"a file the user may not write",
         [&] {
             fs::permissions(dir / "data" / "file", fs::perms::owner_read);
             held.emplace();
         },
         EACCES, L"Permission denied", true},
        {"a file size limit", [&] { limited.emplace(10); }, EFBIG, L"File too large"},
    };
    for (const Case& c : cases)
        for (const bool former : {true, false})
        {
            // The unwritable-file case needs a file to exist, so the run with no former file is
            // skipped.
            if (c.onlyOverAFile && !former)
                continue;
            SCOPED_TRACE(std::string(c.name) + (former ? ", over a file" : ", no file yet"));
            fs::remove_all(dir / "data");
            fs::create_directory(dir / "data");
            const fs::path file = dir / "data" / "file";
            if (former)
                LxWriteFile(file, "former");
            // The failure is set up after the former file is written, so writing it is not
            // affected.
            c.fail();
            const int error = LxFileTools::ReplaceFile(LxPathText(file), {std::string(100, 'x'), "more"});
            // Every failure source is undone and the folder made writable before any check, so the
            // checks read the files normally and the next case starts clean.
            simulated.reset();
            limited.reset();
            held.reset();
            fs::permissions(dir / "data", fs::perms::owner_all);
            // The result is the errno value, and ReplaceErrorText turns it into the system's text
            // for that error.
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(LxFileTools::ReplaceErrorText(error), c.text);
            // No temporary file is left; with no former file none is created, and a former file
            // keeps its content.
            EXPECT_EQ(LxFileNames(dir / "data"), former ? std::set<std::string>{"file"} : std::set<std::string>{});
            if (former)
                EXPECT_EQ(LxReadFile(file), "former");
        }
}
