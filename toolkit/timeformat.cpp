#include "toolkit/timeformat.h"

#include <langinfo.h>

namespace {

// What one pass over a POSIX time format found.
struct Scan
{
    int hourAt = -1; // position of the hour directive, in directives seen
    bool hourZero = true;
    bool hour12 = false;
    int designatorAt = -1;
    int count = 0; // directives seen
    QString afterHour; // literal text between the hour and the next directive
    QString afterMinute; // literal text between the minutes and the next directive
    bool minuteSeen = false;
    bool secondsAfterMinute = false; // the directive after the minutes is the seconds
    QString *collecting = nullptr; // where literal text goes, if anywhere
};

void scan(const QString &format, const QString &ampm, Scan &s, int depth)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            if (s.collecting)
                s.collecting->append(c);
            continue;
        }
        ++i;
        QChar flag;
        if (QStringView(u"-_0^#").contains(format[i]) && i + 1 < format.size())
            flag = format[i++];
        const QChar d = format[i];
        if (d == u'%') {
            if (s.collecting)
                s.collecting->append(d);
            continue;
        }
        if (s.collecting == &s.afterMinute)
            s.secondsAfterMinute = d == u'S';
        s.collecting = nullptr;
        if (d == u'r' && depth == 0) {
            scan(ampm, ampm, s, depth + 1);
            continue;
        }
        if (d == u'T') {
            scan(QStringLiteral("%H:%M:%S"), ampm, s, depth + 1);
            continue;
        }
        if (d == u'R') {
            scan(QStringLiteral("%H:%M"), ampm, s, depth + 1);
            continue;
        }
        const int at = s.count++;
        if ((d == u'H' || d == u'k' || d == u'I' || d == u'l') && s.hourAt < 0) {
            s.hourAt = at;
            s.hour12 = d == u'I' || d == u'l';
            // %k and %l pad with a blank, and the "-" and "_" flags drop the
            // zero: none of those shows a leading zero.
            s.hourZero = (d == u'H' || d == u'I') && flag != u'-' && flag != u'_';
            if (flag == u'0')
                s.hourZero = true;
            s.collecting = &s.afterHour;
        } else if (d == u'M' && s.hourAt >= 0 && !s.minuteSeen) {
            s.minuteSeen = true;
            s.collecting = &s.afterMinute;
        } else if (d == u'p' || d == u'P') {
            if (s.designatorAt < 0)
                s.designatorAt = at;
        }
    }
}

QString fromLocal(const char *text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

TimeFormat &current()
{
    static TimeFormat format = TimeFormat::system();
    return format;
}

} // namespace

TimeFormat TimeFormat::fromPosix(const QString &timeFormat, const QString &ampmFormat, const QString &am,
                                 const QString &pm)
{
    Scan s;
    scan(timeFormat, ampmFormat, s, 0);
    TimeFormat f;
    if (s.hourAt < 0)
        return f; // no hour at all: the plain form
    f.leadingZero = s.hourZero;
    f.twelveHour = s.hour12;
    const QString sep = s.afterHour.trimmed();
    f.separator = sep.isEmpty() ? s.afterHour : sep;
    // A format that marks each field with a word of its own ("%H時%M分%S秒")
    // has no one separator: the clock then shows the plain ":", not the
    // hour's word between the minutes and the seconds too.
    if (s.secondsAfterMinute && s.afterMinute.trimmed() != sep)
        f.separator = QString();
    if (f.separator.isEmpty())
        f.separator = QStringLiteral(":");
    if (f.twelveHour) {
        f.am = am;
        f.pm = pm;
        f.designatorFirst = s.designatorAt >= 0 && s.designatorAt < s.hourAt;
    }
    return f;
}

TimeFormat TimeFormat::system()
{
    // QCoreApplication has taken the user's locale settings (setlocale) by
    // the time the windows are made.
    return fromPosix(fromLocal(nl_langinfo(T_FMT)), fromLocal(nl_langinfo(T_FMT_AMPM)),
                     fromLocal(nl_langinfo(AM_STR)), fromLocal(nl_langinfo(PM_STR)));
}

const TimeFormat &currentTimeFormat()
{
    return current();
}

void refreshTimeFormat()
{
    current() = TimeFormat::system();
}

QTime Time()
{
    return QTime::currentTime();
}

QString TimeToStr(const QTime &time, const TimeFormat &format)
{
    int hour = time.hour();
    if (format.twelveHour) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    QString text = format.leadingZero ? QString::asprintf("%02d", hour) : QString::number(hour);
    text += format.separator;
    text += QString::asprintf("%02d", time.minute());
    text += format.separator;
    text += QString::asprintf("%02d", time.second());
    if (format.twelveHour) {
        const QString &designator = time.hour() < 12 ? format.am : format.pm;
        if (!designator.isEmpty())
            text = format.designatorFirst ? designator + u' ' + text : text + u' ' + designator;
    }
    return text;
}
