#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;

namespace quorvel {

// Shows the bug report for the user to read, copy ("Copy") or save to a
// file ("Save..."). Nothing is sent anywhere.
class BugReportWindow : public QDialog
{
    Q_OBJECT
public:
    explicit BugReportWindow(const QString& report, QWidget* parent = nullptr);

    // Asks where to save; QFileDialog unless a test swaps it. Empty: cancelled.
    using SavePathChooser = std::function<QString(QWidget* parent)>;
    void setSavePathChooser(SavePathChooser chooser) { m_chooseSavePath = std::move(chooser); }

    QString report() const;

public slots:
    void copyReport();
    // Returns whether the report was written.
    bool saveReport();

private:
    QPlainTextEdit* m_report = nullptr;
    SavePathChooser m_chooseSavePath;
};

} // namespace quorvel
