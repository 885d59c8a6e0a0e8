#pragma once

#include <QString>
#include <functional>

namespace quorvel {

// Notices are written in a small markup: <b>, <i>, <br>, <font color=".."
// size=".." face="..">, and links written <ahref="target">text</a> (no
// blank between "a" and "href"); tag and colour names in any letter case.
// This turns it into Qt rich text that shows the same. Everything else is
// shown as text: other tags appear literally, character entities already in
// the text (&lt; &amp; ...) are kept, a bare '&' is shown as '&'. Attribute
// values are quoted and escaped, so no outside text can add markup.
//
// A face the machine does not have is left out (the font system may stand in
// a symbol font for it); faceAvailable answers that, and when it is empty
// every face is kept.
using FontFaceAvailable = std::function<bool(const QString& face)>;
QString noticeMarkupToRichText(const QString& markup, const FontFaceAvailable& faceAvailable = {});

// "#rrggbb" for a colour name of the markup ("clRed", "clred", "clMaroon",
// ... or "#RRGGBB"); empty when the name is unknown.
QString noticeColour(const QString& name);

} // namespace quorvel
