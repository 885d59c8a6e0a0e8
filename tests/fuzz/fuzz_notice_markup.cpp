// Any notice text turns into rich text that holds only the tags the notice
// markup allows, with attribute values that cannot carry markup of their own.
#include "FuzzMain.h"
#include "notices/NoticeWindowMarkup.h"

#include <QRegularExpression>

using namespace quorvel;

namespace {

// Every '<' of the output must open one of these, written exactly so.
bool onlyAllowedTags(const QString& richText)
{
    static const QRegularExpression allowed(
        QStringLiteral(R"(\G<(?:/?b|/?i|br|/font|/a|a href="[^"<>]*"|)"
                       R"(font(?: color="#[0-9a-f]{6}")?(?: size="[+-]?[1-7]")?(?: face="[A-Za-z0-9 _,-]+")?)>)"));
    qsizetype at = 0;
    while ((at = richText.indexOf(QLatin1Char('<'), at)) >= 0) {
        const QRegularExpressionMatch tag = allowed.match(richText, at, QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
        if (!tag.hasMatch())
            return false;
        at = tag.capturedEnd();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString richText = noticeMarkupToRichText(markup);
    if (!onlyAllowedTags(richText))
        fuzz::fail("a tag outside the notice markup came out");
    if (richText.contains(QLatin1Char('>')) && richText.count(QLatin1Char('>')) > richText.count(QLatin1Char('<')))
        fuzz::fail("a bare '>' came out");
    return 0;
}
