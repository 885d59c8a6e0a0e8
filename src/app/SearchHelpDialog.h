#pragma once

#include <QDialog>

namespace quorvel {

// "Search help": the marketplace's keyword syntax as a table (sgSearchHelp),
// which scales and can be read aloud, and "Close", which hides the window.
class SearchHelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SearchHelpDialog(QWidget* parent = nullptr);

private:
    void buildControls();
};

} // namespace quorvel
