#include "dialogs/tform3.h"

#include "store/datafiles.h"

#include <algorithm>
#include <limits>

TForm3 *Form3 = nullptr;

namespace form3 {
qint32 obmedzenie = 0;
} // namespace form3

namespace {

constexpr qint32 kLimit160 = 160;
constexpr qint32 kNoLimit = 32766;

// The number at the start of a text: white space skipped, one optional
// sign, then the digits up to the first other character. No digit gives 0;
// a number beyond the signed 32-bit range stops at the nearest bound.
qint32 leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The magnitude stops growing at 2^31, which is enough for either bound.
    constexpr qint64 kCap = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(kCap, magnitude * 10 + (text[i].unicode() - u'0'));
    const qint64 value = negative ? -magnitude : magnitude;
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

using namespace form3;

TForm3::TForm3(TApplication *Owner)
{
    Q_UNUSED(Owner);
    ReadLimit(obmedzenie);
}

void TForm3::createDesign()
{
    setupUi(this);
    bind(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    bind(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);

    if (obmedzenie == kLimit160) {
        RadioButton1->setChecked(true);
    } else if (obmedzenie == kNoLimit) {
        RadioButton2->setChecked(true);
    } else {
        RadioButton3->setChecked(true);
        Edit1->setText(QString::number(obmedzenie));
    }}

// "OK": the window holds mrOk by now, and closes once this returns, also
// when the limit file cannot be written.
void TForm3::Button1Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    if (RadioButton1->isChecked())
        obmedzenie = kLimit160;
    else if (RadioButton2->isChecked())
        obmedzenie = kNoLimit;
    else
        obmedzenie = leadingNumber(Edit1->text());
    WriteLimit(obmedzenie);
}

void TForm3::Button2Click(TObject *Sender)
{
    Q_UNUSED(Sender);
    Close();
}
