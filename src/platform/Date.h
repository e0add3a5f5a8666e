// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QDateTime>
#include <cmath>
#include <compare>

namespace tesserine {

// A point in time as seconds since 2001-01-01 00:00:00 UTC. The board document stores dates in
// this form, so keeping the double avoids losing sub-millisecond precision on a load/save cycle.
struct Date {
    static constexpr double referenceUnixSeconds = 978307200.0;

    double secondsSinceReference = 0.0;

    static Date fromUnixSeconds(double unixSeconds) { return Date{unixSeconds - referenceUnixSeconds}; }
    static Date fromDateTime(const QDateTime &dateTime)
    {
        return fromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
    }

    double unixSeconds() const { return secondsSinceReference + referenceUnixSeconds; }
    QDateTime toDateTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(std::llround(unixSeconds() * 1000.0), Qt::UTC);
    }

    // Seconds from other to this.
    double operator-(const Date &other) const { return secondsSinceReference - other.secondsSinceReference; }
    Date operator+(double seconds) const { return Date{secondsSinceReference + seconds}; }

    auto operator<=>(const Date &) const = default;
};

} // namespace tesserine
