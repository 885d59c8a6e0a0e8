#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// A link of the results page that asks to watch an auction:
// "quorvel-watch:<item id>". Never leaves the program.
inline const QString kWatchScheme = QStringLiteral("quorvel-watch");

// Decides each navigation of the results view: the first one after the
// program loads the page shows it; every later one stays out of the view and
// goes to the user's browser, if it is a web address at all; a watch link
// is the program's own.
class NavigationGate
{
public:
    enum class Decision { Show, OpenOutside, Watch, Drop };

    // Called just before the program sends the view to the results page.
    void arm() { m_armed = true; }
    Decision decide(const QUrl& target);

private:
    bool m_armed = false;
};

} // namespace quorvel
