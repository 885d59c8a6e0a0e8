/*
 * Reads XML text into a tree of XmlElement values and answers lookups on that tree.
 * parseXmlDocument pulls events from the reader and keeps a stack of open elements, so each start,
 * text or end event acts on the innermost one, and the limits are checked while the tree grows.
 * Text is stored as runs tagged with the number of children before them, from which text()
 * restores document order. A failed read returns no partial tree, only the reason.
 */
#include "checking/ResponseXml.h"

#include <QXmlStreamReader>

namespace quorvel {

namespace {

constexpr int kEntityExpansionLimit = 64;

std::optional<XmlElement> failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// Weaves runs and children together by position. For <a>x<b>y</b>z</a> the runs of a are (0, "x")
// and (1, "z"): x comes first, then child b because one child stands before z, then z, giving
// "xyz".
void appendText(const XmlElement& element, QString& out)
{
    size_t nextChild = 0;
    for (const auto& [first, run] : element.textRuns) {
        for (; nextChild < first && nextChild < element.children.size(); ++nextChild)
            appendText(element.children[nextChild], out);
        out += run;
    }
    // Children after the last run have no run to bring them in, so they are added here.
    for (; nextChild < element.children.size(); ++nextChild)
        appendText(element.children[nextChild], out);
}

} // namespace

QString XmlElement::text() const
{
    QString out;
    appendText(*this, out);
    return out;
}

std::optional<QString> XmlElement::attribute(const QString& attributeName) const
{
    for (const auto& [attrName, value] : attributes) {
        if (attrName == attributeName)
            return value;
    }
    return std::nullopt;
}

const XmlElement* XmlElement::child(const QString& childName) const
{
    for (const XmlElement& c : children) {
        if (c.name == childName)
            return &c;
    }
    return nullptr;
}

std::optional<XmlElement> parseXmlDocument(const QString& text, QString* error, const XmlLimits& limits)
{
    if (text.size() > limits.maxChars)
        return failed(error, QStringLiteral("Answer larger than %1 characters").arg(limits.maxChars));

    QXmlStreamReader reader(text);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    std::optional<XmlElement> root;
    // The open elements; each lies in the children of the one before, which
    // only grow at their end while it is open, so the pointers stay valid.
    std::vector<XmlElement*> open;
    int elements = 0;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return failed(error, QStringLiteral("Document type declarations are refused"));
        case QXmlStreamReader::EntityReference:
            return failed(error, QStringLiteral("Unresolved entity reference"));
        case QXmlStreamReader::StartElement: {
            // The depth test runs before the push: with a limit of 64, an element inside 64 open
            // ones is refused.
            if (int(open.size()) >= limits.maxDepth || ++elements > limits.maxElements)
                return failed(error, QStringLiteral("Answer nested too deep or too many elements"));
            XmlElement element;
            element.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                element.attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            if (open.empty()) {
                root = std::move(element);
                open.push_back(&*root);
            } else {
                open.back()->children.push_back(std::move(element));
                open.push_back(&open.back()->children.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        // One stretch of text may arrive as several events; they become neighbouring runs with the
        // same child count and read back in order.
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back()->textRuns.emplace_back(open.back()->children.size(), reader.text().toString());
            break;
        default:
            break;
        }
    }
    // The loop also ends on a reader error, when root may already hold half a document, so this
    // test must come before root is returned.
    if (reader.hasError())
        return failed(error, reader.errorString());
    if (!root)
        return failed(error, QStringLiteral("No root element"));
    return root;
}

} // namespace quorvel
