#pragma once

namespace qrw::test {

// The one application object of a test binary (a QCoreApplication or a
// QApplication), created on first use and kept for the life of the process.
template <typename App>
App& testApplication()
{
    static int argc = 1;
    static char name[] = "quarvo_tests";
    static char* argv[] = {name, nullptr};
    static App* app = new App(argc, argv);
    return *app;
}

} // namespace qrw::test
