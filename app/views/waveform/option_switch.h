#pragma once

#include <QAbstractButton>

namespace qrw {

// An on/off switch of an options popup: a rounded track with a round thumb,
// accent-coloured while on. A click toggles it and emits clicked(bool);
// setChecked from the settings emits nothing the popup listens to. UI thread.
class OptionSwitch : public QAbstractButton {
public:
    explicit OptionSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qrw
