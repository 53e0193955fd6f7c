#pragma once

#include <cmath>
#include <span>

namespace tessarind::testing {

// The regularized upper incomplete gamma function Q(a, x), by its series below a + 1 and
// by its continued fraction above (the usual pair; each converges fast where it is used).
inline double upperIncompleteGamma(double a, double x) {
    if (x <= 0.0)
        return 1.0;
    const double logPrefix = a * std::log(x) - x - std::lgamma(a);
    if (x < a + 1.0) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < 1000 && std::fabs(term) > std::fabs(sum) * 1e-15; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return 1.0 - sum * std::exp(logPrefix);
    }
    // Lentz's method for the continued fraction.
    constexpr double kTiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int n = 1; n < 1000; ++n) {
        const double an = -n * (n - a);
        b += 2.0;
        d = an * d + b;
        d = std::fabs(d) < kTiny ? kTiny : d;
        c = b + an / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-15)
            break;
    }
    return h * std::exp(logPrefix);
}

// The chance that a chi-square statistic with this many degrees of freedom is at least
// `statistic`: the p-value of the test.
inline double chiSquarePValue(double statistic, int degreesOfFreedom) {
    return upperIncompleteGamma(degreesOfFreedom / 2.0, statistic / 2.0);
}

// Pearson's statistic of observed counts against expected ones.
inline double chiSquareStatistic(std::span<const double> observed,
                                 std::span<const double> expected) {
    double statistic = 0.0;
    for (std::size_t i = 0; i < observed.size(); ++i) {
        const double difference = observed[i] - expected[i];
        statistic += difference * difference / expected[i];
    }
    return statistic;
}

} // namespace tessarind::testing
