#pragma once

#include "checking/FoundItems.h"
#include "notices/ForwardDocument.h"
#include "notices/NoticeSettings.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace quorvel {

// One POST of new items to a web address, as its service takes it.
struct ForwardRequest
{
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    // Why the address cannot take this format; the rest is empty then.
    QString problem;
};

// The new items for the service of `format` at `address`:
// - Json: the document of ForwardDocument.h, to the address.
// - Ntfy: {topic, title, message, click, attach, tags} to the server's root,
//   the topic being the address's last path segment.
// - Gotify: {title, message, priority, extras} to the server's /message (the
//   address's own, or one added to it), the click going to the first item.
// - Slack: {text} with &, < and > escaped, so a title never mentions a
//   channel or makes a link.
// - Discord: {content} of at most 2000 characters, markdown characters
//   escaped and mentions off.
// Only http and https addresses; anything else is a problem.
ForwardRequest forwardRequest(ForwardFormat format, const QString& address, const NewItems& found,
                              const PageMaker& pageOf);

} // namespace quorvel
