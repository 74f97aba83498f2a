#ifndef KORVEL_TESTING_STOPWATCH_H
#define KORVEL_TESTING_STOPWATCH_H

#include <chrono>

// Seconds since construction, for the figures tests print.
class Stopwatch
{
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

#endif
