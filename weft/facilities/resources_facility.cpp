#include "core_facility_parts.h"

namespace weft::facilities {
namespace {

// A resource id as the page sends it: a whole number that fits the id type.
Result<ResourceId> resource_id_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_number_unsigned() || value->get<std::uint64_t>() > UINT32_MAX) {
    return call.invalid_argument(key, std::string("invalid value: ") + value->dump() + ", expected a resource id");
  }
  return value->get<ResourceId>();
}

void close(Invocation& call) {
  Result<ResourceId> id = resource_id_argument(call, "rid");
  if (!id) return call.answer(id.error());
  Status closed = call.webview().close_resource(*id);
  if (!closed) return call.answer(closed.error());
  call.resolve(nullptr);
}

}  // namespace

Facility resources_facility() {
  Facility facility{"resources", {}, {}, {}};
  facility.commands = {{"close", close}};
  return facility;
}

}  // namespace weft::facilities
