#include "notices/RecentNoticesWindow.h"

#include "notices/NoticeWindowMarkup.h"
#include "notices/RecentNotices.h"
#include "ui/EditionSkin.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quorvel {

RecentNoticesWindow::RecentNoticesWindow(const RecentNotices& notices, QWidget* parent)
    : QDialog(parent), m_notices(notices)
{
    setObjectName(QStringLiteral("dlgRecentNotices"));
    setWindowTitle(QStringLiteral("Recent notices"));
    resize(420, 480);

    m_view = new QTextBrowser;
    m_view->setObjectName(QStringLiteral("tbRecentNotices"));
    // Links name alerts, not pages: the program follows them itself.
    m_view->setOpenLinks(false);
    // Notices carry colours of their own (black, maroon) made for a light
    // page: the page stays light with dark text on every desktop.
    m_view->setPalette(editionPalette());
    // Rich text would give links the desktop's link colour.
    m_view->document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(editionPalette().color(QPalette::Link).name()));
    connect(m_view, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& target) { emit anchorClicked(target.toString()); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addWidget(buttons);

    connect(&m_notices, &RecentNotices::changed, this, [this] {
        if (isVisible())
            refill();
    });
    refill();
}

void RecentNoticesWindow::showEvent(QShowEvent* event)
{
    refill();
    QDialog::showEvent(event);
}

void RecentNoticesWindow::refill()
{
    if (m_notices.entries().isEmpty()) {
        m_view->setHtml(QStringLiteral("<p>No notices yet in this run.</p>"));
        return;
    }
    QString html;
    const QLocale locale;
    // A face the machine lacks is left out, as in the notice window: the font
    // system may put a symbol font in its place.
    const auto faceAvailable = [](const QString& face) { return QFontDatabase::hasFamily(face); };
    const auto& entries = m_notices.entries();
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        html += QStringLiteral("<p><span style=\"color:#606060\">%1</span><br>%2</p><hr>")
                    .arg(locale.toString(entry->at, QLocale::ShortFormat).toHtmlEscaped(),
                         noticeMarkupToRichText(entry->markup, faceAvailable));
    }
    m_view->setHtml(html);
}

} // namespace quorvel
