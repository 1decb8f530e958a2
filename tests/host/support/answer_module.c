/* A library with one known export, for the shared-library wrapper's tests. */
#if defined(_WIN32)
#define ANSWER_EXPORT __declspec(dllexport)
#else
#define ANSWER_EXPORT __attribute__((visibility("default")))
#endif

ANSWER_EXPORT int qrwTestAnswer(void)
{
    return 42;
}
