/*
 * Takes one frame of the current source and saves it as a still file. The grab answers through a
 * callback, which picks the folder and hands the frame to a one-shot worker; the completion of
 * that job logs, closes the transaction and calls back. The busy flag covers the grab but not the
 * write. Outside calls go through StillCaptureServices, so the same flow runs with the
 * application's sources or with substitutes.
 */
#include "still_capture_state.h"

#include "app_logger.h"
#include "crash_reporter.h"
#include "known_folders.h"
#include "one_shot_job.h"
#include "renderer_enums.h"
#include "selected_directory_state.h"
#include "still_file.h"

#include <QFileInfo>

#include <memory>

namespace qrw {

namespace {

std::string frameTail(const ReferenceFrame& frame)
{
    return " (" + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " " + enumText(frame.format) + ")";
}

} // namespace

StillCaptureServices StillCaptureServices::standard()
{
    StillCaptureServices services;
    services.currentSource = [] { return currentSourceProvider().read(); };
    services.stoppedSource = []() -> std::optional<std::string> {
        const std::optional<NdiSource>& stopped = NdiService::instance().stoppedSource();
        return stopped ? std::optional(stopped->name()) : std::nullopt;
    };
    // The case numbers follow the order of the alternatives in CaptureSource: reordering that
    // variant without changing them would send a source to the wrong service.
    services.grab = [](const CaptureSource& source, FrameDone done) {
        switch (source.index()) {
        case 0:
            NdiService::instance().getSingleFrame(std::move(done));
            break;
        case 1:
            DeckLinkService::instance().getSingleFrame(done);
            break;
        default:
            CameraService::instance().getSingleFrame(done);
            break;
        }
    };
    services.selectedFolder = [] { return refFrameSelectedDirectoryProvider().read(); };
    services.documentsFolder = [] { return knownFolders::documents(); };
    return services;
}

void saveReferenceFrame(const ReferenceFrame& frame, const std::optional<QString>& folderName,
                        const QString& documentsFolder, std::function<void(const StillSaveResult&)> done)
{
    // Shared, because the span is started here but finished in the completion callback, after this
    // function has returned.
    std::shared_ptr<PerformanceSpan> transaction =
        crashReporter().startTransaction("Save Reference Frame", "save_reference_frame");
    // One copy serves both lambdas: the worker writes from it and the completion reads its size
    // and format for the log.
    auto record = std::make_shared<const ReferenceFrame>(frame);
    runOneShotJob<StillSaveResult>(
        applicationContext(),
        [record, folderName, documentsFolder] {
            StillSaveResult result;
            // The exception becomes text here, so a failed write reaches the completion as an
            // ordinary result without a path.
            try {
                result.path = writeReferenceFrameFile(documentsFolder, folderName, *record);
            } catch (const std::exception& e) {
                result.error = e.what();
            }
            return result;
        },
        [record, transaction, done = std::move(done)](const StillSaveResult& result) {
            if (result.path) {
                logInfo("Saved frame at " + result.path->toStdString() + frameTail(*record));
                transaction->finish();
            } else {
                logError("Failed to save frame" + frameTail(*record) + ": " + result.error);
                transaction->finish(SpanStatus::internalError);
            }
            if (done) {
                done(result);
            }
        });
}

StillCaptureState::StillCaptureState(StillCaptureServices services) : m_services(std::move(services)) {}

StillCaptureState& StillCaptureState::instance()
{
    static StillCaptureState state(StillCaptureServices::standard());
    return state;
}

void StillCaptureState::captureStill(std::function<void()> done)
{
    // An unset function counts as no source, which is how a default-constructed state does
    // nothing.
    const std::optional<CaptureSource> source =
        m_services.currentSource ? m_services.currentSource() : std::optional<CaptureSource>();
    if (!source) {
        // A source that stopped by itself gets an error line; having chosen no source is silent.
        if (const std::optional<std::string> stopped =
                m_services.stoppedSource ? m_services.stoppedSource() : std::nullopt) {
            logError("Cannot capture a still: the source " + *stopped + " stopped");
        }
        if (done) {
            done();
        }
        return;
    }
    // The texts are taken now, so the breadcrumb after the save names the source that was grabbed,
    // even if the user has switched since.
    const std::string name = captureSourceName(*source);
    const std::string kind = captureSourceReportText(source);
    crashReporter().addBreadcrumb("Capturing frame", "capture", "info", {{"source", name}, {"type", kind}});
    // Set before the grab, since an answer given within the call would otherwise clear the flag
    // first and leave it set.
    setBusy(true);
    // The callback keeps `this`, so the state must outlive a pending grab.
    m_services.grab(*source, [this, name, kind, done = std::move(done)](std::optional<ReferenceFrame> frame) {
        setBusy(false);
        if (!frame) {
            if (done) {
                done();
            }
            return;
        }
        std::optional<QString> folderName;
        // The folder is read when the frame arrives, so a selection changed during the grab
        // counts. The last path component is passed on: /docs/stills/Night gives Night.
        if (const std::optional<QString> folder = m_services.selectedFolder()) {
            folderName = QFileInfo(*folder).fileName();
        }
        ReferenceFrame still = std::move(*frame);
        const nlohmann::ordered_json data = {{"source", name},
                                             {"type", kind},
                                             {"height", still.height},
                                             {"width", still.width},
                                             {"format", enumText(still.format)}};
        saveReferenceFrame(still, folderName, m_services.documentsFolder(),
                           [data, done](const StillSaveResult& result) {
                               if (result.path) {
                                   crashReporter().addBreadcrumb("Captured frame", "capture", "info", data);
                               }
                               if (done) {
                                   done();
                               }
                           });
    });
}

void StillCaptureState::setBusy(bool value)
{
    // Stored before the listeners run, so one that calls busy() reads the new value.
    m_busy = value;
    m_listeners.callAll();
}

} // namespace qrw
