#include "string_similarity.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace qrw {

namespace {

QString withoutBoundarySpace(QString text)
{
    static const QRegularExpression boundarySpace(QStringLiteral("\\s+\\b|\\b\\s"));
    return text.remove(boundarySpace);
}

} // namespace

double stringSimilarity(const QString& a, const QString& b)
{
    const QString first = withoutBoundarySpace(a);
    const QString second = withoutBoundarySpace(b);
    if (first.isEmpty() && second.isEmpty()) {
        return 1.0;
    }
    if (first.isEmpty() || second.isEmpty()) {
        return 0.0;
    }
    if (first == second) {
        return 1.0;
    }
    if (first.size() < 2 || second.size() < 2) {
        return 0.0;
    }
    QHash<QString, int> bigrams;
    for (qsizetype i = 0; i + 1 < first.size(); ++i) {
        ++bigrams[first.mid(i, 2)];
    }
    int intersection = 0;
    for (qsizetype i = 0; i + 1 < second.size(); ++i) {
        auto it = bigrams.find(second.mid(i, 2));
        if (it != bigrams.end() && it.value() > 0) {
            --it.value();
            ++intersection;
        }
    }
    return 2.0 * intersection / static_cast<double>(first.size() + second.size() - 2);
}

int compareBySimilarity(const QString& search, const QString& x, const QString& y)
{
    const QString s = search.toLower();
    const double sy = stringSimilarity(s, y.toLower());
    const double sx = stringSimilarity(s, x.toLower());
    return sy < sx ? -1 : (sy > sx ? 1 : 0);
}

std::vector<std::size_t> similarityOrder(const std::vector<QString>& names, const QString& search)
{
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (search.isEmpty()) {
        return order;
    }
    // Each similarity once, not once a comparison.
    const QString s = search.toLower();
    std::vector<double> similarity;
    similarity.reserve(names.size());
    for (const QString& name : names) {
        similarity.push_back(stringSimilarity(s, name.toLower()));
    }
    std::stable_sort(order.begin(), order.end(),
                     [&similarity](std::size_t x, std::size_t y) { return similarity[x] > similarity[y]; });
    return order;
}

} // namespace qrw
