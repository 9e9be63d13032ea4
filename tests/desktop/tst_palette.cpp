// The windows' own light palette is the one Qt gives them on a desktop
// without a theme of its own, role for role: keeping it under every theme
// changes nothing where no theme darkens the windows.

#include "../common/testmain.h"

#include <QStyle>
#include <QStyleFactory>

#include <memory>

class TestPalette : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameAsQtsLightPalette()
    {
        // Qt's own light palette, as its style has it without a desktop
        // theme (the offscreen platform has none).
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(fusion);
        const QPalette qt = fusion->standardPalette();
        QCOMPARE(qt.color(QPalette::Window), QColor(239, 239, 239)); // the light one indeed
        const QPalette ours = TApplication::standardPalette();
        for (int g = 0; g < QPalette::NColorGroups; ++g) {
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const auto group = QPalette::ColorGroup(g);
                const auto role = QPalette::ColorRole(r);
                if (role == QPalette::NoRole)
                    continue;
                QVERIFY2(ours.color(group, role) == qt.color(group, role),
                         qPrintable(QStringLiteral("group %1 role %2: %3, Qt's %4")
                                        .arg(g)
                                        .arg(r)
                                        .arg(ours.color(group, role).name(QColor::HexArgb),
                                             qt.color(group, role).name(QColor::HexArgb))));
            }
        }
    }

    void applicationUsesIt()
    {
        QVERIFY(QApplication::palette() == TApplication::standardPalette());
    }
};

POCITKO_TEST_MAIN(TestPalette)
#include "tst_palette.moc"
