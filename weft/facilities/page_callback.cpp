/*
 * Builds a script that hands a JSON value to the page's callback with the given number and runs it
 * on the main thread; it also reads such a number from an invocation argument.
 */
#include "page_callback.h"

#include <string>

namespace weft::facilities {

void PageCallback::send(const AppHandle& app, const Json& data, std::weak_ptr<const void> owner) const {
  // The dump uses replace, so text that is not valid UTF-8 is substituted rather than failing the
  // whole message.
  std::string script = "window.__WEFT_INTERNALS__&&window.__WEFT_INTERNALS__.runCallback(" + std::to_string(id) + "," +
                       data.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
  // A loop that has ended has no page left to tell.
  static_cast<void>(app.run_on_main_thread([webview = webview, owner = std::move(owner), script = std::move(script)] {
    if (owner.expired()) return;
    static_cast<void>(webview.eval(script));
  }));
}

Result<PageCallback> page_callback_argument(const Invocation& call, std::string_view key) {
  Result<Json> value = call.json_argument(key);
  if (!value) return value.error();
  if (!value->is_number_unsigned()) return call.invalid_argument(key, "expected a callback number");
  return PageCallback{call.webview(), value->get<std::uint64_t>()};
}

}  // namespace weft::facilities
