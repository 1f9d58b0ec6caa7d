#pragma once
// Wall-clock date-times and the microsecond timer. A date-time is a real
// number of days since 1899-12-30 00:00 local time; its fraction is the time
// of day. The fixed clock starts at a given date-time and moves only with
// frames, so that recorded and headless runs see the same dates every time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

struct CivilTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0;
    double second = 0;
};

class Clock {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;

    Clock();                                      // real: the system's local time
    explicit Clock(double fixed_start_datetime);  // fixed: advances only with frames

    void advance_frame();  // one frame later; only the fixed clock shows it
    double now() const;
    std::int64_t micros() const;  // since construction (fixed: frames * 1e6 / 60, rounded)
    bool fixed() const { return fixed_; }

    // Exact for the day part; months and days outside their range carry over
    // (month 13 is January of the next year, day 0 the last of the month before).
    static double from_civil(const CivilTime& t);
    // To the nearest microsecond (near year 9999 a double holds only tens of
    // microseconds). Values that are not finite, or beyond a million years,
    // give the epoch.
    static CivilTime to_civil(double datetime);
    // "YYYY-MM-DDTHH:MM:SS" exactly, with every field in range; else nullopt.
    static std::optional<double> parse_iso(std::string_view s);
    static std::string format_iso(double datetime);  // whole seconds, not rounded up

    // Day count from 1970-01-01 in the proleptic Gregorian calendar.
    static std::int64_t days_from_civil(std::int64_t year, int month, int day);
    static bool leap_year(std::int64_t year);
    static int days_in_month(std::int64_t year, int month);

private:
    bool fixed_;
    double start_datetime_ = 0;
    std::int64_t frames_ = 0;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace runtime
