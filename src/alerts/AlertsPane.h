#pragma once

#include <QWidget>

namespace quorvel {

// The upper half of the main window: the alert list (lvAlerts) with
// "Add new alert" and "Check selected" under it, and the alert editor.
class AlertsPane : public QWidget
{
    Q_OBJECT
public:
    explicit AlertsPane(QWidget* parent = nullptr);
};

} // namespace quorvel
