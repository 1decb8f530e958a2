/*
 * Makes the callback that builds a source selector dialog. The dialog gets functions that read the
 * current NDI source names, start a search and pass the choice on to the opener.
 */
#include "source_selector_factory.h"

#include "capture_sources.h"
#include "ndi_service.h"
#include "source_selector_dialog.h"

namespace qrw {

AppRoot::DialogFactory sourceSelectorFactory(NdiService& ndi, SourceOpener& opener)
{
    // Both objects are captured by reference, so they must outlive the factory and the dialogs it
    // makes.
    return [&ndi, &opener](std::function<void()> close) -> QWidget* {
        SourceSelectorDialog::Sources sources;
        sources.names = [&ndi] {
            std::vector<std::string> names;
            for (const NdiSource& source : ndi.sources()) {
                names.push_back(source.name());
            }
            return names;
        };
        sources.search = [&ndi](std::function<void()> onChange, std::function<void()> done) {
            // The camera refresh reports to nobody; onChange and done go to the NDI search alone.
            CameraService::instance().refresh([] {});
            ndi.updateSources(std::move(onChange), std::move(done));
        };
        auto onChoose = [&opener](bool stop, std::optional<int> ndiIndex) {
            opener.openSource(stop, ndiIndex, std::nullopt, std::nullopt);
        };
        return new SourceSelectorDialog(std::move(sources), onChoose, std::move(close));
    };
}

} // namespace qrw
