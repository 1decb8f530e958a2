/*
 * Exercises the stills folders on a real temporary directory: watching the root, moving the
 * selection as folders come and go, listing stills, reading the wanted ones and creating folders.
 * The fixture passes each list from the folder watch to the selection, and a list state built on
 * that selection reloads when it changes. File events and finished reads arrive through the event
 * loop, so tests act, then wait for a condition with a time limit before checking. Where nothing
 * is expected to happen, they let events run for a short fixed time.
 */
#include "still_road_fixture.h"

#include "selected_directory_state.h"
#include "still_file.h"
#include "still_folders.h"
#include "still_frame_loader.h"
#include "stills_list_state.h"
#include "support/under_wine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include <gmock/gmock.h>

namespace qrw::test {
namespace {

using ::testing::HasSubstr;

// The base is 10:15:00 UTC on 4 April 2025, so second 5 gives a name ending in 101505. Pixels are
// the same for each second; only the timestamp, and with it the name, differs.
ReferenceFrame smallStill(int second)
{
    ReferenceFrame frame = twoColourUyvy(8, 2);
    frame.timestamp = StillTime(std::chrono::seconds(1'743'761'700 + second));
    return frame;
}

// The stills root in a temporary documents folder, watched as the browser
// watches it, with the selection following every list.
class StillFoldersTest : public ::testing::Test {
protected:
    // Makes the root on disk before anything lists or watches it, and counts notifications of the
    // selection. The count also rises when the same folder is selected again, which reading the
    // selection alone would not show.
    StillFoldersTest()
    {
        test::testApplication<QApplication>();
        m_root = *makeStillsRoot(m_documents.path()).path;
        m_selectionWatch = m_selection.watch([this](const auto&) { ++m_sets; });
    }

    // A failed assertion here returns from this helper only, so the calling test records the
    // failure and carries on.
    void makeFolder(const QString& name) { ASSERT_TRUE(QDir(m_root).mkdir(name)); }
    QString folder(const QString& name) const { return m_root + "/" + name; }

    // Starting lists the root at once, so the selection is set when this returns. Each list is
    // stored before the selection follows it, so code that reacts to the selection finds the new
    // list in m_lists already.
    void startWatch()
    {
        m_watch = std::make_unique<StillFolderWatch>(
            m_root,
            [this](const StillFolderList& list) {
                m_lists.push_back(list);
                m_selection.follow(list);
            },
            [this](const std::string& error) { m_failure = error; });
        m_watch->start();
    }

    void write(const QString& name, int second)
    {
        writeReferenceFrameFile(m_documents.path(), name, smallStill(second));
    }

    // Every file of the list read, as tiles in view would have them read.
    static std::vector<StillEntryPtr> readAll(StillsListState& list)
    {
        list.want(list.read().files);
        EXPECT_TRUE(waitFor([&] { return !list.reading(); }));
        std::vector<StillEntryPtr> entries;
        for (const QString& path : list.read().files) {
            if (StillEntryPtr entry = list.entry(path)) {
                entries.push_back(std::move(entry));
            }
        }
        return entries;
    }

    // Looks at the newest list only and needs at least one, so startWatch() comes first.
    bool listed(const QString& path) const
    {
        const auto& paths = m_lists.back().paths;
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }

    // Declared first and so destroyed last: the directory is removed after the watch on it is
    // gone.
    QTemporaryDir m_documents;
    QString m_root;
    SelectedDirectoryState m_selection;
    StateWatch m_selectionWatch;
    int m_sets = 0;
    std::vector<StillFolderList> m_lists;
    std::optional<std::string> m_failure;
    // Declared last and so destroyed first, before the lists, the selection and the failure text
    // that its callbacks write to.
    std::unique_ptr<StillFolderWatch> m_watch;
};

// Follows one selection through start, a still in the selected folder, changes elsewhere and
// deletion. In name order the folders begin as 20250404, Interviews, so Interviews is selected.
// Set B then sorts behind it without taking the selection, and becomes the choice once Interviews
// is deleted.
TEST_F(StillFoldersTest, SelectionFollowsTheFolderListByItsRules)
{
    if (test::underWine()) {
        GTEST_SKIP() << "Wine keeps a folder that a change watch holds open until the watch lets go (delete "
                        "pending) and tells the watch nothing, so the removed folder never goes";
    }
    makeFolder("Interviews");
    makeFolder("20250404");
    startWatch();
    // Rule 3 at start: the last folder in listing order.
    const QString last = listStillFolders(m_root).back();
    ASSERT_EQ(m_selection.read(), last);
    const QString other = last == folder("Interviews") ? folder("20250404") : folder("Interviews");
    StillsListState list(m_selection);
    EXPECT_TRUE(list.read().files.empty());

    // Rule 1: a still written into the selected folder selects it again and reloads the list.
    int sets = m_sets;
    write(QFileInfo(last).fileName(), 1);
    // Waits for the selection and the reload together, because the folder stays the same and only
    // the counter and the file list show that something happened.
    ASSERT_TRUE(waitFor([&] { return m_sets > sets && list.read().files.size() == 1; }));
    EXPECT_EQ(m_selection.read(), last);

    // Rule 2: a change in another folder lists again and keeps the selection.
    sets = m_sets;
    const std::size_t lists = m_lists.size();
    write(QFileInfo(other).fileName(), 2);
    makeFolder("Set B");
    // Waiting for Set B shows that the new list has been delivered; without this the unchanged
    // counter below could pass simply because nothing had arrived yet.
    ASSERT_TRUE(waitFor([&] { return m_lists.size() > lists && listed(folder("Set B")); }));
    EXPECT_EQ(m_sets, sets);
    EXPECT_EQ(m_selection.read(), last);

    // The selected folder deleted outside the program: the last listed folder.
    ASSERT_TRUE(QDir(last).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return m_selection.read() != last; }));
    EXPECT_EQ(m_selection.read(), listStillFolders(m_root).back());
    EXPECT_FALSE(m_failure);
}

// With no folder to fall back on, the selection must become empty and not keep the path of the
// deleted folder.
TEST_F(StillFoldersTest, NoFolderLeftSelectsNone)
{
    if (test::underWine()) {
        GTEST_SKIP() << "Wine keeps a folder that a change watch holds open until the watch lets go (delete "
                        "pending) and tells the watch nothing, so the removed folder never goes";
    }
    makeFolder("Only");
    startWatch();
    ASSERT_EQ(m_selection.read(), folder("Only"));
    ASSERT_TRUE(QDir(folder("Only")).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return !m_selection.read().has_value(); }));
    EXPECT_TRUE(m_lists.back().paths.empty());
}

// A listing goes by directory entries, so the text file counts at first: 3 files. Reading fails
// for it, which logs a line and takes it off the list, leaving the 2 stills.
TEST_F(StillFoldersTest, StrayFilesAreSkippedWithTheirLine)
{
    makeFolder("Set A");
    write("Set A", 1);
    write("Set A", 2);
    QFile stray(folder("Set A") + "/notes.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("not a still");
    stray.close();
    // In place before the list reads anything, so the failure line cannot be missed.
    LogRecorder log;
    m_selection.set(folder("Set A"));
    StillsListState list(m_selection);
    ASSERT_EQ(list.read().files.size(), 3u);
    ASSERT_EQ(readAll(list).size(), 2u);
    ASSERT_EQ(list.read().files.size(), 2u) << "the stray file leaves the list once read";
    for (const QString& path : list.read().files) {
        EXPECT_THAT(path.toStdString(), HasSubstr(".qrstill.gz"));
    }
    const std::string line = "Failed to load reference frame from " + folder("Set A").toStdString() + "/notes.txt";
    EXPECT_THAT(log.messages(LogServices::main), ::testing::Contains(::testing::StartsWith(line)));
}

// Listing reads no file; a file is read when it is wanted, once, and the
// list keeps its record and thumbnail, not its frame.
TEST_F(StillFoldersTest, ListingReadsOnlyTheWantedFilesAndKeepsNoFrames)
{
    makeFolder("Set A");
    constexpr int kStills = 5;
    for (int i = 0; i < kStills; ++i) {
        write("Set A", i);
    }
    m_selection.set(folder("Set A"));
    std::vector<QString> reads; // on the workers, one at a time
    std::mutex readsLock;
    // The list takes its reading function as an argument, so the test can note which paths are
    // read and in what order before passing them on to the real reader. The lock is needed because
    // the function runs on worker threads.
    StillsListState list(m_selection, [&](const QString& path) {
        const std::lock_guard lock(readsLock);
        reads.push_back(path);
        return readListedStill(path);
    });
    std::vector<QString> told;
    const StateWatch watch = list.watchReads([&](const StillRead& read) { told.push_back(read.path); });
    const std::vector<QString> files = list.read().files;
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kStills));
    // The condition never holds, so this runs events for the full 50 ms and gives an unwanted read
    // time to show itself.
    pumpEvents([] { return false; }, 50ms);
    EXPECT_TRUE(reads.empty()) << "listing read a file";

    list.want({files[3], files[1]});
    ASSERT_TRUE(waitFor([&] { return !list.reading(); }));
    EXPECT_EQ(told, (std::vector<QString>{files[3], files[1]})) << "most wanted first";
    // Two of these three have been read already, so only files[0] adds a read although it stands
    // last. files[2] is not asked for and so has no entry below.
    list.want({files[1], files[3], files[0]});
    ASSERT_TRUE(waitFor([&] { return !list.reading(); }));
    EXPECT_EQ(reads, (std::vector<QString>{files[3], files[1], files[0]})) << "each file is read once";
    EXPECT_FALSE(list.entry(files[2]));
    const StillEntryPtr entry = list.entry(files[1]);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->frame.bytes.empty());
    EXPECT_EQ(entry->frame.width, 8);
    // The entry has no frame bytes, so the full frame is loaded from the file. Names sort by
    // second from 0 to 4, which makes files[1] the still of second 1.
    EXPECT_EQ(loadStillFrame(*entry).frame->bytes, smallStill(1).bytes);
}

// The selection changes right after five reads are requested, so some may still be waiting or
// running. The new list is in place at once, and late results of the old one must not become
// entries in it.
TEST_F(StillFoldersTest, NewestReloadWins)
{
    makeFolder("Full");
    makeFolder("Empty");
    for (int i = 0; i < 5; ++i) {
        write("Full", i);
    }
    StillsListState list(m_selection);
    m_selection.set(folder("Full"));
    const std::vector<QString> full = list.read().files;
    list.want(full);
    m_selection.set(folder("Empty"));
    EXPECT_TRUE(list.read().files.empty());
    ASSERT_TRUE(waitFor([&] { return !list.reading(); }));
    // Leaves another 100 ms for a result that was posted but not yet delivered.
    pumpEvents([] { return false; }, 100ms);
    for (const QString& path : full) {
        EXPECT_FALSE(list.entry(path)) << "a read of the earlier list came in";
    }
}

// Names that would leave the root, be hidden or contain a separator are invalid, an empty name
// does nothing, and an existing folder is reported as such. The directory is then looked at to
// confirm that just "Set A" was added.
TEST_F(StillFoldersTest, FolderNamesStayInsideTheRoot)
{
    using Outcome = StillFolderCreation::Outcome;
    makeFolder("Existing");
    const std::pair<QString, Outcome> cases[] = {
        {"Set A", Outcome::created},   {"Existing", Outcome::exists},
        {"", Outcome::nothing},        {".", Outcome::invalid},
        {"..", Outcome::invalid},      {"../x", Outcome::invalid},
        {"a/b", Outcome::invalid},     {"/abs", Outcome::invalid},
        {".hidden", Outcome::invalid}, {QString("a") + QChar(u'\0') + "b", Outcome::invalid},
    };
    for (const auto& [name, outcome] : cases) {
        const StillFolderCreation creation = createStillFolder(m_root, name);
        EXPECT_EQ(creation.outcome, outcome) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder("Set A")).isDir());
    // "../x" or "/abs" must leave nothing beside the root, so the documents folder may show just
    // its one entry.
    QStringList everything = QDir(m_documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(everything, QStringList{"Quarvo"});
    QStringList folders = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(folders, QStringList({"Existing", "Set A"}));

    // A plain file in the way: the reason is told, nothing escapes.
    QFile blocker(folder("Blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const StillFolderCreation blocked = createStillFolder(m_root, "Blocked");
    // Failed and not exists: the name is taken, but not by a folder that could hold stills.
    EXPECT_EQ(blocked.outcome, Outcome::failed);
    EXPECT_THAT(blocked.reason, HasSubstr("Creation failed"));
}

// The listing, the new-folder popup and the capture agree: what is listed
// takes captures, and what would not be listed is not created.
TEST_F(StillFoldersTest, ListedFoldersTakeCapturesAndUnlistedOnesAreNotCreated)
{
#if defined(_WIN32)
    // No Windows folder name holds a backslash, and none is created.
    EXPECT_EQ(createStillFolder(m_root, "a\\b").outcome, StillFolderCreation::Outcome::invalid);
    const std::vector<QString> expected{folder("Set A")};
#else
    makeFolder("a\\b"); // made outside the program
    const std::vector<QString> expected{folder("Set A"), folder("a\\b")};
#endif
    makeFolder(".outside"); // hidden, made outside the program
    EXPECT_EQ(createStillFolder(m_root, "Set A").outcome, StillFolderCreation::Outcome::created);
    EXPECT_EQ(createStillFolder(m_root, ".hidden").outcome, StillFolderCreation::Outcome::invalid);
    std::vector<QString> listed = listStillFolders(m_root);
    // Sorted by code units to match the expected list, since the order of the listing is not what
    // this test is about.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    for (const QString& path : listed) {
        const QString name = QFileInfo(path).fileName();
        // The still must land in the listed folder itself. If the capture changed the name, the
        // file's parent would be another path.
        EXPECT_EQ(QFileInfo(writeReferenceFrameFile(m_documents.path(), name, smallStill(0))).path(), path);
    }
}

// A change that is still on its way when the folders are listed again is
// not lost: only the folders that came or went change their watch.
TEST_F(StillFoldersTest, AChangeDuringARelistIsHeard)
{
    makeFolder("Kept");
    startWatch();
    write("Kept", 1); // its event is queued, not yet read
    m_watch->start(); // lists again at once
    ASSERT_TRUE(waitFor([&] {
        // Searches the lists received so far, because the relist adds one of its own and the one
        // carrying the event need not be the last.
        return std::any_of(m_lists.begin(), m_lists.end(), [&](const StillFolderList& list) {
            return list.event && list.event->changedFolder == folder("Kept");
        });
    }));
}

// The constructor has made the root already, so the second makeStillsRoot() call does the
// cleaning. The file is dated an hour before the program started, which marks it as left by an
// earlier run.
TEST_F(StillFoldersTest, TheRootLosesTheTemporaryFilesOfAKilledRun)
{
    const QString stale = m_root + "/.qrstill-aB3xY9.part";
    QFile file(stale);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    std::filesystem::last_write_time(stale.toStdString(), userFileWrite::programStart() - std::chrono::hours(1));
    EXPECT_EQ(makeStillsRoot(m_documents.path()).path, m_root);
    EXPECT_FALSE(QFileInfo::exists(stale));
}

} // namespace
} // namespace qrw::test

namespace qrw::test {
namespace {

// Digit runs compare as numbers, so 2 comes before 10. With equal values the shorter run goes
// first, so "Set 1" precedes "Set 01". The first still of a second precedes its numbered ones
// because '.' sorts before '_'. Both directions and equality are checked since sorting needs a
// strict order.
TEST(StillNameOrder, DigitRunsCompareByValue)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"20250404_155207.qrstill.gz", "20250404_155208.qrstill.gz"},
        // A second's first still, then its second, ..., its tenth.
        {"20250404_155224.qrstill.gz", "20250404_155224_2.qrstill.gz"},
        {"20250404_155224_2.qrstill.gz", "20250404_155224_10.qrstill.gz"},
        {"20250404_155224_10.qrstill.gz", "20250404_155225.qrstill.gz"},
        {"20250403", "20250404"},
        {"Set 2", "Set 10"},
        {"Set", "Set 1"},
        {"Set 1", "Set01"},
        {"Set 1", "Set 01"},
        {"A", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(isBeforeInNameOrder(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(isBeforeInNameOrder(c.after, c.before)) << c.after << " < " << c.before;
        EXPECT_FALSE(isBeforeInNameOrder(c.before, c.before)) << c.before;
    }
}

// Stills written out of capture order, more than nine in one second, list in
// capture order, whatever order the file system keeps them in; so do folders.
TEST_F(StillFoldersTest, StillsAndFoldersListInNameOrder)
{
    for (const char* name : {"20250405", "Set B", "20250404", "Set A"}) {
        makeFolder(name);
    }
    EXPECT_EQ(listStillFolders(m_root),
              (std::vector<QString>{folder("20250404"), folder("20250405"), folder("Set A"), folder("Set B")}));
    for (const int second : {9, 1, 5}) {
        write("Set A", second);
    }
    // With the earlier still of second 5 this makes eleven, so the suffixes run from _2 to _11.
    // Comparing plain text would put _10 and _11 ahead of _2.
    for (int i = 0; i < 10; ++i) {
        write("Set A", 5);
    }
    m_selection.set(folder("Set A"));
    StillsListState list(m_selection);
    std::vector<std::string> names;
    for (const QString& path : list.read().files) {
        names.push_back(QFileInfo(path).fileName().toStdString());
    }
    // Builds the expected names with the program's own time formatting, so the test does not
    // depend on the time zone.
    const auto stem = [](int second) { return formatDateTimeStamp(smallStill(second).timestamp).toStdString(); };
    std::vector<std::string> expected = {stem(1) + ".qrstill.gz", stem(5) + ".qrstill.gz"};
    for (int n = 2; n <= 11; ++n) {
        expected.push_back(stem(5) + "_" + std::to_string(n) + ".qrstill.gz");
    }
    expected.push_back(stem(9) + ".qrstill.gz");
    EXPECT_EQ(names, expected);
}

} // namespace
} // namespace qrw::test
