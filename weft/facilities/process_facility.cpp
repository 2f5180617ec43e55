// The process facility: the page may end the program or start it again.
#include <cstdint>
#include <limits>

#include "weft/facilities.h"

namespace weft::facilities {
namespace {

// A whole number that fits the 32 bits an exit code has.
Result<int> exit_code(const Invocation& call) {
  Result<Json> code = call.json_argument("code");
  if (!code) return code.error();
  if (!code->is_number_integer()) return call.invalid_argument("code", "expected a whole number");
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  const bool fits = code->is_number_unsigned() ? code->get<std::uint64_t>() <= static_cast<std::uint64_t>(highest)
                                               : code->get<std::int64_t>() >= lowest && code->get<std::int64_t>() <= highest;
  if (!fits) return call.invalid_argument("code", "expected a 32-bit exit code");
  return static_cast<int>(code->get<std::int64_t>());
}

// The loop ends after this call and the process with it, so the page gets no answer.
void exit(Invocation& call) {
  Result<int> code = exit_code(call);
  if (!code) return call.reject(code.error().message);
  call.app().exit(*code);
}

void restart(Invocation& call) { call.app().restart(); }

}  // namespace

Facility process() {
  Facility facility{"process", {}, {}, {}};
  facility.commands = {{"exit", exit}, {"restart", restart}};
  return facility;
}

}  // namespace weft::facilities
