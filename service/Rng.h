#pragma once

#include <QList>
#include <QtGlobal>

namespace quorvel::service {

// A small, fully specified generator (SplitMix64), so a seed gives the same
// marketplace on every platform and compiler; the standard distributions are
// not specified bit for bit.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) { }

    // Mixes several numbers into one seed, for per-listing generators.
    static quint64 mix(quint64 a, quint64 b, quint64 c = 0)
    {
        Rng r(a ^ (b * 0x9E3779B97F4A7C15ULL) ^ (c * 0xC2B2AE3D27D4EB4FULL));
        r.next();
        return r.next();
    }

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n); 0 when n <= 0.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }

    template <typename T>
    const T& pick(const QList<T>& list)
    {
        return list.at(below(int(list.size())));
    }

    // Index chosen with the given weights (all >= 0, at least one > 0).
    int weighted(const QList<int>& weights)
    {
        int total = 0;
        for (const int w : weights)
            total += w;
        int roll = below(total);
        for (int i = 0; i < weights.size(); ++i) {
            if (roll < weights.at(i))
                return i;
            roll -= weights.at(i);
        }
        return int(weights.size()) - 1;
    }

private:
    quint64 m_state;
};

} // namespace quorvel::service
