/*
 * Stores a day and its call count as one line of text; reading accepts exactly two fields, a valid
 * ISO date and a count of zero or more, and reports anything else as nothing known.
 */
#include "CallCountFile.h"

#include <QFile>
#include <QSaveFile>

namespace quorvel::service {

std::optional<CallCountFile::Known> CallCountFile::read() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "YYYY-MM-DD CALLS"
    const QList<QByteArray> parts = file.read(64).trimmed().split(' ');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    const Known known{QDate::fromString(QString::fromLatin1(parts[0]), Qt::ISODate), parts[1].toInt(&ok)};
    if (!ok || !known.day.isValid() || known.calls < 0)
        return std::nullopt;
    return known;
}

bool CallCountFile::write(const Known& known) const
{
    if (m_path.isEmpty())
        return false;
    QSaveFile file(m_path);
    const QByteArray text = known.day.toString(Qt::ISODate).toLatin1() + ' ' + QByteArray::number(known.calls) + '\n';
    // The old file stays in place until commit() succeeds, so a failed open or a short write
    // returns false and loses nothing.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

} // namespace quorvel::service
