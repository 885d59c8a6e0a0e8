#pragma once

#include "RedisValue.h"

#include <QString>
#include <memory>
#include <optional>

struct redisReader;

namespace quorvel::service {

// hiredis's reply reader, bounded as the bytes arrive: a reply may hold no
// more than `byteCap` bytes in all (its texts and what is still to come of
// it) and no more than `elementCap` values, so a Redis that announces a
// string or an array of gigabytes costs no more than the caps before it is
// refused. After a refusal or a protocol error the reader takes nothing more.
class RedisReplyReader
{
public:
    RedisReplyReader(qint64 byteCap, qint64 elementCap);
    ~RedisReplyReader();
    RedisReplyReader(const RedisReplyReader&) = delete;
    RedisReplyReader& operator=(const RedisReplyReader&) = delete;

    // Takes bytes as they came; false once the stream cannot be read on.
    bool feed(const char* bytes, qint64 size);
    // The next whole reply, if one has come; nothing as well after a failure.
    std::optional<RedisValue> next();
    // The byte cap of the next reply, when none is being read.
    void limitNextReply(qint64 byteCap);
    // Why the stream cannot be read on; empty while it can.
    const QString& failure() const { return m_failure; }

    // What one reply still may take; the reader's callbacks spend it.
    struct Allowance
    {
        qint64 bytesLeft = 0;
        qint64 elementsLeft = 0;
    };

private:
    void fail(const QString& why);
    void renew();

    qint64 m_byteCap;
    qint64 m_elementCap;
    Allowance m_allowance;
    redisReader* m_reader = nullptr;
    QString m_failure;
};

} // namespace quorvel::service
