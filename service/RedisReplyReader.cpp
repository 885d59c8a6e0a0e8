#include "RedisReplyReader.h"

#include <hiredis/read.h>
#include <new>

namespace quorvel::service {

namespace {

using Allowance = RedisReplyReader::Allowance;

// The reader builds a reply from its leaves up, handing each value's parent
// in its task; every value is a RedisValue, its children held in the
// parent's elements. Nothing may throw across the C library: a value that
// cannot be made, or that the allowance refuses, is a null, which the
// reader reports as a failure.
RedisValue* placed(const redisReadTask* task, RedisValue::Kind kind, qint64 bytes)
{
    auto* allowance = static_cast<Allowance*>(task->privdata);
    if (allowance->elementsLeft <= 0 || bytes > allowance->bytesLeft)
        return nullptr;
    --allowance->elementsLeft;
    allowance->bytesLeft -= bytes;
    if (task->parent) {
        auto* parent = static_cast<RedisValue*>(task->parent->obj);
        if (task->idx < 0 || size_t(task->idx) >= parent->elements.size())
            return nullptr;
        RedisValue* value = &parent->elements[size_t(task->idx)];
        value->kind = kind;
        return value;
    }
    auto* value = new (std::nothrow) RedisValue;
    if (value)
        value->kind = kind;
    return value;
}

void* createText(const redisReadTask* task, char* text, size_t size)
{
    const RedisValue::Kind kind = task->type == REDIS_REPLY_ERROR    ? RedisValue::Kind::Error
                                  : task->type == REDIS_REPLY_STATUS ? RedisValue::Kind::Status
                                                                     : RedisValue::Kind::Text;
    RedisValue* value = placed(task, kind, qint64(size));
    if (!value)
        return nullptr;
    try {
        value->text = QByteArray(text, qsizetype(size));
    } catch (...) {
        return nullptr;
    }
    return value;
}

void* createArray(const redisReadTask* task, int elements)
{
    auto* allowance = static_cast<Allowance*>(task->privdata);
    // Refused before a single element is made for it.
    if (elements < 0 || elements >= allowance->elementsLeft)
        return nullptr;
    RedisValue* value = placed(task, RedisValue::Kind::Array, 0);
    if (!value)
        return nullptr;
    try {
        value->elements.resize(size_t(elements));
    } catch (...) {
        return nullptr;
    }
    return value;
}

void* createInteger(const redisReadTask* task, long long number)
{
    RedisValue* value = placed(task, RedisValue::Kind::Integer, 0);
    if (value)
        value->integer = number;
    return value;
}

void* createNil(const redisReadTask* task)
{
    return placed(task, RedisValue::Kind::Nil, 0);
}

// Only a whole reply is ever freed by the reader: the values below it live
// inside it.
void freeValue(void* value)
{
    delete static_cast<RedisValue*>(value);
}

redisReplyObjectFunctions kBoundedValues{createText, createArray, createInteger, createNil, freeValue};

} // namespace

RedisReplyReader::RedisReplyReader(qint64 byteCap, qint64 elementCap)
    : m_byteCap(byteCap), m_elementCap(elementCap), m_reader(redisReaderCreateWithFunctions(&kBoundedValues))
{
    if (!m_reader) {
        m_failure = QStringLiteral("out of memory");
        return;
    }
    renew();
    m_reader->privdata = &m_allowance;
}

RedisReplyReader::~RedisReplyReader()
{
    if (m_reader)
        redisReaderFree(m_reader);
}

void RedisReplyReader::renew()
{
    m_allowance = {m_byteCap, m_elementCap};
}

void RedisReplyReader::limitNextReply(qint64 byteCap)
{
    // Between replies the reader has no task under way.
    if (byteCap == m_byteCap || m_reader->ridx != -1)
        return;
    m_byteCap = byteCap;
    renew();
}

void RedisReplyReader::fail(const QString& why)
{
    if (m_failure.isEmpty())
        m_failure = why;
}

bool RedisReplyReader::feed(const char* bytes, qint64 size)
{
    if (!m_failure.isEmpty())
        return false;
    // What waits in the reader's buffer is the reply still to come (whole
    // replies are taken by next() as they complete): it counts against the
    // reply's bytes before any of it is read.
    const qint64 waiting = qint64(m_reader->len - m_reader->pos);
    if (waiting + size > m_allowance.bytesLeft + 64) {
        fail(QStringLiteral("a reply larger than %1 bytes").arg(m_byteCap));
        return false;
    }
    if (redisReaderFeed(m_reader, bytes, size_t(size)) != REDIS_OK) {
        fail(QString::fromLatin1(m_reader->errstr));
        return false;
    }
    return true;
}

std::optional<RedisValue> RedisReplyReader::next()
{
    if (!m_failure.isEmpty())
        return std::nullopt;
    void* raw = nullptr;
    if (redisReaderGetReply(m_reader, &raw) != REDIS_OK) {
        const bool refused = m_reader->err == REDIS_ERR_OOM;
        fail(refused ? QStringLiteral("a reply larger than %1 bytes or %2 values").arg(m_byteCap).arg(m_elementCap)
                     : QString::fromLatin1(m_reader->errstr));
        return std::nullopt;
    }
    if (!raw)
        return std::nullopt;
    std::unique_ptr<RedisValue> reply(static_cast<RedisValue*>(raw));
    renew();
    return std::move(*reply);
}

} // namespace quorvel::service
