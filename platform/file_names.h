// File names as wide strings. File names are bytes on Linux and need not
// be valid UTF-8; the program holds names as wide strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lv {

// A name held as a wide string keeps each byte that is not part of valid
// UTF-8 as the code unit U+DC00 + byte (U+DC80..U+DCFF, which valid UTF-8
// never decodes to), so that the name opened is always the bytes the name
// came from.
std::wstring FileNameToWide(std::string_view bytes);
// The bytes of such a name. Empty optional when the name holds a code point
// no file name can hold (another lone surrogate, beyond U+10FFFF, or NUL).
std::optional<std::string> WideToFileName(std::wstring_view name);

}  // namespace lv
