/*
 * Lays out the loading and shutdown screens as a column of centred labels and a progress bar
 * between stretches. Each constructor applies the current UI state once and then registers a
 * callback that applies later ones. The loading screen also switches between a progress and an
 * error look, while the shutdown screen replaces only its status text. The bar widths follow the
 * screen in the resize handlers.
 */
#include "app_style.h"
#include "linear_progress_indicator.h"
#include "loading_screen.h"
#include "logo_art.h"
#include "shutdown_screen.h"
#include "ui_state_notifier.h"
#include "wrapping_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qrw {

namespace {

// The progress bar is a fifth of the screen's width.
constexpr int kProgressWidthDivisor = 5;
constexpr int kShutdownStatusPadding = 8;

// Status texts carry error messages and paths: plain text, centred, broken
// anywhere a line needs it.
QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new WrappingLabel(parent);
    label->setText(text);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Stretches on both sides take the spare width, so the widget keeps its own. The row is created
// without a parent; the layout it is added to takes it over.
QHBoxLayout* centred(QWidget* widget, int margin)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margin, margin, margin, margin);
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

TextStyle statusStyle(bool isError)
{
    TextStyle style = textThin().withSize(LoadingScreen::statusTextSize);
    return isError ? style.withColor(colorRedAccent) : style;
}

} // namespace

LoadingScreen::LoadingScreen(UIStateNotifier& uiState, QWidget* parent)
    : QWidget(parent),
      m_status(plainLabel({}, statusStyle(false), this)),
      m_progress(new LinearProgressIndicator(Qt::white, this))
{
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    auto* logo = new QLabel(this);
    logo->setPixmap(logoArt::logoWhite());
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    column->addWidget(plainLabel(QStringLiteral("by Brellwick"), textThin().withSize(statusTextSize), this));
    column->addWidget(m_status);
    column->addLayout(centred(m_progress, progressSpacing));
    column->addStretch();
    // Shows the present state at once instead of waiting for the watch's callback.
    rebuild(uiState.state());
    m_watch = uiState.watch([this](const UIState& state) { rebuild(state); });
}

void LoadingScreen::rebuild(const UIState& state)
{
    const TextStyle style = statusStyle(state.isStatusError);
    m_status->setText(QString::fromStdString(state.statusText));
    // Font and sheet are set anew each time because the error style differs from the normal one,
    // and a later normal state must undo it.
    m_status->setFont(style.font());
    m_status->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(style.css()));
    // Error text can be selected and copied; ordinary status text cannot.
    m_status->setTextInteractionFlags(state.isStatusError ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                          : Qt::NoTextInteraction);
    // An empty normal status hides the label and frees its space; an error keeps it shown even
    // without text, with the bar hidden.
    m_status->setVisible(!state.statusText.empty() || state.isStatusError);
    m_progress->setVisible(!state.isStatusError);
}

void LoadingScreen::resizeEvent(QResizeEvent*)
{
    // Whole-number division: a screen 1283 wide gives a bar of 256.
    m_progress->setFixedWidth(width() / kProgressWidthDivisor);
}

ShutdownScreen::ShutdownScreen(UIStateNotifier& uiState, QWidget* parent)
    : QWidget(parent),
      m_status(plainLabel({}, textThin().withSize(LoadingScreen::statusTextSize), this)),
      m_progress(new LinearProgressIndicator(Qt::white, this))
{
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(plainLabel(QStringLiteral("Shutting down..."), textThin().withSize(headingSize), this));
    m_status->setContentsMargins(kShutdownStatusPadding, kShutdownStatusPadding, kShutdownStatusPadding,
                                 kShutdownStatusPadding);
    column->addWidget(m_status);
    column->addLayout(centred(m_progress, LoadingScreen::progressSpacing));
    column->addStretch();
    // The label was built empty, so the current status is filled in before watching.
    m_status->setText(QString::fromStdString(uiState.state().statusText));
    m_watch =
        uiState.watch([this](const UIState& state) { m_status->setText(QString::fromStdString(state.statusText)); });
}

void ShutdownScreen::resizeEvent(QResizeEvent*)
{
    m_progress->setFixedWidth(width() / kProgressWidthDivisor);
}

} // namespace qrw
