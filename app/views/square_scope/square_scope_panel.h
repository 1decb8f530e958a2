#pragma once

#include "option_dropdown.h"
#include "scope_kinds.h"
#include "state_holder.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace qrw {

class ScaledCanvas;
class SquareScopeCanvas;
class VectorscopeOptionsButton;

// Where a pick of the square scope's kind goes: broadcastSquareScopeType to
// the application's NDI service unless a test gives its own.
using SquareScopeSender = std::function<void(SquareScopeTypes kind)>;
SquareScopeSender defaultSquareScopeSender();

// The square scope's header: the kind dropdown in the middle and, while the
// vectorscope shows, its options button at the right end (an empty space of
// the same flex otherwise, so the dropdown stays centred). A pick stores the
// kind (which saves the file) and only then sends it to the video worker.
// It takes the width its cell gives and never asks for more: in a cell
// narrower than its full size it is drawn smaller, text, button and height
// alike, so that the dropdown with room for the button on both sides fits.
// UI thread.
class SquareScopeHeader : public QWidget {
public:
    static constexpr int height = 30;
    static constexpr int itemTextSize = 15;

    explicit SquareScopeHeader(SquareScopeSender send, QWidget* parent = nullptr);

    // What a pick in the dropdown does; none counts as the vectorscope.
    void pick(std::optional<SquareScopeTypes> kind);
    // 1 at full size; below 1 in a cell narrower than that.
    double scale() const { return m_scale; }

    OptionDropdown<SquareScopeTypes>& dropdown() { return *m_dropdown; }
    // Null while the kind is not the vectorscope.
    VectorscopeOptionsButton* optionsButton() const { return m_options; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showKind(SquareScopeTypes kind);
    void setScale(double scale);
    void fitTo(int width);
    // The width the dropdown and a button on each side of it take at the current scale.
    int neededWidth() const;

    SquareScopeSender m_send;
    double m_scale = 1.0;
    int m_fittedWidth = -1;
    // The shared dropdown's own style sheet, before the header restyles it.
    QString m_baseSheet;
    OptionDropdown<SquareScopeTypes>* m_dropdown;
    QWidget* m_right;
    VectorscopeOptionsButton* m_options = nullptr;
    StateWatch m_watch;
};

// The main screen's square scope: the header over a body whose 276 x 276
// canvas is scaled to fit the square left below it, showing the view of the
// stored kind; framed by ScopeFrame. A change of kind replaces the view.
// UI thread.
class SquareScopePanel : public QWidget {
public:
    explicit SquareScopePanel(QWidget* parent = nullptr, SquareScopeSender send = {});

    SquareScopeHeader& header() const { return *m_header; }
    ScaledCanvas& body() const { return *m_body; }
    // The view of the stored kind.
    SquareScopeCanvas& view() const { return *m_view; }
    SquareScopeTypes kind() const { return m_kind; }

private:
    void showKind(SquareScopeTypes kind);
    void place(double scale, const QRect& area);

    SquareScopeHeader* m_header;
    ScaledCanvas* m_body;
    SquareScopeCanvas* m_view = nullptr;
    SquareScopeTypes m_kind = SquareScopeTypes::vector;
    StateWatch m_watch;
};

} // namespace qrw
