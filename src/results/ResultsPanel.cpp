#include "results/ResultsPanel.h"

namespace quorvel {

ResultsPanel::ResultsPanel(QWidget* parent)
    : QWidget(parent)
{
}

void ResultsPanel::ResetResults() {}

void ResultsPanel::LoadResults(const QString&, int, int) {}

void ResultsPanel::showPageTab() {}

} // namespace quorvel
