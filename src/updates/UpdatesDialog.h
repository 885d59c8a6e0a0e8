#pragma once

#include "updates/DownloadReporter.h"
#include "updates/UpdateDownload.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QNetworkAccessManager;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QTimer;

namespace quorvel {

// "Check for updates": asks the edition host for the newest version, once
// silently a second after start-up and on "Check now", and downloads,
// verifies and starts its installer. Created once at start-up; closing only
// hides it.
class UpdatesDialog : public QDialog, private DownloadReporter
{
    Q_OBJECT
public:
    explicit UpdatesDialog(QWidget* parent = nullptr);
    ~UpdatesDialog() override;

    // The description box's lines.
    QStringList descriptionLines() const { return m_description; }
    UpdateDownload* currentDownload() const { return m_download; }
    // The key installers' manifests must be signed with: the build's unless
    // set (tests name the development key); empty accepts nothing.
    void setUpdateKey(const QByteArray& publicKey) { m_updateKey = publicKey; }

public slots:
    // "Check for Updates" in the Help menu.
    void showFromMenu();
    // "Check now" and "Download".
    void checkNow();
    void downloadUpdate();
    // "Close", the close box and Escape.
    void reject() override;

signals:
    // The installer runs: the program must end now so it can replace it.
    void programEndRequested();

private:
    void buildControls();
    void showWithoutBlocking();
    void runStartupCheck();
    void runCheck();
    void startDownload();
    // Whether this copy holds the key a download is verified with.
    bool canVerifyUpdates() const;
    void setStatus(const QString& text);
    void setDescription(const QStringList& lines);
    void stopDownloadForGood();

    // DownloadReporter
    void showDownloadProgress(const QString& sizeText, const QString& percentText) override;
    void showDownloadFailed(const QString& status) override;
    void finishDownload(bool succeeded) override;

    QNetworkAccessManager* m_client = nullptr;
    QByteArray m_updateKey;
    QString m_offeredVersion; // of the last check; empty when none was found
    QTimer* m_silentCheck = nullptr;
    QLabel* m_version = nullptr;
    QTextEdit* m_descriptionBox = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_checkNow = nullptr;
    QPushButton* m_downloadButton = nullptr;
    QStatusBar* m_status = nullptr;
    QStringList m_description;
    QPointer<UpdateDownload> m_download;
    bool m_checking = false;
};

} // namespace quorvel
