// The windows' own light palette is the one Qt gives them on a desktop
// without a theme of its own, role for role: keeping it under every theme
// changes nothing where no theme darkens the windows.

#include "../common/palette.h"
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
        const QString difference = paletteDifference(TApplication::standardPalette(), qt);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void applicationUsesIt()
    {
        QVERIFY(QApplication::palette() == TApplication::standardPalette());
    }
};

POCITKO_TEST_MAIN(TestPalette)
#include "tst_palette.moc"
