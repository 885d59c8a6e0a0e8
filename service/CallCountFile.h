#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace quorvel::service {

// What the instance knew of the day's marketplace calls, kept on disk so a
// restarted instance starts from it and not from nothing: the day and at
// least the calls counted on it. Written whole and renamed into place.
class CallCountFile
{
public:
    struct Known
    {
        QDate day;
        int calls = 0;
    };

    // An empty path keeps nothing.
    explicit CallCountFile(QString path) : m_path(std::move(path)) { }

    std::optional<Known> read() const;
    bool write(const Known& known) const;
    bool isKept() const { return !m_path.isEmpty(); }

private:
    QString m_path;
};

} // namespace quorvel::service
