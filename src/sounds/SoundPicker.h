#pragma once

#include <QDialog>
#include <functional>

class QComboBox;

namespace quorvel {

// The sound picker: the six alert sounds, "Preview" and "Close". The choice
// is stored at once and restored when the window is created; closing only
// hides the window.
class SoundPicker : public QDialog
{
    Q_OBJECT
public:
    explicit SoundPicker(QWidget* parent = nullptr);

    // What Preview plays through; playWaveResource unless a test swaps it.
    using SoundPlayerFunction = std::function<void(const QString& soundName)>;
    void setSoundPlayer(SoundPlayerFunction player);

    // The sound list (objectName "cbSounds").
    QComboBox* soundList() const { return m_sounds; }

public slots:
    // Plays the sound chosen in the list; nothing when none is chosen.
    void preview();

private:
    void buildControls();
    void restoreChoice();
    void storeChoice(int index);

    QComboBox* m_sounds = nullptr;
    SoundPlayerFunction m_player;
};

} // namespace quorvel
