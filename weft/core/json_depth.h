// How deeply a JSON text nests its arrays and objects, found by counting brackets without parsing:
// a text nested too deeply for the parser and everything after it to handle safely is refused
// before anything of it is built.
#pragma once

#include <cstddef>
#include <string_view>

namespace weft::detail {

// Whether `text` nests arrays and objects more than `limit` levels deep, the outermost one being
// the first level ("[[1]]" is 2 levels deep). Brackets inside strings do not count. The text need
// not be valid JSON: an unmatched closing bracket is ignored, and the parser refuses the text.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

}  // namespace weft::detail
