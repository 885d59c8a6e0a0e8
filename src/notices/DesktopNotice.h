#pragma once

#include <QMetaType>
#include <QString>

namespace quorvel {

// A notice for the desktop's notification service.
struct DesktopNotice
{
    QString summary;
    QString body; // plain text
    qint32 alertId = -1; // the "Open" action opens it; -1: no action
    QString pictureAddress; // the first item's thumbnail; may be empty
    QString fallbackMarkup; // shown in the own window when the service fails; empty: it is there already
};

// The plain text of a notice's markup, for the desktop: line breaks kept,
// tags dropped, character entities read.
QString noticePlainText(const QString& markup);

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::DesktopNotice)
