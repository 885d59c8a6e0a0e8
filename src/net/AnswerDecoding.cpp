/*
 * Finds out which encoding an answer's bytes are in and converts them to text. Two patterns pull
 * an encoding name out of the Content-Type or the start of the body, and decodeAnswer sorts that
 * name: the Latin family goes through a table here, the rest through Qt's decoder. Nothing is kept
 * between calls but the constant patterns and names.
 */
#include "net/AnswerDecoding.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F, where ISO-8859-1
// has control characters no answer means; the five it leaves empty stay as
// they are.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes)
{
    // One byte gives exactly one character, so the text gets its final size at once and the loop
    // fills every slot.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        // A plain char may be signed, and 0x80 would then be negative and miss the range below.
        // Byte 0x80 takes entry 0, U+20AC; 0xE9 lies past the table and stays U+00E9.
        const auto byte = static_cast<unsigned char>(c);
        *out++ = byte >= 0x80 && byte < 0xA0 ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

bool isLatinName(const QByteArray& name)
{
    static const QByteArrayList kLatin{"iso-8859-1",   "iso8859-1", "latin1",   "latin-1", "l1",
                                       "windows-1252", "cp1252",    "us-ascii", "ascii",   "iso_8859-1",
                                       "cp819",        "ibm819",    "x-cp1252"};
    return kLatin.contains(name.toLower());
}

std::optional<QStringConverter::Encoding> unicodeNamed(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    if (lower == "utf-8" || lower == "utf8")
        return QStringConverter::Utf8;
    if (lower == "utf-16le")
        return QStringConverter::Utf16LE;
    // A body with a byte order mark is decoded before its name is looked at, so a bare "utf-16"
    // that gets here is unmarked and read as big-endian.
    if (lower == "utf-16be" || lower == "utf-16")
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString decodeAs(QByteArrayView body, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(body);
    return text;
}

} // namespace

QByteArray xmlDeclaredEncoding(QByteArrayView body)
{
    // The declaration stands first, within its first few dozen bytes.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml\s[^>]*?encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    // Latin-1 turns any byte into a character, so the head can be searched before the encoding is
    // known. The minimum keeps first() within a body shorter than 256 bytes.
    const QString head = QString::fromLatin1(body.first(std::min<qsizetype>(body.size(), 256)));
    const QRegularExpressionMatch match = declaration.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QByteArray contentTypeCharset(QByteArrayView contentType)
{
    static const QRegularExpression charset(QStringLiteral(R"(;\s*charset\s*=\s*"?([A-Za-z0-9._-]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString decodeAnswer(QByteArrayView body, QByteArrayView contentType)
{
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(body))
        return decodeAs(body, *marked);
    QByteArray name = contentTypeCharset(contentType);
    // Only a missing charset leads to the XML declaration. With "charset=koi8-r" the name is not
    // empty, so the declaration is not consulted.
    if (name.isEmpty())
        name = xmlDeclaredEncoding(body);
    if (isLatinName(name))
        return fromWindows1252(body);
    return decodeAs(body, unicodeNamed(name).value_or(QStringConverter::Utf8));
}

} // namespace quorvel
