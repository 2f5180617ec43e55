// "plugin:fs|watch" and "unwatch": the shell's folder watcher on paths the fs scope admits, as a
// resource of the calling web view, so the watch ends with its page.
#pragma once

#include "weft/app.h"

namespace weft::facilities::fs_detail {

// {paths, options: {baseDir, recursive, delayMs}, onEvent}: answers the watch's resource id.
// Each change reaches the page's callback as {kind, paths}, kind one of "create", "modify",
// "remove", "rename-from", "rename-to" or "error" (with a "message"); with `delayMs` the changes
// are gathered until none came for that long and then delivered once per kind, each path once.
void watch(Invocation& call);
// {rid}: ends the watch.
void unwatch(Invocation& call);

}  // namespace weft::facilities::fs_detail
