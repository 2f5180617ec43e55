/*
 * Collects an application's parts: its facilities, managed states, command handler and setup step.
 * `build` then hands all of them to a new AppCore. The parts live behind one pointer that `build`
 * moves out, so a builder builds at most once. The same happens to one that has been moved from.
 */
#include <algorithm>

#include "app_core.h"
#include "invoke_key.h"
#include "weft/facilities.h"

namespace weft {

struct Builder::Parts {
  detail::AppParts app;
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {
  // Each builder draws its own invoke key, so every application it builds carries a fresh key.
  parts_->app.invoke_key = detail::make_invoke_key();
  // With no handler given, no command counts as handled.
  parts_->app.handler = [](Invocation&) { return false; };
}

Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::add_plugin(Facility facility) {
  std::vector<Facility>& facilities = parts_->app.facilities;
  const auto same_name = std::find_if(facilities.begin(), facilities.end(),
                                      [&](const Facility& present) { return present.name == facility.name; });
  // A facility with a name already present replaces the earlier one in its place, so the last one
  // added wins.
  if (same_name != facilities.end()) {
    *same_name = std::move(facility);
  } else {
    facilities.push_back(std::move(facility));
  }
  return *this;
}

void Builder::manage_erased(const std::type_info& type, std::shared_ptr<void> value) {
  parts_->app.states.manage(type, std::move(value));
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  parts_->app.handler = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  parts_->app.setup = std::move(step);
  return *this;
}

Result<App> Builder::build(GeneratedContext context, Platform platform) {
  // This is also reached after a second build or after the builder was moved from.
  if (!parts_) return make_error("this builder has already built an application");
  std::unique_ptr<Parts> parts = std::move(parts_);
  // Set here, so the core facilities are always the current ones whatever was added.
  parts->app.core_facilities = facilities::core_facilities();
  auto core = std::make_shared<detail::AppCore>(std::move(context), std::move(platform), std::move(parts->app));
  App app(core);
  // When the core fails to build, the App made just above is dropped and only the error returns.
  if (Status built = core->build(); !built) return built.error();
  return app;
}

}  // namespace weft
