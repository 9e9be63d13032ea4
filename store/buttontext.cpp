#include "store/buttontext.h"

#include "base/codepage.h"

#include <algorithm>
#include <cstring>

QByteArrayView buttonTextBytes(const ButtonText &buffer)
{
    return QByteArrayView(buffer, qsizetype(::strnlen(buffer, formats::kButtonTextMax)));
}

void setButtonTextBytes(ButtonText &buffer, QByteArrayView text)
{
    const qsizetype length = std::min<qsizetype>(text.size(), formats::kButtonTextMax);
    std::memset(buffer, 0, sizeof buffer);
    if (length > 0)
        std::memcpy(buffer, text.data(), size_t(length));
}

QString buttonFieldText(const ButtonText &buffer)
{
    return codepage::toFieldText(codepage::toUnicode(buttonTextBytes(buffer)));
}
