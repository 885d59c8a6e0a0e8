/*
 * Shows a finished report in a read-only text box and lets the user copy it or write it to a file.
 * The constructor builds the widgets and connects the buttons; after that the text box is the sole
 * holder of the report, and copying and saving both read it back through report(). The save path
 * comes from a replaceable function, so saving does not depend on a file dialog.
 */
#include "bugreport/BugReportWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace quorvel {

namespace {
constexpr int kWidth = 720;
constexpr int kHeight = 520;

QString askSavePath(QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save bug report"),
                                        QDir::home().filePath(QStringLiteral("quorvel-bug-report.txt")),
                                        QStringLiteral("Text files (*.txt);;All files (*)"));
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* result = new QPushButton(caption, parent);
    result->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    result->setAutoDefault(false);
    return result;
}
} // namespace

BugReportWindow::BugReportWindow(const QString& report, QWidget* parent)
    : QDialog(parent), m_chooseSavePath(askSavePath)
{
    setObjectName(QStringLiteral("BugReportWindow"));
    setWindowTitle(QStringLiteral("Bug report"));
    resize(kWidth, kHeight);

    auto* intro = new QLabel(
        QStringLiteral("This report stays on your computer. Read it, then copy it or save it to a file "
                       "and send it to support with a few words on what went wrong."),
        this);
    intro->setObjectName(QStringLiteral("lbIntro"));
    intro->setWordWrap(true);

    m_report = new QPlainTextEdit(report, this);
    m_report->setObjectName(QStringLiteral("edReport"));
    m_report->setReadOnly(true);
    // Long log lines scroll sideways instead of wrapping, so a line on screen is a line of the
    // report.
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* copy = button("agbCopy", QStringLiteral("Copy"), this);
    auto* save = button("agbSave", QStringLiteral("Save..."), this);
    auto* close = button("agbClose", QStringLiteral("Close"), this);
    connect(copy, &QPushButton::clicked, this, &BugReportWindow::copyReport);
    connect(save, &QPushButton::clicked, this, &BugReportWindow::saveReport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_report, 1);
    layout->addLayout(buttons);
}

QString BugReportWindow::report() const
{
    return m_report->toPlainText();
}

void BugReportWindow::copyReport()
{
    QApplication::clipboard()->setText(report());
}

bool BugReportWindow::saveReport()
{
    const QString path = m_chooseSavePath(this);
    // Cancelling counts as not written, but it is no error and shows no message.
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    const QByteArray text = report().toUtf8();
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an existing file as it was. The length is compared in UTF-8 bytes, which can be more than
    // the number of characters.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    QMessageBox::critical(this, windowTitle(),
                          QStringLiteral("The report could not be saved to %1:\n%2").arg(path, file.errorString()));
    return false;
}

} // namespace quorvel
