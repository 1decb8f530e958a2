#pragma once

#include <QLabel>

namespace qrw {

// The application's version at the right of the title bar's middle part.
class VersionLine : public QLabel {
    Q_OBJECT
public:
    explicit VersionLine(QWidget* parent = nullptr);
};

} // namespace qrw
