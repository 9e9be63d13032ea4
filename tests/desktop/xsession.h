#pragma once

// An X server of the test's own (Xvfb, no window manager) and what the
// desktop tests do on it: start the built program in a folder of their
// choosing, with an environment of their choosing, find its windows by
// name (xdotool), read their places (xwininfo), type, and take a picture of
// the screen (over the X connection itself).

#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace desktoptest {

using Wid = quint32;

// Every wait for the program or an X client ends after this long.
constexpr int kWaitMs = 15000;
constexpr int kClientHeight = 164; // the main window's client area

struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
};

class XSession
{
public:
    XSession() = default;
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;
    ~XSession() { stop(); }

    // Starts Xvfb; false and the reason when it does not come up.
    bool start(QString *why)
    {
        for (const char *program : {"Xvfb", "xdotool", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                *why = QStringLiteral("%1 is missing (packages xvfb, xdotool, x11-utils)").arg(QLatin1String(program));
                return false;
            }
        }
        if (!m_runtimeDir.isValid()) {
            *why = QStringLiteral("no temporary folder");
            return false;
        }
        // Xvfb picks a free display itself and writes its number once it
        // takes clients, so that parallel runs never collide.
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_xvfb.setStandardErrorFile(QProcess::nullDevice());
        m_xvfb.start();
        if (!m_xvfb.waitForStarted(kWaitMs)) {
            *why = m_xvfb.errorString();
            return false;
        }
        QByteArray number;
        (void)QTest::qWaitFor([&] {
            if (m_xvfb.state() != QProcess::Running)
                return true;
            m_xvfb.waitForReadyRead(50);
            number += m_xvfb.readAllStandardOutput();
            return number.contains('\n');
        }, kWaitMs);
        if (m_xvfb.state() != QProcess::Running || !number.contains('\n')) {
            *why = QStringLiteral("Xvfb did not report its display");
            return false;
        }
        m_display = u':' + QString::fromLatin1(number.trimmed());
        m_connection = xcb_connect(qPrintable(m_display), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            *why = QStringLiteral("no X connection to ") + m_display;
            return false;
        }
        // The pointer rests in a corner, away from every tooltip.
        const ToolRun move = tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"),
                                                              QStringLiteral("0")});
        if (!move.finished || move.exitCode != 0) {
            *why = QStringLiteral("xdotool cannot reach the X server");
            return false;
        }
        return true;
    }

    void stop()
    {
        endPrograms();
        if (m_connection) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(kWaitMs)) {
                m_xvfb.kill();
                m_xvfb.waitForFinished(kWaitMs);
            }
        }
    }

    QString display() const { return m_display; }

    // The environment of the program and of the X clients: this display,
    // a private runtime folder, UTF-8, and nothing that forces a platform,
    // a theme or a scale from outside; the test adds what it means to set.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
        for (const char *name : {"QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR",
                                 "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
                                 "QT_ENABLE_HIGHDPI_SCALING", "WAYLAND_DISPLAY", "GTK_THEME",
                                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_ACCESSIBILITY", "XDG_DATA_HOME",
                                 "XDG_CONFIG_HOME", "GDK_GL", "NO_AT_BRIDGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return env;
    }

    ToolRun tool(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
                 const QString &folder = {}) const
    {
        ToolRun run;
        QProcess process;
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, args);
        if (!process.waitForStarted(kWaitMs))
            return run;
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            process.waitForFinished(kWaitMs);
            return run;
        }
        run.finished = process.exitStatus() == QProcess::NormalExit;
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        return run;
    }

    // Starts a program that runs beside the test; it is ended by
    // endPrograms() (or with the session) if it has not ended by then.
    QProcess *startProgram(const QString &program, const QStringList &args, const QString &folder,
                           const QProcessEnvironment &env)
    {
        auto *process = new QProcess;
        m_programs.append(process);
        process->setProgram(program);
        process->setArguments(args);
        process->setWorkingDirectory(folder);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start();
        return process->waitForStarted(kWaitMs) ? process : nullptr;
    }

    // Ends what startProgram started; prints what a program wrote when the
    // test failed.
    void endPrograms()
    {
        for (QProcess *process : std::as_const(m_programs)) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kWaitMs);
            }
            const QByteArray output = process->readAll();
            if (QTest::currentTestFailed() && !output.isEmpty())
                qWarning("output of %s:\n%s", qPrintable(process->program()), output.constData());
            delete process;
        }
        m_programs.clear();
    }

    // The visible windows whose name matches (an extended regular
    // expression, as xdotool takes it).
    QList<Wid> windowsNamed(const QString &pattern, const QString &by = QStringLiteral("--name")) const
    {
        const ToolRun run = tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             by, pattern});
        QList<Wid> ids;
        for (const QByteArray &line : run.out.split('\n')) {
            bool ok = false;
            const Wid id = line.trimmed().toUInt(&ok);
            if (ok)
                ids.append(id);
        }
        return ids;
    }

    // Waits for exactly one visible window of that name (or class, with
    // by "--class"); 0 when none came.
    Wid waitForWindow(const QString &pattern, const QString &by = QStringLiteral("--name")) const
    {
        QList<Wid> found;
        (void)QTest::qWaitFor([&] {
            found = windowsNamed(pattern, by);
            return found.size() == 1;
        }, kWaitMs);
        return found.size() == 1 ? found.first() : 0;
    }

    // The window's place on the screen, its frame excluded.
    QRect geometry(Wid window) const
    {
        const ToolRun run = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        const QString out = QString::fromUtf8(run.out);
        auto field = [&](const char *label) {
            const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QLatin1String(label)),
                                        QRegularExpression::MultilineOption);
            const QRegularExpressionMatch m = re.match(out);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }

    bool keys(const QStringList &keys) const
    {
        const ToolRun run = tool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
        return run.finished && run.exitCode == 0;
    }

    bool type(const QString &text) const
    {
        const ToolRun run = tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                             QStringLiteral("4"), text});
        return run.finished && run.exitCode == 0;
    }

    // What the screen shows in the rectangle, as the X server holds it.
    QImage grab(const QRect &area) const
    {
        if (!m_connection || area.isEmpty())
            return QImage();
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_get_image_cookie_t cookie =
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(area.x()), qint16(area.y()),
                          quint16(area.width()), quint16(area.height()), ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
        if (!reply || reply->depth != 24
            || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
            return QImage();
        // A 24-bit screen of Xvfb: 32 bits a pixel, blue first.
        QImage image(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                     QImage::Format_RGB32);
        return image.copy();
    }

private:
    QProcess m_xvfb;
    QString m_display;
    QTemporaryDir m_runtimeDir;
    xcb_connection_t *m_connection = nullptr;
    QList<QProcess *> m_programs;
};

} // namespace desktoptest
