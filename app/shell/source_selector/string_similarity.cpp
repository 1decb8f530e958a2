/*
 * Ranks names by how much they resemble a search text. Texts lose the white space at their word
 * boundaries, then the pairs of adjacent characters they share are counted and set against the
 * number of pairs in both. For a list, one SimilarityQuery keeps the counted pairs of the search
 * and scores each form, and the positions are then sorted by those stored scores.
 */
#include "string_similarity.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace qrw {

namespace {

QString withoutBoundarySpace(QString text)
{
    // Built once and shared by later calls. The first branch takes the white space before a word,
    // the second one white space character after a word, so "cam - 1" becomes "cam-1".
    static const QRegularExpression boundarySpace(QStringLiteral("\\s+\\b|\\b\\s"));
    return text.remove(boundarySpace);
}

std::uint32_t bigramAt(const QString& text, qsizetype i)
{
    // The first unit goes into the upper 16 bits, so a pair compares as one number: "ab" gives
    // 0x00610062. The caller keeps i + 1 inside the text.
    return static_cast<std::uint32_t>(text[i].unicode()) << 16 | text[i + 1].unicode();
}

// The similarity of two texts already without their boundary space.
double formSimilarity(const QString& first, const std::vector<std::pair<std::uint32_t, int>>& firstBigrams,
                      const QString& second)
{
    if (first.isEmpty() && second.isEmpty()) {
        return 1.0;
    }
    if (first.isEmpty() || second.isEmpty()) {
        return 0.0;
    }
    if (first == second) {
        return 1.0;
    }
    // A single unit forms no bigram. Past this check the divisor below is at least 2.
    if (first.size() < 2 || second.size() < 2) {
        return 0.0;
    }
    // Each bigram of the first text matches at most as often as it occurs there.
    std::vector<std::pair<std::uint32_t, int>> left = firstBigrams;
    int intersection = 0;
    for (qsizetype i = 0; i + 1 < second.size(); ++i) {
        const std::uint32_t bigram = bigramAt(second, i);
        for (auto& [value, count] : left) {
            if (value == bigram) {
                if (count > 0) {
                    --count;
                    ++intersection;
                }
                // countedBigrams lists each value once, so the scan can stop here even when the
                // count is used up.
                break;
            }
        }
    }
    // The sizes less 2 are the bigram counts of both texts added up. "night" and "nacht" share
    // only "ht", which gives 2 * 1 / (5 + 5 - 2) = 0.25.
    return 2.0 * intersection / static_cast<double>(first.size() + second.size() - 2);
}

std::vector<std::pair<std::uint32_t, int>> countedBigrams(const QString& text)
{
    std::vector<std::pair<std::uint32_t, int>> bigrams;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const std::uint32_t bigram = bigramAt(text, i);
        const auto it =
            std::find_if(bigrams.begin(), bigrams.end(), [bigram](const auto& entry) { return entry.first == bigram; });
        if (it == bigrams.end()) {
            bigrams.emplace_back(bigram, 1);
        } else {
            ++it->second;
        }
    }
    return bigrams;
}

} // namespace

double stringSimilarity(const QString& a, const QString& b)
{
    const QString first = withoutBoundarySpace(a);
    return formSimilarity(first, countedBigrams(first), withoutBoundarySpace(b));
}

int compareBySimilarity(const QString& search, const QString& x, const QString& y)
{
    const QString s = search.toLower();
    const double sy = stringSimilarity(s, y.toLower());
    const double sx = stringSimilarity(s, x.toLower());
    return sy < sx ? -1 : (sy > sx ? 1 : 0);
}

QString similarityForm(const QString& text)
{
    return withoutBoundarySpace(text.toLower());
}

// The bigrams are counted from m_form, so m_form must stay declared before m_bigrams.
SimilarityQuery::SimilarityQuery(const QString& search)
    : m_form(similarityForm(search)), m_bigrams(countedBigrams(m_form))
{}

double SimilarityQuery::against(const QString& form) const
{
    return formSimilarity(m_form, m_bigrams, form);
}

std::vector<std::size_t> similarityOrderOfForms(const std::vector<QString>& forms, const QString& search)
{
    std::vector<std::size_t> order(forms.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (search.isEmpty()) {
        return order;
    }
    // Each similarity once, not once a comparison.
    const SimilarityQuery query(search);
    std::vector<double> similarity;
    similarity.reserve(forms.size());
    for (const QString& form : forms) {
        similarity.push_back(query.against(form));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&similarity](std::size_t x, std::size_t y) { return similarity[x] > similarity[y]; });
    return order;
}

std::vector<std::size_t> similarityOrder(const std::vector<QString>& names, const QString& search)
{
    if (search.isEmpty()) {
        // For an empty search only the number of forms matters, so blank ones stand in and no name
        // is converted.
        return similarityOrderOfForms(std::vector<QString>(names.size()), search);
    }
    std::vector<QString> forms;
    forms.reserve(names.size());
    for (const QString& name : names) {
        forms.push_back(similarityForm(name));
    }
    return similarityOrderOfForms(forms, search);
}

} // namespace qrw
