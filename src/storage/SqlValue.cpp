/*
 * Turns a statement's values into bound parameters or into text for display. Both number the
 * parameters from 0 by their place in the list and visit the variant to treat each value by its
 * type.
 */
#include "storage/SqlValue.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace quorvel {

namespace {

QString parameterName(size_t i)
{
    // Built once and then shared: index 31 comes from the list, index 32 is put together on the
    // spot as ":S32".
    static const QStringList names = [] {
        QStringList list;
        for (int n = 0; n < 32; ++n)
            list << QStringLiteral(":S") + QString::number(n);
        return list;
    }();
    return i < size_t(names.size()) ? names.at(qsizetype(i)) : QStringLiteral(":S") + QString::number(i);
}

QString valueText(const SqlValue& value)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else
                return QString::number(v);
        },
        value);
}

} // namespace

void bindSqlValues(QSqlQuery& query, const SqlValues& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        std::visit([&](const auto& v) { query.bindValue(parameterName(i), QVariant::fromValue(v)); }, values[i]);
}

QString sqlDisplayText(const QString& statement, const SqlValues& values)
{
    QString text = statement;
    // The index is unsigned, so it is tested before it is lowered: three values give 2, 1, 0, and
    // an empty list ends at once.
    for (size_t i = values.size(); i-- > 0;)
        text.replace(QStringLiteral(":S") + QString::number(i), valueText(values[i]), Qt::CaseInsensitive);
    return text;
}

} // namespace quorvel
