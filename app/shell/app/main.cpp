#include "app_entry.h"

#include <QApplication>

int main(int argc, char** argv)
{
#if defined(__MINGW32__)
    // MinGW-w64's GCC 12 (emulated TLS) frees a thread's thread_local storage
    // before it runs their destructors; Qt's PCRE2 JIT stack is one, so a
    // thread that matched a QRegularExpression could crash as it ended (a
    // pool thread, 30 s after its last job). Without the JIT there is none.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    QApplication app(argc, argv);
    return qrw::runApp(app);
}
