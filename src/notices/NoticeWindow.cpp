/*
 * Shows queued notices one at a time in a small frameless window and hides it once none is left
 * unseen. addNotice() converts the markup, appends the notice and either puts it on view or leaves
 * it waiting; the end of the fade-in starts the hide timer, and its timeout moves on to the next
 * unseen notice or hides the window. The list and the index m_current belong together: code that
 * changes either must bring the text, position label and buttons up to date, which showCurrent()
 * does. Hiding, by whatever route, empties the list.
 */
#include "notices/NoticeWindow.h"

#include "notices/NoticeWindowMarkup.h"
#include "ui/EditionSkin.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

namespace {

// The painted strip and the buttons both follow from this: a button is 18 high, and the header
// layout adds 1 above and 1 below.
constexpr int kHeaderHeight = 20;
constexpr int kGlyphSize = 12;
constexpr int kNoticeTextPixels = 11;
const QColor kBorder(0x80, 0x80, 0x80);
const QColor kHeaderTop(0xE8, 0xE8, 0xE8);
const QColor kHeaderBottom(0xC8, 0xC8, 0xC8);
const QColor kBodyTop(0xFF, 0xFF, 0xFF);
const QColor kBodyBottom(0xEE, 0xEE, 0xEE);

// Rich text gives links the desktop's link colour, made for the desktop's
// background: on this window's fixed light paper they take its own.
QString withOwnLinkColour(const QString& richText)
{
    return QStringLiteral("<style>a { color: %1; }</style>").arg(editionPalette().color(QPalette::Link).name())
           + richText;
}

enum class Glyph { Previous, Next, Delete, Close };

// Small drawn icons, so the window looks the same whatever the style.
QIcon glyphIcon(Glyph glyph)
{
    // The pixmap is enlarged by the screen's ratio and told of it, so the drawing keeps its
    // 12-unit coordinates: at ratio 2 it holds 24 by 24 pixels.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(kGlyphSize, kGlyphSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    const qreal s = kGlyphSize;
    switch (glyph) {
    case Glyph::Previous:
        painter.drawPolygon(QPolygonF({{s * 0.7, s * 0.2}, {s * 0.3, s * 0.5}, {s * 0.7, s * 0.8}}));
        break;
    case Glyph::Next:
        painter.drawPolygon(QPolygonF({{s * 0.3, s * 0.2}, {s * 0.7, s * 0.5}, {s * 0.3, s * 0.8}}));
        break;
    case Glyph::Delete:
        // The brush is taken off so that the bin stays an outline; filled, it would swallow the
        // line inside it, which has the same colour.
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(s * 0.15, s * 0.25), QPointF(s * 0.85, s * 0.25));
        painter.drawLine(QPointF(s * 0.4, s * 0.12), QPointF(s * 0.6, s * 0.12));
        painter.drawRect(QRectF(s * 0.25, s * 0.32, s * 0.5, s * 0.56));
        painter.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.75));
        break;
    case Glyph::Close:
        painter.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
        painter.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// QRect::right() and bottom() name the last pixel inside, hence the + 1. For an area of 1920 x
// 1040 at the origin and a window of 200 x 110, x is 1919 - 200 + 1 = 1720 and y is 1039 - 110 + 1
// = 930.
QPoint noticeWindowPosition(const QRect& available, const QSize& size)
{
    return {available.right() - size.width() + 1, available.bottom() - size.height() + 1};
}

NoticeWindow::NoticeWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AdvAlertWindow1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    // The window paints its own light background, so its texts and links
    // take the fixed colours made for it, never the desktop's: a dark theme
    // would otherwise write light text on light.
    setPalette(editionPalette());

    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &NoticeWindow::timeUp);

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    // The shown time counts from the end of the fade-in: with the default timings a lone notice is
    // up for 400 + 5000 ms.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] { m_hideTimer.start(m_timings.shownMs); });

    // This comes after setPalette(), since the notice label copies the window's palette while it
    // is built. showCurrent() then puts the empty state in place: "0 of 0" with both arrows
    // disabled.
    buildControls();
    showCurrent();
}

QToolButton* NoticeWindow::makeButton(const char* name, const QIcon& icon, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setIcon(icon);
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kHeaderHeight - 2, kHeaderHeight - 2);
    return button;
}

void NoticeWindow::buildControls()
{
    m_previous = makeButton("btnPrevious", glyphIcon(Glyph::Previous), QStringLiteral("Previous"));
    m_next = makeButton("btnNext", glyphIcon(Glyph::Next), QStringLiteral("Next"));
    QToolButton* remove = makeButton("btnDelete", glyphIcon(Glyph::Delete), QStringLiteral("Delete"));
    QToolButton* close = makeButton("btnClose", glyphIcon(Glyph::Close), QStringLiteral("Close"));
    connect(m_previous, &QToolButton::clicked, this, &NoticeWindow::showPrevious);
    connect(m_next, &QToolButton::clicked, this, &NoticeWindow::showNext);
    connect(remove, &QToolButton::clicked, this, &NoticeWindow::deleteCurrent);
    // Hiding is enough here, as hideEvent() discards the notices.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);

    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("lbPosition"));
    QFont small = m_position->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_position->setFont(small);

    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("lbNotice"));
    // Made without a parent: it takes the window's fixed colours itself.
    m_text->setPalette(palette());
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // With external links on, QLabel would open a target itself instead of emitting linkActivated,
    // and anchorClicked would not be reported.
    m_text->setOpenExternalLinks(false);
    m_text->setContentsMargins(6, 2, 6, 4);
    // Small print, so a notice of a few lines fits the small window whole.
    QFont noticeFont = m_text->font();
    noticeFont.setPixelSize(kNoticeTextPixels);
    m_text->setFont(noticeFont);
    connect(m_text, &QLabel::linkActivated, this, &NoticeWindow::anchorClicked);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("saNotice"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_text);
    // QScrollArea::setWidget() turns on the background fill of its widget, so the label's fill is
    // switched off after that call. Otherwise it would cover the gradient drawn by paintEvent().
    scroll->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(2, 1, 2, 1);
    header->setSpacing(0);
    header->addWidget(m_previous);
    header->addWidget(m_position);
    header->addWidget(m_next);
    header->addStretch(1);
    header->addWidget(remove);
    header->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(header);
    // The text takes all the height left over; the box for extras below it takes up none while
    // they are hidden.
    layout->addWidget(scroll, 1);
    m_extraBox = new QVBoxLayout;
    m_extraBox->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_extraBox);
}

void NoticeWindow::setTimings(const NoticeTimings& timings)
{
    m_timings = timings;
}

void NoticeWindow::addNotice(const QString& markup, QWidget* extra, Placement placement)
{
    // Asking the font database takes a while; many notices name the same faces.
    const auto faceAvailable = [this](const QString& face) {
        const auto known = m_faceAvailable.constFind(face);
        if (known != m_faceAvailable.constEnd())
            return *known;
        return *m_faceAvailable.insert(face, QFontDatabase::hasFamily(face));
    };
    // The extra becomes a child of the window and stays hidden until fitToCurrent() finds its
    // notice on view.
    if (extra) {
        extra->setParent(this);
        extra->hide();
        m_extraBox->addWidget(extra);
    }
    m_notices.append({noticeMarkupToRichText(markup, faceAvailable), extra, false});
    // Waiting behind needs a visible window with a notice on view, whose timer will later bring
    // the new one up. Without that the notice is put on view at once.
    const bool behind = placement == Placement::Behind && isVisible() && m_current >= 0;
    if (behind) {
        // Trimming may lower m_current, so the label is written afterwards. showCurrent() is not
        // needed, as the text on view is unchanged, and the new notice at the end of the list is
        // what "Next" leads to.
        dropOldestShown();
        m_position->setText(positionText());
        m_next->setEnabled(true);
        return; // the notice on view keeps its time
    }
    // The index is set before the trimming, so that dropOldestShown() can shift it along with the
    // list.
    m_current = static_cast<int>(m_notices.size()) - 1;
    dropOldestShown();
    showCurrent();
    appear();
}

void NoticeWindow::timeUp()
{
    // The search runs from the oldest, so a notice that was passed over still gets its turn: with
    // A on view, B waiting behind and C then put on view directly, B follows when C's time is up.
    const auto waiting = std::find_if(m_notices.cbegin(), m_notices.cend(), [](const Notice& n) { return !n.shown; });
    if (waiting == m_notices.cend()) {
        hide();
        return;
    }
    m_current = int(waiting - m_notices.cbegin());
    showCurrent();
    m_hideTimer.start(m_timings.shownMs);
}

int NoticeWindow::noticeCount() const
{
    return static_cast<int>(m_notices.size());
}

QString NoticeWindow::positionText() const
{
    // With an empty list m_current is -1, which gives "0 of 0".
    return QString::asprintf("%d of %d", m_current + 1, noticeCount());
}

void NoticeWindow::showPrevious()
{
    if (m_current > 0) {
        --m_current;
        showCurrent();
    }
}

void NoticeWindow::showNext()
{
    if (m_current + 1 < noticeCount()) {
        ++m_current;
        showCurrent();
    }
}

void NoticeWindow::deleteCurrent()
{
    if (m_current < 0 || m_current >= noticeCount())
        return;
    // After the removal the same index names the following notice. Deleting the last of three
    // lowers it from 2 to 1, and deleting the only one gives -1, the mark of an empty list.
    removeNotice(m_current);
    m_current = std::min(m_current, noticeCount() - 1);
    showCurrent();
    if (m_notices.isEmpty())
        hide();
}

// Unseen notices and the one on view are kept, so the list can stay above the cap for a while.
// When a notice put on view makes 101, m_current is 100; if index 0 has been seen it goes, and
// m_current becomes 99 to stay on the same notice.
void NoticeWindow::dropOldestShown()
{
    while (noticeCount() > kMaxNotices) {
        const auto oldest = std::find_if(m_notices.cbegin(), m_notices.cend(), [](const Notice& n) { return n.shown; });
        const int index = int(oldest - m_notices.cbegin());
        if (oldest == m_notices.cend() || index == m_current)
            return;
        removeNotice(index);
        if (index < m_current)
            --m_current;
    }
}

// Leaves m_current alone, so the caller has to adjust it. The extra goes through deleteLater() so
// that it is not destroyed while one of its own events is still being handled.
void NoticeWindow::removeNotice(int index)
{
    if (QWidget* extra = m_notices.at(index).extra)
        extra->deleteLater();
    m_notices.removeAt(index);
}

// Needs a valid m_current, because it is used to look up the notice on view; showCurrent() calls
// this only then. Only that notice's extra is visible, and one that asks for 80 makes the window
// 190 high.
void NoticeWindow::fitToCurrent()
{
    int extraHeight = 0;
    for (const Notice& notice : std::as_const(m_notices)) {
        if (!notice.extra)
            continue;
        const bool current = &notice == &m_notices.at(m_current);
        notice.extra->setVisible(current);
        if (current)
            extraHeight = notice.extra->sizeHint().height();
    }
    const QSize wanted(kWidth, kHeight + extraHeight);
    if (size() == wanted)
        return;
    setFixedSize(wanted);
    // Resizing keeps the top left corner, so a visible window has to be moved to sit in the bottom
    // right corner again. A hidden one gets its place in appear().
    if (isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(noticeWindowPosition(screen->availableGeometry(), size()));
    }
}

void NoticeWindow::showCurrent()
{
    const bool any = m_current >= 0 && m_current < noticeCount();
    if (any) {
        m_text->setText(withOwnLinkColour(m_notices.at(m_current).richText));
        // Paging with the arrows sets this too, so timeUp() does not bring up a notice the user
        // has already paged to, and dropOldestShown() may remove it.
        m_notices[m_current].shown = true;
    } else {
        m_text->clear();
    }
    if (any)
        fitToCurrent();
    else
        setFixedSize(kWidth, kHeight);
    m_position->setText(positionText());
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < noticeCount());
}

void NoticeWindow::appear()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(noticeWindowPosition(screen->availableGeometry(), size()));
    // During a fade-in the timer is left alone, because the end of the fade starts it.
    if (isVisible()) {
        // Already on screen: the new notice gets the full time.
        if (m_fade->state() != QAbstractAnimation::Running)
            m_hideTimer.start(m_timings.shownMs);
        return;
    }
    // The opacity drops to zero before show(), or the window would flash at the opacity of its
    // last appearance.
    setWindowOpacity(0.0);
    show();
    m_fade->stop();
    m_fade->setDuration(m_timings.fadeInMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(kOpacity);
    m_fade->start();
}

// Runs for the Close button as well as for the timeout, so notices still waiting behind are
// discarded too.
void NoticeWindow::hideEvent(QHideEvent* event)
{
    // Both are stopped so that neither a running fade nor a pending timeout acts on the hidden
    // window.
    m_fade->stop();
    m_hideTimer.stop();
    // Every notice has been on view: they are done with.
    for (const Notice& notice : std::as_const(m_notices)) {
        if (notice.extra)
            notice.extra->deleteLater();
    }
    // The list and the index are reset together before showCurrent(), which then clears the text
    // and returns the window to its basic size.
    m_notices.clear();
    m_current = -1;
    showCurrent();
    QWidget::hideEvent(event);
}

void NoticeWindow::enterEvent(QEnterEvent* event)
{
    // Reading or about to click: stay until the pointer leaves.
    m_hideTimer.stop();
    QWidget::enterEvent(event);
}

void NoticeWindow::leaveEvent(QEvent* event)
{
    // The full shown time starts anew, not the remainder. A fade still running starts the timer
    // itself when it ends, and the visibility check keeps a leave event on a hidden window from
    // starting it.
    if (isVisible() && m_fade->state() != QAbstractAnimation::Running)
        m_hideTimer.start(m_timings.shownMs);
    QWidget::leaveEvent(event);
}

void NoticeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The body is filled first over the whole window, the header strip is painted over its top,
    // and the lines come last so that neither fill hides them.
    QLinearGradient body(0, kHeaderHeight, 0, height());
    body.setColorAt(0, kBodyTop);
    body.setColorAt(1, kBodyBottom);
    painter.fillRect(rect(), body);
    QLinearGradient header(0, 0, 0, kHeaderHeight);
    header.setColorAt(0, kHeaderTop);
    header.setColorAt(1, kHeaderBottom);
    painter.fillRect(QRect(0, 0, width(), kHeaderHeight), header);
    painter.setPen(kBorder);
    painter.drawLine(QPointF(0, kHeaderHeight + 0.5), QPointF(width(), kHeaderHeight + 0.5));
    painter.drawRect(frame);
}

} // namespace quorvel
