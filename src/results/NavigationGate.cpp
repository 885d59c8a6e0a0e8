#include "results/NavigationGate.h"

#include "results/ResultsText.h"

namespace quorvel {

NavigationGate::Decision NavigationGate::decide(const QUrl& target)
{
    if (m_armed) {
        m_armed = false;
        return Decision::Show;
    }
    if (target.scheme() == kWatchScheme && !target.path().isEmpty())
        return Decision::Watch;
    return isWebAddress(target) ? Decision::OpenOutside : Decision::Drop;
}

} // namespace quorvel
