/*
 * Builds the sound dialog, keeps the chosen list index in the settings and plays the current entry
 * on request. The constructor fills the list before it restores the stored index, which can only
 * be checked against a filled list. From then on a choice by the user is written at once through
 * storeChoice, so there is nothing left to save on closing. Preview hands the entry's display name
 * to a replaceable player function.
 */
#include "sounds/SoundPicker.h"

#include "platform/SettingsStore.h"
#include "sounds/SoundCatalogue.h"
#include "sounds/SoundPlayer.h"
#include "ui/ClosingFoot.h"
#include "ui/EditionSkin.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The stored choice: the list index, under a value name kept for history.
const QString kChoiceValue = QStringLiteral("alerts");
const QString kSpeakerPicture = QStringLiteral(":/pictures/speaker.png");

} // namespace

SoundPicker::SoundPicker(QWidget* parent) : QDialog(parent), m_player(playWaveResource)
{
    setObjectName(QStringLiteral("TForm9"));
    buildControls();
    skinSoundDialog(this);
    // Must follow buildControls, which creates m_sounds and fills it.
    restoreChoice();
}

void SoundPicker::setSoundPlayer(SoundPlayerFunction player)
{
    m_player = std::move(player);
}

void SoundPicker::buildControls()
{
    setWindowTitle(QStringLiteral("Select audio sound"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(323, 168);

    auto* speaker = new QLabel(this);
    speaker->setObjectName(QStringLiteral("imgSpeaker"));
    speaker->setPixmap(QPixmap(kSpeakerPicture));
    speaker->setFixedSize(32, 32);

    auto* explanation = new QLabel(QStringLiteral("Pick an alert from the drop down list. This sound will play if an "
                                                  "alert finds new auction items."),
                                   this);
    explanation->setObjectName(QStringLiteral("lbExplanation"));
    explanation->setWordWrap(true);

    auto* caption = new QLabel(QStringLiteral("Select sound"), this);
    caption->setObjectName(QStringLiteral("lbSelectSound"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    m_sounds = new QComboBox(this);
    m_sounds->setObjectName(QStringLiteral("cbSounds"));
    m_sounds->setEditable(false);
    // Entries are added in catalogue order, so a list index is also a catalogue index; sorting the
    // list would break stored choices.
    for (const SoundEntry& sound : soundCatalogue())
        m_sounds->addItem(sound.displayName);
    // Stays in force when the settings hold no choice yet, so that a first run starts with the
    // first sound.
    m_sounds->setCurrentIndex(0);
    caption->setBuddy(m_sounds);
    // activated comes only from the user's own choice, not from setCurrentIndex, so neither
    // building the list nor restoring the choice writes to the settings.
    connect(m_sounds, &QComboBox::activated, this, &SoundPicker::storeChoice);

    auto* preview = new QPushButton(QStringLiteral("Preview"), this);
    preview->setObjectName(QStringLiteral("agbPreview"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the list would
    // then start the preview.
    preview->setAutoDefault(false);
    connect(preview, &QPushButton::clicked, this, &SoundPicker::preview);

    const ClosingFoot foot = makeClosingFoot(this);
    foot.close->setAutoDefault(false);

    auto* intro = new QHBoxLayout;
    intro->addWidget(speaker, 0, Qt::AlignTop);
    intro->addWidget(explanation, 1);

    auto* choice = new QHBoxLayout;
    choice->addWidget(m_sounds, 1);
    choice->addWidget(preview);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(intro);
    layout->addWidget(caption);
    layout->addLayout(choice);
    layout->addStretch(1);
    layout->addLayout(foot.layout);

    // Subtracting the dialog's own centre gives its top left corner: for 323 x 168 that is 161
    // left of and 83 above the middle of the free screen area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SoundPicker::restoreChoice()
{
    // Only read: a missing key is not created here.
    const SettingsStore store;
    if (!store.keyExists(keys::kProgram))
        return;
    const auto stored = store.readInteger(keys::kProgram, kChoiceValue);
    if (!stored)
        return;
    // An index outside the list leaves nothing chosen, so nothing plays.
    const bool inList = *stored >= 0 && *stored < m_sounds->count();
    // With index -1 the list's current text is empty, which preview() takes as nothing to play.
    // The stored value is left as it is.
    m_sounds->setCurrentIndex(inList ? *stored : -1);
}

void SoundPicker::storeChoice(int index)
{
    SettingsStore().writeInteger(keys::kProgram, kChoiceValue, index);
}

void SoundPicker::preview()
{
    const QString name = m_sounds->currentText();
    // An empty function may have been set as the player, and calling it would throw.
    if (!name.isEmpty() && m_player)
        m_player(name);
}

} // namespace quorvel
