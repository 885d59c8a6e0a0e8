#pragma once

#include <QDialog>

namespace quorvel {

// The sound picker: the six alert sounds, "Preview" and "Close". The choice
// is stored at once and restored when the window is created.
class TForm9 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);

public slots:
    // Plays the sound chosen in the list; nothing when none is chosen.
    void Preview();
};

} // namespace quorvel
