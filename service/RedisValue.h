#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace quorvel::service {

// One reply of Redis, as read: a bulk or status text, an error, a number,
// nil, or an array of replies.
struct RedisValue
{
    enum class Kind {
        Text,
        Status,
        Error,
        Integer,
        Nil,
        Array,
    };

    Kind kind = Kind::Nil;
    QByteArray text; // Text, Status, Error
    qint64 integer = 0;
    std::vector<RedisValue> elements;

    bool isText() const { return kind == Kind::Text; }
    bool isInteger() const { return kind == Kind::Integer; }
};

} // namespace quorvel::service
