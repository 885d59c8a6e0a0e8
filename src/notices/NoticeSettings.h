#pragma once

#include <QString>
#include <QTime>

namespace quorvel {

// Where notices are shown.
enum class NoticeTarget {
    OwnWindow = 0, // the program's notice window
    Desktop = 1, // the desktop's notification service
    Both = 2,
};

// What a forward to a web address sends: the service it is posted to.
enum class ForwardFormat {
    Json = 0, // the JSON document of ForwardDocument.h
    Ntfy = 1, // ntfy's JSON publish form, to the server with the topic
    Gotify = 2, // Gotify's /message
    Slack = 3, // a Slack or Mattermost incoming webhook: "text"
    Discord = 4, // a Discord webhook: "content"
};

// The global notice settings of the "Notifications" dialog, with their
// defaults. Stored under "Software\Quorvel\Tallyhawk\Notices"; the forward
// address, which may carry a token, goes to an owner-only file beside the
// settings store instead.
struct NoticeSettings
{
    bool richNotice = true;
    NoticeTarget target = NoticeTarget::OwnWindow;

    bool quietHours = false;
    QTime quietFrom{22, 0};
    QTime quietTo{7, 0};

    bool forwardToAddress = false;
    QString forwardAddress;
    ForwardFormat forwardFormat = ForwardFormat::Json;
    bool forwardToCommand = false;
    QString forwardCommand; // program and arguments, split without a shell
    int forwardTimeLimitSeconds = 10;

    static NoticeSettings load();
    // False when the forward address could not be written owner-only.
    bool save() const;

    bool forwarding() const { return forwardToAddress || forwardToCommand; }
    bool operator==(const NoticeSettings&) const = default;
};

// The file that keeps the forward address, readable by its owner only.
QString forwardAddressFile();

} // namespace quorvel
