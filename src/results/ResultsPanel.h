#pragma once

#include <QWidget>

namespace quorvel {

// The lower half of the main window: the results header (HTMLabel1,
// HTMLabel2) and the tabs " Table View " (sgResults) and
// " Text + Image View " (WebBrowser1) showing the open alert's results.
class ResultsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ResultsPanel(QWidget* parent = nullptr);

    // Empties the grid and its header.
    void ResetResults();
    // Shows the results of alert alertId. searchType and timeWindow are the
    // editor's current list positions (cbSearchType, cbStartedWithin).
    void LoadResults(const QString& alertId, int searchType, int timeWindow);
    // Brings " Text + Image View " to the front.
    void showPageTab();
};

} // namespace quorvel
