#include "app_assembly.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "asset_record.h"
#include "backup_state.h"
#include "build_app_context.h"
#include "dispatch_page_command.h"
#include "setup_app.h"
#include "weft/facilities.h"

namespace tessivar {
namespace {

constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
// At most 15 characters: the kernel's limit for a thread name.
constexpr const char context_thread_name[] = "tessivar-config";

// The one place the two threads share: written once by the thread, read after the join.
struct ContextSlot {
  std::optional<weft::GeneratedContext> context;
};

static_assert(std::char_traits<char>::length(context_thread_name) <= 15);

void* context_thread_body(void* slot) {
  // Only a name that is too long fails, which the assertion above rules out.
  (void)pthread_setname_np(pthread_self(), context_thread_name);
  static_cast<ContextSlot*>(slot)->context = build_app_context(make_asset_access());
  return nullptr;
}

}  // namespace

weft::Builder assemble_application(const weft::PlatformServices& services) {
  weft::Builder builder;
  builder.add_plugin(weft::facilities::shell())
      .add_plugin(weft::facilities::opener())
      .add_plugin(weft::facilities::fs())
      .add_plugin(weft::facilities::os(services))
      .add_plugin(weft::facilities::process())
      .add_plugin(weft::facilities::updater())
      .add_plugin(weft::facilities::dialog())
      .add_plugin(weft::facilities::notification(services))
      .add_plugin(weft::facilities::deep_link());
  builder.manage_state(std::make_shared<BackupState>());
  builder.invoke_handler(dispatch_page_command);
  builder.setup(setup_app);
  return builder;
}

weft::GeneratedContext build_context_on_thread() {
  ContextSlot slot;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, context_thread_body, &slot);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    weft::fatal("unable to create thread with 8MiB stack: " + weft::os_error(std::strerror(created), created).message);
  }
  pthread_join(thread, nullptr);
  return std::move(*slot.context);
}

}  // namespace tessivar
