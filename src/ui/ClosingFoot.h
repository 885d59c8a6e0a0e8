#pragma once

class QLayout;
class QPushButton;
class QWidget;

namespace quorvel {

// The foot of a small tool window: a sunken line ("Bevel1") and below it, at
// the right, the button "Close" (agbClose) that hides the window.
struct ClosingFoot
{
    QLayout* layout = nullptr; // for the caller to place last in its own layout
    QPushButton* close = nullptr;
};

ClosingFoot makeClosingFoot(QWidget* window);

} // namespace quorvel
