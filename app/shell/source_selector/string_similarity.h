#pragma once

#include <QString>

#include <cstddef>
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

// The positions of `names` in the order the list shows them: discovery order
// for an empty search, else most similar first (equal ones keep their order).
std::vector<std::size_t> similarityOrder(const std::vector<QString>& names, const QString& search);

} // namespace qrw
