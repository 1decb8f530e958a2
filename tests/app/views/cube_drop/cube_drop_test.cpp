/*
 * Drives the drop target for .cube files from synthetic drag events through to the files on disk.
 * A drag or drop sets the shared flags, which steer the overlay's color and opacity, and a drop
 * also hands its files to a copy queue that works off the UI thread. Results arrive only while the
 * event loop runs, so the tests check the immediate state first, then pump events until the queue
 * is idle or the flags are back at their defaults. The last tests use the queue and the import
 * functions without the overlay, for failures and leftover temporaries.
 */
#include "app/capture/log_recorder.h"
#include "app/core/views/widget_test_support.h"
#include "support/file_system_faults.h"
#include "support/pump_events.h"

#include "cube_copy_queue.h"
#include "cube_drop_overlay.h"
#include "cube_file_import.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qrw {
namespace {

using namespace std::chrono_literals;

// Returns void because ASSERT needs that; a failure here leaves only this helper, not the calling
// test. The bytes are flushed when the QFile is destroyed on return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so this alone cannot tell a missing file from an
// empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A main screen stand-in made the drop target, over a folder of dropped
// files and a LUT folder of its own.
class CubeDropTest : public ::testing::Test {
protected:
    // The application object has to exist before the first widget is created.
    void SetUp() override
    {
        test::widgetApp();
        m_stack = std::make_unique<QWidget>();
        m_stack->resize(400, 300);
        m_overlay = static_cast<CubeDropOverlay*>(
            buildCubeDropOverlay(m_flags, m_stack.get(), [this] { return m_luts.path() + "/Quarvo/luts"; }));
        m_stack->show();
        test::settle();
    }

    QString source(const QString& name) const { return m_sources.filePath(name); }
    QString lut(const QString& name) const { return m_luts.path() + "/Quarvo/luts/" + name; }
    // Hidden files are not listed, and a folder that does not exist gives an empty list.
    QStringList lutFiles() const { return QDir(m_luts.path() + "/Quarvo/luts").entryList(QDir::Files); }

    // The event carries empty mime data and is still accepted: what is being dragged is not judged
    // until the drop.
    void enter()
    {
        QMimeData data;
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_stack.get(), &event);
        EXPECT_TRUE(event.isAccepted());
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(m_stack.get(), &event);
    }
    // Sends the enter first, as a real drag would. Both events are delivered synchronously, so the
    // flags can be read as soon as this returns, before any copy has reported back.
    void drop(const QList<QUrl>& urls)
    {
        enter();
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_stack.get(), &event);
    }
    // Default flags mean no hover and no verdict. The wait is bounded, so a reset that never comes
    // fails the test instead of hanging it.
    bool waitForReset()
    {
        return test::pumpEvents([this] { return m_flags.read() == CubeDropFlags{}; }, 5s);
    }
    CubeCopyQueue& copies() const { return *m_stack->findChild<CubeCopyQueue*>(); }
    // The copies run off the UI thread; their end comes back through the event loop.
    bool waitForCopies()
    {
        return test::pumpEvents([this] { return copies().isIdle(); }, 30s);
    }

    // Members are destroyed in reverse order, so the widget goes before the flags and the folders
    // that were handed to its overlay.
    QTemporaryDir m_sources;
    QTemporaryDir m_luts;
    StateHolder<CubeDropFlags> m_flags;
    std::unique_ptr<QWidget> m_stack;
    // Not owned by the fixture.
    CubeDropOverlay* m_overlay = nullptr;
};

TEST_F(CubeDropTest, DropsShowWhetherTheyHeldCubeFilesAndCopyOnlyThoseNeverOverwriting)
{
    writeFile(source("a.cube"), "LUT_3D_SIZE 2\n");
    writeFile(source("b.txt"), "text");
    writeFile(source("A.CUBE"), "upper");
    writeFile(source(".cube"), "no name");
    QDir(m_sources.path()).mkpath("folder.cube");
    const auto local = [this](const char* name) { return QUrl::fromLocalFile(source(name)); };
    const struct {
        const char* name;
        QList<QUrl> dropped;
        bool green;
        QStringList copied;
    } cases[] = {
        {"a cube file and a text", {local("a.cube"), local("b.txt")}, true, {"a.cube"}},
        {"only a text", {local("b.txt")}, false, {}},
        {"upper-case extension, a bare extension", {local("A.CUBE"), local(".cube")}, false, {}},
        {"a folder named as a cube file", {local("folder.cube")}, false, {}},
        {"not a local file", {QUrl("https://example.com/a.cube")}, false, {}},
        {"a cube file that is gone", {local("gone.cube")}, true, {}},
    };
    for (const auto& c : cases) {
        // Removes the temporary folder itself, so each case also shows that the LUT folder is
        // created anew, even when no file qualifies.
        QDir(m_luts.path()).removeRecursively();
        drop(c.dropped);
        EXPECT_EQ(m_flags.read(), (CubeDropFlags{true, c.green})) << c.name;
        EXPECT_EQ(m_overlay->targetColor(), CubeDropOverlay::veilColor(c.green)) << c.name;
        // The end of a copy is reported through the event loop, which has not run since the drop,
        // so the queue must still be busy here.
        EXPECT_FALSE(copies().isIdle()) << "the drop returned before its copies: " << c.name;
        ASSERT_TRUE(waitForCopies()) << c.name;
        EXPECT_TRUE(QFileInfo(m_luts.path() + "/Quarvo/luts").isDir()) << c.name;
        EXPECT_EQ(lutFiles(), c.copied) << c.name;
        for (const QString& name : c.copied) {
            EXPECT_EQ(contentOf(lut(name)), contentOf(source(name))) << c.name;
        }
        // The next case has to start from default flags, not from this one's verdict.
        ASSERT_TRUE(waitForReset()) << c.name;
    }
}

// An existing target wins whether it was there beforehand or came from an earlier drop, and the
// source's newer content does not matter.
TEST_F(CubeDropTest, AnExistingTargetStaysAndTheSameFileTwiceIsCopiedOnce)
{
    QDir().mkpath(m_luts.path() + "/Quarvo/luts");
    writeFile(lut("kept.cube"), "old");
    writeFile(source("kept.cube"), "new");
    writeFile(source("twice.cube"), "first");
    drop({QUrl::fromLocalFile(source("kept.cube")), QUrl::fromLocalFile(source("twice.cube"))});
    EXPECT_EQ(m_flags.read(), (CubeDropFlags{true, true}));
    ASSERT_TRUE(waitForCopies());
    EXPECT_EQ(contentOf(lut("kept.cube")), "old");
    EXPECT_EQ(contentOf(lut("twice.cube")), "first");

    // Same name with new content: the target must keep the text of the first drop.
    writeFile(source("twice.cube"), "second");
    drop({QUrl::fromLocalFile(source("twice.cube"))});
    ASSERT_TRUE(waitForCopies());
    EXPECT_EQ(contentOf(lut("twice.cube")), "first");

    // Two drops of one name in quick succession: copied in the order dropped,
    // the first one's file stays.
    QDir(m_sources.path()).mkpath("other");
    writeFile(source("same.cube"), "dropped first");
    writeFile(source("other/same.cube"), "dropped second");
    // Collects one list per finished drop, so both the order and the outcome of the two drops can
    // be checked.
    std::vector<QStringList> copied;
    QObject::connect(&copies(), &CubeCopyQueue::copied,
                     [&copied](const QStringList& written) { copied.push_back(written); });
    drop({QUrl::fromLocalFile(source("same.cube"))});
    drop({QUrl::fromLocalFile(source("other/same.cube"))});
    ASSERT_TRUE(waitForCopies());
    // The second drop still reports, with an empty list, because its name was already taken.
    EXPECT_EQ(copied, (std::vector<QStringList>{{lut("same.cube")}, {}}));
    EXPECT_EQ(contentOf(lut("same.cube")), "dropped first");
    ASSERT_TRUE(waitForReset());
    EXPECT_EQ(m_overlay->targetColor(), CubeDropOverlay::veilColor(std::nullopt));
    EXPECT_EQ(m_overlay->targetOpacity(), 0.0);
}

// Follows one drag through its states: the flags change at once, the target opacity follows them,
// and the visible opacity gets there later by animation.
TEST_F(CubeDropTest, ADragAwayWithoutADropFadesOutAfterItLeaves)
{
    // The overlay lies over the screen, so mouse events have to pass through to the widgets below.
    EXPECT_TRUE(m_overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(m_overlay->isVisible());
    enter();
    // No verdict yet: hovering is set, but whether the drag holds cube files stays open until a
    // drop.
    EXPECT_EQ(m_flags.read(), (CubeDropFlags{true, std::nullopt}));
    EXPECT_EQ(m_overlay->targetOpacity(), 1.0);
    // 70 % of 255 is 178.5, rounded up to 179.
    EXPECT_EQ(m_overlay->targetColor().rgba(), qRgba(0x14, 0x14, 0x14, 179)) << "#141414 at 70 %";
    ASSERT_TRUE(test::pumpEvents([this] { return m_overlay->opacity() == 1.0; }, 5s));
    EXPECT_TRUE(m_overlay->isVisible());

    leave();
    EXPECT_TRUE(m_flags.read().hovering) << "the overlay outlasts the drag";
    ASSERT_TRUE(waitForReset());
    EXPECT_EQ(m_overlay->targetOpacity(), 0.0);
    // The target opacity drops to 0 at the reset, but the widget is hidden only some time later,
    // so this has to be waited for.
    ASSERT_TRUE(test::pumpEvents([this] { return !m_overlay->isVisible(); }, 5s));
    EXPECT_TRUE(lutFiles().isEmpty());
}

TEST(CubeFileImport, AFolderThatCannotBeMadeEndsTheImportWithAnErrorLine)
{
    test::widgetApp();
    QTemporaryDir sources;
    QTemporaryDir luts;
    writeFile(sources.filePath("a.cube"), "a");
    // A file where the LUT folder should be: nothing can be made there.
    writeFile(luts.filePath("blocked"), "");
    test::LogRecorder log;
    CubeCopyQueue copies;
    // Unset means the queue has not reported yet; an empty list means it finished and wrote
    // nothing.
    std::optional<QStringList> written;
    QObject::connect(&copies, &CubeCopyQueue::copied, [&written](const QStringList& targets) { written = targets; });
    copies.add({sources.filePath("a.cube")}, luts.filePath("blocked/luts"));
    EXPECT_TRUE(log.entries().empty()) << "logged on the UI thread, once the copy has ended";
    ASSERT_TRUE(test::pumpEvents([&written] { return written.has_value(); }, 30s));
    EXPECT_TRUE(written->isEmpty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::error);
    EXPECT_EQ(log.entries()[0].category, LogServices::gfx);
    // Only the start is compared, since the rest of the message is not fixed here.
    EXPECT_EQ(log.entries()[0].message.rfind(
                  "Could not create the LUT folder " + luts.filePath("blocked/luts").toStdString(), 0),
              0u);
}

// The helper runs a real copy that is cut short and returns the names it left in the folder, so
// the sweep meets a genuine leftover and not an invented name.
TEST(CubeFileImport, TheTemporariesOfAKilledCopyAreSweptAndNoOthers)
{
    QTemporaryDir sources;
    QTemporaryDir luts;
    writeFile(sources.filePath("a.cube"), "a");
    const QStringList left =
        test::leaveAKilledWrite(luts.path(), [&] { (void)copyCubeFiles({sources.filePath("a.cube")}, luts.path()); });
    ASSERT_EQ(left.size(), 1);
    // Another program's hidden file of the same shape stays.
    writeFile(luts.filePath(".config.json-aB3xY9.part"), "");
    // Dated an hour before this program started, so a recent timestamp cannot be what spares the
    // file.
    std::filesystem::last_write_time(luts.filePath(".config.json-aB3xY9.part").toStdString(),
                                     userFileWrite::programStart() - std::chrono::hours(1));
    // The return value counts the files removed: the one leftover.
    EXPECT_EQ(removeStaleCubeTemporaries(luts.path()), 1);
    EXPECT_EQ(QDir(luts.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".config.json-aB3xY9.part"});
}

// A dropped name that is no regular cube file is never read: a FIFO would
// hold the copy for good, a link to /dev/zero never ends, a huge file fills
// the disk. Each fails its copy with one error line and leaves nothing behind.
TEST(CubeFileImport, ASourceThatIsNoRegularCubeFileFailsItsCopyWithoutReadingIt)
{
    // Each case creates its own odd source at the given path; reason is the end of the expected
    // error line.
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
#if !defined(_WIN32)
        // Windows has no FIFO in a folder; its links to devices are the reader's case (user_file_read_test.cpp).
        {"a FIFO", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "is not a regular file"},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(path).constData()), 0); },
         "is not a regular file"},
#endif
        {"a file past the bound",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // One byte past the bound, the smallest size that must be refused. Resizing without
             // writing keeps the test quick and takes hardly any disk space.
             ASSERT_TRUE(file.resize(static_cast<qint64>(kMaxCubeFileBytes) + 1)); // sparse
         },
         "is larger than 67108864 bytes"},
    };
    test::widgetApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir sources;
        QTemporaryDir luts;
        const QString file = sources.filePath("a.cube");
        c.make(file);
        writeFile(sources.filePath("b.cube"), "b");
        test::LogRecorder log;
        CubeCopyQueue copies;
        std::optional<QStringList> written;
        QObject::connect(&copies, &CubeCopyQueue::copied,
                         [&written](const QStringList& targets) { written = targets; });
        // A good file follows the bad one in the same batch. The empty result below shows that the
        // failure ends the whole batch and b.cube is not copied either.
        copies.add({file, sources.filePath("b.cube")}, luts.path());
        ASSERT_TRUE(test::pumpEvents([&written] { return written.has_value(); }, 30s));
        EXPECT_TRUE(written->isEmpty());
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::error);
        const std::string target = luts.filePath("a.cube").toStdString();
        const std::string& message = log.entries()[0].message;
        // Only the first line is compared; whatever follows a line break in the message is left
        // open.
        EXPECT_EQ(message.substr(0, message.find('\n')), "Could not copy " + file.toStdString() + " to " + target + ": "
                                                             + file.toStdString() + " " + c.reason);
        // Hidden brings up leftover temporaries, and System brings up FIFOs and broken links,
        // which a plain file listing would leave out.
        EXPECT_TRUE(QDir(luts.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }
}

} // namespace
} // namespace qrw
