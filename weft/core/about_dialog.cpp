#include "weft/menu.h"

namespace weft {

std::string about_dialog_title(const AboutMetadata& about) { return "About " + about.name.value_or(""); }

std::string about_dialog_text(const AboutMetadata& about) {
  std::string text;
  // Lines are joined by newlines, so the first line added gets no leading break.
  const auto add_line = [&text](std::string line) {
    if (!text.empty()) text += '\n';
    text += line;
  };
  if (about.name) add_line("Name: " + *about.name);
  if (about.version) add_line("Version: " + *about.version);
  if (about.website_label && about.website) {
    add_line("Website: " + *about.website_label + " " + *about.website);
  } else if (about.website) {
    add_line("Website: " + *about.website);
  }
  if (about.copyright) text += "\n\n" + *about.copyright;
  return text;
}

}  // namespace weft
