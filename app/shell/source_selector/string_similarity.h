#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qrw {

// The Sørensen–Dice coefficient of the character bigrams (UTF-16 code units)
// of the two texts, after white space at word boundaries is removed: 1 for
// equal texts (two empty ones too), 0 when only one is empty or either is
// shorter than two units.
double stringSimilarity(const QString& a, const QString& b);

// Negative when y is less similar to the search text than x, so the most
// similar sorts first; both compared in lower case.
int compareBySimilarity(const QString& search, const QString& x, const QString& y);

// A name as the similarity reads it: lower case, white space at word
// boundaries removed. A list keeps these once per name, not once per search.
QString similarityForm(const QString& text);

// One search text against many names in their similarity form: the bigrams
// of the search are counted once, each name is only scanned.
class SimilarityQuery {
public:
    explicit SimilarityQuery(const QString& search);
    // stringSimilarity of the search (lower case) and the name whose similarity form this is.
    double against(const QString& form) const;

private:
    QString m_form;
    std::vector<std::pair<std::uint32_t, int>> m_bigrams;
};

// The positions of `names` in the order the list shows them: discovery order
// for an empty search, else most similar first (equal ones keep their order).
std::vector<std::size_t> similarityOrder(const std::vector<QString>& names, const QString& search);
// The same, from the names' similarity forms.
std::vector<std::size_t> similarityOrderOfForms(const std::vector<QString>& forms, const QString& search);

} // namespace qrw
