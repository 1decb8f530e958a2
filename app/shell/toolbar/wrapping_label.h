#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

namespace qrw {

// The lines a plain text takes in that width: broken at word boundaries,
// and inside a word that is wider than the line on its own.
QStringList wrappedLines(const QString& text, const QFont& font, int width);

// A plain-text label that breaks a word too long for its width anywhere,
// so the end of a long token (a format's name after its enum's prefix) is
// shown instead of cut off. The toolkit's label breaks at spaces only. UI thread.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qrw
