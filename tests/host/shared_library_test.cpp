/*
 * Tests the two owners of native resources: SharedLibrary, run against a small module whose export
 * returns 42, and NativeHandle, run with plain integers as handles. Both are moved between objects
 * to show that ownership follows the move and the source is left empty.
 */
#include <qrw_native/native_handle.h>
#include <qrw_native/shared_library.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qrw {
namespace {

using AnswerFn = int (*)();

TEST(SharedLibrary, resolvesAnExportAndAnswersNullForAMissingOne)
{
    const SharedLibrary library(QRW_TEST_ANSWER_MODULE);
    const auto answer = reinterpret_cast<AnswerFn>(library.symbol("qrwTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("qrwNoSuchExport"), nullptr);
    EXPECT_EQ(library.pathText(), QRW_TEST_ANSWER_MODULE);
}

TEST(SharedLibrary, aMissingFileRaisesNamingThePath)
{
    const std::string path = std::string(QRW_TEST_ANSWER_MODULE) + ".missing";
    // Both lifetimes must fail alike. Searching backwards from position 0 can match only at the
    // start, so the check below tests a prefix and leaves the system's own wording after it open.
    for (const SharedLibrary::Lifetime lifetime :
         {SharedLibrary::Lifetime::closedWithObject, SharedLibrary::Lifetime::wholeProcess}) {
        try {
            const SharedLibrary library(path, lifetime);
            ADD_FAILURE() << "loaded " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Could not load " + path + ": ", 0), 0u) << error.what();
        }
    }
}

TEST(SharedLibrary, aMovedLibraryKeepsItsExportsAndTheOldObjectHasNone)
{
    SharedLibrary first(QRW_TEST_ANSWER_MODULE, SharedLibrary::Lifetime::wholeProcess);
    SharedLibrary second = std::move(first);
    ASSERT_NE(second.symbol("qrwTestAnswer"), nullptr);
    EXPECT_EQ(reinterpret_cast<AnswerFn>(second.symbol("qrwTestAnswer"))(), 42);
    EXPECT_EQ(first.symbol("qrwTestAnswer"), nullptr); // NOLINT(bugprone-use-after-move): the moved-from state
}

// Notes freed handles in a vector owned by the test, so the record outlasts the handles and their
// deleters.
struct RecordFree {
    std::vector<int>* freed = nullptr;
    void operator()(int handle) const { freed->push_back(handle); }
};
using Handle = NativeHandle<int, RecordFree>;

TEST(NativeHandle, freesEachHandleOnceWhereverItsOwnershipEnds)
{
    std::vector<int> freed;
    {
        Handle a(1, RecordFree{&freed});
        Handle b(2, RecordFree{&freed});
        Handle moved = std::move(a);
        EXPECT_FALSE(a);      // NOLINT(bugprone-use-after-move): the moved-from state
        b = std::move(moved); // 2 is freed: b held it
        EXPECT_EQ(b.get(), 1);
        Handle kept(3, RecordFree{&freed});
        EXPECT_EQ(kept.release(), 3); // given up: never freed
        Handle reset(4, RecordFree{&freed});
        reset.reset();
        reset.reset();
        Handle empty(0, RecordFree{&freed}); // the empty value is never freed
    }
    // 2 went when b was overwritten, 4 at the first of the two resets, and 1 at the end of the
    // scope, where b held it. 3 and 0 must not appear.
    EXPECT_EQ(freed, (std::vector<int>{2, 4, 1}));
}

} // namespace
} // namespace qrw
