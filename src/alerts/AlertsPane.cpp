#include "alerts/AlertsPane.h"

namespace quorvel {

AlertsPane::AlertsPane(QWidget* parent)
    : QWidget(parent)
{
}

} // namespace quorvel
