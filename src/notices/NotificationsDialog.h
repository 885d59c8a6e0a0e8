#pragma once

#include "notices/NoticeSettings.h"

#include <QDialog>
#include <QList>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace quorvel {

class Forwarder;

// "Notifications" (Program menu): how new items are told, quiet hours and
// forwarding, with "Send a test". OK stores the settings and reports them.
class NotificationsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NotificationsDialog(QWidget* parent = nullptr);

    // Fills the controls from these settings.
    void setSettings(const NoticeSettings& settings);
    // The settings as the controls hold them.
    NoticeSettings settings() const;
    // Stores the settings and reports them.
    void accept() override;

signals:
    void settingsSaved(const NoticeSettings& settings);

private:
    void sendTest();
    void updateEnabled();
    void tellTestResult(const QString& target, const QString& result);

    QCheckBox* m_rich = nullptr;
    QComboBox* m_target = nullptr;
    QCheckBox* m_quiet = nullptr;
    QTimeEdit* m_quietFrom = nullptr;
    QTimeEdit* m_quietTo = nullptr;
    QCheckBox* m_toAddress = nullptr;
    QLineEdit* m_address = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_toCommand = nullptr;
    QLineEdit* m_command = nullptr;
    QSpinBox* m_timeLimit = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_testResult = nullptr;
    Forwarder* m_testForwarder = nullptr;
    // The last test's word per target, in the order shown.
    QList<std::pair<QString, QString>> m_testResults;
};

} // namespace quorvel
