#include "runtime/clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace runtime {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kFramesPerDay = kSecondsPerDay * 60.0;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochFromUnix = -25569;
constexpr std::int64_t kDaysPer400Years = 146097;
// 0000-03-01, the start of the first shifted year, counted from 1970-01-01.
constexpr std::int64_t kShiftedZeroFromUnix = -719468;
constexpr double kMaxDays = 365.2425e6;  // a million years either way

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days before the first of month `m` in a year that starts on March 1
// (m = 0 is March, 11 is February). The month lengths from March on go
// 31 30 31 30 31 and repeat, which 153 days per 5 months captures exactly.
std::int64_t days_before_shifted_month(std::int64_t m) {
    return (153 * m + 2) / 5;
}

// The civil time of `datetime` rounded to a tick (1 / ticks_per_second s).
CivilTime civil_at(double datetime, std::int64_t ticks_per_second) {
    if (!std::isfinite(datetime) || std::fabs(datetime) > kMaxDays) return CivilTime{};
    const std::int64_t ticks_per_day = ticks_per_second * 86400;
    const double whole = std::floor(datetime);
    std::int64_t day_number = static_cast<std::int64_t>(whole);
    std::int64_t ticks = std::llround((datetime - whole) * static_cast<double>(ticks_per_day));
    if (ticks >= ticks_per_day) {  // rounded up into the next day
        ticks -= ticks_per_day;
        ++day_number;
    }

    // Undo days_from_civil: find the 400-year cycle, then the shifted year
    // within it, then the month.
    const std::int64_t from_zero = day_number + kEpochFromUnix - kShiftedZeroFromUnix;
    const std::int64_t cycle = floor_div(from_zero, kDaysPer400Years);
    const std::int64_t day_of_cycle = from_zero - cycle * kDaysPer400Years;  // 0..146096
    auto year_start = [](std::int64_t y) { return y * 365 + y / 4 - y / 100 + y / 400; };
    // A year has at least 365 days, so this guess is never too small.
    std::int64_t year_of_cycle = day_of_cycle / 365;
    while (year_start(year_of_cycle) > day_of_cycle) --year_of_cycle;
    const std::int64_t day_of_year = day_of_cycle - year_start(year_of_cycle);  // 0..365
    const std::int64_t m = (5 * day_of_year + 2) / 153;                         // shifted month
    const int day = static_cast<int>(day_of_year - days_before_shifted_month(m) + 1);
    const int month = static_cast<int>(m < 10 ? m + 3 : m - 9);
    const std::int64_t year = cycle * 400 + year_of_cycle + (month <= 2 ? 1 : 0);

    CivilTime t;
    t.year = static_cast<int>(year);
    t.month = month;
    t.day = day;
    t.hour = static_cast<int>(ticks / (3600 * ticks_per_second));
    t.minute = static_cast<int>(ticks / (60 * ticks_per_second) % 60);
    t.second = static_cast<double>(ticks % (60 * ticks_per_second)) / static_cast<double>(ticks_per_second);
    return t;
}

}  // namespace

bool Clock::leap_year(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int Clock::days_in_month(std::int64_t year, int month) {
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && leap_year(year) ? 29 : kLengths[month - 1];
}

// With the year starting on March 1 the leap day is the last day of the
// year, so every year before it is plain arithmetic: 365 days, plus one
// every 4 years, minus one every 100, plus one every 400.
std::int64_t Clock::days_from_civil(std::int64_t year, int month, int day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t m = month <= 2 ? month + 9 : month - 3;
    const std::int64_t cycle = floor_div(y, 400);
    const std::int64_t year_of_cycle = y - cycle * 400;  // 0..399
    const std::int64_t day_of_year = days_before_shifted_month(m) + day - 1;
    const std::int64_t day_of_cycle = year_of_cycle * 365 + year_of_cycle / 4 - year_of_cycle / 100 + day_of_year;
    return kShiftedZeroFromUnix + cycle * kDaysPer400Years + day_of_cycle;
}

double Clock::from_civil(const CivilTime& t) {
    // Carry months outside 1..12 into the year; days carry by themselves.
    const std::int64_t month0 = t.month - 1;
    const std::int64_t year = t.year + floor_div(month0, 12);
    const int month = static_cast<int>(month0 - floor_div(month0, 12) * 12) + 1;
    const std::int64_t days = days_from_civil(year, month, 1) + (t.day - 1) - kEpochFromUnix;
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second;
    return static_cast<double>(days) + seconds / kSecondsPerDay;
}

CivilTime Clock::to_civil(double datetime) {
    return civil_at(datetime, 1'000'000);
}

std::optional<double> Clock::parse_iso(std::string_view s) {
    if (s.size() != 19) return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != want) return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    const CivilTime t{number(0, 4),  number(5, 2),  number(8, 2),
                      number(11, 2), number(14, 2), static_cast<double>(number(17, 2))};
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    return from_civil(t);
}

std::string Clock::format_iso(double datetime) {
    // Far from the epoch a date-time is only good to some microseconds, so
    // whole seconds are cut from the nearest millisecond, not microsecond.
    const CivilTime t = civil_at(datetime, 1000);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  static_cast<int>(t.second));
    return buf;
}

Clock::Clock() : fixed_(false), start_(std::chrono::steady_clock::now()) {}

Clock::Clock(double fixed_start_datetime)
    : fixed_(true), start_datetime_(fixed_start_datetime), start_(std::chrono::steady_clock::now()) {}

void Clock::advance_frame() {
    ++frames_;
}

double Clock::now() const {
    if (fixed_) return start_datetime_ + static_cast<double>(frames_) / kFramesPerDay;
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(since_1970).count();
    const std::time_t secs = static_cast<std::time_t>(floor_div(us, 1'000'000));
    std::tm local{};
    localtime_r(&secs, &local);
    return from_civil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec + static_cast<double>(us - secs * std::int64_t{1'000'000}) / 1e6});
}

std::int64_t Clock::micros() const {
    // frames * 1e6 / 60 = frames * 50000 / 3, whose fraction is never one half.
    if (fixed_) return (frames_ * 50000 + 1) / 3;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace runtime
