/*
 * Sets up a plain dialog with an object name; Preview is empty.
 */
#include "sounds/dlgAudioTrack.h"

namespace quorvel {

TForm9::TForm9(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm9"));
}

void TForm9::Preview() {}

} // namespace quorvel
