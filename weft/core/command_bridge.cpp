#include "command_bridge.h"

#include <memory>
#include <utility>
#include <variant>

#include "app_core.h"
#include "invoke_key.h"
#include "json_depth.h"
#include "page_reply_frame.h"
#include "weft/access.h"
#include "weft/base64.h"

namespace weft::detail {
namespace {

constexpr std::string_view facility_prefix = "plugin:";

// No command nests its arguments anywhere near this deep, and copying or printing arguments
// recurses once a level: a message nested deep enough would run the stack out.
constexpr std::size_t max_message_depth = 128;
// Far above any command's arguments; a bytes payload inside the text travels as base64, a third
// larger than the bytes themselves.
constexpr std::size_t max_message_bytes = std::size_t{512} << 20;

Error invalid_message(std::string_view why) { return make_error("invalid IPC message: " + std::string(why)); }

std::string not_found(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not found";
}

// The reply is written around the value's own text, in one buffer: the value is neither copied
// into a reply object nor printed twice.
std::string reply_around(std::string_view frame, const Json& value) {
  std::string text(frame);
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char>(text), ' ',
                                            Json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
  text += reply_tail;
  return text;
}

std::string value_reply(const Json& value) { return reply_around(value_reply_head, value); }

std::string error_reply(const Error& error) { return reply_around(error_reply_head, Json(error.message)); }

PageReply answer_reply(Result<Invocation::Answer> answer) {
  if (!answer) return error_reply(answer.error());
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&answer.value())) return std::move(*bytes);
  if (auto* base64 = std::get_if<Base64Answer>(&answer.value())) return finish_reply(std::move(*base64));
  return value_reply(std::get<Json>(answer.value()));
}

// The page's answer, on the main thread, once; copies of the responder share the one reply. The
// answer is made into its reply where it was given and then moved, never copied.
Invocation::Responder make_responder(AppCore& core, std::function<void(PageReply)> reply) {
  auto shared_reply = std::make_shared<std::function<void(PageReply)>>(std::move(reply));
  std::weak_ptr<AppCore> weak_core = core.shared_from_this();
  return [weak_core, shared_reply](Result<Invocation::Answer> answer) {
    PageReply page_reply = answer_reply(std::move(answer));
    const std::shared_ptr<AppCore> core = weak_core.lock();
    if (!core) return;
    (void)core->post_to_main(
        [shared_reply, page_reply = std::move(page_reply)]() mutable { (*shared_reply)(std::move(page_reply)); });
  };
}

}  // namespace

Result<PageMessage> parse_page_message(std::string_view body) {
  if (body.size() > max_message_bytes) {
    return invalid_message("larger than " + std::to_string(max_message_bytes) + " bytes");
  }
  if (json_nests_deeper_than(body, max_message_depth)) {
    return invalid_message("nested deeper than " + std::to_string(max_message_depth) + " levels");
  }
  Json message = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return invalid_message("not JSON");
  if (!message.is_object()) return invalid_message("not a JSON object");

  const auto command = message.find("cmd");
  if (command == message.end() || !command->is_string() || command->get_ref<const std::string&>().empty()) {
    return invalid_message("`cmd` must be a non-empty text");
  }

  PageMessage parsed;
  parsed.command_key = std::move(command->get_ref<std::string&>());
  const auto args = message.find("args");
  if (args == message.end() || args->is_null()) return parsed;
  if (!args->is_object()) return invalid_message("`args` must be an object");
  parsed.has_args = true;
  const auto marker = args->find(bytes_marker_key);
  if (marker != args->end() && args->size() == 1) {
    if (!marker->is_string()) return invalid_message("the bytes payload must be base64 text");
    Result<std::vector<std::uint8_t>> bytes = decode_base64(marker->get_ref<const std::string&>());
    if (!bytes) return invalid_message("the bytes payload is not base64: " + bytes.error().message);
    parsed.bytes = std::move(bytes).value();
    return parsed;
  }
  parsed.args = std::move(*args);
  return parsed;
}

Result<CommandKey> split_command_key(std::string_view key) {
  if (!key.starts_with(facility_prefix)) return CommandKey{{}, key};
  const std::string_view rest = key.substr(facility_prefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) {
    return make_error("invalid command key `" + std::string(key) + "`: expected plugin:<facility>|<command>");
  }
  return CommandKey{rest.substr(0, bar), rest.substr(bar + 1)};
}

void handle_page_message(AppCore& core, const PageOrigin& origin, std::string_view invoke_key, std::string_view body,
                         std::optional<std::vector<std::uint8_t>> bytes, std::function<void(PageReply reply)> reply) {
  if (!same_key(invoke_key, core.invoke_key())) {
    return reply(error_reply(invalid_message("missing or wrong invoke key")));
  }
  Result<PageMessage> message = parse_page_message(body);
  if (!message) return reply(error_reply(message.error()));
  if (bytes) {
    if (message->bytes) return reply(error_reply(invalid_message("the bytes came both inside the text and beside it")));
    if (bytes->size() > max_page_bytes) {
      return reply(error_reply(invalid_message("its bytes are larger than " + std::to_string(max_page_bytes) + " bytes")));
    }
  }
  Result<CommandKey> key = split_command_key(message->command_key);
  if (!key) return reply(error_reply(key.error()));

  const std::string& command_key = message->command_key;
  // The web view may already show the next page while messages of the one before still arrive:
  // such a message must not be decided with its successor's grants, nor the reverse. A web view
  // the core has no address of shows no page that anything is granted to.
  const PageAddress* page = core.page_address(origin.webview_label);
  if (page != nullptr && page->text() != origin.url) {
    return reply(error_reply(make_error("the page is being replaced")));
  }
  const CallOrigin call_origin{origin.window_label, origin.webview_label, page ? page->url() : nullptr,
                               page != nullptr && page->local()};
  if (!is_command_allowed(core.context().access_table, command_key, call_origin)) {
    return reply(error_reply(make_error("Command " + command_key + " not allowed")));
  }

  std::optional<WebviewHandle> webview = core.webview(origin.webview_label);
  if (!webview) {
    return reply(error_reply(make_error("the calling web view `" + origin.webview_label + "` is unknown")));
  }

  Invocation::Responder responder = make_responder(core, std::move(reply));
  const std::string command(key->command);
  // Bytes beside a message without arguments are the call's body, as the marker's bytes are.
  if (bytes && !message->has_args) message->bytes = std::exchange(bytes, std::nullopt);
  Invocation call = message->bytes ? Invocation(command, std::move(*message->bytes), core.handle(), *webview, responder)
                    : bytes ? Invocation(command, std::move(message->args), std::move(*bytes), core.handle(), *webview, responder)
                            : Invocation(command, std::move(message->args), core.handle(), *webview, responder);

  if (key->facility.empty()) {
    const bool handled = core.handler() && core.handler()(call);
    if (!handled && !call.answered()) call.reject(not_found(command_key));
    return;
  }
  const InstalledFacility* facility = core.find_facility(key->facility);
  if (facility != nullptr) {
    for (const auto& [name, run] : facility->facility.commands) {
      if (name == key->command) return run(call);
    }
  }
  call.reject(not_found(command_key));
}

}  // namespace weft::detail
