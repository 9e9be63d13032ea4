// The button-text file: what the program reads of it, from the raw bytes
// through text mode in pieces, is the whole data's button text, which is at
// most 19 bytes, a beginning of the data, and ends at the first LF when one
// comes within those 19.

#include "check.h"

#include "store/formats.h"
#include "tests/common/wholedata.h"
#include "base/codepage.h"

#include <QByteArray>

namespace {

QByteArray readAsTheProgramDoes(QByteArrayView raw, int plan, bool *done)
{
    formats::ButtonTextReader reader;
    bool ended = false;
    fuzz::inPieces(raw, plan, [&](QByteArrayView piece) {
        reader.feed(formats::textModeRead(piece, &ended));
        return !reader.done() && !ended;
    });
    *done = reader.done();
    return reader.text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QByteArray data = formats::textModeRead(raw);

    const QByteArray text = wholedata::parseButtonText(data);
    FUZZ_CHECK(text.size() <= formats::kButtonTextMax);
    FUZZ_CHECK(data.startsWith(text));
    const qsizetype lf = data.indexOf('\n');
    if (lf >= 0 && lf < formats::kButtonTextMax)
        FUZZ_CHECK(text.size() == lf + 1);
    else
        FUZZ_CHECK(text.size() == qMin<qsizetype>(data.size(), formats::kButtonTextMax));
    // One character per byte once shown.
    FUZZ_CHECK(codepage::toUnicode(text).size() == text.size());

    for (int plan = 0; plan < 6; ++plan) {
        bool done = false;
        FUZZ_CHECK(readAsTheProgramDoes(raw, plan, &done) == text);
        // Done exactly when more data could not change the text.
        FUZZ_CHECK(done == (text.size() == formats::kButtonTextMax || text.endsWith('\n')));
    }
    return 0;
}
