#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// One category element of a test feed: its child elements in order, as
// (name, text) pairs, so a test can leave one out or misspell it.
using FeedElement = QList<QPair<QString, QString>>;

// A full element with the twelve children; parent == id makes it top level.
FeedElement category(const QString& id, const QString& parentId, const QString& name);

// A feed document: root with four children before the list and one after,
// as the service writes it.
QByteArray feedXml(const QList<FeedElement>& categories);

// A tree of `count` categories: ten top-level ones, the rest below them.
QList<FeedElement> generatedCategories(int count);

// A ZIP archive of the given entries (name, contents). symlinkNames are
// stored with the link file type.
QByteArray zipArchive(const QList<QPair<QString, QByteArray>>& entries, const QStringList& symlinkNames = {});

// The archive with its directory claiming that every entry expands to
// `bytes`, as the directory of a feed that large says.
QByteArray claimingFeedBytes(QByteArray archive, quint32 bytes);

bool writeFile(const QString& path, const QByteArray& contents);
QByteArray readFile(const QString& path);

} // namespace quorvel::test
