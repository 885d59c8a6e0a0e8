/*
 * Builds the about box and fills in the running program's version. The constructor depends on its
 * order: buildControls creates the named labels, the skin is applied to them, the version text is
 * set, and the size is fixed at the end. Labels are reached later by object name, not through
 * members, so those names are part of how the code works. OK only hides the box, which leaves the
 * same instance ready to be shown again.
 */
#include "app/AboutBox.h"

#include "alerts/LinkLabel.h"
#include "base/ProgramVersion.h"
#include "ui/EditionSkin.h"
#include "ui/WindowSize.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {
constexpr int kClientWidth = 308;
constexpr int kClientHeight = 202;
constexpr int kIconSize = 48;
constexpr qreal kProductNameScale = 1.5;

// Labels made here let the user select their text with the mouse, so the version or support text
// can be copied.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm5"));
    buildControls();
    skinAboutBox(this);
    // Set after the skin call, so the program's own version stands whatever text the label held
    // before. The lookup result is used directly, so buildControls must keep creating a QLabel
    // with this name.
    findChild<QLabel*>(QStringLiteral("lbVersion"))->setText(QStringLiteral("Version ") + kProgramVersion);
    // Comes last, once the version label has its final text.
    fixSizeAtLeast(this, QSize(kClientWidth, kClientHeight));
}

void AboutBox::buildControls()
{
    setWindowTitle(QStringLiteral("About"));
    // This replaces the whole set of window flags, so each wanted one is listed. Changing flags
    // hides a window that is already visible, which is harmless during construction.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlAbout"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("imgProgramIcon"));
    // A picture that is not square keeps its proportions and fills the 48 pixels in one direction
    // only.
    icon->setPixmap(
        QPixmap(kProgramIconPicture).scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setFixedSize(kIconSize, kIconSize);

    auto* product = namedLabel("lbProductName", QStringLiteral("Tallyhawk"), panel);
    QFont large = product->font();
    large.setBold(true);
    // A 9 point font becomes 13.5 points, which is why the fractional size is used.
    large.setPointSizeF(large.pointSizeF() * kProductNameScale);
    product->setFont(large);
    // This text lasts only until the constructor sets the real version.
    auto* version = namedLabel("lbVersion", QStringLiteral("Version 1.0.0"), panel);
    auto* rights = namedLabel("lbRights", QString(), panel);
    rights->setWordWrap(true);
    auto* support = namedLabel("lbSupport", QStringLiteral("For support contact "), panel);
    support->setWordWrap(true);
    // Shows the address only; a click on it does nothing.
    auto* link = new LinkLabel(QString(), panel);
    link->setObjectName(QStringLiteral("lbLink"));
    // Nothing to do with it by keyboard either: Enter goes to OK.
    link->setFocusPolicy(Qt::NoFocus);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(version);
    texts->addSpacing(6);
    texts->addWidget(rights);
    texts->addWidget(support);
    texts->addWidget(link);
    // Takes up the spare height, so the labels stay together at the top beside the icon.
    texts->addStretch(1);
    auto* inside = new QHBoxLayout(panel);
    inside->addWidget(icon, 0, Qt::AlignTop);
    inside->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("agbOK"));
    // Enter presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

} // namespace quorvel
