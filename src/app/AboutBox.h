#pragma once

#include <QDialog>

namespace quorvel {

// The about box: program icon, product name, version, rights, support and
// web address in a framed panel, and "OK", which hides it. Created once at
// start-up. Labels: lbProductName, lbVersion, lbRights, lbSupport, lbLink.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

private:
    void buildControls();
};

} // namespace quorvel
