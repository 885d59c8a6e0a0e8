#pragma once

#include <QProxyStyle>

namespace quorvel {

// The desktop's own style with a focus frame that can be seen. Some styles
// show the keyboard focus of labels, check boxes and style-sheet buttons only
// as a faint tint; this one draws it as a solid line in the text colour, which
// stands out from the background as the text itself does.
class FocusFrameStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Puts the program's style in place over the style the application chose.
// Call once the application object exists.
void installProgramStyle();

} // namespace quorvel
