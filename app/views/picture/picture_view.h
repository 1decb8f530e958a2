#pragma once

#include "mask_editor.h"
#include "state_holder.h"

#include <QWidget>

namespace qrw {

class FalseColorLegend;
class PictureStack;

// The live picture as large as the space allows, with the still overlay,
// checkerboard, colour filter, false colour, mask editor and divider handle
// over it, and the false-colour legend's place on its left. Shows the
// picture only once the textures are initialised. Shortly after it is first
// shown it stores the mask's start rectangle (not sent to the capture side).
// UI thread only.
class PictureView : public QWidget {
public:
    // The centre third of a 1920 x 1080 frame.
    static constexpr MaskState::Rect kStartMask{640, 360, 1280, 720};
    static constexpr int kStartMaskDelayMs = 50;

    // Mask drags go to `broadcast`; to the running capture workers when empty.
    explicit PictureView(MaskEditor::MaskBroadcast broadcast = {}, QWidget* parent = nullptr);

    PictureStack* stack() const { return m_stack; }
    FalseColorLegend* legend() const { return m_legend; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void attachTextures(bool initialized);

    FalseColorLegend* m_legend;
    PictureStack* m_stack;
    StateWatch m_uiWatch;
    bool m_texturesShown = false;
    bool m_started = false;
};

} // namespace qrw
