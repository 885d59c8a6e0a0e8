#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// A link of the results page that asks to watch an auction:
// "quorvel-watch:<item id>". Never leaves the program.
inline const QString kWatchScheme = QStringLiteral("quorvel-watch");

// Decides each navigation of the results view: the first one after the
// program loads the page shows it, and so does one to another of the view's
// own pages where those are allowed; every other one stays out of the view
// and goes to the user's browser, if it is a web address at all; a watch
// link is the program's own.
class NavigationGate
{
public:
    enum class Decision { Show, OpenOutside, Watch, Drop };

    // Called just before the program sends the view to the results page.
    void arm() { m_armed = true; }
    // Lets "Previous" and "Next" of the view's pages show in the view.
    void allowViewPages() { m_viewPages = true; }
    Decision decide(const QUrl& target);

private:
    bool m_armed = false;
    bool m_viewPages = false;
};

} // namespace quorvel
