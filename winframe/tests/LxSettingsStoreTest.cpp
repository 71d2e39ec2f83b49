/*
 * Tests the per-user settings file. Each LxSettingsStore is opened on a section and reads and
 * writes texts, numbers, lists, rectangles and raw bytes in one file under XDG_CONFIG_HOME, or
 * under HOME/.config when that variable holds a relative path. The fixture points XDG_CONFIG_HOME
 * at a scratch folder, so each test starts with no file. The tests cover the byte layout of
 * rectangles, round trips of awkward texts and of lists, several stores open at once, writes
 * through links and to files that are not regular, keeping a file's mode and owner, and how a
 * Batch stops a repeated failure from being logged more than once.
 */
#include "LxSettingsStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LxTestEnv.h"
#include "LxTestFileFailure.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLog.h"
#include "LxTestOtherUser.h"

namespace
{
class LxSettingsStoreTest : public ::testing::Test
{
protected:
    // Where the single settings file is expected, under the fixture's config folder.
    std::filesystem::path File() const { return m_folder / "config" / "Velmora" / "Velmora.2.3.conf"; }

    LxTestFolder m_folder;
    // Declared after m_folder because members are built in declaration order and this one needs
    // the folder's path.
    LxScopedEnv m_config{"XDG_CONFIG_HOME", (m_folder / "config").c_str()};
};
} // namespace

TEST_F(LxSettingsStoreTest, OneFileInTheXdgConfigFolder)
{
    // The path is worked out from the environment on each call, as the changed result inside the
    // block shows.
    EXPECT_EQ(LxSettingsStore::GetFilePath(), LxPathText(File()));
    {
        const LxScopedEnv home("HOME", m_folder.Path().c_str());
        // A relative value is not used; the path falls back to HOME/.config.
        const LxScopedEnv unset("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ(LxSettingsStore::GetFilePath(), LxPathText(m_folder / ".config" / "Velmora" / "Velmora.2.3.conf"));
    }

    // Reading creates nothing; the first write creates the folder and the file.
    LxSettingsStore store(L"LxDialog");
    wxString text;
    // A missing key reads as absent, and reading creates no folder, as the next check shows.
    EXPECT_FALSE(store.Read(L"LastDir", text));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "config"));
    EXPECT_TRUE(store.Write(L"LastDir", L"/data"));
    EXPECT_TRUE(std::filesystem::is_regular_file(File()));
    // The new file is created without read permission for others.
    EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

TEST_F(LxSettingsStoreTest, ARectangleIsSixteenLittleEndianBytes)
{
    // Two sections hold the same key, which shows that keys are kept per section.
    EXPECT_TRUE(LxSettingsStore(L"TestDlg").Write(L"DialogRect", LxRect(10, 20, 410, 320)));
    EXPECT_TRUE(LxSettingsStore(L"Other").Write(L"DialogRect", LxRect(-5, 0, 1, 2)));

    const LxSettingsStore store(L"TestDlg");
    LxRect rect;
    ASSERT_TRUE(store.Read(L"DialogRect", rect));
    EXPECT_EQ(rect, LxRect(10, 20, 410, 320));
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(store.ReadBinary(L"DialogRect", bytes));
    // Four little-endian 32-bit values in order: 10, 20, 410 (0x19a, giving 0x9a, 1, 0, 0) and 320
    // (0x140, giving 0x40, 1, 0, 0).
    EXPECT_EQ(bytes, (std::vector<unsigned char>{10, 0, 0, 0, 20, 0, 0, 0, 0x9a, 1, 0, 0, 0x40, 1, 0, 0}));

    const LxSettingsStore other(L"Other");
    ASSERT_TRUE(other.ReadBinary(L"DialogRect", bytes));
    // -5 in two's complement is 0xfffffffb, so its low byte 0xfb comes first.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), (std::vector<unsigned char>{0xfb, 0xff, 0xff, 0xff}));

    // A binary value of another length is no rectangle.
    LxSettingsStore(L"TestDlg").WriteBinary(L"DialogRect", {1, 2, 3});
    // A marker value, so the test can see that a failed read leaves the rectangle untouched.
    rect = LxRect(1, 1, 2, 2);
    EXPECT_FALSE(LxSettingsStore(L"TestDlg").Read(L"DialogRect", rect));
    EXPECT_EQ(rect, LxRect(1, 1, 2, 2));
}

TEST_F(LxSettingsStoreTest, TextsComeBackAsWrittenAndListsInOrder)
{
    // Leading and trailing spaces, a dollar sign, a backslash, a percent sign, quotes and
    // non-ASCII letters must all come back unchanged.
    const wxString odd = wxString::FromUTF8(" $HOME/Größe\\%d \"x\" ");
    {
        LxSettingsStore store(L"LxOpenDir");
        EXPECT_TRUE(store.Write(L"LastDir", odd));
        EXPECT_TRUE(store.Write(L"LastDirs", std::vector<wxString>{L"/c", L"/a", L"/b"}));
        EXPECT_TRUE(store.Write(L"Count", 42));
    }
    LxSettingsStore store(L"LxOpenDir");
    wxString text;
    ASSERT_TRUE(store.Read(L"LastDir", text));
    EXPECT_EQ(text, odd);
    std::vector<wxString> list;
    ASSERT_TRUE(store.Read(L"LastDirs", list));
    EXPECT_EQ(list, (std::vector<wxString>{L"/c", L"/a", L"/b"}));
    int number = 0;
    ASSERT_TRUE(store.Read(L"Count", number));
    EXPECT_EQ(number, 42);
    // Reading a text value as a number fails and leaves the int at its old value.
    EXPECT_FALSE(store.Read(L"LastDir", number));
    EXPECT_EQ(number, 42);

    // A shorter list replaces the longer one whole; the file names the keys 0, 1, ….
    EXPECT_TRUE(store.Write(L"LastDirs", std::vector<wxString>{L"/z", L"/y"}));
    ASSERT_TRUE(LxSettingsStore(L"LxOpenDir").Read(L"LastDirs", list));
    EXPECT_EQ(list, (std::vector<wxString>{L"/z", L"/y"}));
    const std::string file = LxReadFile(File());
    // A list is stored in a section named after the store's section and the key, with one line per
    // entry numbered from 0.
    EXPECT_NE(file.find("[LxOpenDir/LastDirs]\n0=/z\n1=/y\n"), std::string::npos) << file;
}

TEST_F(LxSettingsStoreTest, StoresAliveTogetherKeepEachOthersValues)
{
    // Both stores are open at the same time, and each write must keep the values the other store
    // wrote.
    LxSettingsStore dialog(L"LxDialog");
    LxSettingsStore derived(L"LxOpenDir");
    EXPECT_TRUE(dialog.Write(L"DialogRect", LxRect(1, 2, 3, 4)));
    EXPECT_TRUE(derived.Write(L"LastDir", L"/data"));
    EXPECT_TRUE(dialog.Write(L"Other", 5));

    LxRect rect;
    EXPECT_TRUE(LxSettingsStore(L"LxDialog").Read(L"DialogRect", rect));
    wxString text;
    EXPECT_TRUE(LxSettingsStore(L"LxOpenDir").Read(L"LastDir", text));
    EXPECT_EQ(text, L"/data");
}

TEST_F(LxSettingsStoreTest, AFileThatCannotBeWrittenIsLoggedAndReported)
{
    // A file where the folder should be.
    LxWriteFile(m_folder / "config", "x");
    // The log is captured before the write, so the warning can be found in it.
    const LxCapturedLog log;
    LxSettingsStore store(L"LxDialog");
    // No folder can be made where a file already lies, so the write returns false and logs a
    // warning.
    EXPECT_FALSE(store.Write(L"DialogRect", LxRect(0, 0, 1, 1)));
    EXPECT_TRUE(log.Contains(LxLogger::LOG_WARNING, L"window state could not be saved"));
}

// The file was renamed over whatever its path was: a link to the user's own
// file became a file of its own, and a pipe or device it led to a file.
TEST_F(LxSettingsStoreTest, AFileBehindALinkIsWrittenThroughAndNothingElseIsReplaced)
{
    const std::filesystem::path other = m_folder / "other";
    std::filesystem::create_directories(other);
    std::filesystem::create_directories(File().parent_path());
    LxWriteFile(other / "mine.conf", "[LxDialog]\nKept=1\n");
    // A named pipe serves as a target that is not a regular file; writing through a link to it is
    // expected to fail.
    ASSERT_EQ(mkfifo((other / "pipe").c_str(), 0600), 0);
    struct Case
    {
        const char* target;
        bool written;
    };
    std::vector<Case> cases = {{"mine.conf", true}, {"pipe", false}};
    // The null-device case runs only where the helper can create one.
    if (LxMakeNullDevice(other / "device"))
        cases.push_back({"device", false});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        std::filesystem::remove(File());
        std::filesystem::create_symlink(other / c.target, File());
        // The target's type is read before the write and compared after, so a pipe or device must
        // not be replaced by a regular file.
        const std::filesystem::file_type type = std::filesystem::status(other / c.target).type();
        const LxCapturedLog log;
        LxSettingsStore store(L"LxDialog");
        EXPECT_EQ(store.Write(L"Other", 5), c.written);
        // The link itself must still be there after the write.
        EXPECT_TRUE(std::filesystem::is_symlink(File()));
        EXPECT_EQ(std::filesystem::status(other / c.target).type(), type);
        // One warning for a target that is not a regular file, none for a successful write.
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, L"The window state could not be saved in \"" + LxPathText(File()) +
                                                       L"\": it is not a regular file"),
                  c.written ? 0 : 1);
        if (c.written)
        {
            // The user's values are there beside the new one.
            const LxSettingsStore again(L"LxDialog");
            int value = 0;
            // The key already in the linked file survives beside the new one, so the write merges
            // with what the file held.
            EXPECT_TRUE(again.Read(L"Kept", value) && value == 1);
            EXPECT_TRUE(again.Read(L"Other", value) && value == 5);
        }
    }
}

// The save forced mode 0600 onto the file behind a link: 0640 and 0444 became 0600.
TEST_F(LxSettingsStoreTest, TheFileKeepsItsMode)
{
    const std::filesystem::path target = m_folder / "dotfiles" / "velmora.conf";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_directories(File().parent_path());
    // Six cases: three modes, each on a plain file and on a file behind a link.
    for (const bool throughALink : {false, true})
        for (const mode_t mode : {0640, 0604, 0444})
        {
            SCOPED_TRACE(std::string(throughALink ? "behind a link, " : "") + std::to_string(mode));
            std::filesystem::remove(File());
            const std::filesystem::path file = throughALink ? target : File();
            LxWriteFile(file, "[LxDialog]\nKept=1\n");
            ASSERT_EQ(chmod(file.c_str(), mode), 0);
            if (throughALink)
                std::filesystem::create_symlink(target, File());
            // A file marked read-only is the user's word, which root may overrule.
            LxSettingsStore(L"LxDialog").Write(L"Other", 5);
            // The write's result is not checked because 0444 may refuse an ordinary user but not
            // root; in every case the mode must stay as it was set.
            EXPECT_EQ(LxTestOwnershipOf(file).mode, mode);
            EXPECT_EQ(std::filesystem::is_symlink(File()), throughALink);
        }
}

// After one run as root (sudo keeping HOME) the window state was root's.
TEST_F(LxSettingsStoreTest, ASaveByRootKeepsTheUsersFile)
{
    const std::filesystem::path target = m_folder / "dotfiles" / "velmora.conf";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_directories(File().parent_path());
    LxWriteFile(target, "[LxDialog]\nKept=1\n");
    const LxTestOwnership theirs{kLxTestOtherUid, kLxTestOtherGid, 0640};
    // Giving a file to another user needs root, so the test is skipped otherwise.
    if (!LxTestGiveOwnership(target, theirs))
        GTEST_SKIP() << "only root may give a file to another user";
    std::filesystem::create_symlink(target, File());
    EXPECT_TRUE(LxSettingsStore(L"LxDialog").Write(L"Other", 5));
    // After the write the target still has the other user's uid and gid and mode 0640.
    EXPECT_EQ(LxTestOwnershipOf(target), theirs);
    int value = 0;
    EXPECT_TRUE(LxSettingsStore(L"LxDialog").Read(L"Other", value) && value == 5);
}

// The warning of the window-state save was logged 12 times at each exit.
TEST_F(LxSettingsStoreTest, AFailureIsLoggedOncePerBatch)
{
    std::filesystem::create_directories(File().parent_path());
    ASSERT_EQ(mkfifo((m_folder / "pipe").c_str(), 0600), 0);
    // A link to a pipe makes every write below fail with the same warning.
    std::filesystem::create_symlink(m_folder / "pipe", File());
    const wxString failure = L"The window state could not be saved in \"" + LxPathText(File()) + L"\"";
    const LxCapturedLog log;
    // One window save: three failing writes across two sections.
    const auto saveAWindow = [] {
        LxSettingsStore store(L"LxDialog");
        EXPECT_FALSE(store.Write(L"DialogRect", LxRect(0, 0, 1, 1)));
        EXPECT_FALSE(store.Write(L"Other", 5));
        EXPECT_FALSE(LxSettingsStore(L"LxOpenDir").Write(L"LastDir", L"/data"));
    };
    {
        // While a Batch is alive, a failure that repeats is logged only once.
        const LxSettingsStore::Batch closing;
        saveAWindow();
        {
            // A nested batch does not start a new count: after the outer, inner and outer saves
            // there is still one warning.
            const LxSettingsStore::Batch inner;
            saveAWindow();
        }
        saveAWindow();
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, failure), 1);
        // Saved once in between: a failure after it is news.
        std::filesystem::remove(File());
        // A successful write inside the batch means the next failure is new, so it is logged
        // again, bringing the count to 2.
        EXPECT_TRUE(LxSettingsStore(L"LxDialog").Write(L"Other", 5));
        std::filesystem::remove(File());
        std::filesystem::create_symlink(m_folder / "pipe", File());
        saveAWindow();
        EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, failure), 2);
    }
    // The next batch tells it again, and without one every failed value is told.
    {
        const LxSettingsStore::Batch next;
        saveAWindow();
    }
    // A new batch logs the failure again, bringing the count to 3.
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, failure), 3);
    saveAWindow();
    // Without a batch, each of the three failing writes logs once: 3 + 3 = 6.
    EXPECT_EQ(log.Count(LxLogger::LOG_WARNING, failure), 6);
}

TEST_F(LxSettingsStoreTest, ASectionIsTheGivenOneOrTheClassesOwn)
{
    // A null or empty section name falls back to the second argument.
    EXPECT_EQ(LxSettingsStore::SectionName(nullptr, L"LxDialog"), L"LxDialog");
    EXPECT_EQ(LxSettingsStore::SectionName(L"", L"LxDialog"), L"LxDialog");
    EXPECT_EQ(LxSettingsStore::SectionName(L"LxOpenDir", L"LxDialog"), L"LxOpenDir");
}
