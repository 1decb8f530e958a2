#pragma once

#include "app_style.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace qrw {

// One line of text runs in their own styles, cut at the strip's right edge.
// Drawn as plain text, so names from outside never act as markup. Lets the
// pointer through to the move area behind it.
class TitleStrip : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        TextStyle style;
        bool operator==(const Run&) const = default;
    };

    explicit TitleStrip(QWidget* parent = nullptr);

    void setRuns(std::vector<Run> runs);
    const std::vector<Run>& runs() const { return m_runs; }
    // The runs' texts joined.
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Run> m_runs;
};

} // namespace qrw
