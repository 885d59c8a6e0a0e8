#pragma once

#include "net/ProxySettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quorvel {

// "Proxy Settings": one HTTP proxy for the requests the program sends itself.
// Created once at start-up, where it loads the stored settings into its
// controls and the process-wide values; every close (the "Close" button, the
// close box, Escape) stores the controls and copies them into those values.
// Controls: cbUseProxy, edServer, edPort, agbClose, inside the panel pnlProxy.
class ProxyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProxyDialog(QWidget* parent = nullptr);

    // What the controls hold now.
    ProxyValues controlValues() const;

public slots:
    // The box enables both fields exactly when it is checked.
    void enableServerFields();
    // Closes unless the box is checked and a field is empty.
    void closeIfComplete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape closes as the close box does.
    void reject() override;

private:
    void buildControls();
    void showStoredProxy();
    void storeProxy();

    QCheckBox* m_useProxy = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
};

} // namespace quorvel
