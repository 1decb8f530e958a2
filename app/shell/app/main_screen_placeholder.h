#pragma once

#include <QWidget>

#include <functional>

namespace qrw {

// Stands where the main screen will be: its name and the one action the
// window needs until then, opening the source selector.
class MainScreenPlaceholder : public QWidget {
    Q_OBJECT
public:
    MainScreenPlaceholder(std::function<void()> selectSource, QWidget* parent = nullptr);
};

} // namespace qrw
