/*
 * Builds Windows command lines, reads this process's own arguments and path, and starts other
 * programs. start_program checks the program path and arguments, converts the arguments to UTF-16
 * and quotes them into one line with quote_command_line. It then makes inheritable copies of the
 * standard streams and names them in an attribute list, so only those copies reach the child.
 * CreateProcessW runs last, and the handles it returns are closed at once, so the child is never
 * waited on.
 */
#include <memory>

#include "windows_services.h"

#include <shellapi.h>

namespace weft::windows_services {
namespace {

namespace fs = std::filesystem;

// An argument with no blank or quote is added as it is. An empty argument is written as "" so that
// it still counts as one argument.
void append_quoted(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t at = 0;; ++at) {
    std::size_t backslashes = 0;
    while (at < arg.size() && arg[at] == L'\\') {
      ++backslashes;
      ++at;
    }
    // Backslashes stand for themselves unless a quote follows them, here or as the closing one.
    if (at == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[at] == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += arg[at];
  }
  line += L'"';
}

// The standard streams are handed on as inheritable copies named in the child's handle list, so
// no other handle of this process that happens to be inheritable reaches the new run.
class InheritedStreams {
 public:
  // streams_ always gets three entries, in the order input, output, error, so index 0 to 2 picks a
  // stream. handles_ holds only the copies that were made, and this object closes them.
  InheritedStreams() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      const HANDLE stream = GetStdHandle(which);
      HANDLE copy = nullptr;
      if (stream != nullptr && stream != INVALID_HANDLE_VALUE &&
          DuplicateHandle(GetCurrentProcess(), stream, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        handles_.push_back(copy);
      } else {
        // A missing stream or a failed copy is kept as null, so the later streams keep their
        // index.
        copy = nullptr;
      }
      streams_.push_back(copy);
    }
  }
  ~InheritedStreams() {
    for (HANDLE handle : handles_) CloseHandle(handle);
  }
  InheritedStreams(const InheritedStreams&) = delete;
  InheritedStreams& operator=(const InheritedStreams&) = delete;

  HANDLE stream(std::size_t index) const { return streams_[index]; }
  std::vector<HANDLE>& handles() { return handles_; }

 private:
  std::vector<HANDLE> streams_;
  std::vector<HANDLE> handles_;
};

class AttributeList {
 public:
  explicit AttributeList(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    // This call is made only to learn the size the list needs for one attribute. The list is then
    // built in storage owned here.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<unsigned char[]>(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    // ready_ is true only when both building the list and adding the handle list succeed. The
    // caller must check it before using get().
    ready_ = InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
             UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                       handles.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  ~AttributeList() {
    if (ready_) DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;

  bool ready() const { return ready_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ready_ = false;
};

}  // namespace

std::wstring quote_arguments(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += L' ';
    append_quoted(line, args[i]);
  }
  return line;
}

std::wstring quote_command_line(const std::vector<std::wstring>& args) {
  // With no arguments the line is empty, and CreateProcessW then gets an empty command line.
  if (args.empty()) return L"";
  // The program name is read up to its closing quote, without escapes; a file name holds no quote.
  std::wstring line = L'"' + args[0] + L'"';
  for (std::size_t i = 1; i < args.size(); ++i) {
    line += L' ';
    append_quoted(line, args[i]);
  }
  return line;
}

std::vector<std::string> read_process_arguments() {
  int count = 0;
  wchar_t** parsed = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  // If the command line cannot be parsed, the result is an empty list. Each argument is converted
  // lossily, so none is dropped.
  if (parsed == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(narrow_lossy(parsed[i]));
  LocalFree(parsed);
  return args;
}

Result<fs::path> running_program_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit comes back cut short, with the length equal to the buffer size. The
    // buffer is then doubled, 260 to 520 and so on, until the returned length is smaller than the
    // buffer.
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return make_error("cannot find the running program: " + last_os_error().message);
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

Status start_program(const fs::path& program, const std::vector<std::string>& args) {
  const std::string program_text = narrow_lossy(program.native());
  // quote_command_line wraps the program name in quotes with no escapes, so a quote inside the
  // path would end it early.
  if (program.native().find(L'"') != std::wstring::npos) {
    return make_error("cannot start " + program_text + ": a program path holds no quote");
  }
  std::vector<std::wstring> wide_args;
  for (const std::string& arg : args) {
    std::optional<std::wstring> wide = widen(arg);
    if (!wide) return make_error("cannot start " + program_text + ": an argument is not valid UTF-8");
    wide_args.push_back(std::move(*wide));
  }
  std::wstring command_line = quote_command_line(wide_args);

  // streams is declared before attributes so that it is destroyed after them. The handle list
  // points into streams' vector for as long as the list exists.
  InheritedStreams streams;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  std::optional<AttributeList> attributes;
  // When no standard stream could be copied, no attribute list is used and inheritance is turned
  // off below.
  if (!streams.handles().empty()) {
    attributes.emplace(streams.handles());
    if (!attributes->ready()) return make_error("cannot start " + program_text + ": " + last_os_error().message);
    startup.lpAttributeList = attributes->get();
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams.stream(0);
    startup.StartupInfo.hStdOutput = streams.stream(1);
    startup.StartupInfo.hStdError = streams.stream(2);
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION started{};
  // The command line is passed as writable data, as CreateProcessW requires. Handles are inherited
  // only when the attribute list limits inheritance to the stream copies.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, attributes.has_value(), flags,
                      nullptr, nullptr, &startup.StartupInfo, &started)) {
    return make_error("cannot start " + program_text + ": " + last_os_error().message);
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace weft::windows_services
