// Starts the application from the installation folder on a real X display and
// drives it as a person would: wait for the main screen, open the source
// selector, pick the stand-in's "Bars 1080p59.94", let frames arrive, stop it,
// close the window; then checks the log of the whole run.
#include "app_entry.h"
#include "app_logger.h"
#include "main_window_manager.h"
#include "ndi_service.h"
#include "source_selector_dialog.h"
#include "ui_state_notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace qrw {
namespace {

constexpr const char* kSource = "Bars 1080p59.94";

MainWindowManager* findWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindowManager*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

void shoot(QWidget& window, const char* name)
{
    window.grab().save(QStringLiteral(QRW_SHOT_FOLDER "/") + name + QStringLiteral(".png"));
}

bool logged(const std::string& text);

// The video and metadata workers are stopped one after the other, each within
// its poll rounds; a margin covers the hand-over between them.
constexpr auto kStopBound = 2 * NdiService::kStopPollRounds * NdiService::kStopPollInterval + std::chrono::seconds(2);

// One step of the script a tick; each waits for its condition.
class Script : public QObject {
public:
    Script()
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
        m_started = std::chrono::steady_clock::now();
    }
    std::vector<std::string> reached;

private:
    void tick()
    {
        MainWindowManager* window = findWindow();
        if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(90)) {
            reached.push_back("timeout");
            if (window) {
                window->close();
            } else {
                QApplication::exit(2);
            }
            m_timer.stop();
            return;
        }
        if (window == nullptr) {
            return;
        }
        switch (m_step) {
        case 0:
            if (uiStateHolder().state().appState == AppState::main) {
                shoot(*window, "run_main");
                reached.push_back("main");
                window->appRoot().openSourceSelector();
                ++m_step;
            }
            break;
        case 1:
            // Names carry their machine, "HOST (Bars 1080p59.94)": typed into
            // the search, the source sorts first.
            if (auto* dialog = window->findChild<SourceSelectorDialog*>()) {
                dialog->searchField().setText(QString::fromLatin1(kSource));
                const std::vector<QString> shown = dialog->shownNames();
                if (!shown.empty() && shown.front().contains(QString::fromLatin1(kSource))) {
                    QApplication::processEvents();
                    shoot(*window, "run_selector");
                    reached.push_back("listed");
                    window->findChild<QPushButton*>(shown.front())->click();
                    m_chosen = std::chrono::steady_clock::now();
                    ++m_step;
                }
            }
            break;
        case 2:
            if (std::chrono::steady_clock::now() - m_chosen > std::chrono::seconds(3)) {
                reached.push_back("running");
                shoot(*window, "run_source");
                window->appRoot().openSourceSelector();
                if (auto* dialog = window->findChild<SourceSelectorDialog*>()) {
                    dialog->findChild<QPushButton*>("stopButton")->click();
                }
                m_chosen = std::chrono::steady_clock::now();
                ++m_step;
            }
            break;
        case 3:
            // The stop ends each worker within its own poll bound; under load
            // both may use all of it before the line is logged.
            if (logged("All sources stopped.") || std::chrono::steady_clock::now() - m_chosen > kStopBound) {
                reached.push_back("stopped");
                window->close();
                ++m_step;
            }
            break;
        default:
            break;
        }
    }

    QTimer m_timer;
    int m_step = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_chosen;
};

bool logged(const std::string& text)
{
    for (const auto& entry : AppLogger::instance().entries()) {
        if (entry->message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(WholeRun, StartsSelectsASourceAndClosesCleanly)
{
    int argc = 1;
    char name[] = "quarvo";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Script script;
    AppEntryOptions options;
    options.installFolder = QStringLiteral(QRW_STAGE_FOLDER);
    options.showBox = [](const std::string& text, int) { ADD_FAILURE() << "start failed: " << text; };

    EXPECT_EQ(runApp(app, options), 0);
    EXPECT_THAT(script.reached, ::testing::ElementsAre("main", "listed", "running", "stopped"));
    for (const char* line : {"File integrity check passed.", "Initialized textures.", "Loaded settings.",
                             "Initialization complete.", "(Bars 1080p59.94)", "Started Video Isolate", "All sources stopped.",
                             "Disposed Textures.", "Released GPU Memory.", "Exiting..."}) {
        EXPECT_TRUE(logged(line)) << line;
    }
    EXPECT_EQ(AppLogger::instance().fatalsSinceReset(), 0);
    EXPECT_EQ(uiStateHolder().state().appState, AppState::shutdown);
}

} // namespace
} // namespace qrw

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
