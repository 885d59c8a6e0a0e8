#pragma once

#include <QUrl>

namespace quorvel {

// Decides each navigation of the results view: the first one after the
// program loads the page shows it; every later one stays out of the view and
// goes to the user's browser, if it is a web address at all.
class NavigationGate
{
public:
    enum class Decision { Show, OpenOutside, Drop };

    // Called just before the program sends the view to the results page.
    void arm() { m_armed = true; }
    Decision decide(const QUrl& target);

private:
    bool m_armed = false;
};

} // namespace quorvel
