#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// An element of an XML answer read into memory. Names are kept as written,
// prefix included, so "ns:Item" never passes for "Item".
struct XmlElement
{
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<XmlElement> children;
    // Character data; each run stands after the first `first` children.
    std::vector<std::pair<size_t, QString>> textRuns;

    // All character data inside the element, in document order.
    QString text() const;
    std::optional<QString> attribute(const QString& attributeName) const;
    // The first child of that name, or nothing.
    const XmlElement* child(const QString& childName) const;
};

// What an answer from the network may cost. Beyond these it is refused.
struct XmlLimits
{
    qsizetype maxChars = 4 * 1024 * 1024;
    int maxDepth = 64;
    int maxElements = 100000;
};

// Reads a whole document and returns its root element. Refuses a document
// type declaration (so no entity of its own can expand), and any reader
// error, too large an input or too deep a nesting fails the whole read.
std::optional<XmlElement> parseXmlDocument(const QString& text, QString* error = nullptr, const XmlLimits& limits = {});

} // namespace quorvel
