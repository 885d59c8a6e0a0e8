/*
 * Builds the POST that a chosen service expects from the new items. forwardRequest() first checks
 * the address, then hands over to the builder for the format; each one wraps forwardText() in its
 * own JSON, while the plain format sends forwardDocument(). Nothing is sent here: an address that
 * cannot be used comes back as a request with only `problem` set, which the caller must test
 * before using the rest.
 */
#include "notices/ForwardRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace quorvel {

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");
// What a Discord message may hold.
constexpr qsizetype kDiscordCap = 2000;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ForwardRequest refused(const QString& problem)
{
    return ForwardRequest{{}, {}, {}, problem};
}

QString titleOf(const NewItems& found)
{
    return QStringLiteral("New items: ") + found.alertName;
}

// The first item's page and picture: what a tap on the phone opens and shows.
QString firstPage(const NewItems& found, const PageMaker& pageOf)
{
    return found.items.isEmpty() ? QString() : pageOf(found.items.first().itemId);
}

QString firstPicture(const NewItems& found)
{
    return found.items.isEmpty() ? QString() : found.items.first().pictureAddress();
}

// Slack reads &, < and > as its own markup (mentions, links).
QString slackEscaped(const QString& text)
{
    // The ampersand goes first; done last, it would escape the entities just made and turn "&lt;"
    // into "&amp;lt;".
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

// Discord reads markdown: a backslash keeps each of its characters plain.
QString discordEscaped(const QString& text)
{
    // The backslash is in the set itself, so one already in a title cannot cancel the escape of
    // the character after it. "*new*" becomes "\*new\*".
    static const QString kMarkdown = QStringLiteral("\\*_~`|>#[]()<");
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (kMarkdown.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

ForwardRequest ntfyRequest(QUrl url, const NewItems& found, const PageMaker& pageOf)
{
    static const QRegularExpression topicName(QStringLiteral("^[-_A-Za-z0-9]{1,64}$"));
    // Empty parts are skipped, so a trailing slash does not hide the topic.
    QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return refused(QStringLiteral("the address names no ntfy topic (such as https://ntfy.sh/your-topic)"));
    const QString topic = segments.takeLast();
    if (!topicName.match(topic).hasMatch())
        return refused(QStringLiteral("the last part of the address is no ntfy topic name"));
    // The topic travels in the body, so it is taken off the path: "/push/alerts" posts to "/push"
    // with the topic "alerts", and "/alerts" posts to "/". The pattern above has made sure that
    // the part removed is a topic name.
    url.setPath(QLatin1Char('/') + segments.join(QLatin1Char('/')));
    QJsonObject message{
        {QStringLiteral("topic"), topic},
        {QStringLiteral("title"), titleOf(found)},
        {QStringLiteral("message"), forwardText(found, pageOf)},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("shopping_cart")}},
    };
    // Link and picture are added only when there is one, so the message carries no empty
    // addresses.
    if (const QString page = firstPage(found, pageOf); !page.isEmpty())
        message.insert(QStringLiteral("click"), page);
    if (const QString picture = firstPicture(found); !picture.isEmpty())
        message.insert(QStringLiteral("attach"), picture);
    return ForwardRequest{url, compact(message), kJson, {}};
}

ForwardRequest gotifyRequest(QUrl url, const NewItems& found, const PageMaker& pageOf)
{
    QString path = url.path();
    // Trailing slashes go first, so "/gotify/" becomes "/gotify/message" without a doubled slash.
    // A path that already ends in "/message" is kept. Only the path is changed, so a token in the
    // query stays.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.endsWith(QLatin1String("/message")))
        url.setPath(path + QStringLiteral("/message"));
    QJsonObject notification;
    if (const QString page = firstPage(found, pageOf); !page.isEmpty())
        notification.insert(QStringLiteral("click"), QJsonObject{{QStringLiteral("url"), page}});
    if (const QString picture = firstPicture(found); !picture.isEmpty())
        notification.insert(QStringLiteral("bigImageUrl"), picture);
    const QJsonObject message{
        {QStringLiteral("title"), titleOf(found)},
        {QStringLiteral("message"), forwardText(found, pageOf)},
        {QStringLiteral("priority"), 5},
        {QStringLiteral("extras"),
         QJsonObject{
             {QStringLiteral("client::display"),
              QJsonObject{{QStringLiteral("contentType"), QStringLiteral("text/plain")}}},
             {QStringLiteral("client::notification"), notification},
         }},
    };
    return ForwardRequest{url, compact(message), kJson, {}};
}

ForwardRequest discordRequest(const QUrl& url, const NewItems& found, const PageMaker& pageOf)
{
    // The escaping reaches names, titles and prices but not the page addresses, which a backslash
    // would break.
    QString content = forwardText(found, pageOf, discordEscaped);
    // Measured after escaping, since the added backslashes count towards the limit. A longer text
    // keeps 1999 characters and gets an ellipsis, 2000 together.
    if (content.size() > kDiscordCap)
        content = content.left(kDiscordCap - 1) + QChar(0x2026);
    // An empty "parse" list tells Discord to resolve no mentions, whatever a title contains.
    const QJsonObject message{
        {QStringLiteral("content"), content},
        {QStringLiteral("allowed_mentions"), QJsonObject{{QStringLiteral("parse"), QJsonArray{}}}},
    };
    return ForwardRequest{url, compact(message), kJson, {}};
}

} // namespace

ForwardRequest forwardRequest(ForwardFormat format, const QString& address, const NewItems& found,
                              const PageMaker& pageOf)
{
    // Surrounding blanks from typing or pasting are dropped; strict mode then rejects malformed
    // addresses instead of repairing them.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return refused(QStringLiteral("not an http or https address"));
    // The plain format leaves the switch and is built by the last return.
    switch (format) {
    case ForwardFormat::Json:
        break;
    case ForwardFormat::Ntfy:
        return ntfyRequest(url, found, pageOf);
    case ForwardFormat::Gotify:
        return gotifyRequest(url, found, pageOf);
    case ForwardFormat::Slack:
        // The finished text is escaped as a whole, page addresses included, because Slack decodes
        // the three entities in links as well.
        return ForwardRequest{
            url, compact(QJsonObject{{QStringLiteral("text"), slackEscaped(forwardText(found, pageOf))}}), kJson, {}};
    case ForwardFormat::Discord:
        return discordRequest(url, found, pageOf);
    }
    return ForwardRequest{url, forwardDocument(found, pageOf), kJson, {}};
}

} // namespace quorvel
