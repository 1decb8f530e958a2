/*
 * Covers the text similarity that orders the sources, the selector dialog that lists them and the
 * scroll area with its bar on top. The dialog fixture stands in for the network: it keeps the
 * callbacks the dialog passes to its search, and a test reports a new list or the end of the
 * search by calling them. Choices and closings are only recorded, so the dialog stays usable after
 * a click. Layout and button checks need test::settle() first, because they read real geometry.
 */
#include "app_theme.h"
#include "source_selector_dialog.h"
#include "string_similarity.h"
#include "top_bar_scroll_area.h"
#include "app/core/views/widget_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace qrw {
namespace {

using ::testing::ElementsAre;

struct SimilarityCase {
    const char* a;
    const char* b;
    double expected;
};

// The value is twice the shared bigrams over the bigrams of both texts: night and nacht have four
// each and share one, so 2 * 1 / 8 = 0.25. For "aa" and "aaaa" it is 2 * 1 / (1 + 3) = 0.5. Texts
// too short for a bigram are decided by equality alone.
TEST(StringSimilarity, IsTheDiceCoefficientOfBigrams)
{
    const SimilarityCase cases[] = {
        {"night", "nacht", 0.25}, // ni ig gh ht against na ac ch ht: one shared
        {"a", "a", 1.0},          // equal texts, though shorter than a bigram
        {"a", "b", 0.0},
        {"", "", 1.0},
        {"", "cam", 0.0},
        {"ab", "ab", 1.0},
        {"aa", "aaaa", 0.5},    // a repeated bigram counts once per occurrence
        {"cam 2", "cam2", 1.0}, // white space at a word boundary goes
        // "studio(cam2)" and "studio(cam1)": 9 of 11 bigrams shared
        {"studio (cam 2)", "studio (cam 1)", 18.0 / 22.0},
    };
    for (const SimilarityCase& c : cases) {
        EXPECT_DOUBLE_EQ(stringSimilarity(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " / " << c.b;
    }
}

TEST(StringSimilarity, OrdersTheMostSimilarFirst)
{
    const std::vector<QString> names = {"STUDIO (Cam 1)", "STUDIO (Cam 2)", "OFFICE (Slides)"};
    // The result holds indices into names, not the names: entry 1 matches best, then 0, then 2. An
    // empty search leaves the given order as it is.
    EXPECT_THAT(similarityOrder(names, "cam 2"), ElementsAre(1u, 0u, 2u));
    EXPECT_THAT(similarityOrder(names, ""), ElementsAre(0u, 1u, 2u));
    // A positive result means the second name is closer to the search and belongs first, as with a
    // sort comparator; equal names give 0.
    EXPECT_GT(compareBySimilarity("cam 2", names[0], names[1]), 0);
    EXPECT_EQ(compareBySimilarity("cam 2", names[0], names[0]), 0);
}

// A dialog over a discovery the test drives by hand.
class SourceSelectorDialogTest : public ::testing::Test {
protected:
    SourceSelectorDialogTest()
    {
        test::widgetApp();
        SourceSelectorDialog::Sources sources;
        sources.names = [this] { return m_names; };
        // Keeps the callbacks without calling either, so a search stays running until the test
        // ends it through m_done.
        sources.search = [this](std::function<void()> onChange, std::function<void()> done) {
            ++m_searches;
            m_onChange = std::move(onChange);
            m_done = std::move(done);
        };
        m_dialog = std::make_unique<SourceSelectorDialog>(
            std::move(sources), [this](bool stop, std::optional<int> index) { m_choices.emplace_back(stop, index); },
            [this] { ++m_closed; });
        m_dialog->show();
        // The search begins only after opening, so this has to run before a test calls m_onChange
        // or m_done, which are empty until then.
        test::settle();
    }

    // Replaces the list before announcing it, since the callback carries no names and the dialog
    // asks for them through sources.names.
    void discover(std::vector<std::string> names)
    {
        m_names = std::move(names);
        m_onChange();
    }

    std::vector<std::string> m_names;
    int m_searches = 0;
    std::function<void()> m_onChange;
    std::function<void()> m_done;
    // One entry per choice: whether it was Stop, and the index of the source, which is empty for
    // Stop.
    std::vector<std::pair<bool, std::optional<int>>> m_choices;
    int m_closed = 0;
    std::unique_ptr<SourceSelectorDialog> m_dialog;
};

TEST_F(SourceSelectorDialogTest, SearchesOnceAfterOpeningUntilTheDiscoveryEnds)
{
    EXPECT_EQ(m_searches, 1);
    EXPECT_TRUE(m_dialog->isSearching());
    EXPECT_EQ(m_dialog->statusText(), "Searching...");
    // A refresh during a running search starts no second one; after m_done() the same call does,
    // which brings the count to 2.
    m_dialog->refreshSources();
    EXPECT_EQ(m_searches, 1);
    m_done();
    EXPECT_FALSE(m_dialog->isSearching());
    EXPECT_EQ(m_dialog->statusText(), "No Sources Found");
    m_dialog->refreshSources();
    EXPECT_EQ(m_searches, 2);
}

TEST_F(SourceSelectorDialogTest, ChoosingOpensTheSourceTheButtonShows)
{
    discover({"STUDIO (Cam 1)", "STUDIO (Cam 2)", "OFFICE (Slides)"});
    m_dialog->searchField().setText("cam 2");
    EXPECT_THAT(m_dialog->shownNames(), ElementsAre("STUDIO (Cam 2)", "STUDIO (Cam 1)", "OFFICE (Slides)"));
    auto* first = m_dialog->findChild<QPushButton*>("STUDIO (Cam 2)");
    ASSERT_NE(first, nullptr);
    first->click();
    ASSERT_EQ(m_choices.size(), 1u);
    // The index is 1, the place in the discovered list, although the button stood in row 0 after
    // the search reordered the rows. Passing on the row would open the wrong source.
    EXPECT_EQ(m_choices[0], std::make_pair(false, std::optional<int>(1)));
    EXPECT_EQ(m_closed, 1);

    m_dialog->searchField().clear();
    EXPECT_THAT(m_dialog->shownNames(), ElementsAre("STUDIO (Cam 1)", "STUDIO (Cam 2)", "OFFICE (Slides)"));
}

// Stop reports true with no index and closes the dialog just as a source does.
TEST_F(SourceSelectorDialogTest, StopChoosesNothingButStop)
{
    m_dialog->findChild<QPushButton*>("stopButton")->click();
    ASSERT_EQ(m_choices.size(), 1u);
    EXPECT_EQ(m_choices[0], std::make_pair(true, std::optional<int>()));
    EXPECT_EQ(m_closed, 1);
}

TEST_F(SourceSelectorDialogTest, TheSourceBoxScrollsSidewaysByABarAlongItsTopEdge)
{
    QScrollBar& bar = m_dialog->sidewaysScrollBar();
    // The bar is a child of the scroll area itself, so its geometry and the viewport's share one
    // coordinate system and can be compared directly.
    auto* area = qobject_cast<QAbstractScrollArea*>(bar.parentWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->size(), QSize(SourceSelectorDialog::kBoxWidth, SourceSelectorDialog::kBoxHeight));
    EXPECT_TRUE(bar.isVisible()) << "always shown, also with nothing to scroll";
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    EXPECT_EQ(bar.geometry().top(), 0);
    EXPECT_EQ(bar.width(), area->width());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and the - 1 in the
    // next check.
    EXPECT_EQ(area->viewport()->geometry().top(), bar.geometry().bottom() + 1) << "the content lies below the bar";
    EXPECT_EQ(area->viewport()->geometry().bottom(), area->height() - 1) << "and reaches the bottom edge";
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

// The visible bar stands in for the area's own horizontal one, so value, range and page step have
// to agree whichever side changes. Content 900 wide in an area of 316 makes sure there is
// something to scroll.
TEST(TopBarScrollArea, TheTopBarAndTheAreaMoveTogether)
{
    test::widgetApp();
    TopBarScrollArea area;
    auto* wide = new QWidget;
    wide->setFixedSize(900, 100);
    area.setWidget(wide);
    area.resize(316, 200);
    area.show();
    test::settle();
    QScrollBar& top = area.topBar();
    QScrollBar& hidden = *area.horizontalScrollBar();
    EXPECT_EQ(top.maximum(), hidden.maximum());
    EXPECT_GT(top.maximum(), 0);
    EXPECT_EQ(top.pageStep(), area.viewport()->width());

    top.setValue(120);
    EXPECT_EQ(hidden.value(), 120);
    // Checks the content as well, since two bars could agree with each other while nothing moved.
    EXPECT_EQ(wide->x(), -120) << "the content moved";
    hidden.setValue(40);
    EXPECT_EQ(top.value(), 40);

    wide->setFixedSize(1200, 100);
    test::settle();
    EXPECT_EQ(top.maximum(), hidden.maximum()) << "a new range reaches the top bar";
    // A resize changes the viewport and with it the page step, which has to reach the top bar
    // along with its new width.
    area.resize(500, 200);
    test::settle();
    EXPECT_EQ(top.width(), area.contentsRect().width());
    EXPECT_EQ(top.pageStep(), area.viewport()->width());
}

std::vector<std::string> numberedSources(int count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        names.push_back("HOST-" + std::to_string(i) + " (Cam)");
    }
    return names;
}

// A network of a hundred thousand sources: buttons only for the rows in
// sight, none made again by an update, and every row still reachable.
TEST_F(SourceSelectorDialogTest, AHundredThousandSourcesGetButtonsOnlyWhereTheyShow)
{
    constexpr int kSources = 100'000;
    discover(numberedSources(kSources));
    test::settle();
    // The baseline for the rest of the test: updating, scrolling and searching must leave this
    // count as it is.
    const int made = m_dialog->buttonsCreated();
    EXPECT_LE(made, 40) << "a box " << SourceSelectorDialog::kBoxHeight << " px high shows a few rows";
    ASSERT_FALSE(m_dialog->visibleButtons().empty());
    EXPECT_EQ(m_dialog->visibleButtons().front()->text(), "HOST-0 (Cam)");
    // shownNames() lists the whole ordered list, including rows that have no button at the moment.
    EXPECT_EQ(m_dialog->shownNames().size(), static_cast<std::size_t>(kSources));

    // The next discovery adds one: no button is made or re-laid.
    std::vector<std::string> more = numberedSources(kSources);
    more.push_back("LATE (Cam)");
    discover(more);
    // The same list a second time: an update that changes nothing must not create buttons either.
    discover(more);
    test::settle();
    EXPECT_EQ(m_dialog->buttonsCreated(), made);

    // Scrolled to the end, the same buttons show the last rows.
    QScrollBar* vertical =
        qobject_cast<QAbstractScrollArea*>(m_dialog->sidewaysScrollBar().parentWidget())->verticalScrollBar();
    vertical->setValue(vertical->maximum());
    test::settle();
    EXPECT_EQ(m_dialog->buttonsCreated(), made);
    ASSERT_FALSE(m_dialog->visibleButtons().empty());
    QPushButton* last = m_dialog->visibleButtons().back();
    EXPECT_EQ(last->text(), "LATE (Cam)");
    last->click();
    ASSERT_EQ(m_choices.size(), 1u);
    // The late source is number 100,001, so its zero-based index is exactly kSources. A reused
    // button has to choose by the row it shows now, not by the one it was made for.
    EXPECT_EQ(m_choices[0], std::make_pair(false, std::optional<int>(kSources)));

    // A search orders all of them; the best match shows at the top.
    vertical->setValue(0);
    m_dialog->searchField().setText("late");
    test::settle();
    EXPECT_EQ(m_dialog->visibleButtons().front()->text(), "LATE (Cam)");
    EXPECT_EQ(m_dialog->buttonsCreated(), made);
}

// The rows' pitch as laid out: the distance between neighbouring buttons,
// each button as high as it asks to be under the window's theme.
struct RowPitch {
    int pitch = 0;
    int buttonHeight = 0;
    int wantedHeight = 0;
};

RowPitch rowPitchOf(const SourceSelectorDialog& dialog)
{
    const std::vector<QPushButton*> buttons = dialog.visibleButtons();
    // A pitch needs two neighbours. The zeros returned otherwise fail the caller's check, which
    // expects the wanted height plus 8.
    if (buttons.size() < 2) {
        return {};
    }
    return {buttons[1]->y() - buttons[0]->y(), buttons[0]->height(), buttons[0]->sizeHint().height()};
}

TEST(SourceSelectorRows, KeepOnePitchAtEveryOpeningUnderTheWindowsTheme)
{
    test::widgetApp();
    QWidget window;
    buildAppTheme().applyTo(window);
    window.resize(800, 700);
    window.show();
    const std::vector<std::string> names = {"NV12 1080p30", "I420 1080p25", "Bars 1080p59.94"};
    std::vector<RowPitch> openings;
    // Opens the dialog twice because the first layout under a theme may differ from later ones;
    // both openings are measured and compared.
    for (int opening = 0; opening < 2; ++opening) {
        // The search callback writes into this local by reference, so the dialog is deleted before
        // the round ends.
        std::function<void()> onChange;
        SourceSelectorDialog::Sources sources;
        sources.names = [&names] { return names; };
        sources.search = [&onChange](std::function<void()> change, std::function<void()>) {
            onChange = std::move(change);
        };
        // As the root view opens it: made without a parent, then placed in the window.
        auto* dialog = new SourceSelectorDialog(
            std::move(sources), [](bool, std::optional<int>) {}, [] {});
        // setParent() hides a widget, so show() has to come after it.
        dialog->setParent(&window);
        dialog->show();
        test::settle();
        // Empty until the dialog has begun its search; calling it then would throw.
        ASSERT_TRUE(onChange);
        onChange();
        test::settle();
        openings.push_back(rowPitchOf(*dialog));
        delete dialog;
    }
    for (const RowPitch& row : openings) {
        EXPECT_EQ(row.buttonHeight, row.wantedHeight);
        EXPECT_EQ(row.pitch, row.wantedHeight + 8) << "4 above and 4 below each button";
    }
    EXPECT_EQ(openings[0].pitch, openings[1].pitch);
}

// A discovery can report after the dialog has closed. The test still holds both callbacks, so they
// must not touch the destroyed dialog; getting past the two calls without a crash is the whole
// check.
TEST_F(SourceSelectorDialogTest, LateListsAfterTheDialogIsGoneAreIgnored)
{
    m_dialog.reset();
    m_names = {"Bars 1080p59.94"};
    m_onChange();
    m_done();
    SUCCEED();
}

} // namespace
} // namespace qrw
