#pragma once

#include <QMainWindow>

// A small main window laid out like the program's, carrying the object names
// and menu captions the edition skin looks for, in the base look.
class SkinTestWindow : public QMainWindow
{
public:
    SkinTestWindow();

    // Captions of the visible entries of a menu ("-" for a separator); the
    // menu bar itself when menuTitle is empty.
    QStringList visibleEntries(const QString& menuTitle = {}) const;
    // Texts of the visible tabs of a tab widget, in order.
    QStringList visibleTabs(const char* tabWidgetName) const;
};
