#pragma once

#include <QLabel>
#include <QFont>
#include <QStringList>

#include <optional>

namespace qrw {

// The lines a plain text takes in that width: broken at word boundaries,
// and inside a word that is wider than the line on its own.
QStringList wrappedLines(const QString& text, const QFont& font, int width);

// A plain-text label that breaks a word too long for its width anywhere,
// so the end of a long token (a format's name after its enum's prefix) is
// shown instead of cut off. The toolkit's label breaks at spaces only. UI thread.
//
// Only the first kMaxShownCharacters of the text are laid out (then "…"), and
// the height of the last width asked for is kept: the layout asks for it
// again and again, and a text of megabytes would hold the UI thread for good.
//
// Every label that shows text from outside (messages, paths, names, values
// read from a source) is one of these: one token as long as the screen is
// wide breaks instead of widening the window. Horizontal alignment follows
// the label's.
class WrappingLabel : public QLabel {
public:
    static constexpr qsizetype kMaxShownCharacters = 2000;
    // The widest line the size hint asks for, in average characters.
    static constexpr int kHintLineCharacters = 80;

    explicit WrappingLabel(QWidget* parent = nullptr);

    // What is laid out and drawn.
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Height {
        QString text;
        QFont font;
        int width = 0;
        int height = 0;
    };
    mutable std::optional<Height> m_height;
};

} // namespace qrw
