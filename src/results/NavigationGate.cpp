/*
 * Sorts navigations by tests whose order matters: an armed gate shows whatever comes next, even an
 * address that would otherwise be dropped.
 */
#include "results/NavigationGate.h"

#include "results/ResultsText.h"
#include "results/ResultsViewPages.h"

namespace quorvel {

NavigationGate::Decision NavigationGate::decide(const QUrl& target)
{
    if (m_armed) {
        // Arming serves one navigation only.
        m_armed = false;
        return Decision::Show;
    }
    if (m_viewPages && ResultsViewPages::pageNumberOf(target))
        return Decision::Show;
    if (target.scheme() == kWatchScheme && !target.path().isEmpty())
        return Decision::Watch;
    return isWebAddress(target) ? Decision::OpenOutside : Decision::Drop;
}

} // namespace quorvel
