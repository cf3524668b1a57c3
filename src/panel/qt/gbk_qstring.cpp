/*
 * Converts GBK byte strings to and from QStrings by way of UTF-16, with gbk_to_utf16 and
 * utf16_to_gbk doing the encoding, and gives typed characters the 8-bit code the edit box filters
 * compare.
 */
#include "gbk_qstring.h"

#include "gbk_text.h"

namespace motor::panel {

QString qstring_from_gbk(std::string_view gbk) {
    const std::u16string text = gbk_to_utf16(gbk);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string qstring_to_gbk(const QString& text) {
    return utf16_to_gbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<std::size_t>(text.size())));
}

std::int32_t typed_char_code(QChar c) {
    // ASCII passes through unconverted: 'A' gives 65.
    if (c.unicode() < 0x80) return c.unicode();
    const std::string gbk = qstring_to_gbk(QString(c));
    // A character GBK cannot hold converts to '?', which no filter takes either.
    return gbk.empty() ? 0 : static_cast<unsigned char>(gbk.front());
}

}  // namespace motor::panel
