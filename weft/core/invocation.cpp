/*
 * Holds one command call from a page: its name, its JSON arguments or raw byte payload, the app
 * and web view handles, and a one-shot responder that carries the answer back. The argument
 * readers refuse every key when the call came as a pure bytes payload. They report a missing or
 * mistyped key with the command named. Every answer path ends in respond, which moves the
 * responder out before calling it, so a call is answered at most once. The destructor rejects any
 * call still unanswered.
 */
#include <utility>

#include "weft/app.h"

namespace weft {
namespace {

// Builds the one text every argument error carries: key "path", command "read" and description "x"
// give: invalid args `path` for command `read`: x.
Error invalid_args(std::string_view key, std::string_view command, std::string_view description) {
  return make_error("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                    "`: " + std::string(description));
}

std::string type_mismatch(const Json& value) {
  return std::string("invalid type: ") + value.type_name() + ", expected a string";
}

}  // namespace

Invocation::Invocation(std::string command, Json args, AppHandle app, WebviewHandle webview, Responder responder)
    : command_(std::move(command)),
      args_(std::move(args)),
      app_(std::move(app)),
      webview_(std::move(webview)),
      responder_(std::move(responder)) {}

// A pure bytes payload: args stay an empty object and bytes_payload_ makes the key readers refuse.
// The three-argument form below keeps both args and bytes, and the readers still work there.
Invocation::Invocation(std::string command, std::vector<std::uint8_t> bytes, AppHandle app, WebviewHandle webview,
                       Responder responder)
    : command_(std::move(command)),
      args_(Json::object()),
      bytes_payload_(true),
      has_bytes_(true),
      bytes_(std::move(bytes)),
      app_(std::move(app)),
      webview_(std::move(webview)),
      responder_(std::move(responder)) {}

Invocation::Invocation(std::string command, Json args, std::vector<std::uint8_t> bytes, AppHandle app,
                       WebviewHandle webview, Responder responder)
    : command_(std::move(command)),
      args_(std::move(args)),
      has_bytes_(true),
      bytes_(std::move(bytes)),
      app_(std::move(app)),
      webview_(std::move(webview)),
      responder_(std::move(responder)) {}

// The responder is exchanged for null, so the moved-from object's destructor finds none and
// rejects nothing.
Invocation::Invocation(Invocation&& other) noexcept
    : command_(std::move(other.command_)),
      args_(std::move(other.args_)),
      bytes_payload_(other.bytes_payload_),
      has_bytes_(other.has_bytes_),
      bytes_(std::move(other.bytes_)),
      app_(other.app_),
      webview_(other.webview_),
      responder_(std::exchange(other.responder_, nullptr)) {}

// A page must never wait for an answer that cannot come.
Invocation::~Invocation() {
  if (responder_) reject("Command " + command_ + " gave no answer");
}

Result<std::string> Invocation::text_argument(std::string_view key) const {
  // A pure bytes payload has no keyed values, so the reader fails with the same error before
  // looking at args_.
  if (bytes_payload_) return bytes_payload_error(key);
  const auto found = args_.find(key);
  if (found == args_.end()) {
    return invalid_args(key, command_, "command " + command_ + " missing required key " + std::string(key));
  }
  if (!found->is_string()) return invalid_args(key, command_, type_mismatch(*found));
  return found->get<std::string>();
}

Result<std::optional<std::string>> Invocation::optional_text_argument(std::string_view key) const {
  if (bytes_payload_) return bytes_payload_error(key);
  const auto found = args_.find(key);
  // A missing key and an explicit null both yield an empty optional; only a present value that is
  // not a string is an error.
  if (found == args_.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return invalid_args(key, command_, type_mismatch(*found));
  return std::optional<std::string>(found->get<std::string>());
}

Result<Json> Invocation::json_argument(std::string_view key) const {
  if (bytes_payload_) return bytes_payload_error(key);
  const auto found = args_.find(key);
  if (found == args_.end()) {
    return invalid_args(key, command_, "command " + command_ + " missing required key " + std::string(key));
  }
  // The value is returned as found, whatever its type, null included.
  return *found;
}

Error Invocation::invalid_argument(std::string_view key, std::string_view description) const {
  return invalid_args(key, command_, description);
}

Error Invocation::bytes_payload_error(std::string_view key) const {
  return invalid_args(key, command_,
                      "command " + command_ + " expected a value for key " + std::string(key) +
                          " but the IPC call used a bytes payload");
}

// Each resolve form wraps its value in an Answer, and all of them reach the responder only through
// respond.
void Invocation::resolve(Json value) { respond(Answer(std::move(value))); }

void Invocation::resolve_bytes(std::vector<std::uint8_t> bytes) { respond(Answer(std::move(bytes))); }

void Invocation::resolve_base64(Base64Answer answer) { respond(Answer(std::move(answer))); }

void Invocation::reject(std::string text) { respond(make_error(std::move(text))); }

// An error result becomes a rejection carrying that error; a value becomes a JSON answer.
void Invocation::answer(Result<Json> result) {
  if (!result) return respond(result.error());
  respond(Answer(std::move(result).value()));
}

// Exchanging before the call means a second answer, even one given from inside the responder,
// finds none and returns at once.
void Invocation::respond(Result<Answer> answer) {
  if (!responder_) return;
  Responder responder = std::exchange(responder_, nullptr);
  responder(std::move(answer));
}

}  // namespace weft
