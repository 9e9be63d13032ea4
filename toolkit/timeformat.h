#pragma once

#include <QString>
#include <QTime>

// The user's long time format, as the clock shows it: the hour (with a
// leading zero or not; 0..23, or 12, 1..11 on a 12-hour clock), the
// separator, two-digit minutes, the separator, two-digit seconds, and on a
// 12-hour clock the morning or afternoon designator after the time or
// before it, one blank between.
struct TimeFormat
{
    bool leadingZero = false;
    bool twelveHour = false;
    QString separator = QStringLiteral(":");
    QString am, pm;
    bool designatorFirst = false;

    // From POSIX locale data: the time format (T_FMT) with its directives,
    // the 12-hour format that "%r" stands for (T_FMT_AMPM), and the two
    // designators (AM_STR, PM_STR).
    static TimeFormat fromPosix(const QString &timeFormat, const QString &ampmFormat, const QString &am,
                                const QString &pm);
    // From the user's LC_TIME settings.
    static TimeFormat system();

    bool operator==(const TimeFormat &o) const
    {
        return leadingZero == o.leadingZero && twelveHour == o.twelveHour && separator == o.separator
            && am == o.am && pm == o.pm && designatorFirst == o.designatorFirst;
    }
};

// The time format in force: the user's, read at start-up and read again by
// refreshTimeFormat() when the settings change.
const TimeFormat &currentTimeFormat();
void refreshTimeFormat();

// The current local time of day, to the millisecond.
QTime Time();
// A time of day as text in the given format; milliseconds never show.
QString TimeToStr(const QTime &time, const TimeFormat &format = currentTimeFormat());
