/*
 * Shows drag and drop feedback through shared flags: an event filter on the stack writes them, and
 * the overlay watches them and animates its opacity and colour towards what they ask for. On a
 * drop the filter passes the URLs to importCubeFiles, which sets the result and later clears both
 * flags. The filter keeps a reference to the flags, so they must outlive it.
 */
#include "cube_drop_overlay.h"

#include "app_style.h"
#include "cube_copy_queue.h"
#include "cube_file_import.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace qrw {

namespace {

const QColor kGrey{0x14, 0x14, 0x14};
const QColor kGreen{0x4C, 0xAF, 0x50};
const QColor kRed{0xF4, 0x43, 0x36};

// The stack's drag and drop events, seen before the stack handles them.
class CubeDropTarget : public QObject {
public:
    // The stack is the QObject parent, so it deletes the filter, and the filter in turn deletes
    // its copy queue.
    CubeDropTarget(StateHolder<CubeDropFlags>& flags, QWidget& stack, std::function<QString()> folder)
        : QObject(&stack), m_flags(flags), m_folder(std::move(folder)), m_copies(new CubeCopyQueue(this))
    {
        stack.setAcceptDrops(true);
        stack.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter: {
            // Any drag: a drop without cube files shows red.
            static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
            CubeDropFlags flags = m_flags.read();
            flags.hovering = true;
            m_flags.replace(flags);
            return true;
        }
        case QEvent::DragMove:
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            // The veil stays for kCubeDropResetMs after the drag has left; with `this` as context,
            // the callback is dropped if the filter is destroyed first.
            QTimer::singleShot(kCubeDropResetMs, this, [this] {
                CubeDropFlags flags = m_flags.read();
                flags.hovering = false;
                m_flags.replace(flags);
            });
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            drop->acceptProposedAction();
            const QList<QUrl> urls = drop->mimeData() != nullptr ? drop->mimeData()->urls() : QList<QUrl>{};
            // The folder is asked for at the drop, not at construction; an empty function means
            // lutFolder().
            importCubeFiles(urls, m_flags, m_folder ? m_folder() : lutFolder(), *m_copies);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    StateHolder<CubeDropFlags>& m_flags;
    std::function<QString()> m_folder;
    CubeCopyQueue* m_copies;
};

} // namespace

// m_color copies m_targetColor, which the class declares first and so initialises first. Both
// start grey, so flags without a drop result start no tint.
CubeDropOverlay::CubeDropOverlay(StateHolder<CubeDropFlags>& flags, QWidget* parent)
    : QWidget(parent),
      m_fade(new QVariantAnimation(this)),
      m_tint(new QVariantAnimation(this)),
      m_targetColor(veilColor(std::nullopt)),
      m_color(m_targetColor)
{
    setObjectName(QStringLiteral("cubeDropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade->setDuration(kFadeMs);
    m_tint->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        // Nothing to composite over the screen while it is clear.
        setVisible(m_opacity > 0.0);
        update();
    });
    connect(m_tint, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_color = value.value<QColor>();
        update();
    });
    hide();
    follow(flags.read());
    m_watch = flags.watch([this](const CubeDropFlags& next) { follow(next); });
}

QColor CubeDropOverlay::veilColor(const std::optional<bool>& dropResult)
{
    const QColor base = !dropResult ? kGrey : (*dropResult ? kGreen : kRed);
    return withOpacity(base, kVeilOpacity);
}

void CubeDropOverlay::follow(const CubeDropFlags& flags)
{
    const double opacity = flags.hovering ? 1.0 : 0.0;
    // Compared with the target, not the current value, so that a repeated flag does not restart a
    // fade under way.
    if (opacity != m_targetOpacity) {
        m_targetOpacity = opacity;
        m_fade->stop();
        // Starts from where the last fade stopped: if the drag ends at opacity 0.4, the veil runs
        // from 0.4 to 0 without a jump.
        m_fade->setStartValue(m_opacity);
        m_fade->setEndValue(opacity);
        m_fade->start();
    }
    const QColor color = veilColor(flags.dropResult);
    if (color != m_targetColor) {
        m_targetColor = color;
        m_tint->stop();
        m_tint->setStartValue(m_color);
        m_tint->setEndValue(color);
        m_tint->start();
    }
}

void CubeDropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Multiplies with the colour's own alpha: at half fade the veil is 0.5 * 0.7 = 0.35 opaque,
    // and the white text 0.5.
    painter.setOpacity(m_opacity);
    painter.fillRect(rect(), m_color);
    painter.setFont(baseTextStyle().withSize(kTextPixelSize).withWeight(QFont::Bold).font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, kText);
}

QWidget* buildCubeDropOverlay(StateHolder<CubeDropFlags>& flags, QWidget* stack, std::function<QString()> folder)
{
    new CubeDropTarget(flags, *stack, std::move(folder));
    return new CubeDropOverlay(flags, stack);
}

} // namespace qrw
