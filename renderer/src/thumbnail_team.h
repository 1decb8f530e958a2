#pragma once

#include <functional>

namespace qrw::renderer {

// The one thread on which every parallel thumbnail render runs. libgomp
// keeps a team of worker threads for each thread that starts a parallel
// region, for as long as that thread lives; thumbnails are asked for from
// whichever pool thread the application picks, so each of those would get a
// team of its own. Run here, the process keeps one team. Renders queue up and
// run one at a time, each with the whole team. Thread-safe; lives until the
// process ends.
class ThumbnailTeam {
public:
    static ThumbnailTeam& shared();

    // Runs `work` on the team's thread and returns when it has run.
    void run(const std::function<void()>& work);

private:
    ThumbnailTeam();
    struct State;
    State* m_state;
};

} // namespace qrw::renderer
