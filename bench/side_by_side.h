#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Two measurements taken alternately, A B A B ..., so that a change in the machine's load hits both alike.
struct SideBySide {
    std::vector<double> a;
    std::vector<double> b;

    static SideBySide run(int rounds, const std::function<double()>& measureA,
                          const std::function<double()>& measureB) {
        SideBySide result;
        for (int i = 0; i < rounds; ++i) {
            result.a.push_back(measureA());
            result.b.push_back(measureB());
        }
        return result;
    }

    // Prints each side's median in milliseconds, then the ratio of A's median to B's.
    void printMedians(const char* nameA, const char* nameB, const char* ratioName) const;

    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
};

// One figure line: "name: value unit".
inline void printFigure(const char* name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

inline void SideBySide::printMedians(const char* nameA, const char* nameB, const char* ratioName) const {
    const double medianA = median(a);
    const double medianB = median(b);
    printFigure(nameA, medianA, "ms");
    printFigure(nameB, medianB, "ms");
    printFigure(ratioName, medianA / medianB, "ratio");
}
