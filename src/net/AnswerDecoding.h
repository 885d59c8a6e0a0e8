#pragma once

#include <QByteArrayView>
#include <QString>

namespace quorvel {

// The text of an answer's body in the encoding it says it is in: a byte
// order mark first, else the charset of its Content-Type, else the encoding
// its XML declaration names, else UTF-8. UTF-8, UTF-16 and the Latin family
// (ISO-8859-1, which answers mean as Windows-1252, US-ASCII) are read as
// such; a charset of any other name is read as UTF-8.
QString decodeAnswer(QByteArrayView body, QByteArrayView contentType);

// The encoding an XML declaration at the start of the body names ("" when
// none), and the charset parameter of a Content-Type ("" when none).
QByteArray xmlDeclaredEncoding(QByteArrayView body);
QByteArray contentTypeCharset(QByteArrayView contentType);

} // namespace quorvel
