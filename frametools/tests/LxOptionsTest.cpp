/*
 * Checks the options singleton LxOptions: its default mouse bindings and temporary folder, finding
 * an operation by button and key, copies, and saving to and loading from an XML file, including
 * files that cannot be read, are no regular file, are reached through a link or belong to another
 * user. Each test starts and ends with the singleton destroyed. Fresh gives a new instance bound
 * to the test's file without loading it. State turns any options into the text a copy of them
 * saves, so whole states are compared as strings.
 */
#include "LxOptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LxFileTools.h"
#include "LxTestFileFailure.h"
#include "LxTestFileSizeLimit.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLocale.h"
#include "LxTestLog.h"
#include "LxTestOtherUser.h"

namespace fs = std::filesystem;

namespace
{
using Settings = LxOptions::MouseOpSettings;

// Prints a binding as "{button, key}" for failure messages and traces.
std::string Describe(const Settings& s) { return "{" + std::to_string(s.button) + ", " + std::to_string(s.key) + "}"; }

void ExpectBinding(const LxOptions& options, OP_MODE mode, Settings expected)
{
    // Starts at {-1, -1} so that a call that reports success without writing the output shows up
    // as a mismatch.
    Settings got{-1, -1};
    // An ASSERT in a helper returns only from the helper; the test goes on with its next check.
    ASSERT_TRUE(options.GetMouseOpSettings(mode, got)) << "no binding for " << mode;
    EXPECT_TRUE(got.button == expected.button && got.key == expected.key)
        << mode << ": " << Describe(got) << " instead of " << Describe(expected);
}

// The declaration a save writes first, newline included; the expected texts below start with it.
const char* const kDeclaration = "<?xml version=\"1.0\" ?>\n";

/// An options file holding `inner` in its root.
std::string OptionsXml(const std::string& inner) { return std::string(kDeclaration) + "<Options>\n" + inner + "</Options>\n"; }

class LxOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Destroying first keeps any binding, folder or file path set before this test from
        // leaking into it.
        LxOptions::Destroy();
        m_dir = m_folder.Path();
        m_file = m_dir / "VelmoraOptions.xml";
    }
    void TearDown() override { LxOptions::Destroy(); }

    /// The options as a fresh process would see them after loading the file.
    LxOptions* Fresh()
    {
        LxOptions::Destroy();
        // Fresh does not call Load: the tests load explicitly, and an instance that has not loaded
        // holds the defaults.
        LxOptions* options = LxOptions::Instance();
        options->SetFilePath(LxPathText(m_file));
        return options;
    }

    /// Everything the options hold, as the text a copy of them saves.
    std::string State(const LxOptions& options)
    {
        // Saving a copy leaves the file path of `options` untouched, but state.xml lands in m_dir,
        // so tests that list the folder's names do not call State.
        LxOptions copy(options);
        const fs::path side = m_dir / "state.xml";
        copy.SetFilePath(LxPathText(side));
        EXPECT_TRUE(copy.Save());
        return LxReadFile(side);
    }

    std::string DefaultState()
    {
        // Destroys the singleton, so any change made before is lost; tests take the defaults
        // before they change anything.
        LxOptions::Destroy();
        return State(*LxOptions::Instance());
    }

    LxTestFolder m_folder;
    fs::path m_dir;
    fs::path m_file;
};
} // namespace

TEST_F(LxOptionsTest, DefaultsAreTheFiveGesturesAndTheSystemTempFolder)
{
    const LxOptions& options = *LxOptions::Instance();
    // The expected pairs match the defaults Save writes for operations 1001 to 1005.
    ExpectBinding(options, OP_GESTURE_PAN, {ViewSettings::MOUSE_LEFT, 17});
    ExpectBinding(options, OP_GESTURE_SMOOTH_ZOOM, {ViewSettings::MOUSE_RIGHT, 16});
    ExpectBinding(options, OP_GESTURE_REGION_ZOOM, {ViewSettings::MOUSE_LEFT, 18});
    ExpectBinding(options, OP_GESTURE_WINDOW_LEVEL, {ViewSettings::MOUSE_LEFT, 16});
    ExpectBinding(options, OP_GESTURE_SCROLL, {ViewSettings::MOUSE_RIGHT, 17});
    EXPECT_EQ(options.GetTempDir(), LxFileTools::GetTempDir());
    ASSERT_FALSE(options.GetTempDir().empty());
    // The default folder ends in '/'; a folder given to SetTempDir is kept as written, with or
    // without one.
    EXPECT_EQ(options.GetTempDir().Last(), L'/');
}

TEST_F(LxOptionsTest, FindMouseOperationOnDefaults)
{
    struct Case
    {
        Settings settings;
        OP_MODE expected;
    };
    // A match needs both halves: {2, 16} and {1, 18} each share one half with a default and find
    // nothing, and {17, 0} shows that button and key are not interchangeable.
    const std::vector<Case> cases = {
        {{0, 17}, OP_GESTURE_PAN},          {{1, 16}, OP_GESTURE_SMOOTH_ZOOM}, {{0, 18}, OP_GESTURE_REGION_ZOOM},
        {{0, 16}, OP_GESTURE_WINDOW_LEVEL}, {{1, 17}, OP_GESTURE_SCROLL},      {{2, 16}, OP_NONE},
        {{1, 18}, OP_NONE},                 {{17, 0}, OP_NONE},
    };
    const LxOptions& options = *LxOptions::Instance();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Describe(c.settings));
        EXPECT_EQ(options.FindMouseOperation(c.settings), c.expected);
    }
}

TEST_F(LxOptionsTest, SharedBindingFindsTheLowerOperation)
{
    LxOptions& options = *LxOptions::Instance();
    // Window level (1004) now has pan's {0, 17}; the lookup gives the operation with the lower
    // number, pan (1001).
    options.SetMouseOpSettings(OP_GESTURE_WINDOW_LEVEL, {0, 17});
    ExpectBinding(options, OP_GESTURE_WINDOW_LEVEL, {0, 17});
    EXPECT_EQ(options.FindMouseOperation({0, 17}), OP_GESTURE_PAN);
    // Nothing is bound to the old combination any more.
    EXPECT_EQ(options.FindMouseOperation({0, 16}), OP_NONE);

    // Once pan moves away, window level is the only operation bound to {0, 17}.
    options.SetMouseOpSettings(OP_GESTURE_PAN, {2, 18});
    EXPECT_EQ(options.FindMouseOperation({0, 17}), OP_GESTURE_WINDOW_LEVEL);
    EXPECT_EQ(options.FindMouseOperation({2, 18}), OP_GESTURE_PAN);
}

TEST_F(LxOptionsTest, OperationWithoutBindingLeavesTheOutputAlone)
{
    const LxOptions& options = *LxOptions::Instance();
    // OP_ARROW and OP_NONE have no binding, nor has 1006, one past the five gestures 1001 to 1005.
    for (OP_MODE mode : {OP_ARROW, OP_NONE, static_cast<OP_MODE>(1006)})
    {
        SCOPED_TRACE(mode);
        // Values that a failed lookup must leave as they are.
        Settings out{7, 9};
        EXPECT_FALSE(options.GetMouseOpSettings(mode, out));
        EXPECT_EQ(out.button, 7);
        EXPECT_EQ(out.key, 9);
    }
}

TEST_F(LxOptionsTest, InstanceIsOneObjectUntilDestroyed)
{
    LxOptions* options = LxOptions::Instance();
    EXPECT_EQ(LxOptions::Instance(), options);
    options->SetMouseOpSettings(OP_GESTURE_PAN, {2, 18});
    // Asserted, so the reset checked below really undoes a change of folder.
    ASSERT_TRUE(options->SetTempDir(LxPathText(m_dir)));

    LxOptions::Destroy();
    LxOptions::Destroy(); // a second call is harmless
    // A new instance after Destroy holds the defaults again: pan back at {0, 17} and the system
    // folder.
    const LxOptions& fresh = *LxOptions::Instance();
    ExpectBinding(fresh, OP_GESTURE_PAN, {0, 17});
    EXPECT_EQ(fresh.GetTempDir(), LxFileTools::GetTempDir());
}

TEST_F(LxOptionsTest, CopiesCarryBindingsFolderAndFilePath)
{
    LxOptions& options = *LxOptions::Instance();
    options.SetFilePath(LxPathText(m_file));
    options.SetMouseOpSettings(OP_GESTURE_SCROLL, {2, 18});
    ASSERT_TRUE(options.SetTempDir(LxPathText(m_dir)));
    // The reference text comes from a copy too, so it holds the same bindings, folder and file
    // path.
    const std::string expected = State(options);

    LxOptions copy(options);
    ASSERT_TRUE(copy.Save()); // to the file path of the original
    EXPECT_EQ(LxReadFile(m_file), expected);

    // Removing the file first shows that the assigned object, not the earlier save, writes it
    // again.
    fs::remove(m_file);
    LxOptions assigned(copy);
    assigned.SetMouseOpSettings(OP_GESTURE_PAN, {1, 18});
    assigned.SetFilePath(LxPathText(m_dir / "other.xml"));
    // Assignment replaces everything, the pan binding and the other.xml path set just before
    // included, so the save goes to m_file with the original's state.
    assigned = options;
    ASSERT_TRUE(assigned.Save());
    EXPECT_EQ(LxReadFile(m_file), expected);
}

TEST_F(LxOptionsTest, SaveWritesElementsAndAttributesInOrder)
{
    LxOptions& options = *LxOptions::Instance();
    options.SetFilePath(LxPathText(m_file));
    ASSERT_TRUE(options.SetTempDir(LxPathText(m_dir)));
    // Operation 77 comes first: operations are written in ascending order of their number,
    // attributes as operation, button, key, with four spaces of indent per level.
    options.SetMouseOpSettings(static_cast<OP_MODE>(77), {2, 18});
    ASSERT_TRUE(options.Save());
    // The folder is written as its plain path text, after the bindings.
    const std::string expected = std::string(kDeclaration) +
                                 "<Options>\n"
                                 "    <MouseOperations>\n"
                                 "        <Operation operation=\"77\" button=\"2\" key=\"18\" />\n"
                                 "        <Operation operation=\"1001\" button=\"0\" key=\"17\" />\n"
                                 "        <Operation operation=\"1002\" button=\"1\" key=\"16\" />\n"
                                 "        <Operation operation=\"1003\" button=\"0\" key=\"18\" />\n"
                                 "        <Operation operation=\"1004\" button=\"0\" key=\"16\" />\n"
                                 "        <Operation operation=\"1005\" button=\"1\" key=\"17\" />\n"
                                 "    </MouseOperations>\n"
                                 "    <TempDir path=\"" +
                                 m_dir.string() +
                                 "\" />\n"
                                 "</Options>\n";
    EXPECT_EQ(LxReadFile(m_file), expected);
}

TEST_F(LxOptionsTest, EmptyTempFolderWritesNoTempDirElement)
{
    LxOptions& options = *LxOptions::Instance();
    options.SetFilePath(LxPathText(m_file));
    // An empty folder is accepted and means none; the save then writes no TempDir element at all.
    ASSERT_TRUE(options.SetTempDir(wxString()));
    EXPECT_TRUE(options.GetTempDir().empty());
    ASSERT_TRUE(options.Save());
    const std::string text = LxReadFile(m_file);
    // MouseOperations closes directly before the root does.
    EXPECT_NE(text.find("</MouseOperations>\n</Options>"), std::string::npos) << text;
    EXPECT_EQ(text.find("TempDir"), std::string::npos) << text;
}

TEST_F(LxOptionsTest, WithoutFilePathNothingIsReadOrWritten)
{
    // DefaultState leaves a fresh instance with no file path, which Instance returns below.
    const std::string defaults = DefaultState();
    LxOptions& options = *LxOptions::Instance();
    // Both fail, and the state stays as it was.
    EXPECT_FALSE(options.Save());
    EXPECT_FALSE(options.Load());
    EXPECT_EQ(State(options), defaults);
}

TEST_F(LxOptionsTest, SaveIntoAMissingFolderFails)
{
    LxOptions& options = *LxOptions::Instance();
    options.SetFilePath(LxPathText(m_dir / "missing" / "VelmoraOptions.xml"));
    // Save does not create the missing folder.
    EXPECT_FALSE(options.Save());
}

// Save, then load in a fresh instance: the bindings (also ones outside the
// five gestures) and a temporary folder with non-ASCII characters come back,
// under the "C" locale and under a comma-decimal one.
TEST_F(LxOptionsTest, RoundTripKeepsEveryValue)
{
    // The folder name holds non-ASCII characters, given as UTF-8.
    const fs::path folder = m_dir / u8"Temp Äöü 東京";
    fs::create_directories(folder);
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        SCOPED_TRACE(locale);
        LxLocaleScope scope(locale);
        // An ASSERT, so a machine without the locale fails here instead of passing untested.
        ASSERT_TRUE(scope.Active()) << locale << " is not installed (scripts/install-deps.sh adds it)";
        // Each pass starts without a file, so what is read below can only come from this pass's
        // save.
        fs::remove(m_file);

        LxOptions& options = *Fresh();
        options.SetMouseOpSettings(OP_GESTURE_PAN, {ViewSettings::MOUSE_MIDDLE, 18});
        options.SetMouseOpSettings(OP_GESTURE_REGION_ZOOM, {ViewSettings::MOUSE_RIGHT, 16});
        // 77 and -3 lie outside the five gestures; -3 also carries a button of -1 and a key of
        // 1234567, which a save must write and a load read back unchanged under either locale.
        options.SetMouseOpSettings(static_cast<OP_MODE>(77), {0, 16});
        options.SetMouseOpSettings(static_cast<OP_MODE>(-3), {-1, 1234567});
        ASSERT_TRUE(options.SetTempDir(LxPathText(folder) + L"/"));
        // Taken before Save, so the comparison after loading covers every value, not only those
        // checked one by one.
        const std::string saved = State(options);
        ASSERT_TRUE(options.Save());
        // The folder is stored as UTF-8.
        EXPECT_NE(LxReadFile(m_file).find("path=\"" + folder.string() + "/\""), std::string::npos) << LxReadFile(m_file);

        LxOptions& loaded = *Fresh();
        ASSERT_TRUE(loaded.Load());
        EXPECT_EQ(loaded.GetTempDir(), LxPathText(folder) + L"/");
        ExpectBinding(loaded, OP_GESTURE_PAN, {2, 18});
        ExpectBinding(loaded, OP_GESTURE_REGION_ZOOM, {1, 16});
        ExpectBinding(loaded, static_cast<OP_MODE>(-3), {-1, 1234567});
        // 77 shares {0, 16} with window level (1004), and the lower number wins.
        EXPECT_EQ(loaded.FindMouseOperation({0, 16}), static_cast<OP_MODE>(77));
        EXPECT_EQ(State(loaded), saved);
    }
}

TEST_F(LxOptionsTest, UnreadableFilesChangeNothing)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> bytes; // none: no file at all
        bool logged = true;               // a load error naming the file
    };
    // One hundred thousand nested start tags and no end tag.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<Options>";
    // The missing file and the declaration alone fail to load without the warning that names the
    // file; every other case logs it once. The binary case's length of 20 keeps its three NUL
    // bytes and the root after them, and its literal is split after \x7f because a hex escape
    // would otherwise take in the E and F that follow.
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, false},
        {"empty file", ""},
        {"plain text", "not xml at all\n"},
        {"declaration only", "<?xml version=\"1.0\" ?>\n", false},
        {"unclosed root",
         "<Options><MouseOperations><Operation operation=\"1001\" button=\"2\" key=\"18\" /></MouseOperations>"},
        {"broken element after good ones",
         "<Options><MouseOperations><Operation operation=\"1001\" button=\"2\" key=\"18\" /></MouseOperations>"
         "<TempDir path=\"/tmp\" </Options>"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0<Options/>", 20)},
        {"nested a hundred thousand deep", deep},
    };
    // Taken once, so every case is compared with the same defaults.
    const std::string defaults = DefaultState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(m_file);
        if (c.bytes)
            LxWriteFile(m_file, *c.bytes);
        // A capture per case, so each count covers this load only.
        const LxCapturedLog log;
        LxOptions& options = *Fresh();
        // Load reports failure and the defaults stay.
        EXPECT_FALSE(options.Load());
        EXPECT_EQ(State(options), defaults);
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"Cannot read the options file " + LxPathText(m_file)),
                  c.logged ? 1 : 0);
    }
}

// The next save would write the defaults over the user's file: it is kept
// aside, bytes as they were, and the defaults are saved in its place.
TEST_F(LxOptionsTest, AnUnreadableFileIsKeptAsideForTheNextSave)
{
    // Three kinds of unreadable content: empty, bytes that are no XML, and an element cut off
    // midway.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"garbage", "\x01\x02\xFF not xml"},
        {"truncated", "<Options><MouseOperations><Operation operation=\"1001\" butt"},
    };
    const std::string defaults = DefaultState();
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        fs::remove(m_file);
        // An aside left by an earlier case is removed, so the name is free for this case's aside.
        fs::remove(m_dir / "VelmoraOptions.xml.damaged");
        LxWriteFile(m_file, bytes);
        const LxCapturedLog log;
        LxOptions& options = *Fresh();
        EXPECT_FALSE(options.Load());
        const fs::path aside = m_dir / "VelmoraOptions.xml.damaged";
        ASSERT_TRUE(fs::is_regular_file(aside));
        // The bytes are moved as they were.
        EXPECT_EQ(LxReadFile(aside), bytes);
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"kept as " + LxPathText(aside)), 1);

        // The save writes the defaults under the original name and leaves the aside alone.
        ASSERT_TRUE(options.Save());
        EXPECT_EQ(LxReadFile(m_file), defaults);
        EXPECT_EQ(LxReadFile(aside), bytes);
    }
}

TEST_F(LxOptionsTest, ASaveThatFailsMidwayLeavesTheFormerFileAndSaysSo)
{
    LxOptions& options = *Fresh();
    // A first save of the defaults gives the former file.
    ASSERT_TRUE(options.Save());
    const std::string former = LxReadFile(m_file);
    // Over 100 bytes; the changed text is just as long (button 0 to 2 and key 17 to 18 keep their
    // digit counts), so it cannot be written under the 100-byte limit below.
    ASSERT_GT(former.size(), 100u);
    options.SetMouseOpSettings(OP_GESTURE_PAN, {ViewSettings::MOUSE_MIDDLE, 18});

    const LxCapturedLog log;
    bool saved = true;
    {
        // The limit holds only inside this block, so the reads after it are not affected.
        const LxTestFileSizeLimit fullDisk(100);
        ASSERT_TRUE(fullDisk.Active());
        saved = options.Save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(LxReadFile(m_file), former);
    EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"Cannot save the options to the file " + LxPathText(m_file)), 1);
    // Nothing but the options file is left in the folder: no partial or temporary file.
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"VelmoraOptions.xml"});
}

// A folder that is missing at start (a disk not mounted yet) is not in use,
// but stays the user's choice until another is set.
TEST_F(LxOptionsTest, AMissingTempFolderIsNotUsedButKeptInTheFile)
{
    const fs::path missing = m_dir / "unmounted" / "tmp";
    // The parent of this folder does not exist either.
    LxWriteFile(m_file, OptionsXml("<TempDir path=\"" + missing.string() + "\" />\n"));
    const LxCapturedLog log;
    LxOptions& options = *Fresh();
    EXPECT_TRUE(options.Load());
    // Load still succeeds, uses the system folder, and warns once naming the path.
    EXPECT_EQ(options.GetTempDir(), LxFileTools::GetTempDir());
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, LxPathText(missing)), 1);
    // The save still writes the missing folder, as the user's choice.
    ASSERT_TRUE(options.Save());
    EXPECT_NE(LxReadFile(m_file).find("path=\"" + missing.string() + "\""), std::string::npos) << LxReadFile(m_file);

    // Choosing another folder replaces it in the file.
    ASSERT_TRUE(options.SetTempDir(LxPathText(m_dir)));
    ASSERT_TRUE(options.Save());
    EXPECT_EQ(LxReadFile(m_file).find(missing.string()), std::string::npos) << LxReadFile(m_file);
    EXPECT_NE(LxReadFile(m_file).find("path=\"" + m_dir.string() + "\""), std::string::npos) << LxReadFile(m_file);
}

// The load left a pipe alone, and the save at exit then put a file in its
// place (a device node, run as root): what is no regular file stays.
TEST_F(LxOptionsTest, WhatIsNoRegularFileIsNeitherReadNorReplaced)
{
    const fs::path other = m_dir / "other";
    fs::create_directory(other);
    // A pipe outside the options path, reached only through a link.
    ASSERT_EQ(mkfifo((other / "pipe").c_str(), 0600), 0);
    fs::create_directory(other / "folder");
    struct Case
    {
        const char* name;
        fs::path leadsTo; // what the options file leads to, left as it is
        bool link;
    };
    std::vector<Case> cases = {
        {"a link to a pipe", other / "pipe", true},
        {"a link to a folder", other / "folder", true},
        {"a pipe", m_file, false},
    };
    // LxMakeNullDevice can fail, and then the device case is left out.
    if (LxMakeNullDevice(other / "device"))
        cases.push_back({"a link to a device", other / "device", true});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove(m_file);
        if (c.link)
            fs::create_symlink(c.leadsTo, m_file);
        else
            ASSERT_EQ(mkfifo(m_file.c_str(), 0600), 0);
        // What the path leads to must keep this type after the load and the save.
        const fs::file_type type = fs::status(c.leadsTo).type();
        // The folder's names before the load: no aside and no temporary file may appear.
        const std::set<std::string> before = LxFileNames(m_dir);
        const LxCapturedLog log;
        LxOptions& options = *Fresh();
        EXPECT_FALSE(options.Load());
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"Cannot read the options file " + LxPathText(m_file) +
                                                       L" (not a regular file): the options stay as they were"),
                  1);
        // The save refuses as well, so the pipe, folder or device is not replaced by a regular
        // file.
        EXPECT_FALSE(options.Save());
        EXPECT_EQ(log.Count(LxLogger::LOG_ERROR, L"Cannot save the options to the file " + LxPathText(m_file) +
                                                     L" (not a regular file): the file is left as it is"),
                  1);
        EXPECT_EQ(fs::status(c.leadsTo).type(), type);
        // A link stays a link, and the plain pipe stays at the options path.
        EXPECT_EQ(fs::is_symlink(m_file), c.link);
        EXPECT_EQ(LxFileNames(m_dir), before);
    }
}

// A link to the user's own file is that file: the save writes it and the link stays.
TEST_F(LxOptionsTest, ASaveWritesWhereALinkToAFileLeads)
{
    const fs::path real = m_dir / "dotfiles" / "options.xml";
    fs::create_directory(real.parent_path());
    // The real file sets pan to {2, 18}, so finding that binding after the load shows the link was
    // followed.
    LxWriteFile(real, OptionsXml("<MouseOperations><Operation operation=\"1001\" button=\"2\" key=\"18\" />"
                                 "</MouseOperations>\n"));
    fs::create_symlink(real, m_file);
    LxOptions& options = *Fresh();
    ASSERT_TRUE(options.Load());
    ExpectBinding(options, OP_GESTURE_PAN, {2, 18});
    options.SetMouseOpSettings(OP_GESTURE_SCROLL, {ViewSettings::MOUSE_MIDDLE, 16});
    ASSERT_TRUE(options.Save());
    // The link itself is not replaced by a file; the new text is in the file it leads to.
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(LxReadFile(real), State(options));
}

// After one run as root (sudo keeping HOME) the options file was root's:
// the user could read and save it no more.
TEST_F(LxOptionsTest, ASaveByRootKeepsTheUsersFile)
{
    LxWriteFile(m_file, OptionsXml(""));
    // Another user's uid and gid with mode 0640; if the file cannot be given away, the test is
    // skipped.
    const LxTestOwnership theirs{kLxTestOtherUid, kLxTestOtherGid, 0640};
    if (!LxTestGiveOwnership(m_file, theirs))
        GTEST_SKIP() << "only root may give a file to another user";
    LxOptions& options = *Fresh();
    options.SetMouseOpSettings(OP_GESTURE_SCROLL, {ViewSettings::MOUSE_MIDDLE, 16});
    ASSERT_TRUE(options.Save());
    EXPECT_EQ(LxReadFile(m_file), State(options));
    // Owner, group and mode stay as they were before the save.
    EXPECT_EQ(LxTestOwnershipOf(m_file), theirs);
}

TEST_F(LxOptionsTest, FolderAsOptionsFileChangesNothing)
{
    // The options path itself is a folder.
    fs::create_directories(m_file);
    const std::string defaults = DefaultState();
    LxOptions& options = *Fresh();
    EXPECT_FALSE(options.Load());
    EXPECT_EQ(State(options), defaults);
}

// One "Operation" element per case, beside the untouched defaults.
TEST_F(LxOptionsTest, OperationsWithMissingOrWrongValuesAreSkipped)
{
    struct Case
    {
        const char* element;
        bool taken; // whether binding 1002 becomes {2, 18}
    };
    // Attribute order does not matter, and text inside the element is ignored. A missing
    // attribute, a value that is not a whole decimal integer (letters, empty, trailing characters,
    // 2.0, 2,0), 99999999999 (above 2147483647, the largest 32-bit int) and an element not named
    // Operation are all skipped.
    const std::vector<Case> cases = {
        {R"(<Operation operation="1002" button="2" key="18" />)", true},
        {R"(<Operation key="18" button="2" operation="1002" />)", true},
        {R"(<Operation operation="1002" button="2" />)", false},
        {R"(<Operation operation="1002" key="18" />)", false},
        {R"(<Operation button="2" key="18" />)", false},
        {R"(<Operation operation="1002" button="2" key="abc" />)", false},
        {R"(<Operation operation="1002" button="2" key="" />)", false},
        {R"(<Operation operation="1002" button="2" key="18abc" />)", false},
        {R"(<Operation operation="1002" button="2.0" key="18" />)", false},
        {R"(<Operation operation="1002" button="2,0" key="18" />)", false},
        {R"(<Operation operation="1002" button="2" key="99999999999" />)", false},
        {R"(<Operation operation="1002x" button="2" key="18" />)", false},
        {R"(<Operation operation="1002" button="2" key="18">text</Operation>)", true},
        {R"(<Binding operation="1002" button="2" key="18" />)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        LxWriteFile(m_file, OptionsXml(std::string("<MouseOperations>") + c.element + "</MouseOperations>\n"));
        LxOptions& options = *Fresh();
        // Skipped elements do not make the load fail.
        EXPECT_TRUE(options.Load());
        ExpectBinding(options, OP_GESTURE_SMOOTH_ZOOM, c.taken ? Settings{2, 18} : Settings{1, 16});
        // The gestures the file does not mention keep their defaults.
        ExpectBinding(options, OP_GESTURE_PAN, {0, 17});
        ExpectBinding(options, OP_GESTURE_SCROLL, {1, 17});
        // No partial binding from a skipped element ends up bound to {2, 18}.
        EXPECT_EQ(options.FindMouseOperation({2, 18}), c.taken ? OP_GESTURE_SMOOTH_ZOOM : OP_NONE);
    }
}

TEST_F(LxOptionsTest, FileCanAddABindingThatWinsByItsLowerOperation)
{
    // 1002 lacks its key and is skipped; 77 takes {0, 16}, which window level (1004) also has.
    LxWriteFile(m_file, OptionsXml("<MouseOperations>\n"
                                 "<Operation operation=\"1002\" button=\"0\" />\n"
                                 "<Operation operation=\"77\" button=\"0\" key=\"16\" />\n"
                                 "</MouseOperations>\n"));
    LxOptions& options = *Fresh();
    EXPECT_TRUE(options.Load());
    ExpectBinding(options, OP_GESTURE_SMOOTH_ZOOM, {1, 16});
    ExpectBinding(options, static_cast<OP_MODE>(77), {0, 16});
    // 77 wins the shared {0, 16} by its lower number.
    EXPECT_EQ(options.FindMouseOperation({0, 16}), static_cast<OP_MODE>(77));
}

TEST_F(LxOptionsTest, RootOfAnyNameIsRead)
{
    // Neither a comment before the root nor the root name Settings stops the bindings being read.
    LxWriteFile(m_file, std::string(kDeclaration) +
                          "<!-- options -->\n<Settings><MouseOperations>"
                          "<Operation operation=\"1001\" button=\"2\" key=\"18\" />"
                          "</MouseOperations></Settings>\n");
    LxOptions& options = *Fresh();
    EXPECT_TRUE(options.Load());
    ExpectBinding(options, OP_GESTURE_PAN, {2, 18});
}

TEST_F(LxOptionsTest, TempDirFromTheFileMustBeAnExistingFolder)
{
    // A folder whose name ends in ü, given as UTF-8.
    const fs::path folder = m_dir / u8"cache ü";
    fs::create_directories(folder);
    const fs::path file = m_dir / "plain.txt";
    LxWriteFile(file, "x");
    // Named by the Latin-1 byte of 'é': a file holding "caf\xE9" is not UTF-8
    // (its stray byte is read as Latin-1, "café", which names another folder)
    // and must not reach this folder.
    fs::create_directories(m_dir / "caf\xE9");

    struct Case
    {
        const char* name;
        std::string element;
        wxString expected; // empty: the default stays
        wxString warning; // what the log says of the folder named; empty: nothing
    };
    // The reference &#xFC; is ü, so it names the same folder; a trailing separator is kept as
    // written; a missing path or a plain file falls back to the default with one warning naming
    // it; an empty or absent path attribute falls back silently.
    const std::vector<Case> cases = {
        {"existing folder", "<TempDir path=\"" + folder.string() + "\" />", LxPathText(folder)},
        {"existing folder with separator", "<TempDir path=\"" + folder.string() + "/\" />", LxPathText(folder) + L"/"},
        {"character reference", "<TempDir path=\"" + (m_dir / "cache &#xFC;").string() + "\" />", LxPathText(folder)},
        {"missing folder", "<TempDir path=\"" + (m_dir / "missing").string() + "\" />", {},
         L"The temporary folder " + LxPathText(m_dir / "missing") + L" of the options does not exist"},
        {"a file", "<TempDir path=\"" + file.string() + "\" />", {},
         L"The temporary folder " + LxPathText(file) + L" of the options is not a folder"},
        {"not UTF-8", "<TempDir path=\"" + (m_dir / "caf\xE9").string() + "\" />", {}, L"does not exist"},
        {"empty path", "<TempDir path=\"\" />", {}},
        {"no path", "<TempDir folder=\"" + folder.string() + "\" />", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LxWriteFile(m_file, OptionsXml(c.element + "\n"));
        const LxCapturedLog log;
        LxOptions& options = *Fresh();
        // A bad folder never fails the load.
        EXPECT_TRUE(options.Load());
        EXPECT_EQ(options.GetTempDir(), c.expected.empty() ? LxFileTools::GetTempDir() : c.expected);
        ExpectBinding(options, OP_GESTURE_PAN, {0, 17});
        // At most one warning about the folder for each case.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"The temporary folder "), c.warning.empty() ? 0 : 1);
        if (!c.warning.empty())
            EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, c.warning), 1);
    }
}

TEST_F(LxOptionsTest, SetTempDirTakesOnlyAFolderOrNothing)
{
    const fs::path file = m_dir / "plain.txt";
    LxWriteFile(file, "x");
    LxOptions& options = *LxOptions::Instance();
    const wxString initial = options.GetTempDir();

    // Rejected values leave the folder as it was.
    EXPECT_FALSE(options.SetTempDir(LxPathText(file)));
    EXPECT_FALSE(options.SetTempDir(LxPathText(m_dir / "missing")));
    EXPECT_EQ(options.GetTempDir(), initial);

    // A folder is taken as given, with no separator added.
    EXPECT_TRUE(options.SetTempDir(LxPathText(m_dir)));
    EXPECT_EQ(options.GetTempDir(), LxPathText(m_dir));
    // Empty is accepted and clears the folder; GetTempDir then returns empty, not the system
    // folder.
    EXPECT_TRUE(options.SetTempDir(wxString()));
    EXPECT_TRUE(options.GetTempDir().empty());
}
